/*
 * Cuts the unit square into a grid of interlocking outlines and derives from each outline the
 * pixel rectangle and pivot of its piece. Cells are filled row by row from the top left, because a
 * cell takes its top and left edge kinds from neighbours already made and draws only the bottom
 * and right ones. Within a cell the outline must come first, since the rectangle, the pixel points
 * and the pivot are worked out from it. Nothing is kept between calls but the caller's grid and
 * the state of pb::Random.
 */
#include "jigsaw/PuzzleGeometry.h"

#include "platform/math/Mathf.h"
#include "platform/math/Random.h"

#include <cfloat>
#include <stdexcept>
#include <string>

namespace pb {

// The first and last points have y 0, so the nodule joins the straight edge without a step. The
// neck (x 0.156 either side) is narrower than the head (0.336), which is what makes two pieces
// lock.
const std::array<Vec2, PuzzleGeometry::NODULE_POINT_COUNT> PuzzleGeometry::aNoduleShape = {{
    {-0.5f, 0.0f},
    {-0.265625f, 0.0f},
    {-0.2109375f, 0.031746034f},
    {-0.1875f, 0.06349206f},
    {-0.171875f, 0.0952381f},
    {-0.1640625f, 0.12698413f},
    {-0.15625f, 0.15873016f},
    {-0.15625f, 0.2857143f},
    {-0.171875f, 0.34920636f},
    {-0.1953125f, 0.3968254f},
    {-0.234375f, 0.44444445f},
    {-0.2734375f, 0.47619048f},
    {-0.3125f, 0.50793654f},
    {-0.3359375f, 0.5873016f},
    {-0.3359375f, 0.6507937f},
    {-0.3203125f, 0.73015875f},
    {-0.2890625f, 0.8095238f},
    {-0.2421875f, 0.8730159f},
    {-0.1953125f, 0.9206349f},
    {-0.140625f, 0.95238096f},
    {-0.1015625f, 0.96825397f},
    {0.0f, 0.984127f},
    {0.1015625f, 0.96825397f},
    {0.140625f, 0.95238096f},
    {0.1953125f, 0.9206349f},
    {0.2421875f, 0.8730159f},
    {0.2890625f, 0.8095238f},
    {0.3203125f, 0.73015875f},
    {0.3359375f, 0.6507937f},
    {0.3359375f, 0.5873016f},
    {0.3125f, 0.50793654f},
    {0.2734375f, 0.47619048f},
    {0.234375f, 0.44444445f},
    {0.1953125f, 0.3968254f},
    {0.171875f, 0.34920636f},
    {0.15625f, 0.2857143f},
    {0.15625f, 0.15873016f},
    {0.1640625f, 0.12698413f},
    {0.171875f, 0.0952381f},
    {0.1875f, 0.06349206f},
    {0.2109375f, 0.031746034f},
    {0.265625f, 0.0f},
    {0.5f, 0.0f},
}};

// Out-of-range values move to the nearest limit instead of failing: 1 column becomes 2 and 50
// become 35.
PuzzleGeometry::GridSettings PuzzleGeometry::ClampGridSettings(int cols, int rows, int pixelsPerUnit) {
    GridSettings s;
    s.pixelsPerUnit = Mathf::Clamp(pixelsPerUnit, MIN_PIXELS_PER_UNIT, MAX_PIXELS_PER_UNIT);
    s.cols = Mathf::Clamp(cols, MIN_GRID, MAX_GRID);
    s.rows = Mathf::Clamp(rows, MIN_GRID, MAX_GRID);
    return s;
}

uint64_t PuzzleGeometry::SeedFromWallClock(std::chrono::system_clock::time_point now) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    auto part = ms % 1000;
    // The remainder takes the sign of the count, so 1 ms before the epoch gives -1, which becomes
    // 999; without this the cast would wrap to a huge seed.
    if (part < 0) part += 1000;  // clocks before the epoch
    return static_cast<uint64_t>(part);
}

