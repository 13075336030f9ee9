/*
 * Builds, combines, applies and inverts placement matrices. The first three columns are the images
 * of the local axes and the fourth is the translation, so a point uses all four and a direction
 * only three. In a product the right-hand matrix acts first, so parent * child takes a point from
 * the child's space through the parent's.
 */
#pragma once
#include "Quat.h"

namespace pb {

// Column-major affine matrix: m[col][row]. Used for object-to-world placement.
struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    // Scales first, then rotates, then moves: each column is one scaled axis turned by r. The
    // bottom row stays 0, 0, 0, 1 from the initialiser.
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s) {
        Mat4 o;
        Vec3 cx = r * Vec3{s.x, 0, 0}, cy = r * Vec3{0, s.y, 0}, cz = r * Vec3{0, 0, s.z};
        o.m[0][0] = cx.x; o.m[0][1] = cx.y; o.m[0][2] = cx.z;
        o.m[1][0] = cy.x; o.m[1][1] = cy.y; o.m[1][2] = cy.z;
        o.m[2][0] = cz.x; o.m[2][1] = cz.y; o.m[2][2] = cz.z;
        o.m[3][0] = t.x; o.m[3][1] = t.y; o.m[3][2] = t.z;
        return o;
    }
    Mat4 operator*(const Mat4& b) const {
        Mat4 o;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                o.m[c][r] = m[0][r] * b.m[c][0] + m[1][r] * b.m[c][1] + m[2][r] * b.m[c][2] +
                            m[3][r] * b.m[c][3];
        return o;
    }
    Vec3 MultiplyPoint(Vec3 p) const {
        return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
                m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
                m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
    }
    Vec3 MultiplyVector(Vec3 p) const {
        return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z,
                m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z,
                m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z};
    }
    Vec3 Translation() const { return {m[3][0], m[3][1], m[3][2]}; }
    // Inverse of an affine matrix (upper 3x3 invertible).
    Mat4 AffineInverse() const {
        float a = m[0][0], b = m[1][0], c = m[2][0];
        float d = m[0][1], e = m[1][1], f = m[2][1];
        float g = m[0][2], h = m[1][2], i = m[2][2];
        // Cofactors of the first row; they give the determinant and are reused as the first column
        // of the inverse.
        float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
        float det = a * A + b * B + c * C;
        Mat4 o;
        // A flattened matrix, such as one with a zero scale, has no inverse and yields the
        // identity.
        if (det == 0) return o;
        float inv = 1.0f / det;
        o.m[0][0] = A * inv;                  o.m[1][0] = -(b * i - c * h) * inv; o.m[2][0] = (b * f - c * e) * inv;
        o.m[0][1] = B * inv;                  o.m[1][1] = (a * i - c * g) * inv;  o.m[2][1] = -(a * f - c * d) * inv;
        o.m[0][2] = C * inv;                  o.m[1][2] = -(a * h - b * g) * inv; o.m[2][2] = (a * e - b * d) * inv;
        Vec3 t = Translation();
        // From p = R * q + t follows q = R⁻¹ * p - R⁻¹ * t, so the old translation goes through
        // the inverted 3x3 and is negated.
        Vec3 it = o.MultiplyVector(t);
        o.m[3][0] = -it.x; o.m[3][1] = -it.y; o.m[3][2] = -it.z;
        return o;
    }
};

} // namespace pb
