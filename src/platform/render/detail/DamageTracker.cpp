#include "platform/render/detail/DamageTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace pb {

namespace {
// Far outside any target: clamped before converting, so that no float overflows an int.
constexpr float FAR = 1 << 24;
int Floor(float v) { return static_cast<int>(std::floor(std::clamp(v, -FAR, FAR))); }
int Ceil(float v) { return static_cast<int>(std::ceil(std::clamp(v, -FAR, FAR))); }
// Past this share of a target, one region of all of it draws faster than
// several that each go through every call.
constexpr int64_t WHOLE_TARGET_PERCENT = 60;
// A target no frame has drawn into for this long is forgotten.
constexpr uint64_t FORGET_AFTER_FRAMES = 600;
// Room made at the start for a frame's calls on a target, and for the
// rectangles between two frames, so that a busy frame (a screen of
// sparkles) after quiet ones allocates nothing.
constexpr size_t CALLS_EXPECTED = 1024;
} // namespace

PixelRect PixelRect::Union(const PixelRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return r.Empty() ? PixelRect{} : r;
}

PixelRect PixelRect::Around(float x0, float y0, float x1, float y1) {
    if (!(x1 > x0) || !(y1 > y0)) return {};
    return {Floor(x0) - 1, Floor(y0) - 1, Ceil(x1) + 1, Ceil(y1) + 1};
}

PixelRect PixelRect::Inside(float x0, float y0, float x1, float y1) {
    PixelRect r{Ceil(x0) + 1, Ceil(y0) + 1, Floor(x1) - 1, Floor(y1) - 1};
    return r.Empty() ? PixelRect{} : r;
}

void DrawHash::Add(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    Add(static_cast<uint64_t>(bits));
}

void DrawHash::Add(const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; bytes >= 8; bytes -= 8, p += 8) {
        uint64_t w = 0;
        std::memcpy(&w, p, 8);
        Add(w);
    }
    if (bytes) {
        uint64_t w = 0;
        std::memcpy(&w, p, bytes);
        Add(w ^ (uint64_t(bytes) << 56));
    }
}

DamageTracker::DamageTracker() {
    m_Scratch.reserve(2 * CALLS_EXPECTED);
    m_Order.reserve(16);
    m_Targets.reserve(16);
}

void DamageTracker::BeginFrame(uint64_t frame) {
    m_uFrame = frame;
    m_Order.clear();
}

DamageTracker::Target* DamageTracker::Find(uint64_t id) {
    for (auto& t : m_Targets)
        if (t->id == id) return t.get();
    return nullptr;
}

DamageTracker::Target* DamageTracker::FindByHandle(const void* handle) {
    for (auto& t : m_Targets)
        if (t->handle == handle) return t.get();
    return nullptr;
}

bool DamageTracker::IsTracked(uint64_t id) const {
    for (auto& t : m_Targets)
        if (t->id == id) return true;
    return false;
}

