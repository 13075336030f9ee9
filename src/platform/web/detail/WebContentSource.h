#pragma once
// Internal implementation header: the engine's own; book code does not include it.
// The book's files from the web server the page came from.
//
//     ContentFetch::SetSource(MakeWebContentSource("book/"));
//
// Each file is downloaded from `base` (relative to the page) into the
// in-memory file system at the same place under the content root, where
// Assets reads it. Only the page's own origin is asked: a path that would
// resolve elsewhere is refused before any request is made.
#include "platform/data/detail/ContentFetch.h"
#include <memory>
#include <string>

namespace pb {

std::unique_ptr<ContentSource> MakeWebContentSource(const std::string& base);

} // namespace pb
