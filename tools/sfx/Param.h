#pragma once
#include <vector>

namespace pb::sfx {

// A value that may change over a layer's time: a constant, or breakpoints
// (time, value) joined by straight lines or, for frequencies and the like,
// exponential curves (straight in the logarithm). Before the first point and
// after the last it holds that point's value.
class Param {
public:
    enum class Curve { LINEAR, EXP };
    struct Point {
        double time = 0;
        double value = 0;
    };

    Param() = default;
    Param(double v); // NOLINT: a number is the common case in recipes
    Param(std::vector<Point> points, Curve curve);
    // A sweep from one value to another over `time` seconds after `delay`;
    // a time below 0 stretches over the layer, fixed by `Resolved`.
    static Param Sweep(double from, double to, double time, double delay, Curve curve);

    double At(double t) const;
    bool IsConstant() const { return m_Points.size() < 2; }
    double First() const { return m_Points.empty() ? 0.0 : m_Points.front().value; }
    // Every value multiplied (a note's frequency, a repeat's gain).
    Param Scaled(double k) const;
    // The sweep that spans its layer, given that layer's length.
    Param Resolved(double layerLength) const;
    // The least and greatest values it takes.
    double Min() const;
    double Max() const;

private:
    std::vector<Point> m_Points{Point{}};
    Curve m_Curve = Curve::LINEAR;
    bool m_bSpansLayer = false;
    double m_fDelay = 0;
};

} // namespace pb::sfx
