/*
 * Builds one page and its display as live scene objects, with values that are the same on each
 * run, so that drawings of it can be compared. Build first makes the page camera and its render
 * texture, then the canvas with picture, text box and buttons, and last the screen canvas that
 * shows the same texture. Picture computes the page image pixel by pixel, so no art file is
 * needed. The pointers in the struct let a caller reach the camera, canvases, text and buttons
 * afterwards; they are null until Build has run.
 */
#pragma once
// A page as the book shows it, built by code: a page camera draws a canvas of
// 16 x 9 layout units (the page picture, a text box of three lines with
// spoken words coloured, four corner buttons with shadows and labels) into a
// render texture, and a screen overlay shows that texture letterboxed. Used by
// the drawing tests, the screenshots and the benchmark.
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/render/TextureAsset.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pb::test {

struct TestPage {
    static constexpr const char* TEXT =
        "<color=#345adc>The little fox woke up</color> early and looked out of the window. The sun was "
        "shining on the hill, and the sheep were waiting by the gate.";
    // Indexed like CORNERS, as are the names, labels and `buttons`: one index means the same
    // button in each of them.
    static constexpr Color BUTTON_COLORS[4] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.7f, 0.2f, 1}, {0.95f, 0.75f, 0.1f, 1},
                                               {0.6f, 0.3f, 0.8f, 1}};
    // Corners in the order top-left, top-right, bottom-right, bottom-left.
    static constexpr Vec2 CORNERS[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // In layout units. The left buttons reach from 0.3 to 1.5 and the text box starts at 8 - 5.5 =
    // 2.5, so a whole unit stays free between them.
    static constexpr float BUTTON = 1.2f, MARGIN = 0.3f;

    Camera* camera = nullptr;
    Canvas* canvas = nullptr;
    Canvas* display = nullptr;
    Text* text = nullptr;
    std::array<Button*, 4> buttons{};

    // A picture with soft shapes: sky, a hill, a sun, so that misplacement shows.
    static Image Picture(int w, int h) {
        Image img = Image::Create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Image rows count from the top, so v is turned over to grow upwards: 1 in the
                // first row, 1 / h in the last.
                const float u = static_cast<float>(x) / static_cast<float>(w),
                            v = 1.0f - static_cast<float>(y) / static_cast<float>(h);
                Rgba8 c{static_cast<uint8_t>(120 + 80 * v), static_cast<uint8_t>(170 + 60 * v), 235, 255};
                // The hill's edge runs between 0.23 and 0.47 of the height, high on the left and
                // low on the right, so a mirrored picture looks different.
                const float hill = 0.35f + 0.12f * std::sin(u * 6.0f);
                // v is below 0.47 here, so green stays above 131 and none of the channels leaves
                // the range of a byte.
                if (v < hill) c = {static_cast<uint8_t>(70 + 60 * u), static_cast<uint8_t>(150 - 40 * v), 60, 255};
                // The horizontal distance is scaled by 16 / 9 to count in picture heights like the
                // vertical one, which makes the sun round in a 16:9 picture. Its radius is 0.1 of
                // the height, 57.6 pixels at 576.
                const float du = (u - 0.8f) * 16.0f / 9.0f, dv = v - 0.75f;
                if (du * du + dv * dv < 0.01f) c = {250, 220, 80, 255};
                img.SetPixel(x, y, c);
            }
        img.RecomputeOpaque();
        return img;
    }

    // Sets only the parent; the caller gives anchors, pivot and size.
    static RectTransform* Node(const char* name, GameObject* parent) {
        GameObject* go = GameObject::Create(name, &parent->GetTransform());
        return go->AddComponent<RectTransform>();
    }

    // Needs a running engine. The texture size sets only the sharpness of the page as long as it
    // is 16:9: at 1600 x 900 a layout unit is 100 pixels.
    void Build(int textureWidth, int textureHeight) {
        GameObject* camGo = GameObject::Create("PageCamera");
        // Far to the side, so that this camera and others near the origin do not see each other's
        // objects.
        camGo->GetTransform().SetLocalPosition({1000, 0, -10});
        camera = camGo->AddComponent<Camera>();
        camera->SetOrthographic(true);
        // Half of the canvas's 9 units of height.
        camera->SetOrthographicSize(4.5f);
        auto rt = RenderTexture::Create(textureWidth, textureHeight, "PageTexture");
        camera->SetTargetTexture(rt);

        GameObject* cgo = GameObject::Create("BasicPage");
        cgo->AddComponent<RectTransform>();
        canvas = cgo->AddComponent<Canvas>();
        canvas->SetRenderMode(Canvas::SCREEN_SPACE_CAMERA);
        canvas->SetWorldCamera(camera);
        canvas->SetReferenceResolution({16, 9});

        // Anchors on opposite corners with a size delta of zero make the picture exactly as large
        // as the canvas. Its 1024 x 576 pixels are 16:9 too, so it is not distorted.
        RectTransform* page = Node("PageImage", cgo);
        page->SetAnchorMin({0, 0});
        page->SetAnchorMax({1, 1});
        page->SetSizeDelta({0, 0});
        auto picture = Texture2D::FromImage(Picture(1024, 576), "art/test-page.png");
        page->GetGameObject()->AddComponent<UIImage>()->SetSprite(
            Sprite::Create(picture, Rect(0, 0, 1024, 576), {0.5f, 0.5f}));

        RectTransform* box = Node("TextBox", cgo);
        // Anchor and pivot are both the top centre, so the box hangs 0.3 below the upper edge: 2.5
        // to 13.5 across and 6.6 to 8.7 up.
        box->SetAnchors({0.5f, 1});
        box->SetPivot({0.5f, 1});
        box->SetAnchoredPosition({0, -MARGIN});
        box->SetSizeDelta({11, 2.1f});
        box->GetGameObject()->AddComponent<UIImage>()->SetColor({1, 1, 1, 0.8f});
        RectTransform* label = Node("Text", box->GetGameObject());
        label->SetAnchorMin({0, 0});
        label->SetAnchorMax({1, 1});
        // Leaves the text 10.6 x 1.9 of the box's 11 x 2.1 units.
        label->SetSizeDelta({-0.4f, -0.2f});
        text = label->GetGameObject()->AddComponent<Text>();
        text->SetText(TEXT);
        text->SetFontSize(0.5f);
        text->SetColor(Color::FromBytes(40, 30, 20));
        text->SetAlignment(Text::MIDDLE_CENTER);

        const char* names[4] = {"HomeButton", "JigsawButton", "NextPageButton", "PrevPageButton"};
        const char* labels[4] = {"H", "J", ">", "<"};
        for (int i = 0; i < 4; ++i) {
            RectTransform* b = Node(names[i], cgo);
            const Vec2 c = CORNERS[i];
            // With anchor and pivot on the same corner, the offset below is just the gap to the
            // canvas's edges.
            b->SetAnchors(c);
            b->SetPivot(c);
            b->SetSizeDelta({BUTTON, BUTTON});
            // The margin must point inwards, so its sign follows the corner: at (1, 1) it is
            // (-0.3, -0.3), and the button covers 14.5 to 15.7 across and 7.5 to 8.7 up.
            b->SetAnchoredPosition({c.x > 0 ? -MARGIN : MARGIN, c.y > 0 ? -MARGIN : MARGIN});
            b->GetGameObject()->AddComponent<UIImage>()->SetColor(BUTTON_COLORS[i]);
            DropShadow* s = b->GetGameObject()->AddComponent<DropShadow>();
            // y grows upwards, so the shadow falls to the right and down.
            s->SetEffectDistance({0.08f, -0.08f});
            buttons[i] = b->GetGameObject()->AddComponent<Button>();
            RectTransform* l = Node("Label", b->GetGameObject());
            l->SetAnchorMin({0, 0});
            l->SetAnchorMax({1, 1});
            l->SetSizeDelta({0, 0});
            Text* t = l->GetGameObject()->AddComponent<Text>();
            t->SetText(labels[i]);
            t->SetFontSize(0.8f);
            t->SetAlignment(Text::MIDDLE_CENTER);
        }
        // Done once the whole page stands, so the layout takes in the last button's label as well.
        canvas->UpdateLayout();

        // The page texture on screen, letterboxed as the book shows a page at rest.
        GameObject* dgo = GameObject::Create("Display");
        dgo->AddComponent<RectTransform>();
        display = dgo->AddComponent<Canvas>();
        RectTransform* shown = Node("PageTexture", dgo);
        shown->SetAnchorMin({0, 0});
        shown->SetAnchorMax({1, 1});
        shown->SetSizeDelta({0, 0});
        UIImage* img = shown->GetGameObject()->AddComponent<UIImage>();
        // The camera's own target texture, whole, not a copy of it: what the page camera draws
        // next is what the display shows.
        img->SetSprite(Sprite::Create(rt, Rect(0, 0, static_cast<float>(textureWidth), static_cast<float>(textureHeight)),
                                      {0.5f, 0.5f}));
        // Fits the picture inside the screen without stretching it: a 1600 x 900 texture on a 900
        // x 900 screen is 900 x 506.25, with bars of about 197 above and below.
        img->SetPreserveAspect(true);
        // The display covers the screen, so it must not take pointer hits meant for the page's
        // buttons.
        img->SetRaycastTarget(false);
        display->UpdateLayout();
    }
};

} // namespace pb::test
