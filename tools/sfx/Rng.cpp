#include "Rng.h"

namespace pb::sfx {

namespace {
// splitmix64: every output of a counter passed through a strong mix.
uint64_t Scramble(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
} // namespace

Rng::Rng(uint64_t seed) : m_State(seed) {}

uint64_t Rng::NextU64() {
    m_State += 0x9e3779b97f4a7c15ULL;
    return Scramble(m_State);
}

double Rng::Unit() { return static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740992.0); }

uint64_t Rng::Mix(uint64_t seed, uint64_t a, uint64_t b) {
    return Scramble(Scramble(seed + 0x9e3779b97f4a7c15ULL * (a + 1)) ^ (b * 0xd6e8feb86659fd93ULL));
}

} // namespace pb::sfx
