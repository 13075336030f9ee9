/*
 * Turns a recipe into finished audio by summing layers into one interleaved buffer of doubles,
 * then shaping that buffer as a whole. Each layer is sounded once or several times; a sounding
 * generates a source sample, runs it through its filter chain, scales it by gain, envelope and
 * modulation, and adds it in place. Effects then rewrite the mix in recipe order, the loop or
 * closing fade is applied, and levelling and limiting come last. Random parts draw from seeds
 * mixed from the layer's seed. Objects with running state are built afresh for each sounding or
 * channel and must be fed samples in order.
 */
#include "Renderer.h"

#include "Biquad.h"
#include "Dynamics.h"
#include "Envelope.h"
#include "Looper.h"
#include "NoiseSource.h"
#include "Oscillator.h"
#include "Pluck.h"
#include "Reverb.h"
#include "Rng.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

namespace pb::sfx {

namespace {

const double TWO_PI = 2.0 * std::numbers::pi;
// A layer ends with this fade even when its envelope is still open, so that
// cutting it short never clicks.
const double END_FADE = 0.004;
// How far a crossfaded loop's end may move to meet its start in step: more
// than a period of the lowest hum a steady loop would hold.
const double MAX_LOOP_SHIFT = 0.02;
// Automated filter frequencies are followed this many samples at a time.
const int FILTER_STEP = 16;

// The default also serves noise, pluck and FM layers, because RenderOne builds its oscillators
// before it branches on the wave.
Oscillator::Wave ToOscWave(Wave w) {
    switch (w) {
    case Wave::TRIANGLE: return Oscillator::Wave::TRIANGLE;
    case Wave::SAW: return Oscillator::Wave::SAW;
    case Wave::SQUARE: return Oscillator::Wave::SQUARE;
    default: return Oscillator::Wave::SINE;
    }
}

NoiseSource::Colour ToNoise(NoiseColour c) {
    switch (c) {
    case NoiseColour::PINK: return NoiseSource::Colour::PINK;
    case NoiseColour::BROWN: return NoiseSource::Colour::BROWN;
    case NoiseColour::DUST: return NoiseSource::Colour::DUST;
    default: return NoiseSource::Colour::WHITE;
    }
}

// A filter of a layer's chain with its running state.
class FilterStage {
public:
    // The span is the length in seconds against which the frequency is resolved. Tuning at time 0
    // here is what sets a constant frequency, since Process never retunes one. The formant bank is
    // tuned once and is not automated.
    FilterStage(const FilterSpec& spec, double span, int sampleRate)
        : m_Spec(spec), m_Freq(spec.freq.Resolved(span)), m_Rate(sampleRate) {
        for (const Formant& f : spec.formants) {
            Biquad b;
            b.Set(Biquad::Type::BANDPASS, f.freq, f.q, sampleRate);
            m_Bank.push_back(b);
        }
        Tune(0);
    }

    // Call once per sample in order, with i and t counted from the start of the span. Formants run
    // side by side on the same input and are summed by gain; the other types use one filter.
    double Process(double x, size_t i, double t) {
        if (m_Spec.type == FilterType::FORMANTS) {
            double y = 0;
            for (size_t k = 0; k < m_Bank.size(); ++k) y += m_Spec.formants[k].gain * m_Bank[k].Process(x);
            return y;
        }
        // With a step of 16, coefficients change at samples 0, 16, 32 and so on, which avoids
        // recomputing them for each sample.
        if (!m_Freq.IsConstant() && i % FILTER_STEP == 0) Tune(t);
        switch (m_Spec.type) {
        case FilterType::LOWPASS1:
        case FilterType::HIGHPASS1: return m_OnePole.Process(x);
        default: return m_Biquad.Process(x);
        }
    }

private:
    void Tune(double t) {
        const double f = m_Freq.At(t);
        switch (m_Spec.type) {
        case FilterType::LOWPASS: m_Biquad.Set(Biquad::Type::LOWPASS, f, m_Spec.q, m_Rate); break;
        case FilterType::HIGHPASS: m_Biquad.Set(Biquad::Type::HIGHPASS, f, m_Spec.q, m_Rate); break;
        case FilterType::BANDPASS: m_Biquad.Set(Biquad::Type::BANDPASS, f, m_Spec.q, m_Rate); break;
        case FilterType::LOWPASS1: m_OnePole.Set(OnePole::Type::LOWPASS, f, m_Rate); break;
        case FilterType::HIGHPASS1: m_OnePole.Set(OnePole::Type::HIGHPASS, f, m_Rate); break;
        case FilterType::FORMANTS: break;
        }
    }

