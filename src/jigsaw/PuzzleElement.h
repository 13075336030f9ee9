#pragma once
#include "platform/math/Rect.h"
#include "platform/math/Vec.h"

#include <memory>
#include <vector>

namespace pb {

class TextureAsset;

// One cell of the jigsaw grid: its four edge kinds, its place in the grid and
// the outline cut from the picture.
//
// Edge kinds: 0 straight (the picture's border), 1 knob out of the piece,
// 2 socket into the piece. Neighbours hold complementary kinds (3 - kind) on
// their shared edge.
class PuzzleElement {
public:
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int m_iIndexX = 0;  // column, 0 = leftmost
    int m_iIndexY = 0;  // row counted from the bottom of the picture
    std::shared_ptr<TextureAsset> texture;  // the picture the cell is cut from
    Vec2 m_Pivot;                     // fraction of m_TheTextureRect
    Vec2 m_PivotPointInTextureSpace;  // the cell's top-left corner in pixels
    Rect m_TheTextureRect;            // outline's bounding box in pixels
    std::vector<Vec2> aUnitPts;                  // closed outline, picture = 0..1
    std::vector<Vec2> aPtsInSpriteTextureSpace;  // the same outline in pixels

    // A grid is allocated before it is filled; empty slots look like this.
    PuzzleElement() = default;
    PuzzleElement(int _top, int _left, int _bottom, int _right, std::shared_ptr<TextureAsset> _srcTexture)
        : top(_top), left(_left), bottom(_bottom), right(_right), texture(std::move(_srcTexture)) {}
};

} // namespace pb
