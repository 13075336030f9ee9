#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

namespace pb::sfx {

// A plucked string (Karplus-Strong): a burst of noise one period long runs
// round a delay line whose averaging filter takes the highs out a little on
// every pass, as a real string loses them. A fractional all-pass delay in the
// loop keeps the note in tune between whole sample lengths.
class Pluck {
public:
    // ring: seconds until the note has fallen by 60 dB; brightness 0..1:
    // how much of the burst's highs the pluck starts with.
    Pluck(double freq, double ring, double brightness, uint64_t seed, double sampleRate);
    double Next();

private:
    std::vector<double> m_Line;
    size_t m_Pos = 0;
    double m_Gain = 1;
    double m_Prev = 0;
    double m_ApC = 0, m_ApX1 = 0, m_ApY1 = 0;
};

} // namespace pb::sfx
