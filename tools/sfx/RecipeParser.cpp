/*
 * Turns the JSON text of a recipe into layers, effects, loop and levels, and goes on after a
 * mistake where it can, so that one run reports several. A document with "tracks" takes the music
 * path, where each note becomes a layer; others list their layers themselves. Both paths read
 * through one `Reader`, which checks a value, reports it by its JSON pointer and answers false
 * when it cannot be used. Calls are joined as `ok = Check(...) && ok`, in that order, so that an
 * earlier failure does not skip the next check. After a failure the recipe may be half filled.
 */
#include "RecipeParser.h"

#include "NoteName.h"
#include "Rng.h"
#include "Score.h"
#include "platform/data/detail/SceneLoader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>

namespace pb::sfx {

namespace {

using json = nlohmann::json;

// %g drops trailing zeros, so messages say 0.5 and not 0.500000.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Makes a key fit for a JSON pointer, where / parts the steps and ~ starts an escape: "a/b~c"
// becomes "a~1b~0c". Going through once, character by character, keeps the ~ of a new escape from
// being escaped again.
std::string Escape(const std::string& key) {
    std::string s;
    for (char c : key) {
        if (c == '~') s += "~0";
        else if (c == '/') s += "~1";
        else s += c;
    }
    return s;
}

// The article is part of the answer, so that it can follow "found" in a message.
const char* TypeName(const json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a bool";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    return "an object";
}

// The reading of one recipe file; every check reports into `errors` and
// answers whether the value could be used.
class Reader {
public:
    Reader(const std::string& file, ContentErrors& errors) : m_File(file), m_Errors(errors) {}

    // The document's root is the empty pointer, so that adding "/key" to it gives a proper path;
    // only the report shows it as "/".
    void Fail(const std::string& ptr, std::string message) { m_Errors.Add(m_File, ptr.empty() ? "/" : ptr, std::move(message)); }

    bool Object(const json& v, const std::string& ptr) {
        if (v.is_object()) return true;
        Fail(ptr, std::string("expected an object, found ") + TypeName(v));
        return false;
    }

    // Every key must be one of `known`: a misspelt key is a mistake, not a default.
    void Keys(const json& obj, const std::string& ptr, std::initializer_list<const char*> known) {
        // An unknown key is reported but not answered, so the caller's `ok` stays true and the
        // rest is still read. `Parse` turns the recipe down in the end because the number of
        // errors has grown.
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (ok) continue;
            std::string list;
            for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
            Fail(ptr + "/" + Escape(it.key()), "unknown key \"" + it.key() + "\" (known here: " + list + ")");
        }
    }

    bool Number(const json& v, const std::string& ptr, double lo, double hi, double& out) {
        if (!v.is_number()) {
            Fail(ptr, std::string("expected a number, found ") + TypeName(v));
            return false;
        }
        const double d = v.get<double>();
        // Both limits are allowed values. Written as a negation, the test also refuses a NaN, for
        // which each comparison is false. `out` is set only once the value has passed, so a
        // default survives a failure.
        if (!(d >= lo && d <= hi)) {
            Fail(ptr, Num(d) + " is outside " + Num(lo) + " to " + Num(hi));
            return false;
        }
        out = d;
        return true;
    }

    // An optional number field: absent leaves `out` as it is.
    bool Field(const json& obj, const std::string& ptr, const char* key, double lo, double hi, double& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        return Number(*it, ptr + "/" + key, lo, hi, out);
    }

    // `Field` takes an absent key as success, so presence has to be tested first. The report
    // points at the object, as the missing field has no place of its own.
    bool Required(const json& obj, const std::string& ptr, const char* key, double lo, double hi, double& out) {
        if (!obj.contains(key)) {
            Fail(ptr, std::string("\"") + key + "\" is missing");
            return false;
        }
        return Field(obj, ptr, key, lo, hi, out);
    }

