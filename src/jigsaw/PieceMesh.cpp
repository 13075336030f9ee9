/*
 * Turns a piece's outline into a triangle mesh by copying one vertex for each corner the
 * triangulator lists.
 */
#include "jigsaw/PieceMesh.h"

#include "jigsaw/FastPolyLineTriangulator.h"
#include "jigsaw/PuzzleElement.h"
#include "platform/math/Mathf.h"

#include <stdexcept>

namespace pb {

bool PieceMesh::Build(const PuzzleElement& xElement, FastPolyLineTriangulator& triangulator) {
    const bool complete = triangulator.Triangulate(xElement.aPtsInSpriteTextureSpace);
    // Refers to the triangulator's own list, so it must be used before the next Triangulate call.
    const std::vector<int>& corners = triangulator.Corners();
    // Checked before the resizing, so a throw leaves the old mesh intact. 65536 corners still fit:
    // the last index is 65535.
    if (corners.size() > 65536) throw std::length_error("piece mesh exceeds 16-bit indices");

    const Rect& R = xElement.m_TheTextureRect;
    const Vec2* pts = xElement.aPtsInSpriteTextureSpace.data();
    const size_t count = corners.size();
    vertices.resize(count);
    indices.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const Vec2 p = pts[corners[k]];
        vertices[k] = Vec2(Mathf::Clamp(p.x - R.x, 0.0f, R.width), Mathf::Clamp(p.y - R.y, 0.0f, R.height));
        indices[k] = static_cast<uint16_t>(k);
    }
    return complete;
}

} // namespace pb
