/*
 * Small helpers for clamping, blending and stepping towards a target, with angle constants and the
 * declarations of the spring step.
 */
#pragma once
#include "Vec.h"
#include <cmath>

namespace pb::Mathf {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = 0.017453292f;
inline constexpr float Rad2Deg = 57.29578f;

constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// t is held to 0 to 1, so this does not extrapolate: t = 2 gives the same as t = 1.
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float MoveTowards(float cur, float target, float maxDelta) {
    // Returning the target once it is within reach prevents overshoot: from 2 towards 5 by steps
    // of 2 gives 4, then 5.
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}

// Critically damped spring step (the widely published game-programming form).
// velocity is carried between calls; maxSpeed < 0 means unlimited.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = -1.0f);
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed = -1.0f);

} // namespace pb::Mathf
