/*
 * Works on colours as four floats: multiplying tints one by another, Lerp blends two, and
 * FromBytes and ToByte convert from and to 8-bit channels. Only Lerp's t and ToByte's input are
 * clamped, so channels outside 0 to 1 pass through the rest.
 */
#pragma once
#include <cstdint>

namespace pb {

// RGBA with channels from 0 to 1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Unclamped component-wise blend a + (b - a) * t with t clamped to [0, 1].
    static constexpr Color Lerp(Color a, Color b, float t) {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static constexpr uint8_t ToByte(float v) {
        // Clamping first keeps the cast within a byte; adding 0.5 rounds to nearest, so 0.5 gives
        // 127.5 + 0.5 = 128.
        return static_cast<uint8_t>((v <= 0 ? 0.0f : (v >= 1 ? 1.0f : v)) * 255.0f + 0.5f);
    }
};

} // namespace pb
