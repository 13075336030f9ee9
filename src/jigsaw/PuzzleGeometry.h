#pragma once
#include "jigsaw/PuzzleElement.h"
#include "platform/math/Vec.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace pb {

// The pure half of cutting a picture into jigsaw pieces: the grid and its edge
// kinds, each piece's outline in unit and pixel space, its texture rectangle
// and pivot, and the settings rules applied before a generation. Knows nothing
// of scenes or sprites.
//
// Unit space: the picture spans 0..1 on both axes, origin bottom-left, y up.
// Pixel space: unit space times the picture's size in pixels.
//
// Every step is single-precision arithmetic in the order written here: the
// outlines feed the triangulator, whose ear choices depend on exact values.
class PuzzleGeometry {
public:
    static constexpr int NODULE_POINT_COUNT = 43;
    static constexpr int MIN_GRID = 2, MAX_GRID = 35;
    static constexpr int MIN_PIXELS_PER_UNIT = 10, MAX_PIXELS_PER_UNIT = 1024;

    // The nodule outline along an edge: x from -0.5 (edge start) to +0.5, y away
    // from the edge line (0 on it). Mirror-symmetric: point k and 42 - k have
    // opposite x and equal y.
    static const std::array<Vec2, NODULE_POINT_COUNT> aNoduleShape;

    struct GridSettings {
        int cols = 0;
        int rows = 0;
        int pixelsPerUnit = 0;
        constexpr bool operator==(const GridSettings&) const = default;
    };
    // pixelsPerUnit to 10..1024, cols and rows to 2..35. The caller writes the
    // result back into its fields before generating.
    static GridSettings ClampGridSettings(int cols, int rows, int pixelsPerUnit);

    // The seed of a generation: the millisecond part (0..999) of the wall clock.
    static uint64_t SeedFromWallClock(std::chrono::system_clock::time_point now);

    // Fills puzzleGrid (already sized _rows * _cols, row-major, row 0 at the top
    // of the picture) with finished elements cut from _image, whose size in
    // pixels is imageWidth x imageHeight; each inner edge's orientation is one
    // pb::Random draw. Returns (W / _cols / _elementBaseSize,
    // H / _rows / _elementBaseSize). _image is only handed to the elements.
    // Throws std::length_error when the grid has the wrong size.
    static Vec2 GeneratePuzzlePieces(std::vector<PuzzleElement>& puzzleGrid, int _cols, int _rows,
                                     int _elementBaseSize, const std::shared_ptr<TextureAsset>& _image,
                                     int imageWidth, int imageHeight);

    // Builds aUnitPts (clockwise from the cell's top-left corner) and
    // m_PivotPointInTextureSpace. xUnitDims = (1 / cols, 1 / rows).
    static void CreateOutlineForPiece(PuzzleElement& xElement, Vec2 xUnitDims, int imageWidth,
                                      int imageHeight);

    // Appends one edge of kind iEdgeType: its start point, then the nodule for
    // kinds 1 and 2. The end point is the next edge's start.
    static void AddUnitEdge(std::vector<Vec2>& xOut, int iEdgeType, Vec2 xEdgeStart, Vec2 xEdgeEnd,
                            Vec2 xUnitPieceSize);

    // Appends the 43 nodule points placed on the edge: xMidPt + xRight * (x * fWidth)
    // + xUp * (y * fHeight) * (bOutty ? 1 : -1).
    static void AddNoduleShapeInsideRect(std::vector<Vec2>& xOut, Vec2 xRight, Vec2 xUp, Vec2 xMidPt,
                                         float fWidth, float fHeight, bool bOutty);

    // m_TheTextureRect (outline bounds in pixels, not rounded),
    // aPtsInSpriteTextureSpace and m_Pivot, from aUnitPts.
    static void GenerateTextureRectFromOutline(PuzzleElement& xElement, int imageWidth, int imageHeight);

    // World size of one cell of the assembled picture.
    static Vec2 CellSizeInWorld(int imageWidth, int imageHeight, int cols, int rows, int pixelsPerUnit);
    // World position of the piece in column c and row r (row 0 at the top): the
    // picture's top-left corner is the origin and it extends along +x and -y.
    static Vec3 PiecePositionInWorld(int c, int r, Vec2 cellSizeInWorld);
};

} // namespace pb
