#pragma once
// Internal implementation header: book code includes the public headers of
// platform/render/ instead (see src/platform/README.md).
// Which pixels of each picture a frame draws into (the screen, a camera's
// texture) have to be drawn again.
//
//   DamageTracker tracker;
//   DamageTracker::Target& t = tracker.Select(id, handle, width, height);
//   tracker.Record(t, command);      // every drawing call of the frame, not drawn
//   tracker.Resolve();               // the regions that changed, for every target
//   tracker.Replay(t, hash, bounds, [](const PixelRect& clip) { ...draw clipped... });
//   tracker.EndFrame();
//
// A drawing call is described by a hash of everything that decides its
// pixels (the texture and its contents, rectangles, colours, blending,
// vertices) and the rectangle it may write. A target's pixels are a function
// of the calls from the last one that covers it opaquely; so where the calls
// of two frames agree, at the start and at the end of the list, the pixels
// they write agree too, and only the bounds of the calls in between, in
// either frame, need drawing again. A call that reads another tracked target
// (the page camera's texture shown on the screen) is damaged where that
// target was. The second pass draws every call clipped to the regions, each
// from the last call that covers the region opaquely (so the clear under a
// full-screen picture is skipped); clipping leaves every call's pixels as
// they are except the software renderer's scaled blits, so a region that
// cuts through one grows to hold it.
#include "platform/math/Rect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace pb {

// Half-open pixel rectangle [x0, x1) x [y0, y1) of a target, y down.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelRect&) const = default;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t Area() const { return Empty() ? 0 : int64_t(x1 - x0) * int64_t(y1 - y0); }
    bool Intersects(const PixelRect& o) const {
        return !Empty() && !o.Empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    bool Contains(const PixelRect& o) const {
        return o.Empty() || (!Empty() && o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1);
    }
    PixelRect Union(const PixelRect& o) const;
    PixelRect Intersect(const PixelRect& o) const;
    // Every pixel a drawing between these float edges can touch, with one of margin.
    static PixelRect Around(float x0, float y0, float x1, float y1);
    // The pixels wholly inside, with one of margin given up.
    static PixelRect Inside(float x0, float y0, float x1, float y1);
};

// A 64-bit hash built a word at a time.
class DrawHash {
public:
    void Add(uint64_t v) {
        m_h = (m_h ^ v) * 0x9E3779B97F4A7C15ull;
        m_h ^= m_h >> 29;
    }
    void Add(float f);
    void Add(const void* data, size_t bytes);
    uint64_t Value() const { return m_h; }

private:
    uint64_t m_h = 0xCBF29CE484222325ull;
};

class DamageTracker {
public:
    static constexpr int MAX_REGIONS = 4;

    struct Command {
        uint64_t hash = 0;
        PixelRect bounds;          // the pixels it may write
        PixelRect cover;           // the pixels it sets whatever lay beneath; empty for none
        uint64_t sampled = 0;      // the id of a tracked target it reads, else 0
        // For a plain copy from that target: its texel rectangle and where it
        // lands (target pixels), so that damage maps across; else all of bounds.
        Rect from, to;
        bool bMapped = false;
        bool bClipSensitive = false;  // clipped, its pixels would change
    };
    struct Region {
        PixelRect rect;
        size_t first = 0;  // the index of the call it is drawn from
    };

    struct Target {
        uint64_t id = 0;
        const void* handle = nullptr;  // what the device sets as the target
        int width = 0, height = 0;
        bool bValid = false;           // `previous` describes the pixels it holds
        bool bChangedOutside = false;  // drawn outside a frame since it was last seen
        bool bDrawn = false;           // drawn in this frame
        bool bResolved = false;
        bool bMismatch = false;        // the second pass drew other calls than the first
        uint64_t lastFrame = 0;
        std::vector<Command> previous, current;
        std::array<Region, MAX_REGIONS> regions{};
        int regionCount = 0;
        size_t cursor = 0;
        PixelRect Full() const { return {0, 0, width, height}; }
    };

    DamageTracker();
    void BeginFrame(uint64_t frame);
    // The target drawn into from now on; made on first use. A new handle or
    // size for an id, or a new id for a handle, starts it afresh.
    Target& Select(uint64_t id, const void* handle, int width, int height);
    Target* Find(uint64_t id);
    Target* FindByHandle(const void* handle);
    bool IsTracked(uint64_t id) const;

    void Record(Target& t, const Command& c);
    // After the first pass: the regions of every target drawn this frame.
    void Resolve();
    bool AnyDamage() const;
    // The second pass: draws the call at the target's cursor once for every
    // region it meets, clipped to the region.
    template <class Draw> void Replay(Target& t, uint64_t hash, const PixelRect& bounds, Draw&& draw);
    void EndFrame();

    // Drawn into outside a frame: its calls no longer describe its pixels.
    void Invalidate(Target& t);
    void InvalidateAll();
    uint64_t Mismatches() const { return m_uMismatches; }
    // Pixels in this frame's regions, summed over the targets.
    int64_t DamagedArea() const;

private:
    void Resolve(Target& t);
    void AddDamage(Target& t, std::vector<PixelRect>& out, const Command& c);
    static void Merge(std::vector<PixelRect>& rects, size_t limit);

    std::vector<std::unique_ptr<Target>> m_Targets;
    std::vector<Target*> m_Order;       // drawn this frame, in the order first drawn
    std::vector<PixelRect> m_Scratch;   // reused: no allocation in a steady frame
    uint64_t m_uFrame = 0;
    uint64_t m_uMismatches = 0;
};

template <class Draw> void DamageTracker::Replay(Target& t, uint64_t hash, const PixelRect& bounds, Draw&& draw) {
    const size_t i = t.cursor++;
    if (i >= t.current.size() || t.current[i].hash != hash) {
        if (!t.bMismatch) ++m_uMismatches;
        t.bMismatch = true;
    }
    for (int r = 0; r < t.regionCount; ++r) {
        const Region& region = t.regions[static_cast<size_t>(r)];
        if (i >= region.first && region.rect.Intersects(bounds)) draw(region.rect);
    }
}

} // namespace pb
