/*
 * Loads font files as assets in two steps: decode keeps the raw bytes, and finalize builds a Font
 * from them and wraps it together with its path. The type registers itself during static
 * initialization, as the side effect of setting g_FontAssetRegistered.
 */
#include "platform/ui/FontAsset.h"

#include "platform/data/detail/Assets.h"

#include <cstring>

namespace pb {

std::shared_ptr<FontAsset> FontAsset::FromFont(std::shared_ptr<Font> font, std::string path) {
    auto a = std::make_shared<FontAsset>();
    a->m_Font = std::move(font);
    a->SetPath(std::move(path));
    return a;
}

namespace {
struct DecodedFont final : DecodedAsset {
    std::vector<std::byte> bytes;
};

const bool g_FontAssetRegistered = [] {
    AssetTypeInfo info;
    info.name = "Font";
    info.extensions = {".ttf", ".otf"};
    info.type = typeid(FontAsset);
    // The bytes are only read here; FreeType opens them on the frame loop.
    info.decode = [](std::vector<uint8_t>&& bytes, const std::string& path,
                     std::string& error) -> std::unique_ptr<DecodedAsset> {
        if (bytes.empty()) {
            error = path + ": empty font file";
            return nullptr;
        }
        auto d = std::make_unique<DecodedFont>();
        d->bytes.resize(bytes.size());
        // A vector of uint8_t cannot be moved into one of std::byte, so the contents are copied.
        std::memcpy(d->bytes.data(), bytes.data(), bytes.size());
        return d;
    };
    info.finalize = [](std::unique_ptr<DecodedAsset> decoded, const std::string& path,
                       std::string& error) -> std::shared_ptr<Asset> {
        auto* d = dynamic_cast<DecodedFont*>(decoded.get());
        // The cast gives null both for a null pointer and for another kind of decoded asset, so
        // either ends as an error.
        if (!d) {
            error = path + ": not a font";
            return nullptr;
        }
        std::shared_ptr<Font> font = Font::FromBytes(std::move(d->bytes), path, error);
        if (!font) return nullptr;
        return FontAsset::FromFont(std::move(font), path);
    };
    Assets::RegisterType(std::move(info));
    return true;
}();
} // namespace

} // namespace pb
