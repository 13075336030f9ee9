#pragma once
// A picture in a layout rectangle: a sprite stretched over the rectangle (or,
// preserving its aspect, fitted inside it about the pivot), tinted by the
// colour; without a sprite, the rectangle in flat colour. Scene data calls
// this type "Image" (the name Image is the pixel buffer's in C++).
#include "platform/render/Sprite.h"
#include "platform/core/Ref.h"
#include "platform/ui/Graphic.h"

#include <array>
#include <memory>

namespace pb {

class UIImage final : public Graphic {
public:
    const std::shared_ptr<Sprite>& GetSprite() const { return m_Sprite; }
    void SetSprite(std::shared_ptr<Sprite> s) { m_Sprite = std::move(s); }
    void SetPreserveAspect(bool b) { m_bPreserveAspect = b; }
    // This picture is drawn over `under`, an image without a sprite (a flat
    // colour) drawn just before it on the same canvas, as one drawing: while
    // this one shows, `under` is drawn only through it, so that a glow over a
    // fade costs one blend of the screen, not two. Null: apart again.
    void SetDrawnOver(UIImage* under);

    static void Reflect(TypeBuilder<UIImage>& t);

protected:
    void DrawGraphic(CanvasDrawContext& ctx, Color color, Vec2 offset, bool shadow) override;

private:
    // Where the image lands on the target; false when it does not.
    bool ShownQuad(CanvasDrawContext& ctx, Vec2 offset, std::array<Vec2, 4>& q) const;
    void DrawOwn(CanvasDrawContext& ctx, Color color, Vec2 offset);
    bool IsDrawnByOver() const;

    // Authored.
    std::shared_ptr<Sprite> m_Sprite;
    bool m_bPreserveAspect = false;
    // Runtime state.
    Ref<UIImage> m_Under, m_Over; // see SetDrawnOver
};

} // namespace pb
