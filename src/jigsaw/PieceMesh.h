#pragma once
#include "platform/math/Vec.h"

#include <cstdint>
#include <vector>

namespace pb {

class FastPolyLineTriangulator;
class PuzzleElement;

// A piece sprite's replacement geometry: the triangulated pixel outline, with
// vertices relative to the sprite rectangle's lower-left corner (clamped into
// the rectangle) and one vertex per triangle corner, so the indices are
// 0 .. 3t - 1. Texture coordinates follow from the positions:
// (rect origin + vertex) / picture size.
struct PieceMesh {
    std::vector<Vec2> vertices;
    std::vector<uint16_t> indices;

    // Replaces the contents with xElement's mesh. Returns whether its outline
    // was triangulated completely; a partial triangulation is kept as far as it
    // went. Throws std::length_error past 65536 vertices.
    bool Build(const PuzzleElement& xElement, FastPolyLineTriangulator& triangulator);
};

} // namespace pb