    bool IntField(const json& obj, const std::string& ptr, const char* key, int lo, int hi, int& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        const std::string p = ptr + "/" + key;
        // A number written with a fraction or exponent is refused even when it is whole: 4 passes,
        // 4.0 does not.
        if (!it->is_number_integer()) {
            Fail(p, std::string("expected a whole number, found ") + TypeName(*it));
            return false;
        }
        // Read at 64 bits and narrowed only after the range check: 5000000000 is reported as
        // outside the range, where an int could not hold it.
        const auto v = it->get<int64_t>();
        if (v < lo || v > hi) {
            Fail(p, std::to_string(v) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }

    bool SeedField(const json& obj, const std::string& ptr, uint64_t& out) {
        auto it = obj.find("seed");
        if (it == obj.end()) return true;
        // The JSON library marks whole numbers from 0 up as unsigned, so -1 and 1.5 both fail
        // here, and a seed may use all 64 bits.
        if (!it->is_number_unsigned()) {
            Fail(ptr + "/seed", "expected a whole number from 0 up");
            return false;
        }
        out = it->get<uint64_t>();
        return true;
    }

    // A string that must be one of `names`; answers its index.
    bool Choice(const json& obj, const std::string& ptr, const char* key, std::initializer_list<const char*> names,
                int& out) {
        // An absent key is success and leaves `out` alone, so the caller must set it to the
        // default's index beforehand. Callers cast the index to an enum or switch on it: the order
        // of `names` must match theirs, and a new name needs its place in both.
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        const std::string p = ptr + "/" + key;
        std::string list;
        for (const char* n : names) list += std::string(list.empty() ? "" : ", ") + n;
        if (it->is_string()) {
            int i = 0;
            for (const char* n : names) {
                if (*it == n) {
                    out = i;
                    return true;
                }
                ++i;
            }
            Fail(p, "\"" + it->get<std::string>() + "\" is not one of " + list);
            return false;
        }
        Fail(p, std::string("expected one of ") + list + ", found " + TypeName(*it));
        return false;
    }

    bool Points(const json& v, const std::string& ptr, double lo, double hi, std::vector<Param::Point>& out) {
        if (!v.is_array() || v.empty()) {
            Fail(ptr, "expected a list of [time, value] points");
            return false;
        }
        // A bad point does not end the loop, so that one run reports the mistakes of the whole
        // list. The points gathered are of use only when the answer is true.
        bool ok = true;
        for (size_t i = 0; i < v.size(); ++i) {
            const std::string p = ptr + "/" + std::to_string(i);
            const json& pt = v[i];
            if (!pt.is_array() || pt.size() != 2) {
                Fail(p, "expected a [time, value] point");
                ok = false;
                continue;
            }
            Param::Point q;
            ok = Number(pt[0], p + "/0", 0, 600, q.time) && ok;
            ok = Number(pt[1], p + "/1", lo, hi, q.value) && ok;
            // `Param::At` searches forward and needs times that never fall. Equal times are
            // allowed and make a jump: [[0, 1], [1, 1], [1, 0], [2, 0]] drops from 1 to 0 at one
            // second.
            if (!out.empty() && q.time < out.back().time) {
                Fail(p + "/0", "the points' times must not go back (" + Num(q.time) + " after " + Num(out.back().time) + ")");
                ok = false;
            }
            out.push_back(q);
        }
        return ok;
    }

    // A number, a note name where `notes` allows it, [[time, value], ...],
    // {"points": [...], "curve": ...} or {"from", "to", "time", "delay", "curve"}.
    bool ParamValue(const json& v, const std::string& ptr, double lo, double hi, Param::Curve curve, bool notes,
                    Param& out) {
        // Only the frequency-like fields allow note names, so the message offers them only there.
        const char* forms = notes ? "expected a number of Hz, a note name (\"A4\"), [[time, value], ...] or "
                                    "{\"from\", \"to\"}"
                                  : "expected a number, [[time, value], ...] or {\"from\", \"to\"}";
        if (v.is_number()) {
            double d = 0;
            if (!Number(v, ptr, lo, hi, d)) return false;
            out = Param(d);
            return true;
        }
        if (v.is_string() && notes) {
            double hz = 0;
            if (!NoteName::ToFrequency(v.get<std::string>(), hz)) {
                Fail(ptr, "\"" + v.get<std::string>() + "\" is not a note name (C4, F#3, Bb5)");
                return false;
            }
            out = Param(hz);
            return true;
        }
        if (v.is_array()) {
            std::vector<Param::Point> pts;
            if (!Points(v, ptr, lo, hi, pts)) return false;
            // A bare list cannot name its curve and takes the field's own. A list of frequencies
            // is therefore joined exponentially, which works by ratios and has no meaning at 0 or
            // below.
            if (curve == Param::Curve::EXP && !Positive(pts, ptr)) return false;
            out = Param(std::move(pts), curve);
            return true;
        }
        if (!v.is_object()) {
            Fail(ptr, std::string(forms) + ", found " + TypeName(v));
            return false;
        }
        // Starts from the field's own curve, so that an object without "curve" behaves as a bare
        // list does.
        int c = curve == Param::Curve::EXP ? 1 : 0;
        bool ok = Choice(v, ptr, "curve", {"linear", "exp"}, c);
        const auto chosen = c == 1 ? Param::Curve::EXP : Param::Curve::LINEAR;
        // The presence of "points" decides the form. Each form then has its own list of known
        // keys, so a mix such as "points" with "from" is reported and not half ignored.
        if (v.contains("points")) {
            Keys(v, ptr, {"points", "curve"});
            std::vector<Param::Point> pts;
            ok = Points(v["points"], ptr + "/points", lo, hi, pts) && ok;
            if (!ok) return false;
            if (chosen == Param::Curve::EXP && !Positive(pts, ptr + "/points")) return false;
            out = Param(std::move(pts), chosen);
            return true;
        }
        Keys(v, ptr, {"from", "to", "time", "delay", "curve"});
        // The -1 stays when "time" is absent, and `Param::Sweep` takes a time below 0 as the whole
        // layer. The lower limit for a written time is above 0, so a recipe cannot ask for that by
        // number.
        double from = 0, to = 0, time = -1, delay = 0;
        if (notes) {
            ok = Endpoint(v, ptr, "from", lo, hi, from) && ok;
            ok = Endpoint(v, ptr, "to", lo, hi, to) && ok;
        } else {
            ok = Required(v, ptr, "from", lo, hi, from) && ok;
            ok = Required(v, ptr, "to", lo, hi, to) && ok;
        }
        ok = Field(v, ptr, "time", 0.0001, 600, time) && ok;
        ok = Field(v, ptr, "delay", 0, 600, delay) && ok;
        if (!ok) return false;
        // A sweep's ends are checked apart from the limits, because a field such as a gain allows
        // 0: from 0 to 1 is fine as a straight line but has no ratio for an exp curve.
        if (chosen == Param::Curve::EXP && (from <= 0 || to <= 0)) {
            Fail(ptr, "an exp curve needs values above 0");
            return false;
        }
        out = Param::Sweep(from, to, time, delay, chosen);
        return true;
    }

    bool ParamField(const json& obj, const std::string& ptr, const char* key, double lo, double hi,
                    Param::Curve curve, bool notes, Param& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        return ParamValue(*it, ptr + "/" + key, lo, hi, curve, notes, out);
    }

    // Once the object is there, rate and depth must both be given, as their defaults of 0 would
    // leave the wobble off. A depth of 0 is still accepted and switches it off. The struct is
    // written `sfx::Wobble` because this method's name hides it.
    bool Wobble(const json& obj, const std::string& ptr, const char* key, double maxDepth, sfx::Wobble& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        const std::string p = ptr + "/" + key;
        if (!Object(*it, p)) return false;
        Keys(*it, p, {"rate", "depth", "delay"});
        bool ok = Required(*it, p, "rate", 0.01, 200, out.rate);
        ok = Required(*it, p, "depth", 0, maxDepth, out.depth) && ok;
        ok = Field(*it, p, "delay", 0, 60, out.delay) && ok;
        return ok;
    }

    bool Envelope(const json& v, const std::string& ptr, EnvelopeSpec& out) {
        if (!Object(v, ptr)) return false;
        // Without a "type" the envelope is an ADSR, the first name in the list below.
        int type = 0;
        // A wrong type ends the reading here: which keys are known depends on it, and going on
        // would report good keys as unknown.
        if (!Choice(v, ptr, "type", {"adsr", "exp", "points"}, type)) return false;
        bool ok = true;
        switch (type) {
        case 0:
            out.type = EnvelopeSpec::Type::ADSR;
            Keys(v, ptr, {"type", "attack", "decay", "sustain", "release"});
            ok = Field(v, ptr, "attack", 0, 30, out.attack) && ok;
            ok = Field(v, ptr, "decay", 0, 30, out.decay) && ok;
            ok = Field(v, ptr, "sustain", 0, 1, out.sustain) && ok;
            ok = Field(v, ptr, "release", 0, 30, out.release) && ok;
            break;
        case 1:
            out.type = EnvelopeSpec::Type::EXP;
            Keys(v, ptr, {"type", "attack", "decay"});
            ok = Field(v, ptr, "attack", 0, 30, out.attack) && ok;
            // Required, since the default decay of 0 makes `Envelope::Level` drop to silence as
            // soon as the attack is over.
            ok = Required(v, ptr, "decay", 0.001, 60, out.decay) && ok;
            break;
        default: {
            out.type = EnvelopeSpec::Type::POINTS;
            Keys(v, ptr, {"type", "points"});
            std::vector<Param::Point> pts;
            if (!v.contains("points")) {
                Fail(ptr, "\"points\" is missing");
                return false;
            }
            if (!Points(v["points"], ptr + "/points", 0, 16, pts)) return false;
            // Taken before the points are moved away in the next line. `Envelope::Length` answers
            // this time as the length of the sound, so the last breakpoint also ends the layer.
            out.pointsEnd = pts.back().time;
            out.points = Param(std::move(pts), Param::Curve::LINEAR);
            break;
        }
        }
        return ok;
    }

    bool Filter(const json& v, const std::string& ptr, FilterSpec& out) {
        if (!Object(v, ptr)) return false;
        // Tested by hand, as `Choice` would pass an absent type and leave index 0, a low pass
        // nobody asked for.
        if (!v.contains("type")) {
            Fail(ptr, "\"type\" is missing");
            return false;
        }
        int type = 0;
        if (!Choice(v, ptr, "type", {"lowpass", "highpass", "bandpass", "lowpass1", "highpass1", "formants"}, type))
            return false;
        // The names above stand in the order of `FilterType`; keep the two in step.
        out.type = static_cast<FilterType>(type);
        if (out.type == FilterType::FORMANTS) {
            Keys(v, ptr, {"type", "bands"});
            auto it = v.find("bands");
            if (it == v.end() || !it->is_array() || it->empty()) {
                Fail(ptr + "/bands", "expected a list of [freq, q, gain] bands");
                return false;
            }
            bool ok = true;
            // Each band is read by position, so [800, 10, 0.5] is a band at 800 Hz with q 10 and
            // gain 0.5. Bad bands are reported one by one and the loop goes on.
            for (size_t i = 0; i < it->size(); ++i) {
                const std::string p = ptr + "/bands/" + std::to_string(i);
                const json& b = (*it)[i];
                if (!b.is_array() || b.size() != 3) {
                    Fail(p, "expected a [freq, q, gain] band");
                    ok = false;
                    continue;
                }
                Formant f;
                ok = Number(b[0], p + "/0", 20, 20000, f.freq) && ok;
                ok = Number(b[1], p + "/1", 0.1, 100, f.q) && ok;
                ok = Number(b[2], p + "/2", 0, 16, f.gain) && ok;
                out.formants.push_back(f);
            }
            return ok;
        }
        Keys(v, ptr, {"type", "freq", "q"});
        // A missing cutoff is an error here, although `FilterSpec` has a default of 1000 Hz.
        if (!v.contains("freq")) {
            Fail(ptr, "\"freq\" is missing");
            return false;
        }
        // The cutoff may move and may be a note name: "A4" sets it to 440 Hz. Its default curve is
        // exponential, so a sweep covers equal musical intervals in equal times.
        bool ok = ParamField(v, ptr, "freq", 10, 20000, Param::Curve::EXP, true, out.freq);
        ok = Field(v, ptr, "q", 0.05, 50, out.q) && ok;
        return ok;
    }

    bool Layer(const json& v, const std::string& ptr, LayerSpec& out, bool instrument) {
        if (!Object(v, ptr)) return false;
        // An instrument gets its start, length, pitch and seed from the notes, so those keys are
        // unknown in it, and so is "repeat". "gate" is let through here but read by `ParseMusic`,
        // as it has no place in a `LayerSpec`.
        if (instrument) {
            Keys(v, ptr, {"about", "wave", "colour", "density", "duty", "ratio", "index", "ring", "brightness", "unison",
                          "detune", "vibrato", "tremolo", "flutter", "envelope", "filters", "gain", "pan", "gate"});
        } else {
            Keys(v, ptr, {"about", "at", "length", "wave", "colour", "density", "freq", "duty", "ratio", "index",
                          "ring", "brightness", "unison", "detune", "vibrato", "tremolo", "flutter", "envelope",
                          "filters", "gain", "pan", "seed", "repeat"});
        }
        bool ok = true;
        int wave = 0;
        ok = Choice(v, ptr, "wave", {"sine", "triangle", "saw", "square", "noise", "fm", "pluck"}, wave) && ok;
        // The names stand in the order of `Wave`. The checks on colour, unison and pluck further
        // down look at this value, so it has to be read before them.
        out.wave = static_cast<Wave>(wave);
        int colour = 0;
        if (v.contains("colour") && out.wave != Wave::NOISE) {
            Fail(ptr + "/colour", "a colour is for \"wave\": \"noise\" only");
            ok = false;
        } else {
            ok = Choice(v, ptr, "colour", {"white", "pink", "brown", "dust"}, colour) && ok;
            out.colour = static_cast<NoiseColour>(colour);
        }
        // Comes after the colour for the same reason: only then is it known whether there is dust
        // to give a density to.
        if (v.contains("density") && out.colour != NoiseColour::DUST) {
            Fail(ptr + "/density", "a density is for \"colour\": \"dust\" only");
            ok = false;
        }
        ok = Field(v, ptr, "density", 1, 44100, out.density) && ok;
        if (!instrument) {
            ok = Field(v, ptr, "at", 0, 600, out.at) && ok;
            ok = Field(v, ptr, "length", 0.001, 600, out.length) && ok;
            ok = ParamField(v, ptr, "freq", 1, 20000, Param::Curve::EXP, true, out.freq) && ok;
            ok = SeedField(v, ptr, out.seed) && ok;
            if (auto it = v.find("repeat"); it != v.end()) ok = Repeat(*it, ptr + "/repeat", out) && ok;
        }
        ok = Field(v, ptr, "duty", 0.01, 0.99, out.duty) && ok;
        ok = Field(v, ptr, "ratio", 0.01, 32, out.ratio) && ok;
        ok = ParamField(v, ptr, "index", 0, 50, Param::Curve::LINEAR, false, out.index) && ok;
        ok = Field(v, ptr, "ring", 0.01, 30, out.ring) && ok;
        ok = Field(v, ptr, "brightness", 0, 1, out.brightness) && ok;
        ok = IntField(v, ptr, "unison", 1, 16, out.unison) && ok;
        ok = Field(v, ptr, "detune", 0, 100, out.detuneCents) && ok;
        // Tests the values and not the keys, so a plain "unison": 1 passes for any wave.
        if (out.unison > 1 && (out.wave == Wave::NOISE || out.wave == Wave::PLUCK)) {
            Fail(ptr + "/unison", "unison is for the tonal waves (sine, triangle, saw, square, fm)");
            ok = false;
        }
        // `Pluck` takes a single frequency when it is built and sizes its delay line by it, so it
        // cannot follow a sweep. The test must come after "freq" is read; a list of one point
        // counts as constant and passes.
        if (out.wave == Wave::PLUCK && !out.freq.IsConstant()) {
            Fail(ptr + "/freq", "a pluck's frequency is fixed when it is plucked: give a number or a note name");
            ok = false;
        }
        // The number is the greatest depth: vibrato may move the pitch by half the frequency at
        // most, 220 Hz at 440, while tremolo and flutter may take the whole level.
        ok = Wobble(v, ptr, "vibrato", 0.5, out.vibrato) && ok;
        ok = Wobble(v, ptr, "tremolo", 1, out.tremolo) && ok;
        ok = Wobble(v, ptr, "flutter", 1, out.flutter) && ok;
        if (auto it = v.find("envelope"); it != v.end()) ok = Envelope(*it, ptr + "/envelope", out.envelope) && ok;
        if (auto it = v.find("filters"); it != v.end()) {
            const std::string p = ptr + "/filters";
            if (!it->is_array()) {
                Fail(p, "expected a list of filters");
                ok = false;
            } else {
                for (size_t i = 0; i < it->size(); ++i) {
                    FilterSpec f;
                    ok = Filter((*it)[i], p + "/" + std::to_string(i), f) && ok;
                    // Kept in the order written. A bad filter is added too, but `ok` is false by
                    // then and the callers drop the whole layer.
                    out.filters.push_back(f);
                }
            }
        }
        ok = ParamField(v, ptr, "gain", 0, 16, Param::Curve::LINEAR, false, out.gain) && ok;
        ok = Field(v, ptr, "pan", -1, 1, out.pan) && ok;
        return ok;
    }

    bool Effect(const json& v, const std::string& ptr, EffectSpec& out) {
        if (!Object(v, ptr)) return false;
        auto type = v.find("type");
        // Only the two effects with fields of their own are picked out here. Any other type goes
        // to `Filter` at the end, which knows the filter names and reports the rest.
        if (type != v.end() && (*type == "reverb" || *type == "echo")) {
            bool ok = true;
            if (*type == "reverb") {
                out.type = EffectType::REVERB;
                // The default in `EffectSpec` is the echo's, in Hz, while a reverb's damp runs
                // from 0 to 1. It must be replaced before "damp" is read, or a reverb without that
                // key would keep 4000.
                out.damp = 0.5;
                Keys(v, ptr, {"type", "size", "damp", "mix"});
                ok = Field(v, ptr, "size", 0, 1, out.size) && ok;
                ok = Field(v, ptr, "damp", 0, 1, out.damp) && ok;
            } else {
                out.type = EffectType::ECHO;
                Keys(v, ptr, {"type", "delay", "feedback", "damp", "mix"});
                ok = Required(v, ptr, "delay", 0.005, 2, out.delay) && ok;
                // Held below 1 so that each pass comes back quieter than the last: at 0.95 the
                // echo takes about 135 passes to fall by 60 dB.
                ok = Field(v, ptr, "feedback", 0, 0.95, out.feedback) && ok;
                ok = Field(v, ptr, "damp", 100, 20000, out.damp) && ok;
            }
            ok = Field(v, ptr, "mix", 0, 2, out.mix) && ok;
            return ok;
        }
        if (type == v.end()) {
            Fail(ptr, "\"type\" is missing (reverb, echo or a filter type)");
            return false;
        }
        out.type = EffectType::FILTER;
        // A filter replaces the sound and has no wet level: "mix" is not among its known keys and
        // is reported.
        return Filter(v, ptr, out.filter);
    }

    bool Effects(const json& doc, std::vector<EffectSpec>& out) {
        auto it = doc.find("effects");
        if (it == doc.end()) return true;
        if (!it->is_array()) {
            Fail("/effects", "expected a list of effects");
            return false;
        }
        // The list's order is kept, as the effects form a chain.
        bool ok = true;
        for (size_t i = 0; i < it->size(); ++i) {
            EffectSpec e;
            ok = Effect((*it)[i], "/effects/" + std::to_string(i), e) && ok;
            out.push_back(e);
        }
        return ok;
    }

    bool Level(const json& doc, Recipe& r) {
        // The upper limit equals `Dynamics::CEILING`, so a recipe cannot ask for a peak above it.
        bool ok = Field(doc, "", "peak", 0.01, 0.98, r.peak);
        ok = Field(doc, "", "rms", 0.001, 0.7, r.rms) && ok;
        // An RMS above 0 takes over in `Dynamics::Level`, so a peak given beside it would be
        // ignored without a word.
        if (doc.contains("peak") && doc.contains("rms")) {
            Fail("/rms", "give a peak or an RMS level, not both");
            ok = false;
        }
        return ok;
    }

private:

    // Stops at the first bad value and points at the list as a whole, so a list gives one report
    // at most.
    bool Positive(const std::vector<Param::Point>& pts, const std::string& ptr) {
        for (const Param::Point& p : pts) {
            if (p.value <= 0) {
                Fail(ptr, "an exp curve needs values above 0");
                return false;
            }
        }
        return true;
    }

    // "from" and "to" of a frequency sweep may be note names too.
    bool Endpoint(const json& v, const std::string& ptr, const char* key, double lo, double hi, double& out) {
        auto it = v.find(key);
        if (it == v.end()) {
            Fail(ptr, std::string("\"") + key + "\" is missing");
            return false;
        }
        if (it->is_string()) {
            // On success the note's frequency goes straight into `out`; on failure `out` is
            // untouched.
            if (NoteName::ToFrequency(it->get<std::string>(), out)) return true;
            Fail(ptr + "/" + key, "\"" + it->get<std::string>() + "\" is not a note name (C4, F#3, Bb5)");
            return false;
        }
        return Number(*it, ptr + "/" + key, lo, hi, out);
    }

    // Fills in only the repeat fields of the layer. The steps build on each other: a count of 3
    // with gain 0.5 plays at 1, 0.5 and 0.25 of the level. "every" must be given, as its default
    // of 0 would pile the repeats on one moment.
    bool Repeat(const json& v, const std::string& ptr, LayerSpec& out) {
        if (!Object(v, ptr)) return false;
        Keys(v, ptr, {"count", "every", "gain", "pitch"});
        bool ok = IntField(v, ptr, "count", 1, 200, out.repeatCount);
        ok = Required(v, ptr, "every", 0.001, 60, out.repeatEvery) && ok;
        ok = Field(v, ptr, "gain", 0, 4, out.repeatGainStep) && ok;
        ok = Field(v, ptr, "pitch", 0.1, 10, out.repeatPitchStep) && ok;
        return ok;
    }

    // Both are references: the file name and the error list must outlive the reader.
    const std::string& m_File;
    ContentErrors& m_Errors;
};

bool ParseLoop(Reader& in, const json& doc, Recipe& r) {
    auto it = doc.find("loop");
    if (it == doc.end()) return true;
    if (!in.Object(*it, "/loop")) return false;
    in.Keys(*it, "/loop", {"crossfade", "wrap"});
    // The two answers are equal when both keys are there and when neither is, so one test catches
    // both mistakes.
    if (it->contains("crossfade") == it->contains("wrap")) {
        in.Fail("/loop", "give either \"crossfade\" or \"wrap\" (seconds)");
        return false;
    }
    const bool cross = it->contains("crossfade");
    r.loop.mode = cross ? LoopSpec::Mode::CROSSFADE : LoopSpec::Mode::WRAP;
    if (!in.Field(*it, "/loop", cross ? "crossfade" : "wrap", 0.001, 30, r.loop.time)) return false;
    // Needs `r.length`, which the caller must have read already. Only a crossfade is held to the
    // loop's length; a tail to wrap may be longer, since `Looper::Wrap` folds it round as often as
    // needed.
    if (cross && r.loop.time > r.length) {
        in.Fail("/loop/crossfade", "the crossfade (" + Num(r.loop.time) + " s) is longer than the loop (" +
                                       Num(r.length) + " s)");
        return false;
    }
    return true;
}

bool ParseEffect(Reader& in, const json& doc, Recipe& r) {
    in.Keys(doc, "", {"about", "length", "seed", "channels", "loop", "layers", "effects", "peak", "rms"});
    bool ok = in.Required(doc, "", "length", 0.01, 600, r.length);
    ok = in.SeedField(doc, "", r.seed) && ok;
    ok = in.IntField(doc, "", "channels", 1, 2, r.channels) && ok;
    // Here `ok` stands first on purpose: the loop is checked against the length, so it is read
    // only when the fields before it were good.
    ok = ok && ParseLoop(in, doc, r);
    auto layers = doc.find("layers");
    if (layers == doc.end() || !layers->is_array() || layers->empty()) {
        in.Fail("/layers", "expected a list of at least one layer");
        return false;
    }
    for (size_t i = 0; i < layers->size(); ++i) {
        const std::string ptr = "/layers/" + std::to_string(i);
        LayerSpec l;
        if (!in.Layer((*layers)[i], ptr, l, false)) {
            ok = false;
            continue;
        }
        // A layer that starts at the very end or later would add nothing to the sound, so it is
        // taken for a mistake. With a length of 2, a start at 1.9 passes and 2 does not.
        if (l.at >= r.length) {
            in.Fail(ptr + "/at", "the layer starts at " + Num(l.at) + " s, after the sound's end at " + Num(r.length) + " s");
            ok = false;
        }
        // A layer with its own seed depends on that alone and keeps it when layers are added or
        // moved. The others mix the recipe's seed with their index, so that layers alike in all
        // else still get different seeds, but moving one changes its seed.
        l.seed = (*layers)[i].contains("seed") ? Rng::Mix(l.seed, 0x5eed) : Rng::Mix(r.seed, i);
        r.layers.push_back(l);
    }
    ok = in.Effects(doc, r.effects) && ok;
    ok = in.Level(doc, r) && ok;
    return ok;
}

// A layer used as a pattern for the notes, and the share of each note's written length for which
// the key is held.
struct Instrument {
    LayerSpec layer;
    double gate = 0.9;
};

bool ParseMusic(Reader& in, const json& doc, Recipe& r) {
    in.Keys(doc, "", {"about", "tempo", "beatsPerBar", "bars", "seed", "channels", "tail", "instruments", "tracks",
                      "effects", "peak", "rms"});
    r.music = true;
    double tempo = 0, tail = 4;
    int beatsPerBar = 4, bars = 0;
    bool ok = in.Required(doc, "", "tempo", 20, 300, tempo);
    ok = in.IntField(doc, "", "beatsPerBar", 1, 16, beatsPerBar) && ok;
    // Tested by hand, since `IntField` passes an absent key and would leave 0 bars, a loop of no
    // length.
    if (!doc.contains("bars")) {
        in.Fail("", "\"bars\" is missing");
        ok = false;
    }
    ok = in.IntField(doc, "", "bars", 1, 512, bars) && ok;
    ok = in.SeedField(doc, "", r.seed) && ok;
    ok = in.IntField(doc, "", "channels", 1, 2, r.channels) && ok;
    ok = in.Field(doc, "", "tail", 0, 30, tail) && ok;
    // The rest is worked out from these numbers, and a tempo still at 0 would be divided by in the
    // next step.
    if (!ok) return false;
    // At a tempo of 120 a beat lasts 0.5 s, so 8 bars of 4 beats make 32 beats and a loop of 16 s.
    const double secondsPerBeat = 60.0 / tempo;
    const double loopBeats = static_cast<double>(bars) * beatsPerBar;
    r.length = loopBeats * secondsPerBeat;
    // Music loops without being asked to: the tail is rendered past the end and added onto the
    // start, so its last notes ring on into the next turn.
    r.loop.mode = LoopSpec::Mode::WRAP;
    r.loop.time = tail;

    std::map<std::string, Instrument> instruments;
    auto ins = doc.find("instruments");
    if (ins == doc.end() || !ins->is_object() || ins->empty()) {
        in.Fail("/instruments", "expected an object of named instruments");
        return false;
    }
    for (auto it = ins->begin(); it != ins->end(); ++it) {
        const std::string ptr = "/instruments/" + Escape(it.key());
        Instrument instrument;
        if (!in.Layer(it.value(), ptr, instrument.layer, true)) {
            ok = false;
            continue;
        }
        ok = in.Field(it.value(), ptr, "gate", 0.05, 1, instrument.gate) && ok;
        // Stored only when its layer could be read, so the tracks below never copy a half-read
        // one.
        instruments[it.key()] = instrument;
    }

    auto tracks = doc.find("tracks");
    if (tracks == doc.end() || !tracks->is_array() || tracks->empty()) {
        in.Fail("/tracks", "expected a list of at least one track");
        return false;
    }
    for (size_t t = 0; t < tracks->size(); ++t) {
        const std::string ptr = "/tracks/" + std::to_string(t);
        const json& tr = (*tracks)[t];
        if (!in.Object(tr, ptr)) {
            ok = false;
            continue;
        }
        in.Keys(tr, ptr, {"about", "instrument", "notes", "gain", "pan", "transpose", "repeat"});
        auto name = tr.find("instrument");
        if (name == tr.end() || !name->is_string()) {
            in.Fail(ptr + "/instrument", "expected the name of one of the instruments");
            ok = false;
            continue;
        }
        auto found = instruments.find(name->get<std::string>());
        if (found == instruments.end()) {
            in.Fail(ptr + "/instrument", "no instrument is called \"" + name->get<std::string>() + "\"");
            ok = false;
            continue;
        }
        const Instrument& instrument = found->second;
        // The two start differently because they act differently: a track's pan replaces the
        // instrument's, while its gain multiplies it.
        double gain = 1, pan = instrument.layer.pan;
        int transpose = 0, repeat = 1;
        // `tok` covers this track alone, so that a mistake in one does not keep the next from
        // being checked; `ok` covers the document.
        bool tok = in.Field(tr, ptr, "gain", 0, 4, gain);
        tok = in.Field(tr, ptr, "pan", -1, 1, pan) && tok;
        tok = in.IntField(tr, ptr, "transpose", -48, 48, transpose) && tok;
        tok = in.IntField(tr, ptr, "repeat", 1, 256, repeat) && tok;
        // The notes: one string, or a list of strings read as one (a line a phrase).
        std::string text;
        auto notes = tr.find("notes");
        if (notes != tr.end() && notes->is_string()) {
            text = notes->get<std::string>();
        } else if (notes != tr.end() && notes->is_array()) {
            for (size_t i = 0; i < notes->size() && tok; ++i) {
                if (!(*notes)[i].is_string()) {
                    in.Fail(ptr + "/notes/" + std::to_string(i), "expected a string of notes");
                    tok = false;
                }
                // The space keeps the last note of one string from running into the first of the
                // next.
                if (tok) text += (*notes)[i].get<std::string>() + " ";
            }
        } else {
            in.Fail(ptr + "/notes", "expected a string of notes, or a list of them");
            tok = false;
        }
        if (!tok) {
            ok = false;
            continue;
        }
        std::vector<ScoreNote> score;
        double beats = 0;
        std::string error;
        // Each pass reads the same text again with the beats so far, and `beats` then grows by
        // what the pass lasted. The loop ends at the first error, so a mistake in a repeated track
        // is reported once and not up to 256 times.
        for (int k = 0; k < repeat && error.empty(); ++k) {
            double once = 0;
            if (Score::Parse(text, beatsPerBar, beats, score, once, error)) beats += once;
        }
        if (!error.empty()) {
            in.Fail(ptr + "/notes", error);
            ok = false;
            continue;
        }
        // Sums of parts such as thirds of a beat are not exact in binary, hence the small
        // tolerance. Repeats count: in a loop of 32 beats, a text of 16 beats fits with "repeat":
        // 2.
        if (std::abs(beats - loopBeats) > 1e-6) {
            in.Fail(ptr + "/notes", "the track lasts " + Num(beats) + " beats, the loop " + Num(loopBeats) + " (" +
                                        std::to_string(bars) + " bars of " + std::to_string(beatsPerBar) +
                                        "): a loop needs every track to fill it exactly");
            ok = false;
            continue;
        }
        for (size_t n = 0; n < score.size(); ++n) {
            const ScoreNote& note = score[n];
            // Starts as a copy, so wave, envelope and filters come from the instrument and only
            // what depends on the note or track is set below.
            LayerSpec l = instrument.layer;
            l.at = note.beat * secondsPerBeat;
            // One beat at a tempo of 120 with the usual gate of 0.9 is held for 0.45 s; the
            // envelope's release comes after that.
            l.length = note.beats * secondsPerBeat * instrument.gate;
            // The shift is made in semitones before the change to Hz, so 12 doubles the frequency:
            // 69 gives 440 Hz, 81 gives 880.
            l.freq = Param(NoteName::MidiToFrequency(note.midi + transpose));
            // Scaling keeps the shape of a gain that changes over time; track gain and note
            // velocity multiply it.
            l.gain = l.gain.Scaled(gain * note.velocity);
            l.pan = pan;
            // Mixing in both track and note number gives two equal notes seeds of their own, and
            // still the same ones on each run.
            l.seed = Rng::Mix(r.seed, t, n);
            r.layers.push_back(l);
        }
    }
    ok = in.Effects(doc, r.effects) && ok;
    ok = in.Level(doc, r) && ok;
    return ok;
}

} // namespace

bool RecipeParser::Parse(std::string_view text, const std::string& file, Recipe& out, ContentErrors& errors) {
    // Clears whatever the caller's recipe held, so that fields absent from this text have their
    // defaults.
    out = Recipe{};
    out.file = file;
    // The list may already hold mistakes from other files, so only its growth counts.
    const size_t before = errors.Size();
    json doc;
    if (!SceneLoader::ParseJson(text, file, doc, errors)) return false;
    Reader in(file, errors);
    // Has to come before the keys are looked up, as the document may be a bare list or number.
    if (!in.Object(doc, "")) return false;
    const bool ok = doc.contains("tracks") ? ParseMusic(in, doc, out) : ParseEffect(in, doc, out);
    // The count is needed besides `ok`, because unknown keys are reported without making a
    // reader's answer false.
    return ok && errors.Size() == before;
}

} // namespace pb::sfx
