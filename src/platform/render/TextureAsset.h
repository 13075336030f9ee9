#pragma once
// Textures as content: pictures decoded from the book's files (Texture2D) and
// off-screen targets that cameras draw into (RenderTexture). Both become a
// device texture on first use, so assets can be made before the renderer
// exists (the content checker, tests of book logic).
#include "platform/data/Asset.h"
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace pb {

class RenderDevice;
struct LoadContext;
struct SchemaContext;
class AssetCollector;

class TextureAsset : public Asset {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The texture on `device`; null when it cannot be made.
    virtual Texture* GetTexture(RenderDevice& device) = 0;
    // The texels (y down), for cutting meshes; read back from the device
    // for a render texture. Empty when there are none.
    virtual const Image& Pixels(RenderDevice& device) = 0;
    // The file's name without folder and extension ("page03" for "art/page03.png").
    std::string Name() const;
};

class Texture2D final : public TextureAsset {
public:
    static std::shared_ptr<Texture2D> FromImage(Image image, std::string path);
    ~Texture2D() override;

    int Width() const override { return m_iWidth; }
    int Height() const override { return m_iHeight; }
    Texture* GetTexture(RenderDevice& device) override;
    // A picture read from a file keeps no texels of its own once it is on
    // the device (they would hold every picture twice): asked for, they are
    // read back from the device, or from the file for another device.
    const Image& Pixels(RenderDevice& device) override;
    // Known by its file's header only: its texels are decoded on the worker
    // later, or here as soon as it is drawn or read.
    bool IsPending() const override { return m_bPending; }
    void ReleaseIfUnusedSince(unsigned round) override;

    // Registers PNG and JPEG decoding (worker thread) and upload (frame loop)
    // with the asset cache.
    static void RegisterAssetType();

private:
    Texture2D() = default;
    Image m_Image;
    Texture m_Texture;
    int m_iWidth = 0, m_iHeight = 0;
    bool m_bFromFile = false;  // its texels can be read again from Path()
    bool m_bPending = false;
    bool m_bUnreadable = false; // its file failed to decode once: not tried again every frame
    unsigned m_uUsedRound = 0;  // Assets::ReleaseRound() when it was last drawn or read
};

class RenderTexture final : public TextureAsset {
public:
    // A size of 0 follows the screen's size.
    static std::shared_ptr<RenderTexture> Create(int width, int height, std::string name);
    ~RenderTexture() override;

    int Width() const override;
    int Height() const override;
    Texture* GetTexture(RenderDevice& device) override;
    const Image& Pixels(RenderDevice& device) override;

    // Scene data: "RT0" (screen-sized) or {"name": "RT0", "width": 1024, "height": 768}.
    // The same name always gives the same texture.
    static std::shared_ptr<RenderTexture> ReadField(const nlohmann::json& j, LoadContext& ctx, const std::string& p);
    static void CollectField(const nlohmann::json&, AssetCollector&) {}
    static nlohmann::json FieldSchema(const SchemaContext& ctx);

private:
    RenderTexture() = default;
    int m_iWidth = 0, m_iHeight = 0;
    Texture m_Texture;
    Image m_ReadBack;
};

} // namespace pb
