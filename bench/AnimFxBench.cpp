// Per-frame cost of particle simulation and animator stepping, each against
// the plainest loop doing the same arithmetic on the same number of values,
// measured in the same run.
#include "BenchEngine.h"
#include <benchmark/benchmark.h>

#include "platform/anim/Animator.h"
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/core/detail/World.h"
#include "platform/fx/ParticleSystem.h"

#include <chrono>
#include <filesystem>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float DT = 1.0f / 30.0f;

struct Headless {
    Headless() {
        pb::bench::StartHeadlessEngine(64, 64, std::filesystem::temp_directory_path().string());
    }
    ~Headless() { pb::Engine::Get().Shutdown(); }
};

// The reference: ageing and moving n particles under gravity, nothing else.
double ReferenceIntegrate(int n, int iterations) {
    struct P {
        pb::Vec3 pos, vel;
        float age;
    };
    std::vector<P> ps(static_cast<size_t>(n), P{{0, 0, 0}, {1, 2, 0}, 0});
    const pb::Vec3 g{0, -3, 0};
    const auto start = Clock::now();
    for (int i = 0; i < iterations; ++i) {
        for (P& p : ps) {
            p.age += DT;
            p.pos += p.vel * DT + g * (0.5f * DT * DT);
            p.vel += g * DT;
        }
        benchmark::DoNotOptimize(ps.data());
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / iterations;
}

// A steady stream of about 1,000 live particles: as many born as die each
// frame (rate 1,000 per second, lifetimes of one second), with colour and
// size over life.
void BM_Simulate1000Particles(benchmark::State& state) {
    Headless engine;
    pb::GameObject* go = pb::GameObject::Create("PS");
    pb::World::Get().BeginInstantiate();
    auto* ps = go->AddComponent<pb::ParticleSystem>();
    ps->m_fEmissionRate = 1000;
    ps->m_iMaxParticles = 2000;
    ps->m_StartLifetime = {0.9f, 1.1f};
    ps->m_StartSpeed = {1, 3};
    ps->m_StartSize = {0.1f, 0.3f};
    ps->m_Gravity = {0, -3, 0};
    ps->m_aColorOverLifetime = {pb::Color::White(), pb::Color{1, 1, 1, 0}};
    pb::World::Get().EndInstantiate();
    for (int i = 0; i < 60; ++i) ps->Simulate(DT);
    int64_t n = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        ps->SetEmissionRate(1000);
        ps->SetStartSize(0.1f, 0.3f);
        ps->Simulate(DT);
        benchmark::DoNotOptimize(ps->Particles().data());
        ++n;
    }
    const double each = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(n);
    const double ref = ReferenceIntegrate(ps->ParticleCount(), 20000);
    state.counters["particles"] = ps->ParticleCount();
    state.counters["ref_ratio"] = each / ref;
    state.counters["frame_share_pct"] = 100.0 * each / (1.0 / 30.0);
}
BENCHMARK(BM_Simulate1000Particles);

// Linear interpolation of the same number of float values, written straight
// into members: what an animator does without state machine or bindings.
double ReferenceLerp(int values, int iterations) {
    std::vector<float> keys(static_cast<size_t>(values) * 2, 0.0f), out(static_cast<size_t>(values), 0.0f);
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<float>(i);
    float t = 0;
    const auto start = Clock::now();
    for (int i = 0; i < iterations; ++i) {
        t += DT;
        const float u = t - static_cast<float>(static_cast<int>(t));
        for (int v = 0; v < values; ++v) out[v] = keys[2 * v] + (keys[2 * v + 1] - keys[2 * v]) * u;
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / iterations;
}

class Knob : public pb::Behaviour {
public:
    static void Reflect(pb::TypeBuilder<Knob>& t) { t.Field("m_fValue", &Knob::m_fValue); }
    float m_fValue = 0;
};
PB_REGISTER_TYPE(Knob)

// The stamping hero: a looping state driving 3 transform values (position,
// rotation and scale of 3 children, 27 floats) and 4 float fields, blended
// through a transition every other second.
void BM_AnimatorStep(benchmark::State& state) {
    Headless engine;
    std::string curves;
    for (const char* child : {"A", "B", "C"})
        for (const char* prop : {"position", "rotation", "scale"})
            curves += std::string(R"({"path": ")") + child + R"(", "property": ")" + prop +
                      R"(", "keys": [[0, [0, 0, 0]], [0.2, [1, 2, 3]], [0.4, [0, 1, 0]]]},)";
    for (int i = 0; i < 4; ++i)
        curves += std::string(R"({"path": "K)") + std::to_string(i) +
                  R"(", "component": "Knob", "property": "m_fValue", "keys": [[0, 0], [0.4, 1]]},)";
    curves.pop_back();
    const std::string text = R"({"parameters": [{"name": "Stamp", "type": "bool"}],
      "layers": [{"states": [{"name": "Idle", "clip": "Stamp"}, {"name": "Stamping", "clip": "Stamp"}],
        "transitions": [{"from": "Idle", "to": "Stamping", "duration": 0.1, "conditions": [{"bool": "Stamp"}]},
                        {"from": "Stamping", "to": "Idle", "duration": 0.1, "conditions": [{"bool": "Stamp", "value": false}]}]}],
      "clips": {"Stamp": {"length": 0.4, "loop": true, "curves": [)" +
                             curves + "]}}}";
    pb::ContentErrors errors;
    auto controller = pb::AnimatorController::Parse(text, "bench.json", errors);
    if (!controller) {
        state.SkipWithError(errors.List().empty() ? "bad controller" : errors.List()[0].ToString().c_str());
        return;
    }
    pb::GameObject* hero = pb::GameObject::Create("Hero");
    for (const char* child : {"A", "B", "C"}) pb::GameObject::Create(child, &hero->GetTransform());
    for (int i = 0; i < 4; ++i)
        pb::GameObject::Create("K" + std::to_string(i), &hero->GetTransform())->AddComponent<Knob>();
    auto* anim = hero->AddComponent<pb::Animator>();
    anim->SetController(controller);
    int64_t n = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        anim->SetBool("Stamp", (n / 60) % 2 == 0);
        anim->Step(DT);
        ++n;
    }
    const double each = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(n);
    state.counters["ref_ratio"] = each / ReferenceLerp(9 * 3 + 4, 200000);
    state.counters["frame_share_pct"] = 100.0 * each / (1.0 / 30.0);
}
BENCHMARK(BM_AnimatorStep);

} // namespace