    // Held by reference, so the spec must outlive the stage.
    const FilterSpec& m_Spec;
    Param m_Freq;
    double m_Rate;
    Biquad m_Biquad;
    OnePole m_OnePole;
    // Kept parallel to the spec's formants: entry k takes its gain from formant k.
    std::vector<Biquad> m_Bank;
};

// A smooth random level in 0..1, new values `rate` times a second joined by
// half cosines.
class Flutter {
public:
    Flutter(double rate, uint64_t seed) : m_Rate(rate), m_Rng(seed) {
        m_A = m_Rng.Unit();
        m_B = m_Rng.Unit();
    }
    // Time must not run backwards between calls, because passed values are discarded. At rate 8
    // and t = 0.3 the position is 2.4, so two new values are drawn and u = 0.4 lies between the
    // last two.
    double At(double t) {
        const double pos = t * m_Rate;
        while (pos >= m_Next) {
            m_A = m_B;
            m_B = m_Rng.Unit();
            m_Next += 1.0;
        }
        const double u = pos - (m_Next - 1.0);
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * u);
        return m_A + (m_B - m_A) * w;
    }

private:
    double m_Rate;
    Rng m_Rng;
    double m_A = 0, m_B = 0;
    double m_Next = 1.0;
};

// Fades a modulation in linearly: with a delay of 0.5 s, its depth is at 40% after 0.2 s. No delay
// means full depth at once, and avoids dividing by zero.
double Grown(const Wobble& w, double t) { return w.delay > 0 ? std::min(1.0, t / w.delay) : 1.0; }

// One sounding of a layer: its sources, its chain and its shape.
void RenderOne(const LayerSpec& l, double at, double gate, double pitch, double gainK, uint64_t seed,
               int sampleRate, int channels, std::vector<double>& buffer) {
    const double sr = sampleRate;
    const double length = Envelope::Length(l.envelope, gate);
    const auto ch = static_cast<size_t>(channels);
    const size_t frames = buffer.size() / ch;
    // A negative start that rounds below zero wraps to a huge unsigned value, so the next test
    // drops that sounding too.
    const auto start = static_cast<size_t>(std::llround(at * sr));
    if (start >= frames || length <= 0) return;
    // Clipped to the buffer's end. The end fade below counts back from this clipped length, so a
    // layer cut off by the buffer still fades out.
    const size_t count = std::min(static_cast<size_t>(std::llround(length * sr)), frames - start);

    const Param freq = l.freq.Resolved(length).Scaled(pitch);
    const Param gain = l.gain.Resolved(length).Scaled(gainK);
    const Param index = l.index.Resolved(length);
    const bool constFreq = freq.IsConstant(), constGain = gain.IsConstant();

    // Tonal copies spread evenly over ±detune cents, each with its own start phase.
    Rng phases(Rng::Mix(seed, 1));
    std::vector<Oscillator> oscs;
    std::vector<double> ratios;
    std::vector<double> carrier, modulator;
    const int copies = std::max(1, l.unison);
    for (int k = 0; k < copies; ++k) {
        // Three copies with a detune of 10 give -10, 0 and +10 cents. A single copy is handled
        // apart because the formula would divide by zero.
        const double cents = copies == 1 ? 0.0 : l.detuneCents * (2.0 * k / (copies - 1) - 1.0);
        ratios.push_back(std::pow(2.0, cents / 1200.0));
        const double phase = copies == 1 ? 0.0 : phases.Unit();
        oscs.emplace_back(ToOscWave(l.wave), phase, l.duty);
        carrier.push_back(phase);
        modulator.push_back(0.0);
    }
    // Copies with unrelated phases add in power rather than amplitude, so four copies are scaled
    // by 0.5 to keep the loudness about level.
    const double copyGain = 1.0 / std::sqrt(static_cast<double>(copies));
    std::optional<NoiseSource> noise;
    if (l.wave == Wave::NOISE) noise.emplace(ToNoise(l.colour), Rng::Mix(seed, 2), l.density, sr);
    std::optional<Pluck> pluck;
    // The string takes only the first frequency; later pitch automation and vibrato do not reach
    // it.
    if (l.wave == Wave::PLUCK) pluck.emplace(freq.First(), l.ring, l.brightness, Rng::Mix(seed, 3), sr);
    std::vector<std::unique_ptr<FilterStage>> chain;
    for (const FilterSpec& f : l.filters) chain.push_back(std::make_unique<FilterStage>(f, length, sampleRate));
    std::optional<Flutter> flutter;
    if (l.flutter.On()) flutter.emplace(l.flutter.rate, Rng::Mix(seed, 4));

    // Equal-power panning: theta runs from 0 at the left to a quarter turn at the right, so the
    // centre gives both sides about 0.707. Mono uses a left gain of 1 and ignores the right.
    const double theta = (std::clamp(l.pan, -1.0, 1.0) + 1.0) * 0.25 * std::numbers::pi;
    const double panL = channels == 2 ? std::cos(theta) : 1.0;
    const double panR = std::sin(theta);
    const double fadeFrames = std::max(1.0, END_FADE * sr);
    double f = freq.First();
    double g = gain.First();

    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sr;
        if (!constFreq) f = freq.At(t);
        double fNow = f;
        if (l.vibrato.On())
            fNow *= 1.0 + l.vibrato.depth * Grown(l.vibrato, t) * std::sin(TWO_PI * l.vibrato.rate * t);

        double x = 0;
        switch (l.wave) {
        case Wave::NOISE: x = noise->Next(); break;
        case Wave::PLUCK: x = pluck->Next(); break;
        // Phases are counted in turns and wrapped to 0..1, which keeps precision over long sounds.
        // The modulator runs at the layer's ratio times the copy's frequency, so the timbre holds
        // as the pitch moves.
        case Wave::FM: {
            const double depth = index.IsConstant() ? index.First() : index.At(t);
            for (int k = 0; k < copies; ++k) {
                const double fk = fNow * ratios[k];
                x += std::sin(TWO_PI * carrier[k] + depth * std::sin(TWO_PI * modulator[k]));
                carrier[k] += fk / sr;
                carrier[k] -= std::floor(carrier[k]);
                modulator[k] += fk * l.ratio / sr;
                modulator[k] -= std::floor(modulator[k]);
            }
            x *= copyGain;
            break;
        }
        default:
            for (int k = 0; k < copies; ++k) x += oscs[k].Next(fNow * ratios[k], sr);
            x *= copyGain;
            break;
        }
        // Index and time restart with each sounding, so filter automation does too.
        for (auto& stage : chain) x = stage->Process(x, i, t);

        if (!constGain) g = gain.At(t);
        double a = Envelope::Level(l.envelope, t, gate) * g;
        // Starts at full level and only dips: a depth of 0.4 swings the gain between 1 and 0.6.
        if (l.tremolo.On())
            a *= 1.0 - l.tremolo.depth * Grown(l.tremolo, t) * (0.5 - 0.5 * std::cos(TWO_PI * l.tremolo.rate * t));
        if (flutter) a *= 1.0 - l.flutter.depth * Grown(l.flutter, t) * flutter->At(t);
        // Counts down to 1 on the last sample, so the gain ends close to zero. At 48000 Hz the
        // fade covers the last 192 samples.
        const double left = static_cast<double>(count - i);
        if (left < fadeFrames) a *= 0.5 - 0.5 * std::cos(std::numbers::pi * left / fadeFrames);

        const double y = x * a;
        double* out = &buffer[(start + i) * ch];
        out[0] += y * panL;
        if (ch == 2) out[1] += y * panR;
    }
}

} // namespace

