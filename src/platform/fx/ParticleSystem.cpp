/*
 * Emits, moves and draws the particles of one object. Awake fixes the capacity and prepares the
 * draw buffers, and Play starts a cycle. Simulate first ages and moves the living particles, then
 * splits the frame's time at the ends of cycles and hands each piece to EmitSpan, which calls
 * Spawn with the age a new particle will have when the frame ends. Draw turns the same particle
 * list into squares facing the camera. Particles are kept in world space, so those already born
 * don't follow the object when it moves.
 */
#include "ParticleSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/detail/RenderDevice.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include <algorithm>
#include <cmath>

namespace pb {
namespace {
// Holds pointers without owning them: the constructor adds a system and the destructor takes it
// out, so disabled systems are listed too.
std::vector<ParticleSystem*>& all() {
    static std::vector<ParticleSystem*> a;
    return a;
}
constexpr int MAX_CAPACITY = 100000;
// Indices are 16-bit: a batch holds at most this many squares.
constexpr int MAX_BATCH = 65536 / 4;
// Shortest cycle simulated, and the most cycles one frame may run through.
constexpr float MIN_DURATION = 0.01f;
// Time beyond this is dropped for emission: at the shortest duration, 16 cycles cover 0.16 seconds
// of a frame.
constexpr int MAX_CYCLES_PER_FRAME = 16;

// Treats the keys as evenly spaced over 0 to 1 and blends the two around t. With three keys and t
// = 0.75, x is 1.5, so the result lies halfway between keys 1 and 2. No keys gives `none`, and a
// single key is constant.
template <class T, class Mix>
T SampleEven(const std::vector<T>& keys, float t, T none, Mix mix) {
    if (keys.empty()) return none;
    if (keys.size() == 1) return keys[0];
    const float x = Mathf::Clamp01(t) * static_cast<float>(keys.size() - 1);
    // At t = 1 the index would be the last key, which has no successor. Stepping back by one gives
    // a fraction of 1, which is the last key again.
    const size_t i = std::min(static_cast<size_t>(x), keys.size() - 2);
    return mix(keys[i], keys[i + 1], x - static_cast<float>(i));
}
} // namespace

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Describe("Emits particles: sparkles, steam, stars, bursts")
        .Base<Renderer>()
        .Field("m_fDuration", &ParticleSystem::m_fDuration, "Seconds of one cycle")
        .Field("m_bLooping", &ParticleSystem::m_bLooping, "Cycles again and again")
        .Field("m_bPlayOnAwake", &ParticleSystem::m_bPlayOnAwake, "Plays whenever its object is switched on")
        .Field("m_iMaxParticles", &ParticleSystem::m_iMaxParticles, "The most particles alive at once")
        .Field("m_StartLifetime", &ParticleSystem::m_StartLifetime, "Seconds a particle lives")
        .Field("m_StartSpeed", &ParticleSystem::m_StartSpeed, "A particle's speed at its start")
        .Field("m_StartSize", &ParticleSystem::m_StartSize, "A particle's size at its start")
        .Field("m_StartRotation", &ParticleSystem::m_StartRotation, "A particle's turn at its start, in degrees")
        .Field("m_StartColor", &ParticleSystem::m_StartColor, "A particle's colour at its start")
        .Field("m_Gravity", &ParticleSystem::m_Gravity, "Acceleration, world units per second squared")
        .Field("m_fEmissionRate", &ParticleSystem::m_fEmissionRate, "Particles a second")
        .Field("m_aBursts", &ParticleSystem::m_aBursts, "Particles emitted at once at times of the cycle")
        .Field("m_eShape", &ParticleSystem::m_eShape, "Where particles start: CONE, CIRCLE, ...")
        .Field("m_fShapeRadius", &ParticleSystem::m_fShapeRadius, "The shape's radius")
        .Field("m_fShapeAngle", &ParticleSystem::m_fShapeAngle, "The cone's angle in degrees")
        .Field("m_aColorOverLifetime", &ParticleSystem::m_aColorOverLifetime,
               "Colour multipliers over a particle's life, evenly spaced")
        .Field("m_aSizeOverLifetime", &ParticleSystem::m_aSizeOverLifetime,
               "Size multipliers over a particle's life, evenly spaced")
        .Field("m_Sprite", &ParticleSystem::m_Sprite, "The particle's picture")
        .Method("Play", &ParticleSystem::Play, "Starts emitting")
        .Method("Stop", &ParticleSystem::Stop, "Stops emitting")
        .Method("Clear", &ParticleSystem::Clear, "Removes every particle")
        .Method("SetEmissionRate", &ParticleSystem::SetEmissionRate, "Sets the particles a second");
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
    // Spawn stops at the capacity, so the list doesn't reallocate while particles are emitted.
    m_Particles.reserve(static_cast<size_t>(m_iCapacity));
    // The buffers hold one batch at most; Draw refills them when there are more particles.
    const size_t batch = static_cast<size_t>(std::min(m_iCapacity, MAX_BATCH));
    m_Vertices.assign(batch * 4, Vertex{});
    m_Indices.resize(batch * 6);
    // Square q uses vertices 4q to 4q + 3 as two triangles. The pattern doesn't change, so it is
    // written once here. The last possible square, 16383, ends at vertex 65535, the highest a
    // 16-bit index can name.
    for (size_t q = 0; q < batch; ++q) {
        const uint16_t v = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2),
                                  v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)};
        std::copy(quad, quad + 6, m_Indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    // The generator's state must not be zero, because xorshift would then return zero for ever;
    // setting the lowest bit prevents that.
    m_uRandom = Random::NextU32() | 1u;
    m_bAwoken = true;
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    if (!m_bPlayOnAwake) return;
    Clear();
    // Play returns at once while the system is emitting, so the flag is cleared first to make the
    // cycle start again from zero.
    m_bEmitting = false;
    Play();
}

