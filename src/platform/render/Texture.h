#pragma once
// A texture that lives on one RenderDevice. It is created by the device and may
// outlive it safely: once the device is gone the texture reads as empty.
#include <cstdint>
#include <memory>

struct SDL_Texture;

namespace pb {

class RenderDevice;

class Texture {
public:
    enum class Kind { Static, Target };

    Texture() = default;
    Texture(Texture&&) noexcept = default;
    Texture& operator=(Texture&&) noexcept = default;

    // Empty when never created, moved from, or when its device is gone.
    bool Empty() const { return !m_Texture || m_DeviceAlive.expired(); }
    explicit operator bool() const { return !Empty(); }
    int Width() const { return m_iWidth; }
    int Height() const { return m_iHeight; }
    bool IsTarget() const { return m_eKind == Kind::Target; }
    // Every texel has alpha 255: drawing it at full alpha skips blending, which
    // in the software renderer is about three times cheaper.
    bool IsOpaque() const { return m_bOpaque; }
    void SetOpaque(bool bOpaque) { m_bOpaque = bOpaque; }

    SDL_Texture* Sdl() const { return Empty() ? nullptr : m_Texture.get(); }

private:
    friend class RenderDevice;
    friend class TurnedCopyCache;
    friend class ScaledCopyCache;
    friend class ScaledBlend;
    struct Deleter {
        std::weak_ptr<const int> alive;
        void operator()(SDL_Texture* t) const;
    };
    std::unique_ptr<SDL_Texture, Deleter> m_Texture;
    std::weak_ptr<const int> m_DeviceAlive;
    int m_iWidth = 0, m_iHeight = 0;
    Kind m_eKind = Kind::Static;
    bool m_bOpaque = false;
    // What was last set on the SDL texture, so that unchanged state is not
    // set again for every one of a thousand jigsaw pieces.
    mutable uint32_t m_uAppliedMod = 0xFFFFFFFFu;
    mutable int m_iAppliedBlend = -1;
    // The device frame in which the software renderer first drew it scaled
    // (see SoftwareBlitSource); 0 for never.
    mutable uint64_t m_uBlitScaledFrame = 0;
    // Which texture and which contents, for copies made from it (mirrored
    // versions): a fresh id on every creation, a new version on every upload
    // or drawing into it.
    uint64_t m_uId = 0;
    mutable uint32_t m_uVersion = 0;
};

} // namespace pb
