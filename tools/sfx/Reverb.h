#pragma once
#include <cstddef>
#include <vector>

namespace pb::sfx {

// A room: eight damped feedback combs in parallel, then four all-passes in a
// row (the well-known public-domain design). The right channel's delays are a
// little longer than the left's, which makes the room wide.
class Reverb {
public:
    // size 0..1: how long the room rings; damp 0..1: how fast its highs die.
    Reverb(double size, double damp, double sampleRate, bool rightChannel);
    // The room's answer to one input sample (wet only).
    double Process(double x);

private:
    struct Line {
        std::vector<double> buf;
        size_t pos = 0;
        double store = 0;
    };
    Line m_Combs[8];
    Line m_AllPasses[4];
    double m_Feedback;
    double m_Damp;
};

// Repeats fading by `feedback` each time, every `delay` seconds, each a little
// duller than the one before (a low pass in the loop).
class Echo {
public:
    Echo(double delay, double feedback, double dampHz, double sampleRate);
    // The echoes of the input so far (wet only).
    double Process(double x);

private:
    std::vector<double> m_Buf;
    size_t m_Pos = 0;
    double m_Feedback;
    double m_A;
    double m_Low = 0;
};

} // namespace pb::sfx
