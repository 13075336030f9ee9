#include "ParticleSystem.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include <algorithm>
#include <cmath>

namespace pb {
namespace {
std::vector<ParticleSystem*>& all() {
    static std::vector<ParticleSystem*> a;
    return a;
}
constexpr int MAX_CAPACITY = 100000;
// Shortest cycle simulated, and the most cycles one frame may run through.
constexpr float MIN_DURATION = 0.01f;
constexpr int MAX_CYCLES_PER_FRAME = 16;

template <class T, class Mix>
T SampleEven(const std::vector<T>& keys, float t, T none, Mix mix) {
    if (keys.empty()) return none;
    if (keys.size() == 1) return keys[0];
    const float x = Mathf::Clamp01(t) * static_cast<float>(keys.size() - 1);
    const size_t i = std::min(static_cast<size_t>(x), keys.size() - 2);
    return mix(keys[i], keys[i + 1], x - static_cast<float>(i));
}
} // namespace

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("m_fDuration", &ParticleSystem::m_fDuration)
        .Field("m_bLooping", &ParticleSystem::m_bLooping)
        .Field("m_bPlayOnAwake", &ParticleSystem::m_bPlayOnAwake)
        .Field("m_iMaxParticles", &ParticleSystem::m_iMaxParticles)
        .Field("m_StartLifetime", &ParticleSystem::m_StartLifetime)
        .Field("m_StartSpeed", &ParticleSystem::m_StartSpeed)
        .Field("m_StartSize", &ParticleSystem::m_StartSize)
        .Field("m_StartRotation", &ParticleSystem::m_StartRotation)
        .Field("m_StartColor", &ParticleSystem::m_StartColor)
        .Field("m_Gravity", &ParticleSystem::m_Gravity)
        .Field("m_fEmissionRate", &ParticleSystem::m_fEmissionRate)
        .Field("m_aBursts", &ParticleSystem::m_aBursts)
        .Field("m_eShape", &ParticleSystem::m_eShape)
        .Field("m_fShapeRadius", &ParticleSystem::m_fShapeRadius)
        .Field("m_fShapeAngle", &ParticleSystem::m_fShapeAngle)
        .Field("m_aColorOverLifetime", &ParticleSystem::m_aColorOverLifetime)
        .Field("m_aSizeOverLifetime", &ParticleSystem::m_aSizeOverLifetime)
        .Field("m_iSortingOrder", &ParticleSystem::m_iSortingOrder)
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop)
        .Method("Clear", &ParticleSystem::Clear)
        .Method("SetEmissionRate", &ParticleSystem::SetEmissionRate);
}
PB_REGISTER_TYPE(ParticleSystem)

ParticleSystem::ParticleSystem() { all().push_back(this); }
ParticleSystem::~ParticleSystem() {
    auto& a = all();
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
}
const std::vector<ParticleSystem*>& ParticleSystem::All() { return all(); }

void ParticleSystem::Awake() {
    m_iCapacity = std::clamp(m_iMaxParticles, 0, MAX_CAPACITY);
    m_Particles.clear();
    m_Particles.reserve(static_cast<size_t>(m_iCapacity));
    m_uRandom = Random::NextU32() | 1u;
    m_bAwoken = true;
}

void ParticleSystem::OnEnable() {
    if (!m_bPlayOnAwake) return;
    Clear();
    m_bEmitting = false;
    Play();
}

void ParticleSystem::Play() {
    if (m_bEmitting) return;
    m_bPlaying = m_bEmitting = true;
    m_fTime = 0;
    m_fEmitCarry = 0;
}

void ParticleSystem::Stop() {
    m_bEmitting = false;
    m_bPlaying = false;
}

void ParticleSystem::Clear() { m_Particles.clear(); }

void ParticleSystem::SetStartSize(float fMin, float fMax) {
    m_StartSize = fMin <= fMax ? FloatRange(fMin, fMax) : FloatRange(fMax, fMin);
}

float ParticleSystem::Size(const Particle& p) const {
    return p.size * SampleEven(m_aSizeOverLifetime, p.age / p.lifetime, 1.0f,
                               [](float a, float b, float t) { return a + (b - a) * t; });
}

