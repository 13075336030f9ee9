#pragma once
// A picture in a layout rectangle: a sprite stretched over the rectangle (or,
// preserving its aspect, fitted inside it about the pivot), tinted by the
// colour; without a sprite, the rectangle in flat colour. Scene data calls
// this type "Image" (the name Image is the pixel buffer's in C++).
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"

#include <memory>

namespace pb {

class UIImage final : public Graphic {
public:
    const std::shared_ptr<Sprite>& GetSprite() const { return m_Sprite; }
    void SetSprite(std::shared_ptr<Sprite> s) { m_Sprite = std::move(s); }
    void SetPreserveAspect(bool b) { m_bPreserveAspect = b; }

    static void Reflect(TypeBuilder<UIImage>& t);

protected:
    void DrawGraphic(CanvasDrawContext& ctx, Color color, Vec2 offset, bool shadow) override;

private:
    // Authored.
    std::shared_ptr<Sprite> m_Sprite;
    bool m_bPreserveAspect = false;
};

} // namespace pb