void ParticleSystem::OnDisable() { Renderer::OnDisable(); }

// Does nothing while already emitting. Otherwise the cycle starts at zero with no carried
// fraction, and particles still alive are kept.
void ParticleSystem::Play() {
    if (m_bEmitting) return;
    m_bPlaying = m_bEmitting = true;
    m_fTime = 0;
    m_fEmitCarry = 0;
}

// Particles already born live on: Simulate goes on moving them until their lifetime ends.
void ParticleSystem::Stop() {
    m_bEmitting = false;
    m_bPlaying = false;
}

void ParticleSystem::Clear() { m_Particles.clear(); }

// Takes the limits in either order, so 3 and 1 give the range 1 to 3.
void ParticleSystem::SetStartSize(float fMin, float fMax) {
    m_StartSize = fMin <= fMax ? FloatRange(fMin, fMax) : FloatRange(fMax, fMin);
}

// The division is sound because Spawn refuses a particle whose lifetime isn't greater than its
// age, and ages start at zero or more.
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
    // The upper 24 bits divided by 2^24 fit a float exactly, so the result is at least 0 and stays
    // below 1.
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

// `age` is how long before the end of the frame the particle was born.
void ParticleSystem::Spawn(float age) {
    // At full capacity the particle is dropped, not postponed.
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
        // The square root spreads the starts evenly over the disc's area: a draw of 0.25 gives
        // half the radius, and the inner half of the radius holds a quarter of the area.
        offset = dir * (m_fShapeRadius * std::sqrt(Rand01()));
        break;
    }
    case CONE:
    default: {
        // The cone is flat, in the emitter's x-y plane around its up direction. The angle counts
        // to either side, so 30 means from -30 to +30 degrees.
        const float a = (Rand01() * 2 - 1) * m_fShapeAngle * Mathf::Deg2Rad;
        dir = {std::sin(a), std::cos(a), 0};
        offset = {(Rand01() * 2 - 1) * m_fShapeRadius, 0, 0};
        break;
    }
    }
    p.velocity = m_EmitRotation * dir * speed;
    // Born `age` seconds before the end of the frame: already on its way.
    p.position = m_EmitPosition + m_EmitRotation * offset + p.velocity * age + m_Gravity * (0.5f * age * age);
    // Comes after the position, which needs the starting speed. With speed 2 upwards, gravity -10
    // and age 0.1, the particle has risen 0.2 - 0.05 = 0.15 and its speed is now 1.
    p.velocity += m_Gravity * age;
    p.age = age;
    m_Particles.push_back(p);
}

