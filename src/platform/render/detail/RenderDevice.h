#pragma once
// Internal implementation header: book code includes the public headers of
// platform/render/ instead (see src/platform/README.md).
// The drawing device: SDL's 2D renderer on a window (accelerated, vsync) or,
// headless, SDL's software renderer in memory, so that tests and recorded runs
// draw with exactly the same code and need no display. The headless screen is
// a target texture of that renderer, so that it can change size like a window.
// Coordinates are pixels of the current target, origin top-left, y down.
//
// Outside a frame every call draws at once. The frame loop draws a frame
// twice over, and only the second time for real:
//
//   device.StartFrame();
//   do {
//       device.SetTarget(nullptr);
//       device.Clear(Color::Black());
//       device.TrackTarget(pageTexture);   // a camera's texture, drawn this frame
//       ...every drawing of the frame...
//   } while (device.NextPass());
//   device.FinishFrame();                  // presents what changed, if anything did
//
// The first pass only notes each call on the screen and the tracked
// textures; the second, run only when something changed, draws the calls
// clipped to what changed (see DamageTracker.h). The frame's drawing must
// make the same calls in both passes. Drawing into other textures (caches,
// copies) is done at once in either pass.
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vec.h"
#include "platform/render/detail/DamageTracker.h"
#include "platform/render/Image.h"
#include "platform/render/detail/ScaledCopyCache.h"
#include "platform/render/Texture.h"
#include "platform/render/Vertex.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Vertex;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;

namespace pb {

class SubBufferPresenter;
class TurnedCopyCache;
class ScaledBlend;

struct WindowSettings {
    std::string title = "Picture Book";
    bool fullscreen = true;   // desktop resolution; otherwise a resizable window
    int width = 1280, height = 720;
    bool vsync = true;
};

class RenderDevice {
public:
    static constexpr int DEFAULT_WIDTH = 1280, DEFAULT_HEIGHT = 720;

    // Software rendering into memory; needs no video subsystem.
    static std::unique_ptr<RenderDevice> CreateHeadless(int width, int height, std::string& error);
    static std::unique_ptr<RenderDevice> CreateWindowed(const WindowSettings& settings, std::string& error);
    // Headless: the screen takes the new size (its contents are lost, as a
    // window's are); textures and targets are kept. A window follows its
    // own size and refuses.
    bool ResizeHeadless(int width, int height, std::string& error);
    // The window covers its display (desktop resolution) or is a resizable
    // window; headless devices only remember the choice.
    void SetFullScreen(bool bFullScreen);
    bool IsFullScreen() const;
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    bool IsHeadless() const { return !m_Window; }
    bool IsSoftware() const { return m_bSoftware; }
    // Size of the screen (window drawable or headless surface) in pixels.
    int Width() const;
    int Height() const;

    // --- Frame ---
    // Outside a frame: draws to the screen from here on and clears it.
    void BeginFrame(Color clear = Color::Black());
    void Present();
    // Runs every drawing queued so far (SDL batches them), for timing.
    void Flush();

    // --- Frames drawn where they changed (see the top of this file) ---
    void StartFrame();
    bool NextPass();
    void FinishFrame();
    bool InFrame() const { return m_ePass != Pass::Immediate; }
    // Drawing into `target` in this frame is noted and drawn where it changed.
    void TrackTarget(Texture& target);
    // The next frame draws everything and shows it: after a new window size,
    // a lost device, or anything else that changed pixels behind our back.
    void DamageAll();
    // Off: every frame is drawn whole and shown, as a reference.
    void SetDrawOnlyWhatChanged(bool bOnly) { m_bOnlyChanged = bOnly; }
    // Frames started so far.
    uint64_t FrameNumber() const { return m_uFrame; }
    // Whether the last finished frame was shown, and how many pixels it drew
    // into the screen and the tracked textures.
    bool LastFramePresented() const { return m_bLastPresented; }
    int64_t LastFramePixels() const { return m_iLastPixels; }
    // Frames whose second pass made other calls than their first (a drawing
    // that is not a function of the frame's state): should stay 0.
    uint64_t PassMismatches() const { return m_Damage.Mismatches(); }
    // The window was uncovered: show the last frame again, drawing nothing.
    void RequestPresent() { m_bPresentAll = true; }
    // An OpenGL window whose driver can show part of its back buffer shows a
    // frame that changed a little only where it changed; otherwise every
    // shown frame is swapped whole. How many frames were shown in parts.
    bool PresentsInParts() const { return m_SubBuffer != nullptr; }
    uint64_t PartialPresents() const { return m_uPartialPresents; }
    // Copies of pictures kept at the size they are shown at (software only).
    size_t ScaledCopyCount() const { return m_Scaled.CopyCount(); }

