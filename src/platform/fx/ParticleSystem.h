#pragma once
// Particles emitted from an object: a rate over time and bursts within a
// cycle of `m_fDuration` seconds (repeated when looping), each particle
// with a lifetime, speed, size, rotation and colour drawn at birth, moved by
// gravity in world space and coloured and sized over its life. Simulated
// once a frame after Update and the routines, in a pool of `m_iMaxParticles`
// fixed when the system wakes: nothing is allocated while it runs.
//
// Drawn by every camera that sees it, as one batch of squares facing the
// camera: each particle its sprite at Size() world units wide (the sprite's
// aspect kept), turned by its rotation and tinted by Tint() and the
// material's colour; the renderer's sorting order places the whole system.
//
// Shapes lie in the object's local x-y plane: POINT emits from the centre
// in every direction of the plane, CIRCLE from a disc of `m_fShapeRadius`
// outwards, CONE from a segment of that half-width along local x, within
// `m_fShapeAngle` degrees of local +y.
#include "ParticleTypes.h"
#include "platform/core/Behaviour.h"
#include "platform/data/EnumTable.h"
#include "platform/data/Reflect.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/Vertex.h"
#include <span>
#include <vector>

namespace pb {

class ParticleSystem : public Renderer {
public:
    PB_ENUM(SHAPE, POINT, CIRCLE, CONE)

    static void Reflect(TypeBuilder<ParticleSystem>& t);
    ParticleSystem();
    ~ParticleSystem() override;

    // Starts a cycle unless one is emitting; particles already alive stay.
    void Play();
    // Ends emission; the particles alive finish their lives.
    void Stop();
    // Removes every particle now.
    void Clear();
    // From Play until emission has ended (Stop, or the end of a cycle that
    // does not loop) and, for an ended cycle, its last particle has died.
    bool IsPlaying() const { return m_bPlaying; }
    bool IsEmitting() const { return m_bEmitting; }
    // Seconds into the current cycle.
    float GetTime() const { return m_fTime; }

    // Particles per second; the stamping ears set it every frame.
    void SetEmissionRate(float fRate) { m_fEmissionRate = fRate > 0 ? fRate : 0; }
    float EmissionRate() const { return m_fEmissionRate; }
    // Start size drawn uniformly between two constants for each new particle.
    void SetStartSize(float fMin, float fMax);
    void SetStartSize(float fSize) { SetStartSize(fSize, fSize); }
    FloatRange StartSize() const { return m_StartSize; }

    std::span<const Particle> Particles() const { return {m_Particles.data(), m_Particles.size()}; }
    int ParticleCount() const { return static_cast<int>(m_Particles.size()); }
    // The drawn size and colour of a particle at its age.
    float Size(const Particle& p) const;
    Color Tint(const Particle& p) const;
    const std::shared_ptr<Sprite>& GetSprite() const { return m_Sprite; }
    void SetSprite(std::shared_ptr<Sprite> s) { m_Sprite = std::move(s); }

    // The box of every live particle's square; the emitter's position when
    // there are none.
    Bounds GetBounds() const override;
    void Draw(RenderContext& ctx) override;

    // Advances by dt seconds (the particle system pass calls this).
    void Simulate(float dt);
    // Every system in creation order, for simulation and drawing.
    static const std::vector<ParticleSystem*>& All();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Authored.
    float m_fDuration = 5;
    bool m_bLooping = true;
    bool m_bPlayOnAwake = true; // on every activation, as when its object is switched on
    int m_iMaxParticles = 1000;
    FloatRange m_StartLifetime{5};
    FloatRange m_StartSpeed{5};
    FloatRange m_StartSize{1};
    FloatRange m_StartRotation{0}; // degrees
    Color m_StartColor;
    Vec3 m_Gravity;                // world units per second squared
    float m_fEmissionRate = 10;
    std::vector<ParticleBurst> m_aBursts;
    SHAPE m_eShape = CONE;
    float m_fShapeRadius = 0;
    float m_fShapeAngle = 25;
    std::vector<Color> m_aColorOverLifetime; // multipliers, evenly spaced over life; none: white
    std::vector<float> m_aSizeOverLifetime;  // the same for size
    std::shared_ptr<Sprite> m_Sprite;        // none: nothing is drawn

private:
    void EmitSpan(float from, float to, float after);
    void Spawn(float age);
    float Rand01();
    float Rand(FloatRange r) { return r.min + (r.max - r.min) * Rand01(); }

    // Runtime state.
    std::vector<Particle> m_Particles; // capacity fixed at Awake, and so are the batch's
    std::vector<Vertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    int m_iCapacity = 0;
    float m_fTime = 0;
    float m_fEmitCarry = 0; // fraction of a particle owed by the rate
    bool m_bPlaying = false;
    bool m_bEmitting = false;
    bool m_bAwoken = false;
    uint32_t m_uRandom = 1;
    // The emitter's placement for the frame being simulated.
    Vec3 m_EmitPosition;
    Quat m_EmitRotation;
};

} // namespace pb
