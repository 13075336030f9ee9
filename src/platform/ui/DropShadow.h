#pragma once
// A shadow drawn under the graphic on the same object: the graphic again, in
// one colour, moved by the effect distance (in the graphic's layout units,
// y up).
#include "platform/core/Behaviour.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"

namespace pb {

class DropShadow final : public Behaviour {
public:
    Vec2 EffectDistance() const { return m_EffectDistance; }
    void SetEffectDistance(Vec2 d) { m_EffectDistance = d; }
    Color EffectColor() const { return m_EffectColor; }
    void SetEffectColor(Color c) { m_EffectColor = c; }
    // The shadow's alpha is multiplied by the graphic's.
    bool IsUsingGraphicAlpha() const { return m_bUseGraphicAlpha; }

    static void Reflect(TypeBuilder<DropShadow>& t);

private:
    // Authored.
    Vec2 m_EffectDistance{0.05f, -0.05f};
    Color m_EffectColor{0, 0, 0, 0.5f};
    bool m_bUseGraphicAlpha = true;
};

} // namespace pb
