#pragma once
// Internal implementation header: the JSON Schema of scene files, made from
// the type registry (what `picturebook --schema` writes).
//
//   SchemaContext book;               // the book's files, when known
//   nlohmann::json schema = SceneSchema::Build(book, "A Day at the Pond");
//
// Every registered type that scene data can create, with its fields (its
// base types' too) and their values, every enumeration's names (a page
// field's are the book's pages), every hook method, each with the one-line
// description its registration gives. The loader's grammar (objects, their
// transform or layout rectangle, children, components) is written here once
// more; AuthoringToolsTest (tests/e2e_book) holds the two together on every
// shipped scene.
#include "platform/data/detail/SchemaContext.h"
#include <nlohmann/json.hpp>
#include <string>

namespace pb {

class SceneSchema {
public:
    static nlohmann::json Build(const SchemaContext& book, const std::string& bookTitle);
};

} // namespace pb