// Pitch and gain steps compound: a pitch step of 0.5 sounds the repeats at 1, 0.5 and 0.25 times
// the frequency. The repeat number is mixed into the seed, giving each its own random streams.
void Renderer::AddLayer(const LayerSpec& l, double soundLength, int sampleRate, int channels,
                        std::vector<double>& buffer) {
    double pitch = 1, gainK = 1;
    for (int k = 0; k < std::max(1, l.repeatCount); ++k) {
        const double at = l.at + k * l.repeatEvery;
        double gate = l.length;
        // A negative length means "until the sound ends". In a 2 s sound, a layer at 0.5 s with a
        // 0.3 s ADSR release gets a gate of 1.2 s, leaving room for the release.
        if (gate < 0) {
            gate = soundLength - at;
            if (l.envelope.type == EnvelopeSpec::Type::ADSR) gate -= l.envelope.release;
            gate = std::max(gate, 0.0);
        }
        RenderOne(l, at, gate, pitch, gainK, Rng::Mix(l.seed, static_cast<uint64_t>(k)), sampleRate, channels, buffer);
        pitch *= l.repeatPitchStep;
        gainK *= l.repeatGainStep;
    }
}

// Works in place, so each effect hears the result of the one before. Every channel gets its own
// instance, as shared state would bleed one side into the other. Reverb and echo are added to the
// dry signal, while a filter replaces it.
void Renderer::ApplyEffect(const EffectSpec& e, int sampleRate, int channels, std::vector<double>& buffer) {
    const auto ch = static_cast<size_t>(channels);
    for (size_t c = 0; c < ch; ++c) {
        switch (e.type) {
        case EffectType::REVERB: {
            Reverb room(e.size, e.damp, sampleRate, c == 1);
            for (size_t i = c; i < buffer.size(); i += ch) buffer[i] += e.mix * room.Process(buffer[i]);
            break;
        }
        case EffectType::ECHO: {
            Echo echo(e.delay, e.feedback, e.damp, sampleRate);
            for (size_t i = c; i < buffer.size(); i += ch) buffer[i] += e.mix * echo.Process(buffer[i]);
            break;
        }
        case EffectType::FILTER: {
            FilterStage stage(e.filter, static_cast<double>(buffer.size() / ch) / sampleRate, sampleRate);
            // Counts frames, not interleaved samples, so automation runs at the same speed in mono
            // and stereo.
            size_t n = 0;
            for (size_t i = c; i < buffer.size(); i += ch, ++n)
                buffer[i] = stage.Process(buffer[i], n, static_cast<double>(n) / sampleRate);
            break;
        }
        }
    }
}

