// Drawing costs on the headless software renderer at 1920x1080, the slowest
// device the book runs on. Each benchmark reports `ratio`: its time over a
// reference measured in the same run, so figures compare across machines.
#include "platform/render/MeshSprite.h"
#include "platform/render/detail/RenderDevice.h"
#include "platform/ui/detail/TextBlock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace pb {
namespace {

constexpr int W = 1920, H = 1080;

std::unique_ptr<RenderDevice> Device() {
    std::string error;
    auto d = RenderDevice::CreateHeadless(W, H, error);
    if (!d) std::abort();
    return d;
}

// A picture with soft alpha everywhere, so that every pixel is blended, or
// with alpha 255 everywhere.
Image Picture(int w, int h, bool opaque) {
    Image img = Image::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.SetPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(opaque ? 255 : 128 + (x + y) % 100)});
    img.RecomputeOpaque();
    return img;
}

// Each iteration runs the reference and then the subject a few times each,
// timing both blocks: the ratio holds while the machine's load changes during
// the run, and each side runs with its own data in the caches.
template <class R, class F>
void Measure(benchmark::State& state, R&& reference, F&& subject) {
    using clock = std::chrono::steady_clock;
    constexpr int BLOCK = 4;
    double ref = 0, sub = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const auto a = clock::now();
        for (int i = 0; i < BLOCK; ++i) reference();
        const auto b = clock::now();
        for (int i = 0; i < BLOCK; ++i) subject();
        const auto c = clock::now();
        ref += std::chrono::duration<double>(b - a).count();
        sub += std::chrono::duration<double>(c - b).count();
        n += BLOCK;
    }
    state.counters["ratio"] = sub / ref;
    state.counters["ms"] = sub / double(n) * 1e3;
    state.counters["ref_ms"] = ref / double(n) * 1e3;
}

struct Screen {
    std::unique_ptr<RenderDevice> device = Device();
    // Soft alpha; alpha 255 but blended (as a render texture is); opaque.
    Texture blended, solidBlended, opaque;
    Screen() {
        std::string error;
        blended = device->Upload(Picture(W, H, false), error);
        solidBlended = device->Upload(Picture(W, H, true), error);
        solidBlended.SetOpaque(false);
        opaque = device->Upload(Picture(W, H, true), error);
    }
    void CopyBlended() { Copy(blended); }
    void Copy(const Texture& t) {
        device->DrawTexture(t, Rect(0, 0, W, H));
        device->Present();
    }
};

// Reference: an opaque copy, which the renderer does as a plain memory copy.
void BM_FullScreenCopyBlended(benchmark::State& state) {
    Screen s;
    Measure(state, [&] { s.Copy(s.opaque); }, [&] { s.CopyBlended(); });
}
BENCHMARK(BM_FullScreenCopyBlended)->Unit(benchmark::kMillisecond);

// Blending texels of alpha 255 (a page drawn through its render texture).
void BM_FullScreenCopyBlendedSolid(benchmark::State& state) {
    Screen s;
    Measure(state, [&] { s.Copy(s.opaque); }, [&] { s.Copy(s.solidBlended); });
}
BENCHMARK(BM_FullScreenCopyBlendedSolid)->Unit(benchmark::kMillisecond);

// The text box: three lines, the colouring moving on by a word every frame,
// over a page. Reference: the page's full-screen blended copy.
std::vector<std::string> NarrationFrames() {
    const std::string text =
        "Once upon a time a small sheep lived on a green hill by the sea, and every morning she "
        "walked down to the shore to count the boats that came home with the tide";
    std::vector<std::string> words;
    for (size_t i = 0, j; i < text.size(); i = j + 1) {
        j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        words.push_back(text.substr(i, j - i));
    }
    std::vector<std::string> frames;
    for (size_t w = 0; w < words.size(); ++w) {
        std::string s = "<color=#345adc>";
        for (size_t i = 0; i < words.size(); ++i) {
            s += words[i];
            if (i == w) s += "</color>";
            s += ' ';
        }
        frames.push_back(s);
    }
    return frames;
}

void TextBox(benchmark::State& state, bool changing) {
    Screen s;
    std::string error;
    auto font = Font::Load("/usr/share/fonts/truetype/andika/Andika-Regular.ttf", error);
    if (!font) std::abort();
    TextBlock text;
    text.SetFont(font);
    TextStyle style;
    style.size = 54;
    style.color = Color::FromBytes(30, 20, 10);
    style.alignH = TextAlignH::Center;
    style.alignV = TextAlignV::Middle;
    text.SetStyle(style);
    text.SetRect(Rect(160, 760, 1600, 280));
    const auto frames = NarrationFrames();
    size_t f = 0;
    text.SetText(frames[0]);
    text.Draw(*s.device);
    if (text.LineCount() != 3) state.SkipWithError("the text box should hold three lines");
    // The text alone, over the page copied by the reference.
    Measure(state, [&] { s.CopyBlended(); }, [&] {
        if (changing) text.SetText(frames[f++ % frames.size()]);
        text.Draw(*s.device);
        s.device->Present();
    });
}
void BM_TextBoxColouringEveryFrame(benchmark::State& state) { TextBox(state, true); }
void BM_TextBoxUnchanged(benchmark::State& state) { TextBox(state, false); }
BENCHMARK(BM_TextBoxColouringEveryFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBoxUnchanged)->Unit(benchmark::kMillisecond);