Vec2 PuzzleGeometry::GeneratePuzzlePieces(std::vector<PuzzleElement>& puzzleGrid, int _cols, int _rows,
                                          int _elementBaseSize, const std::shared_ptr<TextureAsset>& _image,
                                          int imageWidth, int imageHeight) {
    // The signs are tested first: a negative count cast to size_t would wrap, and the product
    // could not be trusted to match the grid's size.
    if (_cols < 1 || _rows < 1 ||
        puzzleGrid.size() != static_cast<size_t>(_cols) * static_cast<size_t>(_rows)) {
        throw std::length_error("puzzle grid holds " + std::to_string(puzzleGrid.size()) +
                                " cells, not " + std::to_string(_cols) + " x " + std::to_string(_rows));
    }
    const Vec2 xUnitDims(1.0f / static_cast<float>(_cols), 1.0f / static_cast<float>(_rows));
    for (int r = 0; r < _rows; ++r) {
        for (int c = 0; c < _cols; ++c) {
            const size_t i = static_cast<size_t>(r) * _cols + c;
            // Kinds are 0 straight, 1 knob and 2 socket, so 3 - kind turns one side of a shared
            // edge into its counterpart: a knob (1) below one cell is a socket (2) on top of the
            // next. Border edges stay 0.
            const int top = r == 0 ? 0 : 3 - puzzleGrid[i - _cols].bottom;
            const int left = c == 0 ? 0 : 3 - puzzleGrid[i - 1].right;
            // Bottom is drawn before right, cell by cell. Changing this order would give a
            // different cut for the same seed. A 4 x 3 grid makes 17 draws, 8 for bottoms and 9
            // for rights.
            const int bottom = r < _rows - 1 ? Random::Range(1, 3) : 0;
            const int right = c < _cols - 1 ? Random::Range(1, 3) : 0;
            PuzzleElement& e = puzzleGrid[i] = PuzzleElement(top, left, bottom, right, _image);
            e.m_iIndexX = c;
            // Grid rows count down from the picture's top while unit space has y up, so row 0 of 3
            // gets index 2.
            e.m_iIndexY = _rows - 1 - r;
            CreateOutlineForPiece(e, xUnitDims, imageWidth, imageHeight);
            GenerateTextureRectFromOutline(e, imageWidth, imageHeight);
        }
    }
    const float W = static_cast<float>(imageWidth), H = static_cast<float>(imageHeight);
    return {W / static_cast<float>(_cols) / static_cast<float>(_elementBaseSize),
            H / static_cast<float>(_rows) / static_cast<float>(_elementBaseSize)};
}

// In a 4 x 3 grid the top-left cell has BL (0, 2/3) and TL (0, 1), so for an 800 x 600 picture its
// pivot point is pixel (0, 600).
void PuzzleGeometry::CreateOutlineForPiece(PuzzleElement& xElement, Vec2 xUnitDims, int imageWidth,
                                           int imageHeight) {
    const Vec2 BL(xUnitDims.x * static_cast<float>(xElement.m_iIndexX),
                  xUnitDims.y * static_cast<float>(xElement.m_iIndexY));
    const Vec2 TR = BL + xUnitDims;
    const Vec2 TL(BL.x, TR.y);
    const Vec2 BR(TR.x, BL.y);

    // Four straight corners plus up to four nodules.
    xElement.aUnitPts = std::vector<Vec2>();
    xElement.aUnitPts.reserve(4 + 4 * NODULE_POINT_COUNT);
    AddUnitEdge(xElement.aUnitPts, xElement.top, TL, TR, xUnitDims);
    AddUnitEdge(xElement.aUnitPts, xElement.right, TR, BR, xUnitDims);
    AddUnitEdge(xElement.aUnitPts, xElement.bottom, BR, BL, xUnitDims);
    AddUnitEdge(xElement.aUnitPts, xElement.left, BL, TL, xUnitDims);

    xElement.m_PivotPointInTextureSpace =
        Vec2(TL.x * static_cast<float>(imageWidth), TL.y * static_cast<float>(imageHeight));
}

