#pragma once
#include "platform/math/Color.h"
#include "platform/math/Vec.h"

namespace pb {

// One corner of a textured triangle: a position in target pixels (y down), a
// texture coordinate from 0 to 1 and a colour that multiplies the texel.
struct Vertex {
    Vec2 position;
    Vec2 uv;
    Color color = Color::White();
};

} // namespace pb
