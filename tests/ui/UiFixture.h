/*
 * Gives each test a freshly started engine and the means to drive it a frame at a time. SetUp
 * starts it at 320 x 180, and a test that needs another size calls Start again before building
 * anything. The pointer helpers queue events and then run a frame, so their effect can be checked
 * on return. The static builders make canvases, rectangles and cameras in the engine that is
 * running, and a canvas is laid out before it is handed back.
 */
#pragma once
// A headless engine with a screen of a chosen size, a scratch content folder
// holding the book's typeface, and helpers to build canvases by code.
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/core/detail/World.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CameraDisplay.h"
#include "platform/ui/FontAsset.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"
#include "support/InputEvents.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace pb::test {

class UiTest : public ::testing::Test {
protected:
    void Start(int width, int height) {
        namespace fs = std::filesystem;
        // The old engine must end before its content folder is replaced below. Pointers to objects
        // made under it are of no use afterwards.
        if (Engine::Get().IsInitialized()) Engine::Get().Shutdown();
        // A test that starts again at another size starts from an empty folder.
        root = m_Folder.emplace("pb-ui").Path();
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "fonts");
        // Throws when the typeface is not installed, which gtest reports as a failure of the test.
        // The target folder has to exist by now.
        fs::copy_file("/usr/share/fonts/truetype/andika/Andika-Regular.ttf", root / FontAsset::DEFAULT_PATH);
        EngineConfig cfg;
        cfg.headless = true;
        cfg.width = width;
        cfg.height = height;
        cfg.contentRoot = root.string();
        cfg.threadedWorker = false;
        Debug::SetEcho(false);
        Engine::Get().Init(cfg);
        // Drops what starting up logged, so that a test finds only lines of its own making.
        Debug::Clear();
        // A failed ASSERT leaves only this function; the calling test goes on unless it asks
        // HasFatalFailure.
        ASSERT_NE(RenderSystem::Device(), nullptr);
    }
    // 20 pixels to a layout unit on a 16 x 9 canvas.
    void SetUp() override { Start(320, 180); }
    // Camera displays and the echo setting are reset here because they are global and would
    // otherwise carry over into the next test. The scratch folder goes later, with the fixture
    // itself.
    void TearDown() override {
        Engine::Get().Shutdown();
        CameraDisplay::ClearAll();
        Debug::SetEcho(true);
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) Engine::Get().RunFrame();
    }
    // Runs one more frame before reading, so time and queued input move on. The target is set back
    // to the screen because drawing may have left a render texture in its place.
    Image Screenshot() {
        Frame();
        RenderSystem::Device()->SetTarget(nullptr);
        return RenderSystem::Device()->ReadPixels();
    }
    // Pixel at a screen point with the origin at the bottom-left.
    static Rgba8 At(const Image& f, float x, float y) {
        // Rows count from the top: in an image 180 high, y = 0 is row 179. y must stay below the
        // height, as y = 180 would ask for row -1.
        return f.Pixel(static_cast<int>(x), f.Height() - 1 - static_cast<int>(y));
    }

    void Press(Vec2 p, int button = 0) {
        Pointer(InputEvent::Type::PointerDown, p, button);
        Frame();
    }
    void MoveTo(Vec2 p) {
        Pointer(InputEvent::Type::PointerMove, p);
        Frame();
    }
    void Release(Vec2 p, int button = 0) {
        Pointer(InputEvent::Type::PointerUp, p, button);
        Frame();
    }
    // Down and up arrive within one frame, while Press followed by Release spreads them over two.
    void Tap(Vec2 p, int button = 0) {
        Pointer(InputEvent::Type::PointerDown, p, button);
        Pointer(InputEvent::Type::PointerUp, p, button);
        Frame();
    }

    // A canvas of 16 x 9 layout units over the screen, or drawn by `camera`.
    static Canvas* MakeCanvas(const char* name, Camera* camera = nullptr, int sortingOrder = 0) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        Canvas* c = go->AddComponent<Canvas>();
        c->SetReferenceResolution({16, 9});
        c->SetSortingOrder(sortingOrder);
        // Without a camera the canvas keeps its default render mode.
        if (camera) {
            c->SetRenderMode(Canvas::SCREEN_SPACE_CAMERA);
            c->SetWorldCamera(camera);
        }
        // Lets a test read the scale, size and corners at once, without running a frame.
        c->UpdateLayout();
        return c;
    }
    // A rectangle with both anchors at one point.
    static RectTransform* Node(const char* name, GameObject* parent, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
        return Node(name, parent, anchor, anchor, pivot, pos, size);
    }
    // `size` is the size delta, so on a stretched axis it is added to the anchors' span: {-1, -1}
    // over a 16 x 9 parent gives 15 x 8.
    static RectTransform* Node(const char* name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                               Vec2 pos, Vec2 size) {
        GameObject* go = GameObject::Create(name, &parent->GetTransform());
        RectTransform* rt = go->AddComponent<RectTransform>();
        rt->SetAnchorMin(anchorMin);
        rt->SetAnchorMax(anchorMax);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    static UIImage* Box(const char* name, GameObject* parent, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size,
                        Color color) {
        UIImage* img = Node(name, parent, anchor, pivot, pos, size)->GetGameObject()->AddComponent<UIImage>();
        img->SetColor(color);
        return img;
    }
    // An orthographic camera far from everything else, drawing into a new
    // render texture of the given size.
    static Camera* TextureCamera(int width, int height, const char* name = "RT0") {
        GameObject* go = GameObject::Create("Page camera");
        go->GetTransform().SetLocalPosition({1000, 0, -10});
        Camera* c = go->AddComponent<Camera>();
        c->SetOrthographic(true);
        // Half of 9, so a 16:9 texture shows 16 x 9 world units.
        c->SetOrthographicSize(4.5f);
        c->SetBackgroundColor(Color::FromBytes(30, 30, 30));
        c->SetTargetTexture(RenderTexture::Create(width, height, name));
        return c;
    }

    // Also the engine's content root. It changes with each Start, so a path built from it earlier
    // is out of date.
    std::filesystem::path root;
    std::optional<TempFolder> m_Folder;
};

} // namespace pb::test