DecodedAudio Renderer::Render(const Recipe& r) {
    const auto ch = static_cast<size_t>(r.channels);
    const auto loopFrames = static_cast<size_t>(std::llround(r.length * r.sampleRate));
    // A crossfaded loop may move its end by up to this much to meet its start in step.
    const auto maxShift = static_cast<size_t>(std::llround(MAX_LOOP_SHIFT * r.sampleRate));
    // Loops are rendered longer than they will play, to give the loop step material beyond the
    // end. Layers are told this longer length, so open-ended ones sound right through it.
    double extra = r.loop.mode == LoopSpec::Mode::NONE ? 0.0 : r.loop.time;
    if (r.loop.mode == LoopSpec::Mode::CROSSFADE) extra += MAX_LOOP_SHIFT;
    const auto frames = static_cast<size_t>(std::llround((r.length + extra) * r.sampleRate));
    std::vector<double> mix(frames * ch, 0.0);
    for (const LayerSpec& l : r.layers) AddLayer(l, r.length + extra, r.sampleRate, r.channels, mix);
    for (const EffectSpec& e : r.effects) ApplyEffect(e, r.sampleRate, r.channels, mix);

    switch (r.loop.mode) {
    case LoopSpec::Mode::CROSSFADE:
        // For a 2 s loop with a 0.5 s crossfade at 48000 Hz, 120960 frames are rendered: 96000 of
        // loop, 24000 of crossfade and 960 of room to shift.
        Looper::Crossfade(mix, r.channels, loopFrames, frames - loopFrames - maxShift, maxShift);
        break;
    case LoopSpec::Mode::WRAP: Looper::Wrap(mix, r.channels, loopFrames, r.sampleRate); break;
    case LoopSpec::Mode::NONE: {
        // A one-shot ends in silence, whatever its layers and effects left.
        const size_t fade = std::min(frames, static_cast<size_t>(END_FADE * r.sampleRate));
        // Runs backwards from the last frame, whose gain is exactly 0. When the fade is zero
        // frames long the loop is skipped, and with it the division.
        for (size_t f = 0; f < fade; ++f) {
            const double g = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(f) / static_cast<double>(fade));
            for (size_t c = 0; c < ch; ++c) mix[(frames - 1 - f) * ch + c] *= g;
        }
        break;
    }
    }
    // Comes after looping and fading, since both change the samples whose level is being set; the
    // limiter then works on the levelled signal.
    Dynamics::Level(mix, r.peak, r.rms);
    Dynamics::SoftLimit(mix);

    DecodedAudio out;
    out.channels = r.channels;
    out.sampleRate = r.sampleRate;
    out.samples.assign(mix.begin(), mix.end());
    return out;
}

} // namespace pb::sfx