    // --- Targets --- (null: the screen)
    // The target must stay alive until another target (or the screen) is set.
    void SetTarget(Texture* target);
    bool DrawingToScreen() const { return m_TargetTexture == ScreenHandle(); }
    // Draws into `target` while it lives and then returns to whatever target
    // was current before (the screen or another texture).
    class TargetScope {
    public:
        TargetScope(RenderDevice& device, Texture& target);
        ~TargetScope();
        TargetScope(const TargetScope&) = delete;
        TargetScope& operator=(const TargetScope&) = delete;
    private:
        RenderDevice& m_Device;
        SDL_Texture* m_Previous;
        int m_iWidth, m_iHeight;
    };
    int TargetWidth() const;
    int TargetHeight() const;
    void Clear(Color c);
    // Render-target contents are lost when a GPU device resets; whoever caches
    // drawings in targets compares this counter and redraws when it moved.
    uint32_t TargetGeneration() const { return m_uTargetGeneration; }
    void NotifyTargetsReset() { ++m_uTargetGeneration; }

    // --- Textures --- Released textures of the same size and kind are reused,
    // so a page-sized upload costs a copy instead of an allocation.
    Texture CreateTexture(int width, int height, Texture::Kind kind = Texture::Kind::Static);
    // Empty texture and an error on failure. Must be called on the frame-loop thread.
    Texture Upload(const Image& image, std::string& error);
    // Overwrites `texture` in place when sizes match, otherwise replaces it.
    bool Upload(const Image& image, Texture& texture, std::string& error);
    // Hands a texture back for reuse (its contents are undefined from now on).
    void Recycle(Texture&& texture);
    size_t PooledTextureCount() const { return m_Pool.size(); }
    size_t PooledBytes() const;
    // The texture was made by this device and is still alive.
    bool Owns(const Texture& texture) const;

    // --- Drawing --- Everything is alpha blended unless the texture is opaque
    // and the tint's alpha is 1.
    // The whole texture, or the texel rectangle `src` (x, y from the top-left),
    // into the axis-aligned `dst`.
    void DrawTexture(const Texture& texture, Rect dst, Color tint = Color::White());
    void DrawTexture(const Texture& texture, Rect src, Rect dst, Color tint = Color::White());
    // `corners` are the target positions of the top-left, top-right,
    // bottom-right and bottom-left texels of `src`; any shape, mirrored or not.
    void DrawQuad(const Texture& texture, const std::array<Vec2, 4>& corners, Rect src,
                  Color tint = Color::White());
    // The same for many small things in motion (particles), where a turn may
    // be rounded: the software renderer draws a turned (unmirrored, unskewed)
    // quad as a blit of a copy turned by the nearest 1/64 of a turn, several
    // times cheaper than its two triangles. A slow steady turn would be seen
    // to step, so a turning picture uses DrawQuad.
    void DrawTurnedQuad(const Texture& texture, const std::array<Vec2, 4>& corners, Rect src,
                        Color tint = Color::White());
    // On (the default), a turned copy is blitted only where it is not wholly
    // transparent; off, whole: the reference that the trimmed blit is
    // measured against.
    void SetTrimTurnedCopies(bool bTrim) { m_bTrimTurned = bTrim; }
    // Indexed triangles; `texture` may be null for flat colour. Replace writes
    // texels and their alpha as they are (drawing into a cleared cache).
    enum class Blend { Auto, Replace };
    void DrawTriangles(const Texture* texture, std::span<const Vertex> vertices, std::span<const uint16_t> indices,
                       Blend blend = Blend::Auto);
    // The same for vertices already in SDL's layout (glyph runs built once).
    void DrawTriangles(const Texture* texture, std::span<const SDL_Vertex> vertices, std::span<const int> indices);
    void FillRect(Rect r, Color c);
    // The pixels of FillRect(fill, fillColor) and then DrawQuad(texture, ...),
    // as one blend where the fill covers the target and the picture much of
    // it (a glow over a fade to white: one pass over the screen, not two).
    void DrawQuadOverFill(const Texture& texture, const std::array<Vec2, 4>& corners, Rect src, Color tint, Rect fill,
                          Color fillColor);

    // --- Reading back --- The current target's pixels (call before Present on a window).
    Image ReadPixels() const;
    // A texture's texels, by way of a render target (for textures whose image
    // was not kept).
    Image ReadTexture(const Texture& texture);
    bool SaveScreenshot(const std::string& path, std::string& error) const;

