/*
 * Find records each request for a texture rectangle at a shown size and answers with a copy if one
 * exists. MakeWanted then prunes the entries, turns requests that have lasted long enough into
 * copies, and trims to the budget. Both must be given the same frame number, since a request's
 * streak is judged by it.
 */
#include "platform/render/detail/ScaledCopyCache.h"

#include "platform/render/detail/RenderDevice.h"

#include <algorithm>

namespace pb {

// The pointer returned points into m_Entries, so use it before another Find adds an entry or
// MakeWanted runs.
const Texture* ScaledCopyCache::Find(const Texture& texture, int x, int y, int w, int h, int shownW, int shownH,
                                     uint64_t frame) {
    if (shownW <= 0 || shownH <= 0 || w <= 0 || h <= 0) return nullptr;
    for (Entry& e : m_Entries) {
        if (e.id != texture.m_uId || e.version != texture.m_uVersion || e.x != x || e.y != y || e.w != w ||
            e.h != h || e.shownW != shownW || e.shownH != shownH)
            continue;
        if (!e.copy.Empty()) {
            e.lastAsked = frame;
            return &e.copy;
        }
        // A second request in the same frame, or one in the next, keeps the streak.
        if (e.lastAsked + 1 < frame) e.firstAsked = frame;  // not asked in between: start again
        e.lastAsked = frame;
        e.source = &texture;
        return nullptr;
    }
    Entry e;
    e.id = texture.m_uId;
    e.version = texture.m_uVersion;
    e.x = x, e.y = y, e.w = w, e.h = h, e.shownW = shownW, e.shownH = shownH;
    e.firstAsked = e.lastAsked = frame;
    e.source = &texture;
    m_Entries.push_back(std::move(e));
    return nullptr;
}

void ScaledCopyCache::MakeWanted(RenderDevice& device, uint64_t frame) {
    // Sizes that did not hold, and copies no longer shown, go.
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& e) {
                                       // A size still without a copy loses its entry after one
                                       // frame unasked.
                                       if (e.copy.Empty()) return e.lastAsked != frame;
                                       return e.lastAsked + DROP_AFTER_FRAMES < frame || !device.Owns(e.copy);
                                   }),
                    m_Entries.end());
    for (Entry& e : m_Entries) {
        // First asked for in frame 10, a size is copied after frame 13: 10 + 4 > 13 + 1 no longer
        // holds.
        if (!e.copy.Empty() || e.lastAsked != frame || e.firstAsked + HOLD_FRAMES > frame + 1 || !e.source) continue;
        // The texture may have changed since Find, and its new picture must not be stored under
        // the old version.
        if (e.source->m_uId == e.id && e.source->m_uVersion == e.version)
            e.copy = device.MakeScaledCopy(*e.source, e.x, e.y, e.w, e.h, e.shownW, e.shownH);
        e.source = nullptr;
    }
    for (Entry& e : m_Entries)
        if (e.lastAsked != frame) e.source = nullptr;
    // Past the budget, the least recently shown copies go first.
    int64_t texels = Texels();
    while (texels > MAX_TEXELS) {
        auto oldest = m_Entries.end();
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (!it->copy.Empty() && (oldest == m_Entries.end() || it->lastAsked < oldest->lastAsked)) oldest = it;
        // No copies left to drop.
        if (oldest == m_Entries.end()) break;
        texels -= int64_t(oldest->copy.Width()) * oldest->copy.Height();
        m_Entries.erase(oldest);
    }
}

size_t ScaledCopyCache::CopyCount() const {
    size_t n = 0;
    for (const Entry& e : m_Entries) n += !e.copy.Empty();
    return n;
}

int64_t ScaledCopyCache::Texels() const {
    int64_t n = 0;
    for (const Entry& e : m_Entries)
        if (!e.copy.Empty()) n += int64_t(e.copy.Width()) * e.copy.Height();
    return n;
}

} // namespace pb
