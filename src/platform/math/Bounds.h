/*
 * Holds a 3D box and grows it to take in points or other boxes. Corners are derived on demand, so
 * growing widens the two corners and converts them back to centre and extents.
 */
#pragma once
#include "Vec.h"
#include <algorithm>

namespace pb {

// Axis-aligned box given by its centre and half-extents.
struct Bounds {
    Vec3 center, extents;
    constexpr Bounds() = default;
    // Takes the full size, not the half: size 2 stores extents of 1.
    constexpr Bounds(Vec3 c, Vec3 size) : center(c), extents(size * 0.5f) {}
    static constexpr Bounds FromMinMax(Vec3 mn, Vec3 mx) { return Bounds((mn + mx) * 0.5f, mx - mn); }
    constexpr bool operator==(const Bounds&) const = default;
    constexpr Vec3 Min() const { return center - extents; }
    constexpr Vec3 Max() const { return center + extents; }
    constexpr Vec3 Size() const { return extents * 2.0f; }
    // Edges included.
    constexpr bool Contains(Vec3 p) const {
        Vec3 a = Min(), b = Max();
        return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
    }
    // A box from -1 to 1 on an axis, given 3, becomes -1 to 3: centre 1, extent 2.
    void Encapsulate(Vec3 p) {
        Vec3 a = Min(), b = Max();
        a = {std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)};
        b = {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)};
        *this = FromMinMax(a, b);
    }
    // Two opposite corners are enough, as each axis is widened on its own.
    void Encapsulate(const Bounds& o) { Encapsulate(o.Min()); Encapsulate(o.Max()); }
};

} // namespace pb
