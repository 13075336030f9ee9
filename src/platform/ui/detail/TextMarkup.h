#pragma once
// Internal implementation header: book code includes the public headers of
// platform/ui/ instead (see src/platform/README.md).
// Inline colour markup in displayed text: <color=#rrggbb>…</color> and
// <color=#rrggbbaa>…</color>, nested. A closing tag with nothing open and any
// other tag are shown as written; a tag left open colours to the end.
#include "platform/math/Color.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pb {

// From byte `begin` of the plain text on, the text has `color`.
struct ColorRun {
    uint32_t begin = 0;
    Color color;
    bool operator==(const ColorRun&) const = default;
};

// Writes the text without its colour tags into `plain` and the colour changes
// into `runs` (the first run starts at 0 with `base`). Both keep their
// capacity, so parsing the same-sized text every frame allocates nothing.
void ParseColorMarkup(std::string_view markup, Color base, std::string& plain, std::vector<ColorRun>& runs);

} // namespace pb