// `from` and `to` are times within the cycle, and `after` is what remains of the frame once this
// span ends. A particle born at time t therefore has the age to - t + after.
void ParticleSystem::EmitSpan(float from, float to, float after) {
    // Rate: a particle each time the carried count passes a whole number,
    // at the moment within the span when it did.
    if (m_fEmissionRate > 0 && to > from) {
        // With a carry of 0.5, a rate of 10 and a span from 0 to 0.2, the total is 2.5: two
        // particles are born at 0.05 and 0.15, and 0.5 is carried on.
        const float carry = m_fEmitCarry;
        const float total = carry + m_fEmissionRate * (to - from);
        const int n = static_cast<int>(total);
        for (int j = 1; j <= n; ++j) {
            const float born = from + (static_cast<float>(j) - carry) / m_fEmissionRate;
            // Rounding can put the birth slightly past the end of the span, hence the lower limit
            // of zero.
            Spawn(std::max(0.0f, to - born) + after);
        }
        m_fEmitCarry = total - static_cast<float>(n);
    }
    for (const ParticleBurst& b : m_aBursts)
        for (int c = 0; c < b.cycles; ++c) {
            const float at = b.time + static_cast<float>(c) * b.interval;
            // The start of the span counts and its end doesn't, so a burst exactly where two spans
            // meet fires once, in the later one.
            if (at < from || at >= to) continue;
            for (int k = 0; k < b.count; ++k) Spawn(to - at + after);
        }
}

// The living are moved before new ones are emitted, because Spawn already places a new particle
// where it will be at the end of the frame.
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
            // The index stays put, since the particle moved into this place hasn't been aged yet.
            // This also changes the order in which particles are drawn.
            continue;
        }
        // Exact under constant gravity, whatever the frame time.
        p.position += p.velocity * dt + gravityStep;
        p.velocity += m_Gravity * dt;
        ++i;
    }
    if (m_bEmitting) {
        // The object's place is read once a frame, so all particles born in this frame start from
        // its current position.
        m_EmitPosition = GetTransform().Position();
        m_EmitRotation = GetTransform().Rotation();
        const float duration = std::max(m_fDuration, MIN_DURATION);
        float left = dt;
        // With a duration of 1, a cycle time of 0.9 and a frame of 0.3, the first span is 0.1 with
        // 0.2 left after it, and the second runs from 0 to 0.2 of the next cycle.
        for (int cycles = 0; left > 0 && cycles < MAX_CYCLES_PER_FRAME; ++cycles) {
            const float span = std::min(left, duration - m_fTime);
            EmitSpan(m_fTime, m_fTime + span, left - span);
            m_fTime += span;
            left -= span;
            if (m_fTime < duration) break;
            if (!m_bLooping) {
                // Only emission ends here; m_bPlaying stays set until the last particle is gone.
                m_bEmitting = false;
                break;
            }
            m_fTime = 0;
        }
    }
    if (!m_bEmitting && m_Particles.empty()) m_bPlaying = false;
}

namespace {
// Half the width and height of a particle's square per unit of size.
Vec2 HalfExtents(const Sprite* sprite) {
    // Without a usable width the particle counts as square, which also avoids dividing by zero.
    // Otherwise size is the width: a 200 by 100 sprite gives 0.5 and 0.25.
    if (!sprite || sprite->GetRect().width <= 0) return {0.5f, 0.5f};
    return {0.5f, 0.5f * sprite->GetRect().height / sprite->GetRect().width};
}
} // namespace

