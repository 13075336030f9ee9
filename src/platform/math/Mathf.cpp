/*
 * Eases a value towards a target like a damped spring, with the same arithmetic for scalars and
 * vectors. Each call advances dt seconds, returns the new position and updates velocity, which the
 * caller must pass back on the next call.
 */
#include "Mathf.h"
#include <algorithm>
#include <limits>

namespace pb::Mathf {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1 for x >= 0, so a long frame does not make the
    // step blow up.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    if (maxSpeed >= 0) {
        float maxChange = maxSpeed * smoothTime;
        change = Clamp(change, -maxChange, maxChange);
    }
    // With the distance limited, the spring chases a nearer point; originalTo keeps the real
    // target for the overshoot test.
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    if ((originalTo - current > 0.0f) == (out > originalTo)) {
        out = originalTo;
        // out equals originalTo here, so velocity becomes 0; the dt test avoids 0 / 0.
        velocity = (out - originalTo) / (dt > 0 ? dt : 1.0f);
    }
    return out;
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 originalTo = target;
    if (maxSpeed >= 0) {
        float maxChange = maxSpeed * smoothTime;
        float sq = change.SqrLength();
        // Limits the length, not each axis, so the direction holds: a limit of 2 turns (3, 4, 0)
        // into (1.2, 1.6, 0).
        if (sq > maxChange * maxChange) change = change / std::sqrt(sq) * maxChange;
    }
    target = current - change;
    Vec3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * e;
    Vec3 out = target + (change + temp) * e;
    // Overshoot: snap to the target and stop.
    if (Vec3::Dot(originalTo - current, out - originalTo) > 0) {
        out = originalTo;
        velocity = {};
    }
    return out;
}

} // namespace pb::Mathf
