#pragma once
// Internal implementation header: book code includes the public headers of
// platform/render/ instead (see src/platform/README.md).
// Copies of texture rectangles made at the size they are shown at, for the
// software renderer, whose scaled blits cost several times a plain one (a
// text box's panel shown a few pixels smaller than its picture, every frame).
//
//   if (const Texture* copy = cache.Find(texture, x, y, w, h, shownW, shownH, frame))
//       ...blit the copy at its own size...
//   cache.MakeWanted(device, frame);   // between frames
//
// A size is copied once it has been asked for in a few frames running, so a
// picture whose size changes as it moves (a throbbing button, a hop) is drawn
// scaled and costs no copies. What Find answers changes only in MakeWanted,
// so both passes of a frame draw alike. Copies not shown for a while are
// dropped, and so is everything past a budget of texels, least recently
// shown first.
#include "platform/render/Texture.h"

#include <cstdint>
#include <vector>

namespace pb {

class RenderDevice;

class ScaledCopyCache {
public:
    static constexpr int64_t MAX_TEXELS = 8 * 1024 * 1024;  // 32 MB of copies at most
    static constexpr uint64_t HOLD_FRAMES = 4;
    // Long enough that the sizes a page's animations come back to keep their
    // copies while the page is read; short enough to let a page's go soon
    // after it has been turned away.
    static constexpr uint64_t DROP_AFTER_FRAMES = 900;  // thirty seconds at 30 fps

    const Texture* Find(const Texture& texture, int x, int y, int w, int h, int shownW, int shownH, uint64_t frame);
    void MakeWanted(RenderDevice& device, uint64_t frame);
    void Clear() { m_Entries.clear(); }
    size_t CopyCount() const;
    int64_t Texels() const;

private:
    struct Entry {
        uint64_t id = 0;
        uint32_t version = 0;
        int x = 0, y = 0, w = 0, h = 0, shownW = 0, shownH = 0;
        uint64_t firstAsked = 0, lastAsked = 0;
        const Texture* source = nullptr;  // valid only in the frame it was asked for
        Texture copy;
    };
    std::vector<Entry> m_Entries;
};

} // namespace pb
