#pragma once
// A typeface as content: a font file of the book, cached like any asset and
// named in scene data by its path ("fonts/Andika-Regular.ttf").
#include "platform/data/Asset.h"
#include "platform/ui/detail/Font.h"

#include <memory>
#include <string>

namespace pb {

class FontAsset final : public Asset {
public:
    static std::shared_ptr<FontAsset> FromFont(std::shared_ptr<Font> font, std::string path);
    const std::shared_ptr<Font>& GetFont() const { return m_Font; }

    // The book's typeface, for text that names none.
    static constexpr const char* DEFAULT_PATH = "fonts/Andika-Regular.ttf";

private:
    std::shared_ptr<Font> m_Font;
};

} // namespace pb
