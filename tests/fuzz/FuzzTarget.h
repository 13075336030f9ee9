#pragma once
// One input the book reads, as a fuzz target:
//
//   PB_FUZZ_TARGET(picture) {
//       std::string error;
//       pb::Image::Decode(std::as_bytes(std::span(data, size)), "fuzz.png", error);
//   }
//
// With PB_LIBFUZZER defined the file is a libFuzzer executable (fuzz_picture).
// Without, the body registers itself with test_fuzz, which runs every input
// kept in tests/fuzz/corpus/<name>/ through it: the inputs that once crashed
// or hung the book stay tests.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace pb::fuzz {

using Body = void (*)(const uint8_t* data, size_t size);

inline std::map<std::string, Body>& Targets() {
    static std::map<std::string, Body> t;
    return t;
}
inline bool Register(const char* name, Body body) { return Targets().emplace(name, body).second; }

} // namespace pb::fuzz

#ifdef PB_LIBFUZZER
#define PB_FUZZ_ENTRY(NAME)                                                                                            \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {                                          \
        PbFuzz_##NAME(data, size);                                                                                     \
        return 0;                                                                                                      \
    }
#else
#define PB_FUZZ_ENTRY(NAME) [[maybe_unused]] static const bool PbFuzzRegistered_##NAME = pb::fuzz::Register(#NAME, PbFuzz_##NAME);
#endif

#define PB_FUZZ_TARGET(NAME)                                                                                           \
    static void PbFuzz_##NAME(const uint8_t* data, size_t size);                                                       \
    PB_FUZZ_ENTRY(NAME)                                                                                                \
    static void PbFuzz_##NAME(const uint8_t* data, size_t size)
