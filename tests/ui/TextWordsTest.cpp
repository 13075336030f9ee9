// Where the words of a text are, from the layout that draws them: each word's
// box holds exactly its own glyphs, whatever the alignment, the wrap and the
// size; the blanks between words and lines belong to no word; and a text
// measured for another place is laid out as it would be drawn there.
#include "UiFixture.h"
#include "platform/ui/Text.h"

#include <string>

namespace pb {
namespace {

using test::UiTest;

struct WordsCase {
    const char* name;
    Text::ALIGNMENT alignment;
    float width;    // layout units
    float fontSize; // layout units
};

class TextWordsTest : public UiTest, public ::testing::WithParamInterface<WordsCase> {};

// "the  hat" has an empty word between its two spaces (word 1), as the
// narration counts words; the markup colours words without moving them.
const std::string MARKUP = "<color=#345adc>Tobbin put on</color> the  hat, and off he went to town.";
const char* const WORDS[] = {"Tobbin", "put", "on", "the", "", "hat,", "and", "off", "he", "went", "to", "town."};

TEST_P(TextWordsTest, EachWordIsHitOnItsOwnGlyphsAndNowhereElse) {
    Start(480, 270); // 30 pixels a layout unit
    const WordsCase& c = GetParam();
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = Node("Text", canvas->GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {c.width, 4});
    Text* text = rt->GetGameObject()->AddComponent<Text>();
    text->SetText(MARKUP);
    text->SetFontSize(c.fontSize);
    text->SetAlignment(c.alignment);
    EXPECT_EQ(text->WordAt({0, 0}), -1) << "nothing before it is drawn";
    Frame();

    const std::string& plain = text->PlainText();
    const auto glyphs = text->Block().Glyphs();
    const auto boxes = text->Block().WordBoxes();
    ASSERT_FALSE(boxes.empty());
    const Rect r = rt->GetRect();
    const Rect b = text->Block().GetRect();
    auto toLocal = [&](Vec2 px) {
        return Vec2{r.XMin() + (px.x - b.x) / b.width * r.width, r.YMax() - (px.y - b.y) / b.height * r.height};
    };
    // Which word a byte of the plain text is in, counting single spaces.
    auto wordOf = [&](uint32_t offset) {
        int w = 0;
        for (uint32_t i = 0; i < offset; ++i) w += plain[i] == ' ';
        return w;
    };
    for (const auto& g : glyphs) {
        const int want = wordOf(g.textOffset);
        const Vec2 middle = toLocal({g.rect.x + g.rect.width / 2, g.rect.y + g.rect.height / 2});
        EXPECT_EQ(text->WordAt(middle), want) << "glyph of \"" << WORDS[want] << "\"";
    }
    for (int w = 0; w < static_cast<int>(std::size(WORDS)); ++w) {
        Vec2 centre;
        const bool has = text->WordCentre(w, centre);
        EXPECT_EQ(has, WORDS[w][0] != 0) << "word " << w << " \"" << WORDS[w] << "\"";
        if (has) {
            EXPECT_EQ(text->WordAt(centre), w);
        }
    }
    // Halfway between neighbours on a line, and above and below the text.
    int gaps = 0;
    for (size_t i = 1; i < boxes.size(); ++i) {
        const Rect& a = boxes[i - 1].rect;
        const Rect& z = boxes[i].rect;
        if (a.y != z.y) continue;
        ++gaps;
        EXPECT_EQ(text->WordAt(toLocal({(a.XMax() + z.x) / 2, a.y + a.height / 2})), -1)
            << "between \"" << WORDS[boxes[i - 1].word] << "\" and \"" << WORDS[boxes[i].word] << "\"";
    }
    EXPECT_GT(gaps, 4);
    EXPECT_EQ(text->WordAt(toLocal({boxes[0].rect.x + 1, boxes[0].rect.y - 2})), -1);
    EXPECT_EQ(text->WordAt(toLocal({boxes.back().rect.XMax() - 1, boxes.back().rect.YMax() + 2})), -1);
    Vec2 past;
    EXPECT_FALSE(text->WordCentre(static_cast<int>(std::size(WORDS)), past)) << "no word after the last";

    // Measured where it lies, the text is laid out as drawn.
    const Text::Fit fit = text->Measure(plain, c.width, c.fontSize);
    EXPECT_EQ(fit.lines, text->Block().LineCount());
    EXPECT_NEAR(fit.size.y, text->Block().ContentSize().y / 30.0f, 1e-4);
    EXPECT_TRUE(fit.wordsWhole);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TextWordsTest,
    ::testing::Values(WordsCase{"OneLineUpperLeft", Text::UPPER_LEFT, 15, 0.5f},
                      WordsCase{"WrappedMiddleCentre", Text::MIDDLE_CENTER, 6, 0.6f},
                      WordsCase{"WrappedLowerRight", Text::LOWER_RIGHT, 4, 0.7f},
                      WordsCase{"LargeWrappedUpperCentre", Text::UPPER_CENTER, 9, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A word wider than the line is broken between its letters: it has a box on
// each line, both hit as that word, and a measure says it was broken.
TEST_F(UiTest, AWordBrokenOverTwoLinesIsOneWordOnBoth) {
    Start(480, 270);
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* rt = Node("Text", canvas->GetGameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {3, 4});
    Text* text = rt->GetGameObject()->AddComponent<Text>();
    text->SetText("a supercalifragilistic word");
    text->SetFontSize(0.8f);
    Frame();
    int boxesOfTheLongWord = 0;
    for (const auto& w : text->Block().WordBoxes()) boxesOfTheLongWord += w.word == 1;
    EXPECT_GE(boxesOfTheLongWord, 2);
    EXPECT_FALSE(text->Measure(text->GetText(), 3, 0.8f).wordsWhole);
    EXPECT_TRUE(text->Measure(text->GetText(), 14, 0.8f).wordsWhole);
}

} // namespace
} // namespace pb
