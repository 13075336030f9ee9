#pragma once
#include "Recipe.h"
#include "platform/data/ContentErrors.h"

#include <string>
#include <string_view>

namespace pb::sfx {

// Reads a recipe file (JSON). Every problem is reported with the file and
// the JSON pointer of the value at fault, unknown keys included, so that a
// misspelt "atack" is an error and not a silent default.
class RecipeParser {
public:
    static bool Parse(std::string_view text, const std::string& file, Recipe& out, ContentErrors& errors);
};

} // namespace pb::sfx