    SDL_Renderer* Sdl() const { return m_Renderer.get(); }
    SDL_Window* Window() const { return m_Window.get(); }

private:
    RenderDevice() = default;
    enum class Pass { Immediate, Record, Draw };
    SDL_Texture* ScreenHandle() const { return m_ScreenTexture.Sdl(); }
    // Every drawing call on the current target goes through here: noted in
    // the first pass, drawn clipped in the second, at once outside a frame.
    bool Noting() const { return m_Track && m_ePass != Pass::Immediate && m_Track->bDrawn; }
    template <class Draw> void Submit(const DamageTracker::Command& call, Draw&& draw);
    template <class Draw> void DrawNow(Draw&& draw);
    void RetargetTrack();
    void SetClip(const PixelRect* rect);
    void ClearNow(Color c, const PixelRect* rect);
    // A texture as a drawing reads it: a tracked target by identity (its
    // changes come through its damage), any other by its contents too.
    void AddTexture(DamageTracker::Command& call, DrawHash& h, const Texture& t) const;
    void PresentNow();
    // Shows only what changed on an OpenGL window, where it can; false: swap.
    bool PresentDamagedParts();
    bool InitRenderer(std::string& error);
    void SetTargetRaw(SDL_Texture* t, int width, int height);
    void ApplyTexture(const Texture& t, Color tint) const;
    void SetBlend(const Texture& t, int sdlBlendMode) const;
    bool ClipScaled(const SDL_Rect& s, const SDL_FRect& d, SDL_Rect& cs, SDL_FRect& cd) const;
    // A copy of the texture, mirrored by sdlFlip (none: a plain copy), kept
    // while the texture stays unchanged. The copy stays where it is until it
    // is the least recently used of all and another is wanted.
    const Texture* Mirrored(const Texture& t, int sdlFlip);
    // What the software renderer should blit from so that one texture is not
    // drawn both scaled and unscaled (see the definition).
    const Texture* SoftwareBlitSource(const Texture& t, bool bScaled);
    bool IsMirror(const Texture& t) const;
    void DrawQuadImpl(const Texture& texture, const std::array<Vec2, 4>& corners, Rect src, Color tint,
                      bool bScaledCopy);
    friend class ScaledCopyCache;
    // The texel rectangle scaled to w x h by the renderer's own scaled blit,
    // as a texture of its own; empty when it cannot be made.
    Texture MakeScaledCopy(const Texture& t, int x, int y, int w, int h, int shownW, int shownH);
    // A large scaled, blended blit by way of ScaledBlend, over a flat fill
    // of the whole target where `fill`'s alpha is not 0; false where it does
    // not go that way (and SDL's own calls are to be made).
    bool BlendScaled(const Texture& t, const SDL_Rect& src, const SDL_FRect& dst, Color tint, Color fill);
    // Every corner left of, above, right of or below the current target.
    bool IsOutsideTarget(const std::array<Vec2, 4>& corners) const;

    struct WindowDeleter { void operator()(SDL_Window* w) const; };
    struct RendererDeleter { void operator()(SDL_Renderer* r) const; };
    struct VideoSubsystem { bool bInit = false; ~VideoSubsystem(); };

    // Declaration order is destruction order reversed: pooled textures go
    // first, then the renderer, the window and the video subsystem.
    VideoSubsystem m_Video;
    std::unique_ptr<SDL_Window, WindowDeleter> m_Window;
    Image m_Base;                          // headless: the renderer's own surface, never drawn on
    Texture m_HeadlessScreen;              // headless: what the screen is
    bool m_bFullScreen = false;
    std::unique_ptr<SDL_Renderer, RendererDeleter> m_Renderer;
    bool m_bSoftware = false;
    SDL_Texture* m_TargetTexture = nullptr;  // not owned
    int m_iTargetWidth = 0, m_iTargetHeight = 0;
    uint32_t m_uTargetGeneration = 0;
    std::shared_ptr<const int> m_Alive;    // textures hold a weak copy
    std::vector<Texture> m_Pool;
    uint64_t m_uNextTextureId = 0;
    struct Mirror {
        uint64_t source = 0;
        uint32_t version = 0;
        int flip = 0;
        uint64_t lastUse = 0;
        Texture texture;
    };
    std::array<Mirror, 16> m_Mirrors;
    std::unique_ptr<TurnedCopyCache> m_Turned; // made on the first turned quad
    std::unique_ptr<ScaledBlend> m_Blend;      // made on the first large scaled blend
    ScaledCopyCache m_Scaled;
    uint64_t m_uMirrorClock = 0;
    std::vector<SDL_Vertex> m_Scratch;
    Texture m_White;
    std::vector<int> m_ScratchIndices;

    DamageTracker m_Damage;
    Pass m_ePass = Pass::Immediate;
    bool m_bOnlyChanged = true;
    bool m_bTrimTurned = true;
    bool m_bPresentAll = true;      // the first frame is shown whole
    bool m_bRedrawAll = true;       // and drawn whole
    bool m_bLastPresented = false;
    int64_t m_iLastPixels = 0;
    uint64_t m_uFrame = 0;
    DamageTracker::Target* m_Track = nullptr; // the current target's, while it is tracked in a frame
    enum class ClipState { Unknown, Off, On } m_eClip = ClipState::Unknown;
    int m_aClip[4] = {0, 0, 0, 0};
    // On an accelerated window the back buffer is lost at every present, so
    // the frame is kept in a texture of the window's size and shown from it.
    Texture m_ScreenTexture;
    std::unique_ptr<SubBufferPresenter> m_SubBuffer; // null: every frame is swapped whole
    // A GL driver may take a window's new size only at the swap after it
    // (Mesa's does): the first frame at a new size lands where the old
    // size had it, so it is shown whole once more.
    bool m_bPresentAgain = false;
    uint64_t m_uPartialPresents = 0;
};

} // namespace pb
