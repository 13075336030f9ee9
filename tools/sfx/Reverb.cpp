/*
 * Two recursive delay effects, run one sample at a time. The constructors size ring buffers for
 * the sample rate; each Process call then reads the oldest value, overwrites it and steps on. That
 * state carries from call to call, so samples go in order and each channel needs its own object.
 */
#include "Reverb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pb::sfx {

namespace {
const int COMB_LENGTHS[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int ALLPASS_LENGTHS[4] = {556, 441, 341, 225};
const int STEREO_SPREAD = 23;

// The tables count samples at 44.1 kHz: 1116 at 48 kHz becomes 1215. At least 1, because Process
// indexes the buffer unchecked.
size_t Scaled(int samplesAt44k, double sampleRate, bool right) {
    const double n = (samplesAt44k + (right ? STEREO_SPREAD : 0)) * sampleRate / 44100.0;
    return static_cast<size_t>(std::max(1.0, std::round(n)));
}
} // namespace

// Feedback spans 0.7 to 0.98; staying below 1 is what makes the ringing die away.
Reverb::Reverb(double size, double damp, double sampleRate, bool rightChannel)
    : m_Feedback(0.7 + 0.28 * std::clamp(size, 0.0, 1.0)), m_Damp(0.4 * std::clamp(damp, 0.0, 1.0)) {
    for (int i = 0; i < 8; ++i) m_Combs[i].buf.assign(Scaled(COMB_LENGTHS[i], sampleRate, rightChannel), 0.0);
    for (int i = 0; i < 4; ++i) m_AllPasses[i].buf.assign(Scaled(ALLPASS_LENGTHS[i], sampleRate, rightChannel), 0.0);
}

double Reverb::Process(double x) {
    const double in = x * 0.015 * 2.0;
    double out = 0;
    for (Line& c : m_Combs) {
        const double y = c.buf[c.pos];
        c.store = y * (1.0 - m_Damp) + c.store * m_Damp;
        c.buf[c.pos] = in + c.store * m_Feedback;
        if (++c.pos == c.buf.size()) c.pos = 0;
        out += y;
    }
    for (Line& a : m_AllPasses) {
        const double b = a.buf[a.pos];
        // Stored before `out` is replaced, since both lines need the stage's input.
        a.buf[a.pos] = out + b * 0.5;
        out = b - out;
        if (++a.pos == a.buf.size()) a.pos = 0;
    }
    return out * 1.5;
}

Echo::Echo(double delay, double feedback, double dampHz, double sampleRate)
    : m_Buf(static_cast<size_t>(std::max(1.0, std::round(delay * sampleRate))), 0.0),
      m_Feedback(std::clamp(feedback, 0.0, 0.95)),
      m_A(1.0 - std::exp(-2.0 * std::numbers::pi * std::clamp(dampHz, 20.0, 0.45 * sampleRate) / sampleRate)) {}

double Echo::Process(double x) {
    const double delayed = m_Buf[m_Pos];
    m_Low += m_A * (delayed - m_Low);
    m_Buf[m_Pos] = x + m_Low * m_Feedback;
    if (++m_Pos == m_Buf.size()) m_Pos = 0;
    return m_Low;
}

} // namespace pb::sfx
