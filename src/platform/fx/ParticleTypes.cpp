/*
 * Reads particle ranges and bursts from scene JSON. Both readers build and check a complete value
 * first and assign the output only on success, so a false return leaves the caller's value as it
 * was.
 */
#include "ParticleTypes.h"

namespace pb {

bool FieldTraits<FloatRange>::Read(const json& j, FloatRange& v, LoadContext& ctx, const std::string& p) {
    if (j.is_number()) {
        float f = 0;
        if (!FieldTraits<float>::Read(j, f, ctx, p)) return false;
        v = FloatRange(f);
        return true;
    }
    float f[2];
    if (!ReadFloatArray(j, f, 2, ctx, p, "a number or [min, max]")) return false;
    // Equal ends pass: [2, 2] is the same range as the number 2.
    if (f[1] < f[0]) {
        ctx.Error(p, "a range's max is below its min");
        return false;
    }
    v = FloatRange(f[0], f[1]);
    return true;
}

bool FieldTraits<ParticleBurst>::Read(const json& j, ParticleBurst& v, LoadContext& ctx, const std::string& p) {
    if (!j.is_object()) {
        ctx.Error(p, "expected a burst {\"time\", \"count\"}, found " + JsonTypeName(j));
        return false;
    }
    // Keys left out keep the struct's defaults: {"count": 30} gives a single burst of 30 at time
    // 0.
    ParticleBurst b;
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string kp = p + "/" + it.key();
        // The read stands before `&& ok` so that it still runs after an earlier failure, and one
        // load reports the later bad keys too.
        if (it.key() == "time") ok = FieldTraits<float>::Read(*it, b.time, ctx, kp) && ok;
        else if (it.key() == "count") ok = FieldTraits<int>::Read(*it, b.count, ctx, kp) && ok;
        else if (it.key() == "cycles") ok = FieldTraits<int>::Read(*it, b.cycles, ctx, kp) && ok;
        else if (it.key() == "interval") ok = FieldTraits<float>::Read(*it, b.interval, ctx, kp) && ok;
        else {
            ctx.Error(kp, "unknown key \"" + it.key() + "\"");
            ok = false;
        }
    }
    if (!ok) return false;
    if (b.time < 0 || b.count < 0 || b.cycles < 1 || b.interval <= 0) {
        ctx.Error(p, "a burst needs time >= 0, count >= 0, cycles >= 1 and interval > 0");
        return false;
    }
    v = b;
    return true;
}

} // namespace pb