DamageTracker::Target& DamageTracker::Select(uint64_t id, const void* handle, int width, int height) {
    // A texture freed and another made in its memory: the old entry is stale.
    for (size_t i = 0; i < m_Targets.size(); ++i)
        if (m_Targets[i]->handle == handle && m_Targets[i]->id != id && !m_Targets[i]->bDrawn) {
            m_Targets.erase(m_Targets.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    Target* t = Find(id);
    if (!t) {
        m_Targets.push_back(std::make_unique<Target>());
        t = m_Targets.back().get();
        t->id = id;
        t->previous.reserve(CALLS_EXPECTED);
        t->current.reserve(CALLS_EXPECTED);
    }
    if (t->handle != handle || t->width != width || t->height != height) {
        t->handle = handle;
        t->width = width;
        t->height = height;
        t->bValid = false;
        t->previous.clear();
    }
    if (!t->bDrawn) {
        t->bDrawn = true;
        t->bResolved = false;
        t->bMismatch = false;
        t->current.clear();
        t->cursor = 0;
        t->regionCount = 0;
        t->lastFrame = m_uFrame;
        m_Order.push_back(t);
    }
    return *t;
}

void DamageTracker::Record(Target& t, const Command& c) { t.current.push_back(c); }

void DamageTracker::Resolve() {
    // A target that reads another is resolved after it (the screen after the
    // page camera's texture), whatever order they were drawn in.
    for (bool progress = true; progress;) {
        progress = false;
        for (Target* t : m_Order) {
            if (t->bResolved) continue;
            bool ready = true;
            for (const Command& c : t->current) {
                if (!c.sampled || c.sampled == t->id) continue;
                const Target* s = Find(c.sampled);
                if (s && s->bDrawn && !s->bResolved) {
                    ready = false;
                    break;
                }
            }
            if (ready) {
                Resolve(*t);
                progress = true;
            }
        }
    }
    // Targets that read each other: what is left takes them as changed all over.
    for (Target* t : m_Order) Resolve(*t);
}

bool DamageTracker::AnyDamage() const {
    for (const Target* t : m_Order)
        if (t->regionCount > 0) return true;
    return false;
}

int64_t DamageTracker::DamagedArea() const {
    int64_t area = 0;
    for (const Target* t : m_Order)
        for (int r = 0; r < t->regionCount; ++r) area += t->regions[static_cast<size_t>(r)].rect.Area();
    return area;
}

// Where a call that reads another tracked target changes because that target did.
void DamageTracker::AddDamage(Target& t, std::vector<PixelRect>& out, const Command& c) {
    const PixelRect full = t.Full();
    Target* s = Find(c.sampled);
    if (!s) return;
    if (s->bChangedOutside || (s->bDrawn && !s->bResolved)) {
        // Changed all over, or drawn only after this call reads it (in this
        // frame's second pass this call reads it before it is drawn again).
        out.push_back(c.bounds.Intersect(full));
        return;
    }
    if (!s->bDrawn) return;  // untouched since it was last drawn
    for (int r = 0; r < s->regionCount; ++r) {
        const PixelRect& d = s->regions[static_cast<size_t>(r)].rect;
        if (!c.bMapped || c.from.width <= 0 || c.from.height <= 0) {
            out.push_back(c.bounds.Intersect(full));
            return;
        }
        const float x0 = std::max(static_cast<float>(d.x0), c.from.x), y0 = std::max(static_cast<float>(d.y0), c.from.y);
        const float x1 = std::min(static_cast<float>(d.x1), c.from.x + c.from.width);
        const float y1 = std::min(static_cast<float>(d.y1), c.from.y + c.from.height);
        if (x1 <= x0 || y1 <= y0) continue;
        const float kx = c.to.width / c.from.width, ky = c.to.height / c.from.height;
        const PixelRect mapped = PixelRect::Around(c.to.x + (x0 - c.from.x) * kx, c.to.y + (y0 - c.from.y) * ky,
                                                   c.to.x + (x1 - c.from.x) * kx, c.to.y + (y1 - c.from.y) * ky);
        const PixelRect in = mapped.Intersect(c.bounds).Intersect(full);
        if (!in.Empty()) out.push_back(in);
    }
}

// Overlapping or side by side: one rectangle draws them as cheaply as two.
bool Touch(const PixelRect& a, const PixelRect& b) {
    return !a.Empty() && !b.Empty() && a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Folds the rectangles, in order, into at most `limit`: one that meets a
// kept rectangle joins it, and past the limit each joins the one it grows least.
void DamageTracker::Merge(std::vector<PixelRect>& rects, size_t limit) {
    size_t kept = 0;
    for (size_t i = 0; i < rects.size(); ++i) {
        PixelRect r = rects[i];
        if (r.Empty()) continue;
        size_t best = kept;
        int64_t bestGrowth = std::numeric_limits<int64_t>::max();
        for (size_t k = 0; k < kept; ++k) {
            if (Touch(rects[k], r)) {
                best = k;
                bestGrowth = -1;
                break;
            }
            const int64_t growth = rects[k].Union(r).Area() - rects[k].Area() - r.Area();
            if (growth < bestGrowth) best = k, bestGrowth = growth;
        }
        if (bestGrowth >= 0 && kept < limit) {
            rects[kept++] = r;
            continue;
        }
        rects[best] = rects[best].Union(r);
        // The grown rectangle may now meet others: fold them in too.
        for (bool again = true; again;) {
            again = false;
            for (size_t k = 0; k < kept; ++k)
                if (k != best && Touch(rects[k], rects[best])) {
                    rects[best] = rects[best].Union(rects[k]);
                    rects[k] = rects[--kept];
                    if (best == kept) best = k;
                    again = true;
                    break;
                }
        }
    }
    rects.resize(kept);
}

void DamageTracker::Resolve(Target& t) {
    if (t.bResolved) return;
    t.bResolved = true;
    t.regionCount = 0;
    const PixelRect full = t.Full();
    // The pixels are the calls' from the last one that sets all of them.
    size_t lastFull = t.current.size();
    for (size_t i = 0; i < t.current.size(); ++i)
        if (t.current[i].cover.Contains(full)) lastFull = i;
    const bool trackable = lastFull < t.current.size();
    if (!t.bValid || t.bChangedOutside || !trackable) {
        t.regions[0] = {full, trackable ? lastFull : 0};
        t.regionCount = 1;
        return;
    }
    const std::vector<Command>& a = t.previous;
    const std::vector<Command>& b = t.current;
    const size_t n = std::min(a.size(), b.size());
    size_t prefix = 0;
    while (prefix < n && a[prefix].hash == b[prefix].hash) ++prefix;
    size_t suffix = 0;
    while (suffix < n - prefix && a[a.size() - 1 - suffix].hash == b[b.size() - 1 - suffix].hash) ++suffix;
    std::vector<PixelRect>& rects = m_Scratch;
    rects.clear();
    for (size_t i = prefix; i + suffix < a.size(); ++i) rects.push_back(a[i].bounds.Intersect(full));
    for (size_t i = prefix; i + suffix < b.size(); ++i) rects.push_back(b[i].bounds.Intersect(full));
    for (const Command& c : b)
        if (c.sampled) AddDamage(t, rects, c);
    Merge(rects, MAX_REGIONS);
    // A scaled blit that a region cuts through would come out otherwise than
    // drawn whole: the region takes all of it.
    for (bool grew = !rects.empty(); grew;) {
        grew = false;
        for (const Command& c : b) {
            if (!c.bClipSensitive) continue;
            const PixelRect whole = c.bounds.Intersect(full);
            for (PixelRect& r : rects)
                if (r.Intersects(whole) && !r.Contains(whole)) {
                    r = r.Union(whole);
                    grew = true;
                }
        }
        if (grew) Merge(rects, MAX_REGIONS);
    }
    if (rects.empty()) return;
    int64_t area = 0;
    for (const PixelRect& r : rects) area += r.Area();
    if (area * 100 >= full.Area() * WHOLE_TARGET_PERCENT) {
        rects.assign(1, full);
    }
    for (const PixelRect& r : rects) {
        Region& region = t.regions[static_cast<size_t>(t.regionCount++)];
        region.rect = r;
        region.first = 0;
        for (size_t i = b.size(); i-- > 0;)
            if (b[i].cover.Contains(r)) {
                region.first = i;
                break;
            }
    }
}

void DamageTracker::EndFrame() {
    for (Target* t : m_Order) {
        size_t lastFull = t->current.size();
        for (size_t i = 0; i < t->current.size(); ++i)
            if (t->current[i].cover.Contains(t->Full())) lastFull = i;
        t->previous.swap(t->current);
        t->current.clear();
        t->bValid = lastFull < t->previous.size() && !t->bMismatch;
        t->bChangedOutside = false;
        t->bDrawn = false;
        t->bResolved = false;
        t->cursor = 0;
    }
    for (size_t i = m_Targets.size(); i-- > 0;) {
        Target& t = *m_Targets[i];
        if (t.lastFrame + FORGET_AFTER_FRAMES < m_uFrame) {
            m_Targets.erase(m_Targets.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Its readers saw the change this frame; from now on it holds still.
        if (!t.bDrawn) t.bChangedOutside = false;
    }
    m_Order.clear();
}

void DamageTracker::Invalidate(Target& t) {
    t.bValid = false;
    t.bChangedOutside = true;
}

void DamageTracker::InvalidateAll() {
    for (auto& t : m_Targets) Invalidate(*t);
}

} // namespace pb
