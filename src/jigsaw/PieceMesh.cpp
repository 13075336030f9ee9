#include "jigsaw/PieceMesh.h"

#include "jigsaw/FastPolyLineTriangulator.h"
#include "jigsaw/PuzzleElement.h"
#include "platform/math/Mathf.h"

#include <stdexcept>

namespace pb {

bool PieceMesh::Build(const PuzzleElement& xElement, FastPolyLineTriangulator& triangulator) {
    const bool complete = triangulator.Triangulate(xElement.aPtsInSpriteTextureSpace);
    const std::vector<int>& corners = triangulator.Corners();
    if (corners.size() > 65536) throw std::length_error("piece mesh exceeds 16-bit indices");

    const Rect& R = xElement.m_TheTextureRect;
    vertices.clear();
    indices.clear();
    vertices.reserve(corners.size());
    indices.reserve(corners.size());
    for (size_t k = 0; k < corners.size(); ++k) {
        const Vec2 p = xElement.aPtsInSpriteTextureSpace[corners[k]];
        vertices.emplace_back(Mathf::Clamp(p.x - R.x, 0.0f, R.width), Mathf::Clamp(p.y - R.y, 0.0f, R.height));
        indices.push_back(static_cast<uint16_t>(k));
    }
    return complete;
}

} // namespace pb
