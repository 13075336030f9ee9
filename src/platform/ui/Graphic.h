#pragma once
// Base of everything a canvas draws: a colour and whether the pointer can hit
// it. A graphic fills its object's layout rectangle; a drop shadow on the same
// object is drawn under it.
#include "platform/core/Behaviour.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"

#include <array>

namespace pb {

class Canvas;
class RectTransform;
struct CanvasDrawContext;

class Graphic : public Behaviour {
public:
    Color GetColor() const { return m_Color; }
    void SetColor(Color c) { m_Color = c; }
    bool IsRaycastTarget() const { return m_bRaycastTarget; }
    void SetRaycastTarget(bool b) { m_bRaycastTarget = b; }
    // Multiplies the colour when drawn, leaving it as set (a button's pressed look).
    Color TintColor() const { return m_Tint; }
    void SetTintColor(Color c) { m_Tint = c; }

    RectTransform* GetRectTransform() const;
    // The root canvas above (or on) this object; null outside a canvas.
    Canvas* GetCanvas() const;

    // Whether a point of the rectangle's local plane hits this graphic.
    virtual bool Raycast(Vec2 localPoint) const;

    // Its shadow (if any), then itself.
    void Draw(CanvasDrawContext& ctx);

    static void Reflect(TypeBuilder<Graphic>& t);

protected:
    // `offset` moves the drawing by target pixels; `shadow` draws it solid in
    // `color` (the shadow's colour), ignoring its own colours.
    virtual void DrawGraphic(CanvasDrawContext& ctx, Color color, Vec2 offset, bool shadow) = 0;
    // The rectangle's corners on the target, in the device's quad order.
    bool TargetQuad(CanvasDrawContext& ctx, std::array<Vec2, 4>& quad) const;

    // Authored.
    Color m_Color = Color::White();
    bool m_bRaycastTarget = true;

    // Runtime state.
    Color m_Tint = Color::White();
};

} // namespace pb
