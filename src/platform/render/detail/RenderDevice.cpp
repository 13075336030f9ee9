#include "platform/render/detail/RenderDevice.h"

#include "platform/render/detail/ScaledBlend.h"
#include "platform/render/detail/SubBufferPresenter.h"
#include "platform/render/detail/TurnedCopyCache.h"

#include <SDL.h>

#include <algorithm>
#include <numbers>
#include <cmath>

namespace pb {

namespace {

// Pooled textures kept for reuse; beyond this the oldest goes.
constexpr size_t MAX_POOLED_TEXTURES = 16;
// Three full-screen pictures: a page's picture waits here for the next page's,
// and a pool of sizes that never come back would otherwise hold a page's worth
// of memory for nothing.
constexpr size_t MAX_POOLED_BYTES = size_t{3} * 1920 * 1080 * 4;
size_t TextureBytes(const Texture& t) { return static_cast<size_t>(t.Width()) * static_cast<size_t>(t.Height()) * 4; }

SDL_Color ToSdl(Color c) {
    return {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), Color::ToByte(c.a)};
}

// Edges rounded, not sizes: rectangles that share an edge keep sharing it.
SDL_Rect ToSdlRect(Rect r) {
    const long x0 = std::lround(r.x), y0 = std::lround(r.y);
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::lround(r.x + r.width) - x0),
            static_cast<int>(std::lround(r.y + r.height) - y0)};
}

// The software renderer truncates a blit's position and size separately,
// which opens a gap between neighbours; whole pixels from rounded edges do
// not. A picture shown at its own size keeps it, wherever it lands, so that
// it is never scaled by a pixel.
SDL_FRect BlitRect(float x0, float y0, float x1, float y1, bool snap, float ownW, float ownH) {
    if (!snap) return {x0, y0, x1 - x0, y1 - y0};
    const float a = std::round(x0), b = std::round(y0);
    constexpr float SAME = 1e-3f;
    const float w = std::fabs(x1 - x0 - ownW) < SAME ? ownW : std::round(x1) - a;
    const float h = std::fabs(y1 - y0 - ownH) < SAME ? ownH : std::round(y1) - b;
    return {a, b, w, h};
}

PixelRect GeometryBounds(const SDL_Vertex* v, int n) {
    if (n <= 0) return {};
    float x0 = v[0].position.x, y0 = v[0].position.y, x1 = x0, y1 = y0;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, v[i].position.x), y0 = std::min(y0, v[i].position.y);
        x1 = std::max(x1, v[i].position.x), y1 = std::max(y1, v[i].position.y);
    }
    return PixelRect::Around(x0, y0, x1 + 1e-3f, y1 + 1e-3f);
}

// SDL's software renderer draws two triangles that make an upright rectangle
// as a blit, scaled where texels and pixels do not match one to one, and a
// scaled blit comes out otherwise when clipped. Triangles that move texels by
// whole pixels, untouched otherwise (glyphs), are safe to clip.
template <class Index>
bool MayBecomeScaledBlit(const SDL_Vertex* v, int vertices, const Texture& t, const Index* idx, int count) {
    const float w = static_cast<float>(t.Width()), h = static_cast<float>(t.Height());
    auto at = [&](int k) { return idx ? static_cast<int>(idx[k]) : k; };
    const int n = idx ? count : vertices / 3 * 3;
    for (int k = 0; k + 2 < n; k += 3) {
        const SDL_Vertex &a = v[at(k)], &b = v[at(k + 1)], &c = v[at(k + 2)];
        for (const SDL_Vertex* q : {&b, &c}) {
            const float dx = q->position.x - a.position.x, dy = q->position.y - a.position.y;
            const float du = (q->tex_coord.x - a.tex_coord.x) * w, dv = (q->tex_coord.y - a.tex_coord.y) * h;
            if (std::fabs(dx - du) > 1e-3f || std::fabs(dy - dv) > 1e-3f) return true;
        }
    }
    return false;
}

} // namespace

void Texture::Deleter::operator()(SDL_Texture* t) const {
    // The renderer frees its textures itself; after that the pointer is stale.
    if (t && !alive.expired()) SDL_DestroyTexture(t);
}

