/*
 * Creates, combines, interpolates and applies 3D rotations. In a product the right-hand rotation
 * acts first, which is how Euler gets its order. Inverse and the rotation of a vector rely on unit
 * length without checking it; Normalized restores that length when arithmetic has changed it.
 */
#pragma once
#include "Vec.h"

namespace pb {

// Rotation as a unit quaternion. Euler angles are in degrees and applied in
// the order z, then x, then y (so a scene author's "rotation": [0, 0, 30]
// turns a sprite 30 degrees in its own plane).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quat&) const = default;

    static constexpr Quat Identity() { return {}; }
    static Quat AngleAxis(float degrees, Vec3 axis);
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
    Vec3 EulerAngles() const;
    static Quat Slerp(Quat a, Quat b, float t);
    static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // Negating the vector part inverts only a unit quaternion; another length would need a
    // division by its square.
    Quat Inverse() const { return {-x, -y, -z, w}; }
    Quat Normalized() const;
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w,
                w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Gives the same as q * v * q⁻¹ for a unit quaternion, with two cross products instead of two
    // full quaternion products.
    constexpr Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::Cross(u, v) * 2.0f;
        return v + t * w + Vec3::Cross(u, t);
    }
};

inline Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    // Half the angle, because the rotation applies the quaternion on both sides: 90 degrees about
    // z gives z and w of about 0.7071.
    float h = degrees * 0.5f * 0.017453292f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

inline Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
}

inline Quat Quat::Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    // A zero quaternion has no direction to keep and becomes the identity.
    return l > 0 ? Quat{x / l, y / l, z / l, w / l} : Quat{};
}

inline Vec3 Quat::EulerAngles() const {
    // Inverse of Euler() for the z-x-y order.
    const float rad = 57.29578f;
    float sinX = 2.0f * (w * x - y * z);
    // Rounding can push the sine just past 1 or -1, where asin would return NaN.
    sinX = sinX > 1 ? 1 : (sinX < -1 ? -1 : sinX);
    float ex = std::asin(sinX);
    float ey = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    float ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    // asin and atan2 also give negative angles; -30 is returned as 330.
    auto wrap = [](float d) { return d < 0 ? d + 360.0f : d; };
    return {wrap(ex * rad), wrap(ey * rad), wrap(ez * rad)};
}

inline Quat Quat::Slerp(Quat a, Quat b, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    float d = Dot(a, b);
    // q and -q are the same rotation, so flipping one makes the blend take the shorter way round.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // For nearly equal rotations sin(th) comes close to 0 and the division below would break down,
    // so they are blended linearly and brought back to unit length.
    if (d > 0.9995f) {
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}.Normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

} // namespace pb
