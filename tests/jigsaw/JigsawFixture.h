#pragma once
// A headless engine with a jigsaw generator and its two templates, loaded from
// scene text so that the types' scene fields are exercised as well.
#include "jigsaw/PuzzleController.h"
#include "jigsaw/PuzzleGenerator_Runtime.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Image.h"
#include "platform/render/TextureAsset.h"
#include "support/EngineFixture.h"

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
    // A page picture of the demo book, as the content build renders it.
    static std::shared_ptr<Texture2D> PagePicture(const std::string& name) {
        std::string error;
        const std::string rel = "art/pages/" + name + ".png";
        Image img = Image::Load(std::string(PB_BINARY_DIR) + "/book/" + rel, error);
        EXPECT_FALSE(img.Empty()) << error;
        return Texture2D::FromImage(std::move(img), rel);
    }

    // The generator's object's children other than the two templates.
    int MadeObjects() const {
        const Transform& t = m_Generator->GetTransform();
        return t.ChildCount() - 2;
    }

    PuzzleGenerator_Runtime* m_Generator = nullptr;
};

} // namespace pb::test
