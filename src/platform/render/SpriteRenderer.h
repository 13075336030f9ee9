#pragma once
// Shows a sprite on its object: the sprite's rectangle around its pivot, in
// world units of 1 / pixels-per-unit, tinted by a colour and the material's
// colour, optionally mirrored about the pivot.
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"

#include <array>

namespace pb {

class SpriteRenderer final : public Renderer {
public:
    const std::shared_ptr<Sprite>& GetSprite() const { return m_Sprite; }
    void SetSprite(std::shared_ptr<Sprite> s) { m_Sprite = std::move(s); }
    Color GetColor() const { return m_Color; }
    void SetColor(Color c) { m_Color = c; }
    void SetFlipX(bool b) { m_bFlipX = b; }

    // The sprite's whole rectangle, whatever its geometry (a jigsaw piece's
    // box includes its knobs).
    Bounds GetBounds() const override;
    void Draw(RenderContext& ctx) override;
    uint64_t DrawSignature() const override;

    static void Reflect(TypeBuilder<SpriteRenderer>& t);

private:
    // A rectangle in the sprite's pixel space (y up) to world corners in the
    // order top-left, top-right, bottom-right, bottom-left.
    void Corners(float left, float bottom, float right, float top, Vec3 out[4]) const;
    void DrawCut(RenderContext& ctx, const std::array<Vec2, 4>& screen, Color tint);

    // Authored.
    std::shared_ptr<Sprite> m_Sprite;
    Color m_Color = Color::White();
    bool m_bFlipX = false, m_bFlipY = false;
};

} // namespace pb
