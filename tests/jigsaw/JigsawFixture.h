#pragma once
// A headless engine with a jigsaw generator and its two templates, loaded from
// scene text so that the types' scene fields are exercised as well.
#include "jigsaw/PuzzleController.h"
#include "jigsaw/PuzzleGenerator_Runtime.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Image.h"
#include "platform/render/TextureAsset.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace pb::test {

class JigsawFixture : public EngineFixture {
protected:
    bool Threaded() const override { return false; }

    // `generatorFields` and `pieceFields` are extra JSON members ("cols": 1, ...).
    PuzzleGenerator_Runtime* LoadGenerator(const std::string& generatorFields = "",
                                           const std::string& pieceTemplate = R"([{"type": "SpriteRenderer"}])",
                                           const std::string& puzzleTemplate = R"([{"type": "PuzzleController"}])") {
        const std::string fields = R"("m_PuzzlePrefab": "#puzzle-tmpl", "m_PuzzlePiecePrefab": "#piece-tmpl")" +
                                   (generatorFields.empty() ? "" : ", " + generatorFields);
        const std::string text = R"({"objects": [{"id": "gen", "name": "Generator", "components": [
            {"type": "PuzzleGenerator_Runtime", "fields": {)" + fields + R"(}}],
            "children": [
              {"id": "puzzle-tmpl", "name": "PuzzleTemplate", "active": false, "components": )" + puzzleTemplate + R"(},
              {"id": "piece-tmpl", "name": "PieceTemplate", "active": false, "components": )" + pieceTemplate + R"(}]}]})";
        Scene* s = SceneManager::LoadSceneFromText(text, "Jigsaw", LoadSceneMode::Additive);
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        GameObject* go = s->GetRoot(0);
        m_Generator = go->GetComponent<PuzzleGenerator_Runtime>();
        return m_Generator;
    }

    static std::shared_ptr<Texture2D> Picture(int w, int h, const std::string& path) {
        Image img = Image::Create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.SetPixel(x, y, {static_cast<uint8_t>(x * 255 / (w - 1)), static_cast<uint8_t>(y * 255 / (h - 1)),
                                    static_cast<uint8_t>((x / 16 + y / 16) % 2 ? 200 : 40), 255});
        img.RecomputeOpaque();
        return Texture2D::FromImage(std::move(img), path);
    }
    // A picture the size of a book page, drawn as a page is: a sky that
    // shades slowly, a hill with a curved edge and hard-edged figures, so
    // that both smooth areas and sharp edges cross the pieces' seams.
    static std::shared_ptr<Texture2D> PagePicture(const std::string& name) {
        constexpr int W = 1920, H = 1080;
        Image img = Image::Create(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double hill = 700.0 + 90.0 * std::sin(x * 0.004) + 40.0 * std::sin(x * 0.013 + 1.0);
                Rgba8 c{static_cast<uint8_t>(90 + y * 100 / H), static_cast<uint8_t>(140 + y * 80 / H), 230, 255};
                if (y > hill)
                    c = {static_cast<uint8_t>(70 + x * 60 / W), 150,
                         static_cast<uint8_t>(60 + std::max(0, y - 560) / 8), 255};
                const double sx = x - 1500.0, sy = y - 220.0; // the sun
                if (sx * sx + sy * sy < 110.0 * 110.0) c = {250, 215, 90, 255};
                if (x > 420 && x < 700 && y > 520 && y < 820) c = {180, 60, 50, 255}; // a house
                if (x > 520 && x < 600 && y > 690 && y < 820) c = {70, 40, 30, 255};  // its door
                img.SetPixel(x, y, c);
            }
        img.RecomputeOpaque();
        return Texture2D::FromImage(std::move(img), "art/pages/" + name + ".png");
    }

    // The generator's object's children other than the two templates.
    int MadeObjects() const {
        const Transform& t = m_Generator->GetTransform();
        return t.ChildCount() - 2;
    }

    PuzzleGenerator_Runtime* m_Generator = nullptr;
};

} // namespace pb::test