void RenderDevice::WindowDeleter::operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
void RenderDevice::RendererDeleter::operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
RenderDevice::VideoSubsystem::~VideoSubsystem() {
    if (bInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<RenderDevice> RenderDevice::CreateHeadless(int width, int height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "headless screen size must be positive, got " + std::to_string(width) + "x" + std::to_string(height);
        return nullptr;
    }
    std::unique_ptr<RenderDevice> d(new RenderDevice());
    d->m_Base = Image::Create(1, 1);
    if (d->m_Base.Empty()) {
        error = std::string("cannot create a headless screen: ") + SDL_GetError();
        return nullptr;
    }
    d->m_Renderer.reset(SDL_CreateSoftwareRenderer(d->m_Base.Surface()));
    if (!d->m_Renderer) {
        error = std::string("cannot create the software renderer: ") + SDL_GetError();
        return nullptr;
    }
    if (!d->InitRenderer(error)) return nullptr;
    if (!d->ResizeHeadless(width, height, error)) return nullptr;
    return d;
}

bool RenderDevice::ResizeHeadless(int width, int height, std::string& error) {
    if (m_Window) {
        error = "a window keeps the size its owner gives it";
        return false;
    }
    if (width <= 0 || height <= 0) {
        error = "headless screen size must be positive, got " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    if (m_HeadlessScreen.Width() == width && m_HeadlessScreen.Height() == height && Owns(m_HeadlessScreen)) return true;
    // Straight from SDL, not the pool: the pool's textures are for reuse by
    // others, and the old screen is not handed to them either.
    SDL_Texture* raw = SDL_CreateTexture(m_Renderer.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!raw) {
        error = std::string("cannot create a headless screen: ") + SDL_GetError();
        return false;
    }
    Texture t;
    t.m_Texture = std::unique_ptr<SDL_Texture, Texture::Deleter>(raw, Texture::Deleter{m_Alive});
    t.m_DeviceAlive = m_Alive;
    t.m_iWidth = width;
    t.m_iHeight = height;
    t.m_eKind = Texture::Kind::Target;
    t.m_uId = ++m_uNextTextureId;
    const bool onScreen = m_TargetTexture == nullptr;
    m_HeadlessScreen = std::move(t);
    if (onScreen) SDL_SetRenderTarget(m_Renderer.get(), m_HeadlessScreen.Sdl());
    SDL_SetRenderDrawColor(m_Renderer.get(), 0, 0, 0, 255);
    if (onScreen) SDL_RenderClear(m_Renderer.get());
    m_eClip = ClipState::Unknown;
    DamageAll();
    return true;
}

void RenderDevice::SetFullScreen(bool bFullScreen) {
    if (m_Window && bFullScreen != IsFullScreen())
        SDL_SetWindowFullscreen(m_Window.get(), bFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    m_bFullScreen = bFullScreen;
}

bool RenderDevice::IsFullScreen() const {
    if (!m_Window) return m_bFullScreen;
    return (SDL_GetWindowFlags(m_Window.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

std::unique_ptr<RenderDevice> RenderDevice::CreateWindowed(const WindowSettings& settings, std::string& error) {
    std::unique_ptr<RenderDevice> d(new RenderDevice());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start video: ") + SDL_GetError();
        return nullptr;
    }
    d->m_Video.bInit = true;
    // Resizable also when it opens full-screen, so that leaving full screen
    // gives a window the reader can size.
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    d->m_Window.reset(SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       std::max(1, settings.width), std::max(1, settings.height), flags));
    if (!d->m_Window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // The software renderer draws into the window's surface and sends only
    // the rectangles that changed to the display. By default SDL may back
    // that surface with a texture of an OpenGL renderer, which redraws the
    // whole window at every update: a throbbing button cost half a core on
    // Mesa's rasteriser, against 2 % for the X server's shared memory. A
    // setting made outside (SDL_FRAMEBUFFER_ACCELERATION) still wins.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (settings.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    d->m_Renderer.reset(SDL_CreateRenderer(d->m_Window.get(), -1, rflags));
    if (!d->m_Renderer) {
        // No GPU driver: the same drawing runs on the window's surface.
        d->m_Renderer.reset(SDL_CreateRenderer(d->m_Window.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!d->m_Renderer) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    if (!d->InitRenderer(error)) return nullptr;
    // SDL leaves the renderer's context current: the time to ask GLX.
    if (!d->m_bSoftware) d->m_SubBuffer = SubBufferPresenter::Find(d->m_Window.get());
    return d;
}

bool RenderDevice::InitRenderer(std::string& error) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(m_Renderer.get(), &info) != 0) {
        error = std::string("renderer info: ") + SDL_GetError();
        return false;
    }
    m_bSoftware = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!SDL_RenderTargetSupported(m_Renderer.get())) {
        error = std::string("renderer '") + info.name + "' cannot draw into textures";
        return false;
    }
    m_Alive = std::make_shared<const int>(0);
    SDL_SetRenderDrawBlendMode(m_Renderer.get(), SDL_BLENDMODE_BLEND);
    return true;
}

RenderDevice::~RenderDevice() {
    m_Pool.clear();
    // Off the headless screen first: SDL tears a renderer down cleanly only
    // while it draws to its own surface.
    if (m_Renderer) SDL_SetRenderTarget(m_Renderer.get(), nullptr);
    m_HeadlessScreen = Texture();
    m_Alive.reset();
}

int RenderDevice::Width() const {
    if (!m_Window) return m_HeadlessScreen.Width();
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(m_Window.get(), &w, &h);
    return w;
}

int RenderDevice::Height() const {
    if (!m_Window) return m_HeadlessScreen.Height();
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(m_Window.get(), &w, &h);
    return h;
}

void RenderDevice::BeginFrame(Color clear) {
    ++m_uFrame;
    SetTarget(nullptr);
    Clear(clear);
    if (m_Turned) m_Turned->NewFrame();
}

void RenderDevice::Present() {
    // Drawn outside a frame: nothing says what changed, so all of it shows.
    const bool bKeep = m_bPresentAll;
    m_bPresentAll = true;
    PresentNow();
    m_bPresentAll = bKeep;
    m_Scaled.MakeWanted(*this, m_uFrame);
    if (m_Blend) m_Blend->EndFrame(m_uFrame);
}

Texture RenderDevice::MakeScaledCopy(const Texture& t, int x, int y, int w, int h, int shownW, int shownH) {
    Texture copy = CreateTexture(shownW, shownH, Texture::Kind::Target);
    if (copy.Empty()) return copy;
    {
        TargetScope into(*this, copy);
        SetClip(nullptr);
        SDL_SetRenderDrawColor(m_Renderer.get(), 0, 0, 0, 0);
        SDL_RenderClear(m_Renderer.get());
        ApplyTexture(t, Color::White());
        SetBlend(t, SDL_BLENDMODE_NONE);
        const SDL_Rect s{x, y, w, h};
        SDL_RenderCopy(m_Renderer.get(), t.Sdl(), &s, nullptr);
    }
    copy.m_bOpaque = t.IsOpaque();
    copy.m_uBlitScaledFrame = 0;
    return copy;
}

void RenderDevice::Flush() { SDL_RenderFlush(m_Renderer.get()); }

void RenderDevice::PresentNow() {
    if (!m_Window) {
        SDL_RenderFlush(m_Renderer.get());
        return;
    }
    if (!m_ScreenTexture.Empty()) {
        SDL_Texture* current = m_TargetTexture;
        SDL_SetRenderTarget(m_Renderer.get(), nullptr);
        SetBlend(m_ScreenTexture, SDL_BLENDMODE_NONE);
        ApplyTexture(m_ScreenTexture, Color::White());
        if (!PresentDamagedParts()) {
            SDL_SetRenderDrawColor(m_Renderer.get(), 0, 0, 0, 255);
            SDL_RenderClear(m_Renderer.get());
            SDL_RenderCopy(m_Renderer.get(), m_ScreenTexture.Sdl(), nullptr, nullptr);
            SDL_RenderPresent(m_Renderer.get());
        }
        SDL_SetRenderTarget(m_Renderer.get(), current);
        m_eClip = ClipState::Unknown;
        return;
    }
    // The software renderer draws straight into the window's surface, which
    // keeps its pixels: only the parts that changed go to the display.
    const DamageTracker::Target* screen = m_Damage.FindByHandle(nullptr);
    if (m_bPresentAll || !m_bOnlyChanged || !screen || screen->regionCount == 0) {
        SDL_RenderPresent(m_Renderer.get());
        return;
    }
    SDL_RenderFlush(m_Renderer.get());
    SDL_Rect rects[DamageTracker::MAX_REGIONS];
    for (int i = 0; i < screen->regionCount; ++i) {
        const PixelRect& r = screen->regions[static_cast<size_t>(i)].rect;
        rects[i] = {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
    }
    SDL_UpdateWindowSurfaceRects(m_Window.get(), rects, screen->regionCount);
}

bool RenderDevice::PresentDamagedParts() {
    if (!m_SubBuffer || m_bPresentAll || !m_bOnlyChanged) return false;
    const DamageTracker::Target* screen = m_Damage.FindByHandle(ScreenHandle());
    // A window that changed size since the frame was drawn shows it whole.
    if (!screen || screen->regionCount == 0 || screen->width != Width() || screen->height != Height()) return false;
    std::array<PixelRect, DamageTracker::MAX_REGIONS> rects;
    int64_t area = 0;
    for (int i = 0; i < screen->regionCount; ++i) {
        rects[static_cast<size_t>(i)] = screen->regions[static_cast<size_t>(i)].rect.Intersect(screen->Full());
        area += rects[static_cast<size_t>(i)].Area();
    }
    // Beyond half the screen the copies save little over a swap, which
    // shows the frame in one go.
    if (area * 2 > int64_t(screen->width) * screen->height) return false;
    // The back buffer holds nothing worth keeping after a swap, so each part
    // is copied afresh from the kept screen before it is shown.
    for (int i = 0; i < screen->regionCount; ++i) {
        const PixelRect& r = rects[static_cast<size_t>(i)];
        const SDL_Rect part{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
        SDL_RenderCopy(m_Renderer.get(), m_ScreenTexture.Sdl(), &part, &part);
    }
    SDL_RenderFlush(m_Renderer.get());
    if (!m_SubBuffer->Show(std::span(rects.data(), static_cast<size_t>(screen->regionCount)), screen->width, screen->height))
        return false;
    ++m_uPartialPresents;
    return true;
}

void RenderDevice::StartFrame() {
    ++m_uFrame;
    if (m_Turned) m_Turned->NewFrame();
    if (m_Window && !m_bSoftware) {
        const int w = Width(), h = Height();
        if (m_ScreenTexture.Empty() || m_ScreenTexture.Width() != w || m_ScreenTexture.Height() != h) {
            if (m_TargetTexture && m_TargetTexture == m_ScreenTexture.Sdl()) SetTargetRaw(nullptr, 0, 0);
            m_ScreenTexture = CreateTexture(std::max(1, w), std::max(1, h), Texture::Kind::Target);
            m_ScreenTexture.SetOpaque(true);
            DamageAll();
            m_bPresentAgain = true;
        }
    }
    m_Damage.BeginFrame(m_uFrame);
    m_ePass = m_bOnlyChanged ? Pass::Record : Pass::Draw;
    if (m_bOnlyChanged) m_Damage.Select(0, ScreenHandle(), Width(), Height());
    if (m_bRedrawAll) m_Damage.InvalidateAll();
    m_bRedrawAll = false;
    RetargetTrack();
}

bool RenderDevice::NextPass() {
    if (m_ePass != Pass::Record) return false;
    m_Damage.Resolve();
    if (!m_Damage.AnyDamage()) return false;
    m_ePass = Pass::Draw;
    RetargetTrack();
    return true;
}

void RenderDevice::FinishFrame() {
    const DamageTracker::Target* screen = m_bOnlyChanged ? m_Damage.FindByHandle(ScreenHandle()) : nullptr;
    const bool drew = m_ePass == Pass::Draw;
    m_bLastPresented = m_bPresentAll || !m_bOnlyChanged || (drew && screen && screen->regionCount > 0);
    m_iLastPixels = !drew ? 0 : m_bOnlyChanged ? m_Damage.DamagedArea() : int64_t(Width()) * Height();
    if (m_bLastPresented) PresentNow();
    m_bPresentAll = false;
    if (m_bPresentAgain && m_bLastPresented) {
        m_bPresentAll = true;
        m_bPresentAgain = false;
    }
    m_Scaled.MakeWanted(*this, m_uFrame);
    if (m_Blend) m_Blend->EndFrame(m_uFrame);
    m_Damage.EndFrame();
    m_ePass = Pass::Immediate;
    RetargetTrack();
}

void RenderDevice::TrackTarget(Texture& target) {
    if (m_ePass != Pass::Record || !target.IsTarget() || target.Empty()) return;
    m_Damage.Select(target.m_uId, target.Sdl(), target.Width(), target.Height());
    RetargetTrack();
}

void RenderDevice::DamageAll() {
    m_Damage.InvalidateAll();
    m_Scaled.Clear();
    m_bRedrawAll = m_bPresentAll = true;
}

void RenderDevice::RetargetTrack() { m_Track = m_Damage.FindByHandle(m_TargetTexture); }

void RenderDevice::SetClip(const PixelRect* r) {
    if (!r) {
        if (m_eClip == ClipState::Off) return;
        SDL_RenderSetClipRect(m_Renderer.get(), nullptr);
        m_eClip = ClipState::Off;
        return;
    }
    if (m_eClip == ClipState::On && m_aClip[0] == r->x0 && m_aClip[1] == r->y0 && m_aClip[2] == r->x1 &&
        m_aClip[3] == r->y1)
        return;
    const SDL_Rect c{r->x0, r->y0, r->x1 - r->x0, r->y1 - r->y0};
    SDL_RenderSetClipRect(m_Renderer.get(), &c);
    m_eClip = ClipState::On;
    m_aClip[0] = r->x0, m_aClip[1] = r->y0, m_aClip[2] = r->x1, m_aClip[3] = r->y1;
}

// Only while Noting().
template <class Draw> void RenderDevice::Submit(const DamageTracker::Command& call, Draw&& draw) {
    if (m_ePass == Pass::Record) {
        m_Damage.Record(*m_Track, call);
        return;
    }
    m_Damage.Replay(*m_Track, call.hash, call.bounds, [&](const PixelRect& r) {
        SetClip(&r);
        draw(&r);
    });
}

template <class Draw> void RenderDevice::DrawNow(Draw&& draw) {
    // A tracked target drawn into outside the frame's drawing: what was
    // noted of it no longer holds.
    if (m_Track) m_Damage.Invalidate(*m_Track);
    SetClip(nullptr);
    draw(nullptr);
}

void RenderDevice::AddTexture(DamageTracker::Command& call, DrawHash& h, const Texture& t) const {
    h.Add(t.m_uId);
    if (m_Damage.IsTracked(t.m_uId)) call.sampled = t.m_uId;
    else h.Add(uint64_t(t.m_uVersion));
}

void RenderDevice::SetTarget(Texture* target) {
    SDL_Texture* t = (target && target->IsTarget()) ? target->Sdl() : nullptr;
    if (t) ++target->m_uVersion;  // whatever is drawn next changes it
    if (!t) {
        SetTargetRaw(ScreenHandle(), m_ScreenTexture.Width(), m_ScreenTexture.Height());
        return;
    }
    SetTargetRaw(t, target->Width(), target->Height());
}

void RenderDevice::SetTargetRaw(SDL_Texture* t, int width, int height) {
    if (t == m_TargetTexture) return;
    // Headless, the screen is a texture too; a window's is SDL's null target.
    SDL_SetRenderTarget(m_Renderer.get(), t ? t : m_HeadlessScreen.Sdl());
    m_TargetTexture = t;
    m_iTargetWidth = width;
    m_iTargetHeight = height;
    // SDL keeps a clip per kind of target and drops it for textures.
    m_eClip = ClipState::Unknown;
    RetargetTrack();
}

RenderDevice::TargetScope::TargetScope(RenderDevice& device, Texture& target)
    : m_Device(device), m_Previous(device.m_TargetTexture), m_iWidth(device.m_iTargetWidth),
      m_iHeight(device.m_iTargetHeight) {
    device.SetTarget(&target);
}

RenderDevice::TargetScope::~TargetScope() { m_Device.SetTargetRaw(m_Previous, m_iWidth, m_iHeight); }

int RenderDevice::TargetWidth() const { return m_TargetTexture ? m_iTargetWidth : Width(); }
int RenderDevice::TargetHeight() const { return m_TargetTexture ? m_iTargetHeight : Height(); }

void RenderDevice::Clear(Color c) {
    if (!Noting()) return DrawNow([&](const PixelRect*) { ClearNow(c, nullptr); });
    const SDL_Color s = ToSdl(c);
    DamageTracker::Command call;
    DrawHash h;
    h.Add(uint64_t(0xC1EA));
    h.Add(uint64_t(s.r) | uint64_t(s.g) << 8 | uint64_t(s.b) << 16 | uint64_t(s.a) << 24);
    call.hash = h.Value();
    call.bounds = {0, 0, TargetWidth(), TargetHeight()};
    if (s.a == 255) call.cover = call.bounds;
    const PixelRect full = call.bounds;
    Submit(call, [&](const PixelRect* r) { ClearNow(c, r && !(*r == full) ? r : nullptr); });
}

// SDL's clear ignores the clip: a part of the target is filled instead.
void RenderDevice::ClearNow(Color c, const PixelRect* r) {
    const SDL_Color s = ToSdl(c);
    SDL_SetRenderDrawColor(m_Renderer.get(), s.r, s.g, s.b, s.a);
    if (!r) {
        SDL_RenderClear(m_Renderer.get());
        return;
    }
    SetClip(nullptr);
    SDL_SetRenderDrawBlendMode(m_Renderer.get(), SDL_BLENDMODE_NONE);
    const SDL_Rect f{r->x0, r->y0, r->x1 - r->x0, r->y1 - r->y0};
    SDL_RenderFillRect(m_Renderer.get(), &f);
    SDL_SetRenderDrawBlendMode(m_Renderer.get(), SDL_BLENDMODE_BLEND);
}

Texture RenderDevice::CreateTexture(int width, int height, Texture::Kind kind) {
    for (size_t i = m_Pool.size(); i-- > 0;) {
        Texture& p = m_Pool[i];
        if (p.m_iWidth == width && p.m_iHeight == height && p.m_eKind == kind) {
            Texture t = std::move(p);
            m_Pool.erase(m_Pool.begin() + static_cast<ptrdiff_t>(i));
            t.m_bOpaque = false;
            t.m_uId = ++m_uNextTextureId;
            t.m_uVersion = 0;
            t.m_uBlitScaledFrame = 0;
            return t;
        }
    }
    Texture t;
    if (width <= 0 || height <= 0) return t;
    SDL_Texture* raw = SDL_CreateTexture(m_Renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                         kind == Texture::Kind::Target ? SDL_TEXTUREACCESS_TARGET
                                                                       : SDL_TEXTUREACCESS_STATIC,
                                         width, height);
    if (!raw) return t;
    t.m_Texture = std::unique_ptr<SDL_Texture, Texture::Deleter>(raw, Texture::Deleter{m_Alive});
    t.m_DeviceAlive = m_Alive;
    t.m_iWidth = width;
    t.m_iHeight = height;
    t.m_eKind = kind;
    t.m_uId = ++m_uNextTextureId;
    SDL_SetTextureBlendMode(raw, SDL_BLENDMODE_BLEND);
    t.m_iAppliedBlend = SDL_BLENDMODE_BLEND;
    // Smooth scaling where it is free (GPU); the software renderer samples the
    // nearest texel, which keeps its copies within budget.
    SDL_SetTextureScaleMode(raw, m_bSoftware ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return t;
}

Texture RenderDevice::Upload(const Image& image, std::string& error) {
    Texture t;
    Upload(image, t, error);
    return t;
}

bool RenderDevice::Upload(const Image& image, Texture& texture, std::string& error) {
    if (image.Empty()) {
        error = "cannot upload an empty image";
        return false;
    }
    if (texture.Empty() || texture.IsTarget() || texture.Width() != image.Width() ||
        texture.Height() != image.Height() || !Owns(texture)) {
        if (!texture.Empty()) Recycle(std::move(texture));
        texture = CreateTexture(image.Width(), image.Height(), Texture::Kind::Static);
        if (texture.Empty()) {
            error = std::string("cannot create a texture: ") + SDL_GetError();
            return false;
        }
    }
    SDL_Surface* s = image.Surface();
    if (SDL_UpdateTexture(texture.Sdl(), nullptr, s->pixels, s->pitch) != 0) {
        error = std::string("texture upload failed: ") + SDL_GetError();
        return false;
    }
    texture.m_bOpaque = image.IsOpaque();
    ++texture.m_uVersion;
    return true;
}

bool RenderDevice::Owns(const Texture& texture) const {
    return !texture.Empty() && texture.m_DeviceAlive.lock() == m_Alive;
}

void RenderDevice::Recycle(Texture&& texture) {
    if (!Owns(texture) || TextureBytes(texture) > MAX_POOLED_BYTES) return;
    if (m_Pool.size() >= MAX_POOLED_TEXTURES) m_Pool.erase(m_Pool.begin());
    m_Pool.push_back(std::move(texture));
    while (PooledBytes() > MAX_POOLED_BYTES) m_Pool.erase(m_Pool.begin());
}

size_t RenderDevice::PooledBytes() const {
    size_t n = 0;
    for (const Texture& t : m_Pool) n += TextureBytes(t);
    return n;
}

// A texture state no draw asks for (black at 1/255 opacity): written where
// the device no longer knows what a texture's mod is.
constexpr uint32_t kUnknownMod = 0x00000001u;

void RenderDevice::ApplyTexture(const Texture& t, Color tint) const {
    const SDL_Color c = ToSdl(tint);
    SDL_Texture* raw = t.Sdl();
    const uint32_t mod = (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a;
    if (mod != t.m_uAppliedMod) {
        SDL_SetTextureColorMod(raw, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(raw, c.a);
        t.m_uAppliedMod = mod;
    }
    SetBlend(t, (t.IsOpaque() && c.a == 255) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

void RenderDevice::SetBlend(const Texture& t, int mode) const {
    if (mode == t.m_iAppliedBlend) return;
    SDL_SetTextureBlendMode(t.Sdl(), static_cast<SDL_BlendMode>(mode));
    t.m_iAppliedBlend = mode;
}

void RenderDevice::DrawTexture(const Texture& texture, Rect dst, Color tint) {
    DrawTexture(texture, Rect(0, 0, static_cast<float>(texture.Width()), static_cast<float>(texture.Height())), dst,
                tint);
}

void RenderDevice::DrawTexture(const Texture& texture, Rect src, Rect dst, Color tint) {
    if (texture.Empty()) return;
    DrawQuad(texture, {{{dst.x, dst.y}, {dst.x + dst.width, dst.y}, {dst.x + dst.width, dst.y + dst.height},
                        {dst.x, dst.y + dst.height}}},
             src, tint);
}

void RenderDevice::DrawQuad(const Texture& texture, const std::array<Vec2, 4>& c, Rect src, Color tint) {
    DrawQuadImpl(texture, c, src, tint, true);
}

void RenderDevice::DrawQuadImpl(const Texture& texture, const std::array<Vec2, 4>& c, Rect src, Color tint,
                                bool bScaledCopy) {
    if (texture.Empty()) return;
    const bool axisAligned = c[0].y == c[1].y && c[3].y == c[2].y && c[0].x == c[3].x && c[1].x == c[2].x;
    int flip = SDL_FLIP_NONE;
    if (axisAligned) {
        if (c[1].x < c[0].x) flip |= SDL_FLIP_HORIZONTAL;
        if (c[3].y < c[0].y) flip |= SDL_FLIP_VERTICAL;
    }
    if (axisAligned) {
        SDL_Rect s = ToSdlRect(src);
        SDL_FRect d = BlitRect(std::min(c[0].x, c[1].x), std::min(c[0].y, c[3].y), std::max(c[0].x, c[1].x),
                               std::max(c[0].y, c[3].y), m_bSoftware, static_cast<float>(s.w), static_cast<float>(s.h));
        if (d.w <= 0 || d.h <= 0) return;
        const Texture* from = &texture;
        if (flip != SDL_FLIP_NONE && m_bSoftware) {
            // The software renderer's mirrored blit makes temporary surfaces on
            // every call (and two triangles would be taken for an unmirrored
            // blit): blit from a mirrored copy instead.
            from = Mirrored(texture, flip);
            if (!from) return;
            if (flip & SDL_FLIP_HORIZONTAL) s.x = texture.Width() - s.x - s.w;
            if (flip & SDL_FLIP_VERTICAL) s.y = texture.Height() - s.y - s.h;
            flip = SDL_FLIP_NONE;
        }
        bool scaled = static_cast<float>(s.w) != d.w || static_cast<float>(s.h) != d.h;
        // A picture shown larger than the target (a glow grown over the whole
        // page) is mostly outside it: a copy at that size would cost more to
        // make and keep than the blits it saves, and would not fit the budget.
        const bool fits = int64_t(d.w) * int64_t(d.h) <= int64_t(TargetWidth()) * int64_t(TargetHeight());
        if (m_bSoftware && scaled && bScaledCopy && fits && (!from->IsTarget() || IsMirror(*from))) {
            // A picture shown at another size than its own is shown from a
            // copy made at that size, once the size has held a few frames.
            if (const Texture* copy = m_Scaled.Find(*from, s.x, s.y, s.w, s.h, static_cast<int>(d.w),
                                                    static_cast<int>(d.h), m_uFrame)) {
                from = copy;
                s = {0, 0, copy->Width(), copy->Height()};
                scaled = false;
            }
        }
        if (m_bSoftware && flip == SDL_FLIP_NONE) {
            from = SoftwareBlitSource(*from, scaled);
            if (!from) return;
        }
        ApplyTexture(*from, tint);
        SDL_Rect cs = s;
        SDL_FRect cd = d;
        // The software renderer makes temporary surfaces for a scaled blit
        // that it has to clip: clip here, to whole texels.
        if (flip == SDL_FLIP_NONE && m_bSoftware && scaled && !ClipScaled(s, d, cs, cd)) return;
        auto draw = [&](const PixelRect*) {
            if (flip == SDL_FLIP_NONE)
                SDL_RenderCopyF(m_Renderer.get(), from->Sdl(), &cs, &cd);
            else
                SDL_RenderCopyExF(m_Renderer.get(), from->Sdl(), &cs, &cd, 0.0, nullptr,
                                  static_cast<SDL_RendererFlip>(flip));
        };
        if (!Noting()) return DrawNow(draw);
        DamageTracker::Command call;
        DrawHash h;
        h.Add(uint64_t(0xC0B1) | uint64_t(flip) << 16);
        AddTexture(call, h, *from);
        h.Add(uint64_t(from->m_uAppliedMod));
        h.Add(uint64_t(static_cast<uint32_t>(from->m_iAppliedBlend)));
        const int si[4] = {cs.x, cs.y, cs.w, cs.h};
        h.Add(si, sizeof si);
        h.Add(cd.x), h.Add(cd.y), h.Add(cd.w), h.Add(cd.h);
        call.hash = h.Value();
        call.bounds = PixelRect::Around(cd.x, cd.y, cd.x + cd.w, cd.y + cd.h);
        if (from->m_iAppliedBlend == SDL_BLENDMODE_NONE)
            call.cover = PixelRect::Inside(cd.x, cd.y, cd.x + cd.w, cd.y + cd.h);
        call.from = Rect(static_cast<float>(cs.x), static_cast<float>(cs.y), static_cast<float>(cs.w),
                         static_cast<float>(cs.h));
        call.to = Rect(cd.x, cd.y, cd.w, cd.h);
        call.bMapped = flip == SDL_FLIP_NONE;
        call.bClipSensitive = m_bSoftware && (static_cast<float>(cs.w) != cd.w || static_cast<float>(cs.h) != cd.h);
        return Submit(call, draw);
    }
    if (IsOutsideTarget(c)) return;
    const float iw = 1.0f / static_cast<float>(texture.Width()), ih = 1.0f / static_cast<float>(texture.Height());
    const float u0 = src.x * iw, v0 = src.y * ih, u1 = (src.x + src.width) * iw, v1 = (src.y + src.height) * ih;
    const SDL_Color col = ToSdl(tint);
    const SDL_Vertex v[4] = {
        {{c[0].x, c[0].y}, col, {u0, v0}},
        {{c[1].x, c[1].y}, col, {u1, v0}},
        {{c[2].x, c[2].y}, col, {u1, v1}},
        {{c[3].x, c[3].y}, col, {u0, v1}},
    };
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    ApplyTexture(texture, Color::White());
    if (col.a != 255) SetBlend(texture, SDL_BLENDMODE_BLEND);
    auto draw = [&](const PixelRect*) { SDL_RenderGeometry(m_Renderer.get(), texture.Sdl(), v, 4, idx, 6); };
    if (!Noting()) return DrawNow(draw);
    // A turned quad is rasterised as triangles, which clipping leaves exact.
    DamageTracker::Command call;
    DrawHash h;
    h.Add(uint64_t(0x9E0));
    AddTexture(call, h, texture);
    h.Add(uint64_t(static_cast<uint32_t>(texture.m_iAppliedBlend)));
    h.Add(v, sizeof v);
    call.hash = h.Value();
    call.bounds = GeometryBounds(v, 4);
    Submit(call, draw);
}

bool RenderDevice::IsOutsideTarget(const std::array<Vec2, 4>& c) const {
    float x0 = c[0].x, y0 = c[0].y, x1 = x0, y1 = y0;
    for (const Vec2& v : c) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    // Not NaN-safe on purpose: a quad with a NaN corner is left to SDL as before.
    return x1 < 0 || y1 < 0 || x0 > static_cast<float>(TargetWidth()) || y0 > static_cast<float>(TargetHeight());
}

bool RenderDevice::BlendScaled(const Texture& t, const SDL_Rect& src, const SDL_FRect& dst, Color tint, Color fill) {
    const SDL_Color c = ToSdl(tint), f = ToSdl(fill);
    // An opaque picture at full alpha is copied without blending, which the
    // renderer does fast at any scale; a camera's texture changes every frame
    // and would be read back every frame.
    if (!m_bSoftware || (t.IsOpaque() && c.a == 255 && f.a == 0) || t.IsTarget()) return false;
    const float d[4] = {dst.x, dst.y, dst.w, dst.h};
    const int tw = TargetWidth(), th = TargetHeight();
    if (!ScaledBlend::IsWorth(d, tw, th)) return false;
    if (!m_Blend) m_Blend = std::make_unique<ScaledBlend>();
    const Image* texels = m_Blend->Texels(*this, t, m_uFrame);
    if (!texels) return false;
    const int s[4] = {src.x, src.y, src.w, src.h};
    const ScaledBlend::Rgba k{c.r, c.g, c.b, c.a}, under{f.r, f.g, f.b, f.a};
    const uint64_t id = t.m_uId;
    const uint32_t version = t.m_uVersion;
    const PixelRect shown = ScaledBlend::Covered(d, tw, th), all{0, 0, tw, th};
    auto draw = [&](const PixelRect* r) {
        const PixelRect area = r ? r->Intersect(all) : all;
        if (under.a != 0) {
            // The fill where the picture is not: at most four bands about it.
            const PixelRect bands[4] = {{0, 0, tw, shown.y0},
                                        {0, shown.y1, tw, th},
                                        {0, shown.y0, shown.x0, shown.y1},
                                        {shown.x1, shown.y0, tw, shown.y1}};
            for (const PixelRect& b : bands)
                if (const PixelRect part = b.Intersect(area); !part.Empty()) {
                    const SDL_Rect rect{part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0};
                    SDL_SetRenderDrawBlendMode(m_Renderer.get(), f.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                    SDL_SetRenderDrawColor(m_Renderer.get(), f.r, f.g, f.b, f.a);
                    SDL_RenderFillRect(m_Renderer.get(), &rect);
                    SDL_SetRenderDrawBlendMode(m_Renderer.get(), SDL_BLENDMODE_BLEND);
                }
        }
        m_Blend->Draw(m_Renderer.get(), m_Blend->Prepare(*texels, id, version, s, k, under), d, area, tw, th);
    };
    if (!Noting()) {
        DrawNow(draw);
        return true;
    }
    DamageTracker::Command call;
    DrawHash h;
    h.Add(uint64_t(0x5CB1));
    AddTexture(call, h, t);
    h.Add(uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(c.a) << 24);
    h.Add(uint64_t(f.r) | uint64_t(f.g) << 8 | uint64_t(f.b) << 16 | uint64_t(f.a) << 24);
    h.Add(s, sizeof s);
    h.Add(d[0]), h.Add(d[1]), h.Add(d[2]), h.Add(d[3]);
    call.hash = h.Value();
    call.bounds = under.a != 0 ? all : shown;
    if (under.a == 255) call.cover = all;
    // Each pixel's texel comes from the whole rectangle: drawn in pieces it
    // comes out as drawn whole.
    call.bClipSensitive = false;
    Submit(call, draw);
    return true;
}

void RenderDevice::DrawQuadOverFill(const Texture& texture, const std::array<Vec2, 4>& c, Rect src, Color tint,
                                    Rect fill, Color fillColor) {
    const bool upright = c[0].y == c[1].y && c[3].y == c[2].y && c[0].x == c[3].x && c[1].x == c[2].x &&
                         c[1].x > c[0].x && c[3].y > c[0].y;
    const bool fillsTarget = fill.x <= 0 && fill.y <= 0 && fill.x + fill.width >= static_cast<float>(TargetWidth()) &&
                             fill.y + fill.height >= static_cast<float>(TargetHeight());
    if (m_bSoftware && upright && fillsTarget && !texture.Empty() && ToSdl(fillColor).a > 0) {
        const SDL_Rect s = ToSdlRect(src);
        const SDL_FRect d =
            BlitRect(c[0].x, c[0].y, c[1].x, c[3].y, true, static_cast<float>(s.w), static_cast<float>(s.h));
        if (d.w > 0 && d.h > 0 && BlendScaled(texture, s, d, tint, fillColor)) return;
    }
    FillRect(fill, fillColor);
    DrawQuad(texture, c, src, tint);
}

void RenderDevice::DrawTurnedQuad(const Texture& texture, const std::array<Vec2, 4>& c, Rect src, Color tint) {
    // A particle flown off the target (the sparkle's circle is wider than the
    // page) would still cost its triangles' setup and its noting.
    if (IsOutsideTarget(c)) return;
    if (!m_bSoftware || texture.Empty() || src.width <= 0 || src.height <= 0) return DrawQuad(texture, c, src, tint);
    const Vec2 across = c[1] - c[0], down = c[3] - c[0];
    const float lx = std::sqrt(across.x * across.x + across.y * across.y);
    const float ly = std::sqrt(down.x * down.x + down.y * down.y);
    if (lx <= 0 || ly <= 0) return;
    // Only a turned rectangle the same scale both ways, and unmirrored: the
    // rest (skewed, stretched, in perspective) keeps its exact triangles. A
    // copy is made at most four times its texels' size: a tiny picture drawn
    // large would fade across a whole texel at its edges.
    const Vec2 far = c[0] + across + down - c[2];
    const float kx = lx / src.width, ky = ly / src.height;
    const bool turnedRectangle = std::abs(far.x) + std::abs(far.y) <= 0.5f &&
                                 std::abs(across.x * down.x + across.y * down.y) <= 0.01f * lx * ly &&
                                 across.x * down.y - across.y * down.x > 0 && std::abs(kx - ky) <= 0.02f * kx;
    if (!turnedRectangle || src.width < 8 || src.height < 8 || kx > 4.0f) return DrawQuad(texture, c, src, tint);
    const int scale = kx > 2.5f ? 4 : kx > 1.25f ? 2 : 1;
    const float turn = std::atan2(across.y, across.x) * TurnedCopyCache::STEPS / (2.0f * std::numbers::pi_v<float>);
    const int step = static_cast<int>(std::lround(turn));
    const Vec2 centre = (c[0] + c[2]) * 0.5f;
    if (!m_Turned) m_Turned = std::make_unique<TurnedCopyCache>();
    TurnedCopyCache::Box inked;
    const Texture* copy = m_Turned->Get(*this, texture, static_cast<int>(src.x), static_cast<int>(src.y),
                                        static_cast<int>(src.width), static_cast<int>(src.height), step, scale,
                                        &inked);
    if (!copy) return DrawQuad(texture, c, src, tint);
    if (inked.w <= 0 || inked.h <= 0) return;  // wholly transparent
    if (!m_bTrimTurned) inked = {0, 0, copy->Width(), copy->Height()};
    // Only the copy's inked part is blitted, where it lies in the whole copy
    // centred on the quad: the empty corners of a turned picture would cost
    // as much blending as its visible texels and change nothing.
    const Rect rect(static_cast<float>(inked.x), static_cast<float>(inked.y), static_cast<float>(inked.w),
                    static_cast<float>(inked.h));
    const float k = kx / static_cast<float>(scale);
    const float left = centre.x - static_cast<float>(copy->Width()) * k * 0.5f;
    const float top = centre.y - static_cast<float>(copy->Height()) * k * 0.5f;
    const float x0 = left + rect.x * k, y0 = top + rect.y * k, y1 = y0 + rect.height * k;
    float x1 = x0 + rect.width * k;
    const SDL_FRect d = BlitRect(x0, y0, x1, y1, true, -1, -1);
    if (d.w == rect.width && d.h == rect.height) x1 += 1.0f;
    // Across the target's edge the renderer clips a blit to whole pixels, and
    // a clipped part can come out at its own size: there the triangles.
    if (d.x < 0 || d.y < 0 || std::round(x1) > static_cast<float>(TargetWidth()) ||
        d.y + d.h > static_cast<float>(TargetHeight()))
        return DrawQuad(texture, c, src, tint);
    // SDL keeps one blit mapping per texture, for one kind of blit (plain or
    // modulated, scaled or not), and rebuilds it, allocating, at every switch.
    // So every blit here comes from a copy (the picture itself is only ever
    // drawn as triangles), a copy is only ever blitted scaled (a pixel wider
    // where it would come out at its own size), and its tint stays a level
    // short of full opacity and of white, which particles pass through as
    // they fade.
    constexpr float NEARLY = 254.0f / 255.0f;
    tint.a = std::min(tint.a, NEARLY);
    if (tint.r > NEARLY && tint.g > NEARLY && tint.b > NEARLY) tint.b = NEARLY;
    DrawQuadImpl(*copy, {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, rect, tint, false);
}

void RenderDevice::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                                 std::span<const uint16_t> indices, Blend blend) {
    if (vertices.empty() || indices.size() < 3) return;
    m_Scratch.resize(vertices.size());
    bool translucent = false;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& s = vertices[i];
        m_Scratch[i] = SDL_Vertex{{s.position.x, s.position.y}, ToSdl(s.color), {s.uv.x, s.uv.y}};
        translucent = translucent || m_Scratch[i].color.a != 255;
    }
    if (!texture || texture->Empty()) {
        // Flat colour as a texture of one white texel: the software renderer
        // makes temporary surfaces for every blended untextured triangle.
        if (!Owns(m_White)) {
            Image white = Image::Create(1, 1);
            white.Fill({255, 255, 255, 255});
            std::string error;
            Upload(white, m_White, error);
        }
        texture = &m_White;
        for (SDL_Vertex& v : m_Scratch) v.tex_coord = {0.5f, 0.5f};
    }
    SDL_Texture* raw = nullptr;
    if (!texture->Empty()) {
        ApplyTexture(*texture, Color::White());
        raw = texture->Sdl();
        if (blend == Blend::Replace)
            SetBlend(*texture, SDL_BLENDMODE_NONE);
        else if (translucent)
            SetBlend(*texture, SDL_BLENDMODE_BLEND);
    }
    // One stride for all three streams: SDL's software path reads texture
    // coordinates with the colour stride.
    const SDL_Vertex* v = m_Scratch.data();
    const int stride = static_cast<int>(sizeof(SDL_Vertex));
    const int count = static_cast<int>(indices.size() / 3 * 3);
    auto draw = [&](const PixelRect*) {
        SDL_RenderGeometryRaw(m_Renderer.get(), raw, &v->position.x, stride, &v->color, stride, &v->tex_coord.x,
                              stride, static_cast<int>(m_Scratch.size()), indices.data(), count,
                              static_cast<int>(sizeof(uint16_t)));
    };
    if (!Noting()) {
        DrawNow(draw);
    } else {
        DamageTracker::Command call;
        DrawHash h;
        h.Add(uint64_t(0x7A1));
        AddTexture(call, h, *texture);
        h.Add(uint64_t(static_cast<uint32_t>(texture->m_iAppliedBlend)));
        h.Add(m_Scratch.data(), m_Scratch.size() * sizeof(SDL_Vertex));
        h.Add(indices.data(), static_cast<size_t>(count) * sizeof(uint16_t));
        call.hash = h.Value();
        call.bounds = GeometryBounds(m_Scratch.data(), static_cast<int>(m_Scratch.size()));
        call.bClipSensitive = m_bSoftware && texture != &m_White &&
                              MayBecomeScaledBlit(m_Scratch.data(), static_cast<int>(m_Scratch.size()), *texture,
                                                  indices.data(), count);
        Submit(call, draw);
    }
    // SDL's software renderer tints a textured triangle by setting the
    // texture's colour and alpha mod to the vertex colour and leaves them so;
    // forget what we applied so the next draw of this texture sets its own.
    if (m_bSoftware && !texture->Empty()) texture->m_uAppliedMod = kUnknownMod;
}

void RenderDevice::DrawTriangles(const Texture* texture, std::span<const SDL_Vertex> vertices,
                                 std::span<const int> indices) {
    if (vertices.empty()) return;
    SDL_Texture* raw = nullptr;
    if (texture && !texture->Empty()) {
        ApplyTexture(*texture, Color::White());
        raw = texture->Sdl();
    }
    const int count = static_cast<int>(indices.size() / 3 * 3);
    auto draw = [&](const PixelRect*) {
        SDL_RenderGeometry(m_Renderer.get(), raw, vertices.data(), static_cast<int>(vertices.size()),
                           indices.empty() ? nullptr : indices.data(), count);
    };
    if (!Noting()) return DrawNow(draw);
    DamageTracker::Command call;
    DrawHash h;
    h.Add(uint64_t(0x7A2));
    if (raw) {
        AddTexture(call, h, *texture);
        h.Add(uint64_t(static_cast<uint32_t>(texture->m_iAppliedBlend)));
    }
    h.Add(vertices.data(), vertices.size() * sizeof(SDL_Vertex));
    h.Add(indices.data(), static_cast<size_t>(count) * sizeof(int));
    call.hash = h.Value();
    call.bounds = GeometryBounds(vertices.data(), static_cast<int>(vertices.size()));
    call.bClipSensitive = m_bSoftware && raw &&
                          MayBecomeScaledBlit(vertices.data(), static_cast<int>(vertices.size()), *texture,
                                              indices.empty() ? nullptr : indices.data(), count);
    Submit(call, draw);
}

void RenderDevice::FillRect(Rect r, Color c) {
    const SDL_Color s = ToSdl(c);
    const SDL_FRect f{r.x, r.y, r.width, r.height};
    auto draw = [&](const PixelRect*) {
        SDL_SetRenderDrawBlendMode(m_Renderer.get(), s.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(m_Renderer.get(), s.r, s.g, s.b, s.a);
        SDL_RenderFillRectF(m_Renderer.get(), &f);
        SDL_SetRenderDrawBlendMode(m_Renderer.get(), SDL_BLENDMODE_BLEND);
    };
    if (!Noting()) return DrawNow(draw);
    DamageTracker::Command call;
    DrawHash h;
    h.Add(uint64_t(0xF111));
    h.Add(uint64_t(s.r) | uint64_t(s.g) << 8 | uint64_t(s.b) << 16 | uint64_t(s.a) << 24);
    h.Add(f.x), h.Add(f.y), h.Add(f.w), h.Add(f.h);
    call.hash = h.Value();
    call.bounds = PixelRect::Around(f.x, f.y, f.x + f.w, f.y + f.h);
    if (s.a == 255) call.cover = PixelRect::Inside(f.x, f.y, f.x + f.w, f.y + f.h);
    Submit(call, draw);
}

Image RenderDevice::ReadPixels() const {
    Image img = Image::Create(TargetWidth(), TargetHeight());
    if (img.Empty()) return img;
    SDL_Surface* s = img.Surface();
    if (SDL_RenderReadPixels(m_Renderer.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0)
        return {};
    img.RecomputeOpaque();
    return img;
}

bool RenderDevice::ClipScaled(const SDL_Rect& s, const SDL_FRect& d, SDL_Rect& cs, SDL_FRect& cd) const {
    cs = s;
    cd = d;
    const float W = static_cast<float>(TargetWidth()), H = static_cast<float>(TargetHeight());
    if (d.w <= 0 || d.h <= 0 || s.w <= 0 || s.h <= 0) return false;
    if (d.x >= W || d.y >= H || d.x + d.w <= 0 || d.y + d.h <= 0) return false;
    if (d.x >= 0 && d.y >= 0 && d.x + d.w <= W && d.y + d.h <= H) return true;
    const float kx = d.w / static_cast<float>(s.w), ky = d.h / static_cast<float>(s.h);
    // Texels wholly inside the target; a sliver of a texel at the edge is left out.
    const float x0 = std::max(0.0f, d.x), y0 = std::max(0.0f, d.y);
    const float x1 = std::min(W, d.x + d.w), y1 = std::min(H, d.y + d.h);
    const int tx0 = static_cast<int>(std::ceil((x0 - d.x) / kx - 1e-3f)), ty0 = static_cast<int>(std::ceil((y0 - d.y) / ky - 1e-3f));
    const int tx1 = static_cast<int>(std::floor((x1 - d.x) / kx + 1e-3f)), ty1 = static_cast<int>(std::floor((y1 - d.y) / ky + 1e-3f));
    if (tx1 <= tx0 || ty1 <= ty0) return false;
    cs = {s.x + tx0, s.y + ty0, tx1 - tx0, ty1 - ty0};
    cd = {std::max(0.0f, d.x + static_cast<float>(tx0) * kx), std::max(0.0f, d.y + static_cast<float>(ty0) * ky),
          static_cast<float>(tx1 - tx0) * kx, static_cast<float>(ty1 - ty0) * ky};
    cd.w = std::min(cd.w, W - cd.x);
    cd.h = std::min(cd.h, H - cd.y);
    return true;
}

const Texture* RenderDevice::Mirrored(const Texture& t, int flip) {
    ++m_uMirrorClock;
    Mirror* slot = nullptr;
    for (Mirror& m : m_Mirrors)
        if (m.source == t.m_uId && m.flip == flip && Owns(m.texture)) slot = &m;
    if (slot && slot->version == t.m_uVersion) {
        slot->lastUse = m_uMirrorClock;
        return &slot->texture;
    }
    // Slots are reused in place, never moved: t may itself be a copy held in
    // one, and as the most recently used it is never the one taken.
    if (!slot)
        slot = &*std::min_element(m_Mirrors.begin(), m_Mirrors.end(),
                                  [](const Mirror& a, const Mirror& b) { return a.lastUse < b.lastUse; });
    if (!Owns(slot->texture) || slot->texture.Width() != t.Width() || slot->texture.Height() != t.Height()) {
        if (Owns(slot->texture)) Recycle(std::move(slot->texture));
        slot->texture = CreateTexture(t.Width(), t.Height(), Texture::Kind::Target);
        if (slot->texture.Empty()) return nullptr;
    }
    {
        TargetScope into(*this, slot->texture);
        Clear(Color::Clear());
        ApplyTexture(t, Color::White());
        SetBlend(t, SDL_BLENDMODE_NONE);
        if (flip == SDL_FLIP_NONE)
            SDL_RenderCopy(m_Renderer.get(), t.Sdl(), nullptr, nullptr);
        else
            SDL_RenderCopyEx(m_Renderer.get(), t.Sdl(), nullptr, nullptr, 0.0, nullptr,
                             static_cast<SDL_RendererFlip>(flip));
    }
    slot->source = t.m_uId;
    slot->flip = flip;
    slot->version = t.m_uVersion;
    slot->lastUse = m_uMirrorClock;
    slot->texture.m_bOpaque = t.IsOpaque();
    slot->texture.m_uBlitScaledFrame = 0;
    return &slot->texture;
}

// SDL's software blitter keeps one blit mapping per source surface, marked for
// scaled or for plain copies; every switch between the two rebuilds it, and
// each rebuild allocates. Four sheep from one sprite, one of them at its own
// size, would allocate four times a frame. Once a texture has been drawn
// scaled, its unscaled draws come from a plain copy of it instead, so each
// keeps its mapping. Camera targets are left alone: they change every frame,
// and the copy would cost a full blit where the rebuild costs a few bytes.
const Texture* RenderDevice::SoftwareBlitSource(const Texture& t, bool bScaled) {
    if (t.IsTarget() && !IsMirror(t)) return &t;
    if (bScaled) {
        if (t.m_uBlitScaledFrame == 0) t.m_uBlitScaledFrame = m_uFrame;
        return &t;
    }
    // From the frame after, so that both passes of a frame decide alike.
    if (t.m_uBlitScaledFrame == 0 || t.m_uBlitScaledFrame >= m_uFrame) return &t;
    return Mirrored(t, SDL_FLIP_NONE);
}

bool RenderDevice::IsMirror(const Texture& t) const {
    for (const Mirror& m : m_Mirrors)
        if (&m.texture == &t) return true;
    return false;
}

Image RenderDevice::ReadTexture(const Texture& texture) {
    if (texture.Empty()) return {};
    Texture target = CreateTexture(texture.Width(), texture.Height(), Texture::Kind::Target);
    if (target.Empty()) return {};
    Image img;
    {
        TargetScope into(*this, target);
        // Straight to SDL: read back in the middle of a frame's drawing (a
        // sprite cut on its first draw), nothing here is a call of the frame.
        SetClip(nullptr);
        ClearNow(Color::Clear(), nullptr);
        ApplyTexture(texture, Color::White());
        SetBlend(texture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(m_Renderer.get(), texture.Sdl(), nullptr, nullptr);
        img = ReadPixels();
    }
    Recycle(std::move(target));
    return img;
}

bool RenderDevice::SaveScreenshot(const std::string& path, std::string& error) const {
    Image img = ReadPixels();
    if (img.Empty()) {
        error = path + ": cannot read the frame: " + SDL_GetError();
        return false;
    }
    return img.SavePng(path, error);
}

} // namespace pb
