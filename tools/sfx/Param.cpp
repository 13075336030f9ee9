/*
 * Holds a value over time as breakpoints and reads it at a given moment. The points must be in
 * order of time, and there is at least one, which `At`, `Min` and `Max` rely on. A sweep made to
 * span its layer needs `Resolved` before `At` gives its true course.
 */
#include "Param.h"

#include <algorithm>
#include <cmath>

namespace pb::sfx {

Param::Param(double v) : m_Points{Point{0, v}} {}

Param::Param(std::vector<Point> points, Curve curve) : m_Points(std::move(points)), m_Curve(curve) {
    if (m_Points.empty()) m_Points.push_back(Point{});
}

Param Param::Sweep(double from, double to, double time, double delay, Curve curve) {
    // With a time below 0 both points stand at `delay` until `Resolved` moves the last.
    Param p({Point{delay, from}, Point{delay + std::max(time, 0.0), to}}, curve);
    p.m_bSpansLayer = time < 0;
    p.m_fDelay = delay;
    return p;
}

double Param::At(double t) const {
    if (t <= m_Points.front().time) return m_Points.front().value;
    if (t >= m_Points.back().time) return m_Points.back().value;
    // Few points: a straight search is quicker than a bisection here.
    size_t i = 1;
    while (m_Points[i].time < t) ++i;
    const Point& a = m_Points[i - 1];
    const Point& b = m_Points[i];
    const double span = b.time - a.time;
    const double u = span > 0 ? (t - a.time) / span : 1.0;
    // Halfway from 100 to 400 this gives 200, where a straight line gives 250.
    if (m_Curve == Curve::EXP && a.value > 0 && b.value > 0) return a.value * std::pow(b.value / a.value, u);
    return a.value + (b.value - a.value) * u;
}

Param Param::Scaled(double k) const {
    Param p = *this;
    for (Point& pt : p.m_Points) pt.value *= k;
    return p;
}

Param Param::Resolved(double layerLength) const {
    if (!m_bSpansLayer) return *this;
    Param p = *this;
    p.m_bSpansLayer = false;
    // A layer that ends before the delay is over stays at the first value.
    p.m_Points.back().time = std::max(m_fDelay, layerLength);
    return p;
}

double Param::Min() const {
    // The breakpoints are enough: between two neighbours the curve never leaves their range.
    double v = m_Points.front().value;
    for (const Point& p : m_Points) v = std::min(v, p.value);
    return v;
}

double Param::Max() const {
    double v = m_Points.front().value;
    for (const Point& p : m_Points) v = std::max(v, p.value);
    return v;
}

} // namespace pb::sfx