// A size x size piece with a socket dented into one side: a fan of 120 thin
// triangles round its middle, in texels of the picture at `at`.
void PieceMesh(Vec2 at, float size, std::vector<Vec2>& pts, std::vector<uint16_t>& idx) {
    pts.clear();
    idx.clear();
    const Vec2 c = at + Vec2(size, size) * 0.5f;
    pts.push_back(c);
    constexpr int N = 120;
    for (int i = 0; i < N; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * float(i) / N;
        const float square = size * 0.5f / std::max(std::fabs(std::cos(a)), std::fabs(std::sin(a)));
        const float dent = 0.3f * std::exp(-std::pow((a - std::numbers::pi_v<float>) * 4, 2));
        pts.push_back(c + Vec2(std::cos(a), std::sin(a)) * square * (1 - dent));
    }
    for (int i = 0; i < N; ++i) idx.insert(idx.end(), {0, uint16_t(1 + i), uint16_t(1 + (i + 1) % N)});
}

// A screen tiled with cached pieces against one blended full-screen copy of
// the same texels.
void BM_ScreenOfCachedPieces(benchmark::State& state) {
    Screen s;
    const Image picture = Picture(W, H, true);
    std::vector<MeshSprite> pieces;
    std::vector<Vec2> pts;
    std::vector<uint16_t> idx;
    std::string error;
    for (int y = 0; y + 35 <= H; y += 35)
        for (int x = 0; x + 35 <= W; x += 35) {
            PieceMesh(Vec2(float(x), float(y)), 35, pts, idx);
            pieces.emplace_back();
            pieces.back().SetMesh(pts, idx);
            if (!pieces.back().Build(*s.device, picture, error)) std::abort();
        }
    Measure(state, [&] { s.Copy(s.solidBlended); }, [&] {
        for (const MeshSprite& p : pieces) p.Draw(*s.device, p.Bounds());
        s.device->Present();
    });
    state.counters["pieces"] = double(pieces.size());
}
BENCHMARK(BM_ScreenOfCachedPieces)->Unit(benchmark::kMillisecond);

// Why the cache: the same screen of pieces drawn as raw triangles (a twelfth
// of it, as many triangles as a 4x3 jigsaw of big pieces has) against the cache.
void BM_PiecesAsRawTriangles(benchmark::State& state) {
    Screen s;
    std::string error;
    const Texture picture = s.device->Upload(Picture(W, H, true), error);
    std::vector<Vertex> verts;
    std::vector<uint16_t> indices;
    // 12 pieces of 480x360 with 124 triangles each: 1,488 thin triangles.
    std::vector<Vec2> pts;
    std::vector<uint16_t> idx;
    for (int py = 0; py < 3; ++py)
        for (int px = 0; px < 4; ++px) {
            PieceMesh(Vec2(px * 480.0f, py * 360.0f), 360, pts, idx);
            const auto base = uint16_t(verts.size());
            for (Vec2 p : pts) verts.push_back({p + Vec2(60, 0), {p.x / W, p.y / H}, Color::White()});
            for (uint16_t i : idx) indices.push_back(uint16_t(base + i));
        }
    Measure(state, [&] { s.CopyBlended(); }, [&] {
        s.device->DrawTriangles(&picture, verts, indices);
        s.device->Present();
    });
    state.counters["triangles"] = double(indices.size() / 3);
}
BENCHMARK(BM_PiecesAsRawTriangles)->Unit(benchmark::kMillisecond);

// A page picture's upload on the frame loop: into a reused texture, against
// creating a fresh texture for it.
void BM_UploadPictureReused(benchmark::State& state) {
    auto device = Device();
    const Image picture = Picture(2048, 1536, true);
    std::string error;
    Texture t = device->Upload(picture, error);
    Measure(state, [&] {
        Texture fresh = device->CreateTexture(2048, 1536);
        device->Upload(picture, fresh, error);
        // Not recycled: this is what an upload without the pool costs.
    }, [&] { device->Upload(picture, t, error); });
}
BENCHMARK(BM_UploadPictureReused)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pb

namespace pb {
namespace {

// 400 turned particles of 40 pixels, as the stamping page's finish draws its
// sparkle: as blits of turned copies (subject) against their triangles (reference).
void BM_TurnedParticles(benchmark::State& state) {
    Screen s;
    Image sparkle = Image::Create(88, 88);
    for (int y = 0; y < 88; ++y)
        for (int x = 0; x < 88; ++x) sparkle.SetPixel(x, y, {255, 230, 200, uint8_t((x * y) % 256)});
    std::string error;
    const Texture t = s.device->Upload(sparkle, error);
    auto draw = [&](bool turned) {
        s.device->BeginFrame(Color::Black());
        for (int i = 0; i < 400; ++i) {
            const float x = float(40 + (i * 137) % 1840), y = float(40 + (i * 71) % 1000);
            const float a = float(i) * 0.37f, c = std::cos(a) * 20, sn = std::sin(a) * 20;
            const std::array<Vec2, 4> q = {
                {{x - c + sn, y - sn - c}, {x + c + sn, y + sn - c}, {x + c - sn, y + sn + c}, {x - c - sn, y - sn + c}}};
            if (turned)
                s.device->DrawTurnedQuad(t, q, Rect(0, 0, 88, 88), Color(1, 1, 1, 0.5f));
            else
                s.device->DrawQuad(t, q, Rect(0, 0, 88, 88), Color(1, 1, 1, 0.5f));
        }
        s.device->Present();
    };
    for (int i = 0; i < 20; ++i) draw(true); // every turn's copy made
    Measure(state, [&] { draw(false); }, [&] { draw(true); });
}
BENCHMARK(BM_TurnedParticles)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pb