Bounds ParticleSystem::GetBounds() const {
    if (m_Particles.empty()) return Bounds(GetTransform().Position(), {});
    const Vec2 he = HalfExtents(m_Sprite.get());
    const float reach = std::sqrt(he.x * he.x + he.y * he.y); // any rotation, any view
    // The box starts from a particle rather than from the object, which may have moved away from
    // what it emitted.
    Bounds b(m_Particles[0].position, {});
    for (const Particle& p : m_Particles) {
        const float r = Size(p) * reach;
        b.Encapsulate(p.position - Vec3(r, r, r));
        b.Encapsulate(p.position + Vec3(r, r, r));
    }
    return b;
}

void ParticleSystem::Draw(RenderContext& ctx) {
    if (!m_Sprite || !m_Sprite->GetTexture() || m_Particles.empty() || m_Vertices.empty()) return;
    TextureAsset& asset = *m_Sprite->GetTexture();
    Texture* tex = asset.GetTexture(ctx.device);
    if (!tex || asset.Width() <= 0 || asset.Height() <= 0) return;
    // The sprite's rectangle as texture coordinates (y down).
    const Rect r = m_Sprite->GetRect();
    const float tw = static_cast<float>(asset.Width()), th = static_cast<float>(asset.Height());
    const float u0 = r.x / tw, u1 = (r.x + r.width) / tw;
    // The sprite's rectangle counts y from the bottom. In a texture 100 high, y = 10 and height 30
    // give v0 = 0.6 at the top edge and v1 = 0.9 at the bottom.
    const float v0 = (th - r.y - r.height) / th, v1 = (th - r.y) / th;
    // Squares face the camera: they span its right and up directions.
    const Quat view = ctx.camera.GetTransform().Rotation();
    const Vec3 right = view * Vec3(1, 0, 0), up = view * Vec3(0, 1, 0);
    const Vec2 he = HalfExtents(m_Sprite.get());
    const Color material = MaterialColor();
    // The software renderer rasterises a triangle's whole bounding box: there
    // each particle is drawn as a blit of its sprite turned to the nearest
    // step, which a particle's brief life never shows. Elsewhere one batch.
    const bool oneByOne = ctx.device.IsSoftware();
    const Rect texels(r.x, th - r.y - r.height, r.width, r.height);
    const size_t batch = m_Vertices.size() / 4;
    size_t quads = 0;
    // Sends the squares gathered so far and starts again at the front of the same buffer. With
    // nothing gathered it makes no draw call.
    auto flush = [&] {
        if (quads == 0) return;
        ctx.device.DrawTriangles(tex, std::span<const Vertex>(m_Vertices.data(), quads * 4),
                                 std::span<const uint16_t>(m_Indices.data(), quads * 6));
        quads = 0;
    };
    for (const Particle& p : m_Particles) {
        const Color tint = Tint(p) * material;
        const float size = Size(p);
        if (tint.a <= 0 || size <= 0) continue;
        const float a = p.rotation * Mathf::Deg2Rad, c = std::cos(a), s = std::sin(a);
        // Turns the square within the camera's plane, counter-clockwise for positive angles: at 90
        // degrees its x side points up and its y side points left.
        const Vec3 x = (right * c + up * s) * (he.x * size);
        const Vec3 y = (up * c - right * s) * (he.y * size);
        // The corners run from top left clockwise, the order that the index pattern from Awake and
        // the texture coordinates below rely on.
        const Vec3 corners[4] = {p.position - x + y, p.position + x + y, p.position + x - y, p.position - x - y};
        const Vec2 uvs[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        // The place is taken only when `quads` is raised further down, so a square that is skipped
        // or drawn singly is overwritten by the next.
        Vertex* out = &m_Vertices[quads * 4];
        bool visible = true;
        float depth = 0;
        for (int k = 0; k < 4 && visible; ++k) {
            // One corner that can't be projected drops the whole square.
            visible = ctx.Project(corners[k], out[k].position, depth);
            out[k].uv = uvs[k];
            out[k].color = tint;
        }
        if (!visible) continue;
        if (oneByOne) {
            ctx.device.DrawTurnedQuad(*tex, {out[0].position, out[1].position, out[2].position, out[3].position},
                                      texels, tint);
            continue;
        }
        // Flushing as soon as the batch is full guarantees room for the next square.
        if (++quads == batch) flush();
    }
    flush();
}

} // namespace pb
