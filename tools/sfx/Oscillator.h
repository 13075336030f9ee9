#pragma once

namespace pb::sfx {

// A periodic wave by phase accumulation. The saw and the square have their
// steps smoothed (polynomial band-limited steps), so high notes do not fold
// back into the audible band as harsh whistles.
class Oscillator {
public:
    enum class Wave { SINE, TRIANGLE, SAW, SQUARE };
    // phase in cycles (0..1); duty: the share of a square's cycle spent high.
    explicit Oscillator(Wave wave, double phase = 0, double duty = 0.5);
    // The value at the present phase, then one sample's step at `freq`.
    double Next(double freq, double sampleRate);

private:
    Wave m_Wave;
    double m_Phase;
    double m_Duty;
};

} // namespace pb::sfx
