#pragma once
// Internal implementation header: book code includes the public headers of
// platform/render/ instead (see src/platform/README.md).
// Copies of texture rectangles turned about their centres by whole steps of
// a full turn, for the software renderer: a blit of a turned copy costs a
// fraction of rasterising the two triangles of a turned quad. Each copy is
// made once, from a read-back of its texture, and kept while the texture is
// unchanged; the least recently used copy makes room for a new one, and so
// do copies past a budget of bytes (the turns of a page's sparkles are never
// asked for again once the page and its pictures are gone).
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

#include <array>
#include <cstdint>

namespace pb {

class RenderDevice;

class TurnedCopyCache {
public:
    static constexpr int STEPS = 64;
    // Copies made in one frame at most; past that Get answers null and the
    // quad is drawn exactly, so a burst of new particles costs no spike.
    static constexpr int MAX_MADE_PER_FRAME = 8;
    // And at most this many texels of copies after the frame's first: a copy
    // costs about 20 ns a texel, and the title's letters (a turned copy of
    // 100 000 texels each) falling in eight at a time took 20-40 ms a frame.
    static constexpr int64_t MAX_TEXELS_PER_FRAME = 256 * 1024;
    // Turns on either side made along with one that is asked for.
    static constexpr int NEIGHBOURS = 8;
    // The book's stamping finish draws from about 16 MB of copies at
    // 1920x1080 (17 MB at most in one frame); each page's sparkles are new
    // textures, so older copies only hold memory.
    static constexpr int64_t MAX_BYTES = int64_t{24} * 1024 * 1024;

    explicit TurnedCopyCache(int64_t maxBytes = MAX_BYTES) : m_iMaxBytes(maxBytes) {}

    void NewFrame() {
        m_iMadeThisFrame = 0;
        m_iTexelsThisFrame = 0;
        ++m_uFrame;
    }

    // Texels of a copy, x and y from its top-left.
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
    };

    // The texel rectangle (x, y, w, h from the top-left) of `texture` turned
    // clockwise on screen by step * 360 / STEPS degrees and enlarged `scale`
    // times, centred in a texture just large enough to hold it; null when it
    // cannot be made (or no more may be made this frame). `inked`, when
    // given, receives the part of the copy that is not wholly transparent:
    // a turned star leaves most of its bounds empty, and a blit of that part
    // alone writes the same pixels for a fraction of the blending.
    const Texture* Get(RenderDevice& device, const Texture& texture, int x, int y, int w, int h, int step,
                       int scale = 1, Box* inked = nullptr);

    // The turn made by sampling the source with bilinear weights on
    // premultiplied texels, so that edges fade without dark fringes; enlarged,
    // by the nearest texel, as the renderer enlarges.
    static Image Turn(const Image& source, int x, int y, int w, int h, int step, int scale = 1);
    // The size of that copy.
    static void TurnedSize(int w, int h, int step, int scale, int& W, int& H);
    // The smallest box holding every texel of `image` that is not wholly
    // transparent; empty for a wholly transparent image.
    static Box Inked(const Image& image);

    // Texels held in copies, in bytes: never above the budget.
    int64_t Bytes() const;

private:
    struct Source {
        uint64_t id = 0;
        uint32_t version = 0;
        uint64_t lastUse = 0;
        Image pixels;
    };
    struct Key {
        int x = 0, y = 0, w = 0, h = 0, step = -1, scale = 1;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        uint64_t id = 0;
        uint32_t version = 0;
        Key key;
        uint64_t lastUse = 0;
        uint64_t frameUsed = 0;  // the last frame it was drawn from
        Box inked;
        Texture texture;
    };
    static constexpr int WAYS = 4;
    const Image* SourcePixels(RenderDevice& device, const Texture& texture);
    // The entry holding `key` for the texture as it is now, or null and in
    // `replace` the entry to make it in.
    Entry* Find(RenderDevice& device, const Texture& texture, const Key& key, Entry*& replace);
    const Texture* Make(RenderDevice& device, const Texture& texture, const Key& key, Entry& into, bool asked);
    // Drops the least recently used copies, none drawn from in this frame,
    // until `bytes` more fit beside the rest (`into`'s own copy is replaced
    // anyway); false when they cannot. A copy made ahead (a neighbouring
    // turn) only takes room that is free: made in the place of another, the
    // two would go on making each other again.
    bool MakeRoom(int64_t bytes, const Entry& into, bool asked);

    int64_t m_iMaxBytes;

    std::array<Source, 8> m_Sources;
    std::array<Entry, 1024> m_Entries; // sets of WAYS entries, chosen by a hash of the key
    uint64_t m_uClock = 0;
    uint64_t m_uFrame = 0;
    int m_iMadeThisFrame = 0;
    int64_t m_iTexelsThisFrame = 0;
};

} // namespace pb
