#pragma once
// Internal implementation header: book code includes the public headers of
// platform/data/ instead (see src/platform/README.md).
// Reads the JSON of a content file with bounds on what the file may ask of
// the reader, so that no file can exhaust the stack or memory:
//
//   nlohmann::json doc;
//   if (!JsonReader::Parse(text, "scenes/Page_Bed.json", doc, errors))
//       return; // errors holds one entry naming the file, the line and column
//
// A syntax error, a number no double can hold (1e400) and every limit below
// are reported the same way; the message of a limit says the limit.
#include "platform/data/ContentErrors.h"
#include <nlohmann/json_fwd.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace pb {

class JsonReader {
public:
    // The largest scene of the demo book is under half a megabyte.
    static constexpr size_t MAX_BYTES = 16u << 20;
    // Scenes nest about twenty deep; the loader walks objects recursively.
    static constexpr int MAX_DEPTH = 100;
    static constexpr size_t MAX_STRING_BYTES = 1u << 20;
    // Entries of one array or members of one object.
    static constexpr size_t MAX_ENTRIES = 100000;

    // Json is nlohmann::json or nlohmann::ordered_json. On failure `out` is
    // null and one error is added.
    template <class Json>
    static bool Parse(std::string_view text, const std::string& file, Json& out, ContentErrors& errors);
};

} // namespace pb