Color ParticleSystem::Tint(const Particle& p) const {
    return p.color * SampleEven(m_aColorOverLifetime, p.age / p.lifetime, Color::White(), Color::Lerp);
}

float ParticleSystem::Rand01() {
    // xorshift32: each system its own stream, so that effects do not shift
    // the book's own random numbers.
    uint32_t x = m_uRandom;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_uRandom = x;
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Spawn(float age) {
    if (static_cast<int>(m_Particles.size()) >= m_iCapacity) return;
    Particle p;
    p.lifetime = Rand(m_StartLifetime);
    if (!(p.lifetime > age)) return; // would already be dead
    const float speed = Rand(m_StartSpeed);
    p.size = Rand(m_StartSize);
    p.rotation = Rand(m_StartRotation);
    p.color = m_StartColor;
    Vec3 offset, dir;
    switch (m_eShape) {
    case POINT: {
        const float a = Rand01() * 2 * Mathf::PI;
        dir = {std::cos(a), std::sin(a), 0};
        break;
    }
    case CIRCLE: {
        const float a = Rand01() * 2 * Mathf::PI;
        dir = {std::cos(a), std::sin(a), 0};
        offset = dir * (m_fShapeRadius * std::sqrt(Rand01()));
        break;
    }
    case CONE:
    default: {
        const float a = (Rand01() * 2 - 1) * m_fShapeAngle * Mathf::Deg2Rad;
        dir = {std::sin(a), std::cos(a), 0};
        offset = {(Rand01() * 2 - 1) * m_fShapeRadius, 0, 0};
        break;
    }
    }
    p.velocity = m_EmitRotation * dir * speed;
    // Born `age` seconds before the end of the frame: already on its way.
    p.position = m_EmitPosition + m_EmitRotation * offset + p.velocity * age + m_Gravity * (0.5f * age * age);
    p.velocity += m_Gravity * age;
    p.age = age;
    m_Particles.push_back(p);
}

void ParticleSystem::EmitSpan(float from, float to, float after) {
    // Rate: a particle each time the carried count passes a whole number,
    // at the moment within the span when it did.
    if (m_fEmissionRate > 0 && to > from) {
        const float carry = m_fEmitCarry;
        const float total = carry + m_fEmissionRate * (to - from);
        const int n = static_cast<int>(total);
        for (int j = 1; j <= n; ++j) {
            const float born = from + (static_cast<float>(j) - carry) / m_fEmissionRate;
            Spawn(std::max(0.0f, to - born) + after);
        }
        m_fEmitCarry = total - static_cast<float>(n);
    }
    for (const ParticleBurst& b : m_aBursts)
        for (int c = 0; c < b.cycles; ++c) {
            const float at = b.time + static_cast<float>(c) * b.interval;
            if (at < from || at >= to) continue;
            for (int k = 0; k < b.count; ++k) Spawn(to - at + after);
        }
}

void ParticleSystem::Simulate(float dt) {
    if (!m_bAwoken || dt < 0) return;
    // Age and move what is alive; the dead leave by swapping with the last.
    const Vec3 gravityStep = m_Gravity * (0.5f * dt * dt);
    for (size_t i = 0; i < m_Particles.size();) {
        Particle& p = m_Particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = m_Particles.back();
            m_Particles.pop_back();
            continue;
        }
        // Exact under constant gravity, whatever the frame time.
        p.position += p.velocity * dt + gravityStep;
        p.velocity += m_Gravity * dt;
        ++i;
    }
    if (m_bEmitting) {
        m_EmitPosition = transform().position();
        m_EmitRotation = transform().rotation();
        const float duration = std::max(m_fDuration, MIN_DURATION);
        float left = dt;
        for (int cycles = 0; left > 0 && cycles < MAX_CYCLES_PER_FRAME; ++cycles) {
            const float span = std::min(left, duration - m_fTime);
            EmitSpan(m_fTime, m_fTime + span, left - span);
            m_fTime += span;
            left -= span;
            if (m_fTime < duration) break;
            if (!m_bLooping) {
                m_bEmitting = false;
                break;
            }
            m_fTime = 0;
        }
    }
    if (!m_bEmitting && m_Particles.empty()) m_bPlaying = false;
}

} // namespace pb
