#pragma once
#include "platform/math/Color.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include <array>
#include <memory>

namespace pb {

class Animator;
class Camera;
class RenderTexture;

// The book's display on the book plane. At rest it shows the page the page
// camera is drawing (live). While the book's animator turns a page it shows
// the turn as a leaf of paper turning about the spine (the left edge): the
// leaf (the first page texture) lifts from its free edge, bends, stands up
// and lies over to the left showing its paper back, uncovering the page
// beneath (the second texture), which the lifted leaf shades. m_fTurn, driven
// by the animator, is how far the leaf has gone: 0 flat, 1 turned over. A
// forward turn runs it from 0 to 1 over the old page; a backward turn from 1
// to 0 brings the new page back over the old.
class PageTurnRenderer final : public Renderer {
public:
    static void Reflect(TypeBuilder<PageTurnRenderer>& t);
    PageTurnRenderer();
    ~PageTurnRenderer() override;
    void Awake() override;

    Bounds GetBounds() const override;
    void Draw(RenderContext& ctx) override;

    // Authored.
    std::shared_ptr<RenderTexture> m_Front; // the leaf (the book's first page texture)
    std::shared_ptr<RenderTexture> m_Back;  // beneath it (the second)
    Ref<Camera> m_PageCamera;
    Ref<Animator> m_Animator;
    float m_fTurn = 0;
    float m_fHalfWidth = 0.76f;
    float m_fHalfHeight = 0.4275f;
    Color m_PaperColour{0.98f, 0.95f, 0.87f, 1};

private:
    void DrawFlat(RenderContext& ctx, TextureAsset* tex, float x0, float x1, float h);
    void DrawShadow(RenderContext& ctx, float x0, float x1, float alpha0, float alpha1, float h);
    Vec3 World(float x, float y, float h) const;
    static constexpr int LEAF_COLUMNS = 60; // 32 texels each of a 1920-wide page
    struct Column {
        float x, h, phi;
    };

    // Runtime state.
    std::array<Column, LEAF_COLUMNS + 1> m_Column{};
    std::array<int, LEAF_COLUMNS> m_Order{};
    int m_iIdleHash = 0;
    Texture m_ShadowRamp;
};

} // namespace pb
