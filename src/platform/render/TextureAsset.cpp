/*
 * Backs pictures and camera targets with device textures made on demand. A picture comes in
 * through the asset cache's callbacks, either decoded whole or known by its header and completed
 * later. GetTexture uploads its texels and drops the copy in memory when the file can supply them
 * again; Pixels fetches them back from the device or the file. ReleaseIfUnusedSince puts an idle
 * picture back to pending, and its next use loads it again. Render textures are shared by name and
 * remake their target when its size changes.
 */
#include "platform/render/TextureAsset.h"

#include "platform/app/Application.h"
#include "platform/core/Debug.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/FieldTraits.h"
#include "platform/render/detail/ImageHeader.h"
#include "platform/render/detail/RenderDevice.h"
#include "platform/render/detail/RenderSystem.h"

#include <filesystem>

namespace pb {

namespace {

// Carries either texels or just a size; finalize tells the two apart by whether the image is
// empty.
struct DecodedImage final : DecodedAsset {
    Image image;
    int width = 0, height = 0; // without an image: the file was only described
};

// Gives a texture back to the running device's pool: page pictures come and
// go at the same size, so the next one reuses it.
void Recycle(Texture& t) {
    // A texture the running device does not own stays as it is, for its own deleter to free.
    if (RenderDevice* d = RenderSystem::Device(); d && d->Owns(t)) d->Recycle(std::move(t));
}

} // namespace

std::string TextureAsset::Name() const { return std::filesystem::path(Path()).stem().string(); }

std::shared_ptr<Texture2D> Texture2D::FromImage(Image image, std::string path) {
    std::shared_ptr<Texture2D> t(new Texture2D());
    // The size is taken before the image is moved away.
    t->m_iWidth = image.Width();
    t->m_iHeight = image.Height();
    t->m_Image = std::move(image);
    t->SetPath(std::move(path));
    return t;
}

Texture2D::~Texture2D() { Recycle(m_Texture); }

Texture* Texture2D::GetTexture(RenderDevice& device) {
    // Stamped even when the texture is ready, since ReleaseIfUnusedSince goes by this round alone
    // to find idle pictures.
    m_uUsedRound = Assets::ReleaseRound();
    if (device.Owns(m_Texture)) return &m_Texture;
    // Called for its side effect: it fills m_Image from the file and ends the pending state.
    if (m_Image.Empty() && m_bFromFile) (void)Pixels(device);
    if (m_Image.Empty()) return nullptr;
    std::string error;
    if (!device.Upload(m_Image, m_Texture, error)) return nullptr;
    // A picture without a file keeps its texels, as they could not be had again for another
    // device.
    if (m_bFromFile) m_Image = Image();
    return &m_Texture;
}

const Image& Texture2D::Pixels(RenderDevice& device) {
    m_uUsedRound = Assets::ReleaseRound();
    // This may return an empty image: when there is no file to read, or when reading it has failed
    // before.
    if (!m_Image.Empty() || !m_bFromFile || m_bUnreadable) return m_Image;
    // Reading back from the device spares decoding the file; if that gives nothing, the file is
    // tried next.
    if (device.Owns(m_Texture)) {
        m_Image = device.ReadTexture(m_Texture);
        if (!m_Image.Empty()) return m_Image;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (Assets::ReadFile(Path(), bytes, error))
        m_Image = Image::Decode(std::as_bytes(std::span<const uint8_t>(bytes)), Path(), error);
    // Cleared even if decoding failed. A result from the worker that arrives later then finds
    // nothing pending and is dropped by the complete callback.
    m_bPending = false;
    if (m_Image.Empty()) {
        m_bUnreadable = true;
        Debug::LogError(Path() + ": cannot read its pixels: " + error);
    }
    return m_Image;
}

void Texture2D::ReleaseIfUnusedSince(unsigned round) {
    // A picture last used in round 7 survives a call with 7 and is released by a call with 8. One
    // without a file stays, since its texels would be lost.
    if (!m_bFromFile || m_bPending || m_bUnreadable || m_uUsedRound >= round) return;
    Recycle(m_Texture);
    // Recycle may have left the texture in place, so it is emptied here too. Width and height
    // stay, so the picture's size is still known while it is pending.
    m_Texture = Texture();
    m_Image = Image();
    m_bPending = true;
}

void Texture2D::RegisterAssetType() {
    AssetTypeInfo info;
    info.name = "Texture2D";
    info.extensions = {".png", ".jpg", ".jpeg"};
    info.type = typeid(Texture2D);
    info.decode = [](std::vector<uint8_t>&& bytes, const std::string& path,
                     std::string& error) -> std::unique_ptr<DecodedAsset> {
        auto d = std::make_unique<DecodedImage>();
        d->image = Image::Decode(std::as_bytes(std::span<const uint8_t>(bytes)), path, error);
        if (d->image.Empty()) return nullptr;
        return d;
    };
    // A picture not shown at once is known by its size until its texels come.
    info.describe = [](std::vector<uint8_t>&& bytes, const std::string& path,
                       std::string& error) -> std::unique_ptr<DecodedAsset> {
        ImageHeader header;
        if (!ImageHeader::Read(std::as_bytes(std::span<const uint8_t>(bytes)), header, error)) {
            error = path + ": " + error;
            return nullptr;
        }
        auto d = std::make_unique<DecodedImage>();
        d->width = header.width;
        d->height = header.height;
        return d;
    };
    info.complete = [](Asset& asset, std::unique_ptr<DecodedAsset> decoded) {
        auto* t = dynamic_cast<Texture2D*>(&asset);
        auto* d = dynamic_cast<DecodedImage*>(decoded.get());
        // The picture may have been drawn or read while the worker was decoding, and then this
        // result is no longer needed. One of another size than announced is refused as well, since
        // sprites may already have been laid out by that size.
        if (!t || !t->m_bPending || !d || d->image.Width() != t->m_iWidth || d->image.Height() != t->m_iHeight) return;
        t->m_Image = std::move(d->image);
        t->m_bPending = false;
        // Without a device the texels wait in m_Image for the first GetTexture.
        if (RenderDevice* device = RenderSystem::Device()) t->GetTexture(*device);
    };
    info.finalize = [](std::unique_ptr<DecodedAsset> decoded, const std::string& path,
                       std::string& error) -> std::shared_ptr<Asset> {
        auto* d = dynamic_cast<DecodedImage*>(decoded.get());
        if (!d) {
            error = path + ": not an image";
            return nullptr;
        }
        // No texels means that describe made this: only the size is known, and the picture starts
        // out pending.
        if (d->image.Empty()) {
            std::shared_ptr<Texture2D> t(new Texture2D());
            t->m_iWidth = d->width;
            t->m_iHeight = d->height;
            t->m_bFromFile = true;
            t->m_bPending = true;
            t->SetPath(path);
            return t;
        }
        auto t = FromImage(std::move(d->image), path);
        // Set before the upload below, because GetTexture frees the texels in memory only for a
        // picture that has a file.
        t->m_bFromFile = true;
        // Uploaded now, on the frame loop, so that its first frame on screen
        // costs nothing more.
        if (RenderDevice* device = RenderSystem::Device()) t->GetTexture(*device);
        return t;
    };
    Assets::RegisterType(std::move(info));
}

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, std::string name) {
    std::shared_ptr<RenderTexture> t(new RenderTexture());
    t->m_iWidth = std::max(0, width);
    t->m_iHeight = std::max(0, height);
    t->SetPath(std::move(name));
    return t;
}

RenderTexture::~RenderTexture() { Recycle(m_Texture); }

// Each side follows the screen on its own: 1024 by 0 is 1024 wide and as high as the screen.
int RenderTexture::Width() const { return m_iWidth > 0 ? m_iWidth : Screen::Width(); }
int RenderTexture::Height() const { return m_iHeight > 0 ? m_iHeight : Screen::Height(); }

Texture* RenderTexture::GetTexture(RenderDevice& device) {
    const int w = Width(), h = Height();
    // Compared on each call, because a size that follows the screen can change between calls.
    if (device.Owns(m_Texture) && m_Texture.Width() == w && m_Texture.Height() == h) return &m_Texture;
    if (device.Owns(m_Texture)) device.Recycle(std::move(m_Texture));
    m_Texture = device.CreateTexture(w, h, Texture::Kind::Target);
    if (m_Texture.Empty()) return nullptr;
    // A new target starts transparent rather than with another texture's leftovers.
    RenderDevice::TargetScope into(device, m_Texture);
    device.Clear(Color::Clear());
    return &m_Texture;
}

const Image& RenderTexture::Pixels(RenderDevice& device) {
    // Emptied first, so that a failed read does not return old texels. The next call overwrites
    // the image a caller still refers to.
    m_ReadBack = {};
    if (Texture* t = GetTexture(device)) m_ReadBack = device.ReadTexture(*t);
    return m_ReadBack;
}

std::shared_ptr<RenderTexture> RenderTexture::ReadField(const nlohmann::json& j, LoadContext& ctx,
                                                        const std::string& p) {
    std::string name;
    int w = 0, h = 0;
    if (j.is_string()) {
        name = j.get<std::string>();
    } else if (j.is_object() && j.contains("name") && j["name"].is_string()) {
        name = j["name"].get<std::string>();
        for (const char* key : {"width", "height"}) {
            if (!j.contains(key)) continue;
            // The range is checked before the conversion, so a number too large for an int is
            // reported and not cut short.
            if (!FitsInt(j[key]) || j[key].get<int>() < 0) {
                ctx.Error(p + "/" + key, "expected a size in pixels (0: the screen's)");
                return nullptr;
            }
            (key[0] == 'w' ? w : h) = j[key].get<int>();
        }
    } else {
        ctx.Error(p, "expected a render texture name or {\"name\", \"width\", \"height\"}, found " + JsonTypeName(j));
        return nullptr;
    }
    if (name.empty()) {
        ctx.Error(p, "a render texture needs a name");
        return nullptr;
    }
    const std::string key = "rendertexture:" + name;
    if (auto cached = std::dynamic_pointer_cast<RenderTexture>(Assets::FindCached(typeid(RenderTexture), key))) {
        // A size of 0 or one left out agrees with whatever was declared first. If "RT0" was made
        // 1024 wide and is now asked for at 512, the error is reported and the 1024 one is still
        // returned.
        if ((w && cached->m_iWidth != w) || (h && cached->m_iHeight != h))
            ctx.Error(p, "render texture \"" + name + "\" was declared with another size");
        return cached;
    }
    auto t = Create(w, h, name);
    Assets::Insert(typeid(RenderTexture), key, t);
    // Set last, so that the path ends up as the bare name without the key's prefix.
    t->SetPath(name);
    return t;
}

} // namespace pb

namespace pb {
namespace {
// Registers the type while statics are initialised; the comma expression gives the constant its
// value.
const bool g_Texture2DRegistered = (Texture2D::RegisterAssetType(), true);
} // namespace
// Keep this in step with ReadField, which reads the same two forms but ignores unknown keys where
// the schema rejects them.
json RenderTexture::FieldSchema(const SchemaContext&) {
    return {
        {"anyOf", json::array({{{"type", "string"}},
                               {{"type", "object"},
                                {"required", {"name"}},
                                {"additionalProperties", false},
                                {"properties",
                                 {{"name", {{"type", "string"}, {"minLength", 1}}},
                                  {"width", {{"type", "integer"}, {"minimum", 0}}},
                                  {"height", {{"type", "integer"}, {"minimum", 0}}}}}}})},
        {"description", "A render texture by name, or {\"name\", \"width\", \"height\"} in pixels (0: the screen's)"}};
}

} // namespace pb
