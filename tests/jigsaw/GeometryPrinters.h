#pragma once
// Readable failure messages for the maths types (found by GoogleTest through ADL).
#include "platform/math/Rect.h"
#include "platform/math/Vec.h"

#include <ostream>

namespace pb {
inline void PrintTo(const Vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "Rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
} // namespace pb