void PuzzleGeometry::AddUnitEdge(std::vector<Vec2>& xOut, int iEdgeType, Vec2 xEdgeStart, Vec2 xEdgeEnd,
                                 Vec2 xUnitPieceSize) {
    const Vec2 xRight = (xEdgeEnd - xEdgeStart).Normalized();
    // The outline runs clockwise, so this normal points out of the piece.
    const Vec2 xUp(-xRight.y, xRight.x);
    const Vec2 xMidPt = (xEdgeStart + xEdgeEnd) * 0.5f;
    float fWidth, fHeight;
    // Exact comparison works here because the caller copies the same x into both corners of a
    // vertical edge. Width runs along the edge and height across it, so the two cell dimensions
    // swap roles. On a 200 pixel square cell the nodule takes the middle 120 pixels of the edge
    // and stands about 59 pixels out.
    if (xEdgeStart.x == xEdgeEnd.x) {
        fWidth = xUnitPieceSize.y * 0.6f;
        fHeight = xUnitPieceSize.x * 0.3f;
    } else {
        fWidth = xUnitPieceSize.x * 0.6f;
        fHeight = xUnitPieceSize.y * 0.3f;
    }
    switch (iEdgeType) {
        case 0:
            xOut.push_back(xEdgeStart);
            break;
        case 1:
            xOut.push_back(xEdgeStart);
            AddNoduleShapeInsideRect(xOut, xRight, xUp, xMidPt, fWidth, fHeight, true);
            break;
        case 2:
            xOut.push_back(xEdgeStart);
            AddNoduleShapeInsideRect(xOut, xRight, xUp, xMidPt, fWidth, fHeight, false);
            break;
        default:
            break;
    }
}

void PuzzleGeometry::AddNoduleShapeInsideRect(std::vector<Vec2>& xOut, Vec2 xRight, Vec2 xUp, Vec2 xMidPt,
                                              float fWidth, float fHeight, bool bOutty) {
    const float s = bOutty ? 1.0f : -1.0f;
    // The neighbour walks the shared edge the other way, so its xRight and xUp are both reversed
    // and its sign is too. Its point 42 - k therefore lands on this piece's point k, and the two
    // outlines meet apart from rounding.
    for (const Vec2& p : aNoduleShape) xOut.push_back(xMidPt + xRight * (p.x * fWidth) + xUp * (p.y * fHeight) * s);
}

// Needs a filled aUnitPts. Knobs widen the rectangle beyond the cell, while sockets leave it
// unchanged.
void PuzzleGeometry::GenerateTextureRectFromOutline(PuzzleElement& xElement, int imageWidth, int imageHeight) {
    const float W = static_cast<float>(imageWidth), H = static_cast<float>(imageHeight);
    Vec2 mn(FLT_MAX, FLT_MAX), mx(-FLT_MAX, -FLT_MAX);
    for (const Vec2& p : xElement.aUnitPts) {
        mn = Vec2(p.x < mn.x ? p.x : mn.x, p.y < mn.y ? p.y : mn.y);
        mx = Vec2(p.x > mx.x ? p.x : mx.x, p.y > mx.y ? p.y : mx.y);
    }
    const Vec2 minPx(mn.x * W, mn.y * H), maxPx(mx.x * W, mx.y * H);
    const Rect rect(minPx.x, minPx.y, maxPx.x - minPx.x, maxPx.y - minPx.y);
    xElement.m_TheTextureRect = rect;

    xElement.aPtsInSpriteTextureSpace = std::vector<Vec2>();
    xElement.aPtsInSpriteTextureSpace.reserve(xElement.aUnitPts.size());
    for (const Vec2& p : xElement.aUnitPts) xElement.aPtsInSpriteTextureSpace.push_back(Vec2::Scale(p, Vec2(W, H)));

    // The pivot is the cell's top-left corner as a fraction of the rectangle, not the rectangle's
    // own corner. A 200 pixel cell with a knob on its left has a rectangle about 259 wide and a
    // pivot x of 59 / 259, about 0.23.
    xElement.m_Pivot = Vec2((xElement.m_PivotPointInTextureSpace.x - rect.x) / rect.width,
                            (xElement.m_PivotPointInTextureSpace.y - rect.y) / rect.height);
}

// An 800 x 600 picture in 4 x 3 cells at 200 pixels per unit gives cells of 1 x 1, which puts
// column 2, row 1 at (2, -1, 0).
Vec2 PuzzleGeometry::CellSizeInWorld(int imageWidth, int imageHeight, int cols, int rows, int pixelsPerUnit) {
    const float ppu = static_cast<float>(pixelsPerUnit);
    return {static_cast<float>(imageWidth) / static_cast<float>(cols) / ppu,
            static_cast<float>(imageHeight) / static_cast<float>(rows) / ppu};
}

Vec3 PuzzleGeometry::PiecePositionInWorld(int c, int r, Vec2 cellSizeInWorld) {
    return {static_cast<float>(c) * cellSizeInWorld.x, -static_cast<float>(r) * cellSizeInWorld.y, 0.0f};
}

} // namespace pb
