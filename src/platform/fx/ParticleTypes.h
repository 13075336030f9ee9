#pragma once
// Value types of particle systems and how scene data gives them.
#include "platform/data/detail/FieldTraits.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"

namespace pb {

// A value drawn uniformly between two constants for each particle; one
// number in scene data is both ends, [min, max] two.
struct FloatRange {
    float min = 0, max = 0;
    constexpr FloatRange() = default;
    constexpr FloatRange(float v) : min(v), max(v) {}
    constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
    constexpr bool operator==(const FloatRange&) const = default;
};

// Particles emitted at once at a time of the system's cycle, repeated
// `cycles` times `interval` seconds apart.
struct ParticleBurst {
    float time = 0;
    int count = 10;
    int cycles = 1;
    float interval = 0.01f;
    constexpr bool operator==(const ParticleBurst&) const = default;
};

// One live particle, in world space.
struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;     // start size; the drawn size is Size()
    float rotation = 0; // degrees about the view axis
    Color color;        // start colour; the drawn colour is Tint()
};

template <>
struct FieldTraits<FloatRange> : BasicFieldTraits<FloatRange> {
    static const char* Name() { return "range"; }
    static json Schema(const SchemaContext&) {
        return {{"anyOf", json::array({{{"type", "number"}}, NumberArraySchema(2, 2)})},
                {"description", "One number, or [min, max] for a value drawn between them"}};
    }
    static bool Read(const json& j, FloatRange& v, LoadContext& ctx, const std::string& p);
};

template <>
struct FieldTraits<ParticleBurst> : BasicFieldTraits<ParticleBurst> {
    static const char* Name() { return "burst"; }
    static json Schema(const SchemaContext&) {
        return {{"type", "object"},
                {"additionalProperties", false},
                {"properties",
                 {{"time", {{"type", "number"}, {"minimum", 0}}},
                  {"count", {{"type", "integer"}, {"minimum", 0}}},
                  {"cycles", {{"type", "integer"}, {"minimum", 1}}},
                  {"interval", {{"type", "number"}, {"exclusiveMinimum", 0}}}}}};
    }
    // {"time": 0, "count": 30, "cycles": 1, "interval": 0.01}
    static bool Read(const json& j, ParticleBurst& v, LoadContext& ctx, const std::string& p);
};

} // namespace pb
