#pragma once
// Internal implementation header: book code includes platform/audio/TimeStretch.h.
// The seam between TimeStretch and the library that stretches: exactly one
// backend under platform/audio/stretch/ is compiled in (cmake/TimeStretch.cmake
// picks it), so a build for a platform without the library (the web build may
// go without it) needs no #if anywhere.
#include <cstdint>
#include <string>
#include <vector>

namespace pb::stretcher {

bool IsAvailable();
std::string LibraryName();
// Interleaved float frames in, `speed` times as fast out (0.7: slower), pitch
// kept. `out` gets what the library made; the caller trims or pads it to the
// exact length. False, with the reason, when it cannot.
bool Stretch(const float* samples, int64_t frames, int channels, int sampleRate, double speed, std::vector<float>& out,
             std::string& error);

} // namespace pb::stretcher
