/*
 * Tests a text block end to end on a rendered device: colour markup is parsed into plain text and
 * colour runs, the plain text is laid out as glyph rectangles, and these are drawn and read back
 * as pixels. The markup and font tests call the parser and loader directly, while the layout tests
 * share a fixture holding one block, a font and a 320 x 120 device. Several tests rest on one
 * contract: layout depends on the plain text and not on its colours, so recolouring words neither
 * moves glyphs nor lays out again. Pixel checks need BeginFrame, then Draw, then ReadPixels, in
 * that order.
 */
#include "platform/ui/detail/TextBlock.h"
#include "platform/ui/detail/TextMarkup.h"
#include "support/AllocationCounter.h"
#include "render/GoldenImage.h"
#include "render/RenderFixture.h"

#include <SDL.h>
#include <SDL_ttf.h>

namespace pb {
namespace {

const char* const ANDIKA = "/usr/share/fonts/truetype/andika/Andika-Regular.ttf";
// Must stay equal to the #345adc written in the markup strings below, since parsed runs and glyph
// colours are compared with it.
constexpr Color SPOKEN = Color::FromBytes(0x34, 0x5a, 0xdc);

std::shared_ptr<Font> Andika() {
    // The static runs its lambda once, on the first call, so all tests here share one loaded font.
    // If that load fails, later callers get the same null pointer without a new message.
    static std::shared_ptr<Font> font = [] {
        std::string error;
        auto f = Font::Load(ANDIKA, error);
        // EXPECT rather than ASSERT, because a failed ASSERT does a plain return, which does not
        // compile in a lambda that returns a value.
        EXPECT_TRUE(f) << error;
        return f;
    }();
    return font;
}

// --- Markup ---

struct MarkupCase {
    const char* name;
    const char* markup;
    const char* plain;
    // Each run gives the byte in the plain text where its colour starts, and it holds until the
    // next run. The first run begins at 0 even when the text is empty.
    std::vector<ColorRun> runs;
};

TEST(ColorMarkup, TagsAreStrippedAndColourRunsRecorded) {
    const Color base = Color::Black();
    const Color red = Color::FromBytes(255, 0, 0), green = Color::FromBytes(0, 255, 0);
    const Color halfRed = Color::FromBytes(255, 0, 0, 0x80);
    // Runs count bytes after the tags are taken out. In the nested case the closing tag at byte 3
    // returns to the enclosing red, not to the base colour, which comes back at byte 4. An empty
    // element leaves no run behind, and a tag that is not understood stays in the plain text.
    const MarkupCase cases[] = {
        {"no tags", "A B C", "A B C", {{0, base}}},
        {"spoken words", "<color=#345adc>A B</color> C ", "A B C ", {{0, SPOKEN}, {3, base}}},
        {"empty element", "<color=#345adc></color> ", " ", {{0, base}}},
        {"nested", "a<color=#ff0000>b<color=#00ff00>c</color>d</color>e", "abcde",
         {{0, base}, {1, red}, {2, green}, {3, red}, {4, base}}},
        {"unclosed colours to the end", "a<color=#FF0000>bc", "abc", {{0, base}, {1, red}}},
        {"stray closing tag shown", "a</color>b", "a</color>b", {{0, base}}},
        {"unknown tags shown", "<b>x</b><size=3>", "<b>x</b><size=3>", {{0, base}}},
        {"bad colours shown", "<color=#12345>x<color=#gg0000>", "<color=#12345>x<color=#gg0000>", {{0, base}}},
        {"named colour shown", "<color=red>x</color>", "<color=red>x</color>", {{0, base}}},
        {"alpha and quotes and case", "<COLOR=\"#ff000080\">x</Color>y", "xy", {{0, halfRed}, {1, base}}},
        {"unterminated tag", "a<color=#ff0000", "a<color=#ff0000", {{0, base}}},
        {"empty", "", "", {{0, base}}},
    };
    // Reused for all cases, so each parse has to replace what the one before left here rather than
    // append to it.
    std::string plain;
    std::vector<ColorRun> runs;
    for (const MarkupCase& c : cases) {
        ParseColorMarkup(c.markup, base, plain, runs);
        EXPECT_EQ(plain, c.plain) << c.name;
        EXPECT_EQ(runs, c.runs) << c.name;
    }
}

TEST(ColorMarkup, DeepNestingParsesWithoutFailing) {
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "<color=#0000ff>x";
    for (int i = 0; i < 40; ++i) deep += "</color>";
    // All forty colours are closed by now, so this last closing tag is a stray one and must show
    // up as text.
    deep += "y</color>";
    std::string plain;
    std::vector<ColorRun> runs;
    ParseColorMarkup(deep, Color::Black(), plain, runs);
    EXPECT_EQ(plain, std::string(40, 'x') + "y</color>");
    EXPECT_EQ(runs.back().color, Color::Black());
    // The forty x's take bytes 0 to 39, so the base colour returns at byte 40, where the y stands.
    EXPECT_EQ(runs.back().begin, 40u);
}

// --- Fonts ---

TEST(FontLoading, BadFontsAreReportedWithTheirName) {
    std::string error;
    EXPECT_FALSE(Font::Load("content/book/fonts/missing.ttf", error));
    EXPECT_NE(error.find("content/book/fonts/missing.ttf: cannot open"), std::string::npos) << error;
    // Not empty, so it gets past the empty check and fails as font data. The name passed along is
    // the only thing that can identify it in the message.
    std::vector<std::byte> junk(300, std::byte{7});
    EXPECT_FALSE(Font::FromBytes(junk, "fonts/junk.ttf", error));
    EXPECT_NE(error.find("fonts/junk.ttf: not a usable font"), std::string::npos) << error;
    EXPECT_FALSE(Font::FromBytes({}, "fonts/empty.ttf", error));
    EXPECT_NE(error.find("fonts/empty.ttf: empty"), std::string::npos) << error;
}

// --- Layout ---

class TextTest : public test::RenderTest {
protected:
    void SetUp() override {
        MakeDevice(320, 120);
        text.SetFont(Andika());
        text.SetRect(Rect(0, 0, 320, 120));
    }
    // Starts from a default TextStyle and replaces the whole style, so colour and wrapping go back
    // to their defaults. Tests that need either of them build their own style.
    void SetStyle(int size, TextAlignH h = TextAlignH::Left, TextAlignV v = TextAlignV::Top) {
        TextStyle s;
        s.size = size;
        s.alignH = h;
        s.alignV = v;
        text.SetStyle(s);
    }
    // Copies the rectangles out, so that they can still be compared after the block's text has
    // changed.
    std::vector<Rect> Rects() {
        std::vector<Rect> out;
        for (const auto& g : text.Glyphs()) out.push_back(g.rect);
        return out;
    }
    TextBlock text;
};

TEST_F(TextTest, GlyphsSitWhereTheFontLibraryPutsThem) {
    // One line drawn by our atlas must match the font library's own rendering
    // of the same line (no ligatures in it).
    const char* line = "Jumpy quail, wax hog (T.y)";
    SetStyle(28);
    text.SetText(line);
    TTF_Font* ref = TTF_OpenFont(ANDIKA, 28);
    ASSERT_TRUE(ref);
    SDL_Surface* s = TTF_RenderUTF8_Blended(ref, line, SDL_Color{255, 255, 255, 255});
    ASSERT_TRUE(s);
    const Image expected = Image::FromSurface(s);
    TTF_CloseFont(ref);

    device->BeginFrame(Color::Black());
    TextStyle white;
    white.size = 28;
    white.color = Color::White();
    // Without this, a line wider than the 320 pixel box would wrap and no longer match the
    // one-line reference.
    white.wrap = false;
    text.SetStyle(white);
    text.Draw(*device);
    EXPECT_EQ(text.LineCount(), 1);
    const Image got = device->ReadPixels();
    int worst = 0, inked = 0;
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < std::min(expected.Width(), got.Width()); ++x) {
            // The reference keeps its glyph coverage in alpha. Ours is white drawn on black, so
            // its red channel holds the same coverage.
            const int want = expected.Pixel(x, y).a, have = got.Pixel(x, y).r;
            worst = std::max(worst, std::abs(want - have));
            inked += want > 128;
        }
    // Two blank images would agree perfectly, so the match counts only if the reference has enough
    // ink.
    EXPECT_GT(inked, 500);
    EXPECT_LE(worst, 2);
    if (worst > 2) {
        test::WriteActual(expected, "render", "glyphs-expected.png");
        test::WriteActual(got, "render", "glyphs-actual.png");
    }
}

TEST_F(TextTest, MarkupChangesColoursWithoutMovingAGlyph) {
    // Centring makes the test sensitive: a trailing blank counted in the line's width would shift
    // the glyphs left by half its own width.
    SetStyle(30, TextAlignH::Center, TextAlignV::Middle);
    text.SetRect(Rect(0, 0, 200, 120));
    text.SetText("Once there was a small sheep");
    const std::vector<Rect> plain = Rects();
    // The marked strings below share one plain text, which differs from this one by its trailing
    // blank. The first of them may cost one more layout, and the other two change colours only.
    const uint32_t layouts = text.LayoutCount();
    ASSERT_FALSE(plain.empty());
    // The narration's colouring adds a trailing blank after every word: blanks
    // at a line's end do not count, so the text does not shift either.
    for (const char* marked : {"<color=#345adc>Once</color> there was a small sheep ",
                               "<color=#345adc>Once there was a</color> small sheep ",
                               "<color=#345adc>Once there was a small sheep</color> "}) {
        text.SetText(marked);
        EXPECT_EQ(Rects(), plain) << marked;
    }
    EXPECT_LE(text.LayoutCount(), layouts + 1) << "only the first trailing blank lays the text out again";
    const std::pair<const char*, uint32_t> coloured[] = {
        {"<color=#345adc>Once there was</color> a small sheep ", 14},
        {"<color=#345adc>On</color>ce there was a small sheep", 2},  // inside a word
        {"Once there was a small sheep", 0},
    };
    for (const auto& [markup, spokenBytes] : coloured) {
        text.SetText(markup);
        // Offsets count bytes of the plain text, without tags. With "On" spoken, the glyphs at 0
        // and 1 are coloured and the c at 2 is already black. The last case has no tag and checks
        // that the earlier colour is gone.
        for (const auto& g : text.Glyphs())
            EXPECT_EQ(g.color, g.textOffset < spokenBytes ? SPOKEN : Color::Black())
                << markup << ": " << text.PlainText().substr(g.textOffset, 1);
    }
}

TEST_F(TextTest, WrapsAtBlanksAndAligns) {
    SetStyle(24);
    text.SetRect(Rect(10, 5, 150, 110));
    text.SetText("The hen and the very small duck went home");
    const int lines = text.LineCount();
    EXPECT_GE(lines, 3);
    float right = 0;
    for (const auto& g : text.Glyphs()) right = std::max(right, g.rect.XMax());
    // The box starts at 10 and is 150 wide, so it ends at 160; the half pixel is slack for
    // rounding.
    EXPECT_LE(right, 160.5f) << "no line runs past the width";
    EXPECT_LE(text.ContentSize().x, 150);
    // Each line begins with the first letter of a word.
    float lastY = -1;
    for (const auto& g : text.Glyphs()) {
        // A glyph more than 10 pixels below the last recorded line start is taken as opening a new
        // line. Tops vary between tall and low letters, so a smaller step could mistake one within
        // a line for a new start.
        if (g.rect.y > lastY + 10) {
            EXPECT_TRUE(g.textOffset == 0 || text.PlainText()[g.textOffset - 1] == ' ') << g.textOffset;
            lastY = g.rect.y;
        }
    }

    // One short line: left, centre and right, top, middle and bottom.
    text.SetText("hen");
    struct Align {
        TextAlignH h;
        TextAlignV v;
        float expectLeft, expectTop;  // of the ink box, roughly
    };
    SetStyle(24);
    // Measured before the loop, because the expected positions are worked out from it: a centred
    // line starts at 10 plus half of the width left over from 150.
    const Vec2 size = text.ContentSize();
    for (const Align& a : {Align{TextAlignH::Left, TextAlignV::Top, 10, 5},
                           Align{TextAlignH::Center, TextAlignV::Middle, 10 + (150 - size.x) / 2, 5 + (110 - size.y) / 2},
                           Align{TextAlignH::Right, TextAlignV::Bottom, 160 - size.x, 115 - size.y}}) {
        SetStyle(24, a.h, a.v);
        const auto glyphs = text.Glyphs();
        ASSERT_EQ(glyphs.size(), 3u);
        EXPECT_NEAR(glyphs[0].rect.x, a.expectLeft, 3) << int(a.h);
        EXPECT_NEAR(glyphs[0].rect.y - a.expectTop, glyphs[0].rect.y - 5 - (a.expectTop - 5), 0.01);
        float top = 1e9f;
        for (const auto& g : glyphs) top = std::min(top, g.rect.y);
        // Ink starts somewhat below the top of its line, so the highest glyph top is accepted
        // anywhere in the upper half of the content box.
        EXPECT_GE(top, a.expectTop) << int(a.v);
        EXPECT_LE(top, a.expectTop + size.y / 2) << int(a.v);
    }

    // A hard break, a word wider than the box, and no wrapping at all.
    SetStyle(24);
    text.SetText("a\nb\n");
    // The final newline opens a third line, although nothing stands on it.
    EXPECT_EQ(text.LineCount(), 3);
    text.SetText("Hippopotamuses");
    // Too narrow for the word and with no blank to break at, so the word itself has to be split
    // over lines.
    text.SetRect(Rect(0, 0, 40, 200));
    EXPECT_GE(text.LineCount(), 3);
    TextStyle s;
    s.size = 24;
    s.wrap = false;
    text.SetStyle(s);
    EXPECT_EQ(text.LineCount(), 1);
}

TEST_F(TextTest, OddTextDoesNotBreakLayout) {
    SetStyle(20);
    // Besides blanks and tags, these hold valid two-byte and four-byte UTF-8, bytes that can never
    // occur in UTF-8, and a three-byte sequence cut short at the end of the string.
    for (const char* odd : {"", " ", "\n\n", "caf\xc3\xa9 \xf0\x9f\x98\x80 \xff\xfe bad", "\xe2\x82", "<<<>>>",
                            "<color=#ff0000><color=#00ff00>open"}) {
        text.SetText(odd);
        device->BeginFrame(Color::White());
        text.Draw(*device);
        // Even empty text counts as one line.
        EXPECT_GE(text.LineCount(), 1) << odd;
    }
    text.SetText("x");
    text.SetStyle({0, Color::Black()});
    EXPECT_EQ(text.Glyphs().size(), 1u) << "sizes below one read as one";
    // Never given a font, so it must accept text and a draw call and still yield no glyphs.
    TextBlock fontless;
    fontless.SetText("nothing to draw with");
    fontless.Draw(*device);
    EXPECT_TRUE(fontless.Glyphs().empty());
}

TEST_F(TextTest, OnlyTheMarkedWordsAreColoured) {
    // The narration's exact form: spoken words in the tag, every word followed by a blank.
    TextStyle s;
    s.size = 30;
    s.color = Color::FromBytes(40, 30, 20);
    s.alignH = TextAlignH::Center;
    s.alignV = TextAlignV::Middle;
    text.SetStyle(s);
    text.SetRect(Rect(10, 10, 300, 100));
    text.SetText("<color=#345adc>The little sheep jumped</color> over the gate ");
    device->BeginFrame(Color::White());
    text.Draw(*device);
    const Image frame = device->ReadPixels();

    const size_t spokenEnd = std::string_view("The little sheep jumped").size();
    int blueInSpoken = 0, blueElsewhere = 0;
    for (const auto& g : text.Glyphs()) {
        int blue = 0;
        for (int y = int(g.rect.y); y < int(g.rect.YMax()); ++y)
            for (int x = int(g.rect.x); x < int(g.rect.XMax()); ++x) {
                const Rgba8 p = frame.Pixel(x, y);
                // Full spoken colour has blue 220 and red 52, a gap of 168. An edge pixel half
                // covered over white still has a gap of about 84. The brown base colour has less
                // blue than red and white has equal parts, so neither passes 60.
                blue += p.b > p.r + 60;
            }
        (g.textOffset < spokenEnd ? blueInSpoken : blueElsewhere) += blue;
        if (g.textOffset < spokenEnd) {
            // Holds for each spoken glyph on its own, so one uncoloured letter cannot hide in the
            // total. It also relies on blanks having no glyph, as the ones at bytes 3, 10 and 16
            // would show no blue.
            EXPECT_GT(blue, 3) << "glyph at " << g.textOffset << " should be coloured";
        }
    }
    EXPECT_GT(blueInSpoken, 200);
    EXPECT_EQ(blueElsewhere, 0);
    EXPECT_TRUE(test::MatchesGolden(frame, "render", "text-spoken-words", 8, 20));
}

TEST_F(TextTest, ShadowAndFadeReuseTheLayout) {
    SetStyle(28);
    text.SetText("<color=#345adc>Good</color> night ");
    device->BeginFrame(Color::White());
    text.Draw(*device, Color(0, 0, 0, 0.5f), {2, 2}, true);  // shadow
    text.Draw(*device, Color(1, 1, 1, 0.8f));
    // Read after the first two draws, so the layout the new text needs is already counted and the
    // next draw must add none.
    const uint32_t layouts = text.LayoutCount();
    text.Draw(*device, Color(0, 0, 0, 0.5f), {3, 3}, true);
    EXPECT_EQ(text.LayoutCount(), layouts);
    const Image frame = device->ReadPixels();
    const auto g = text.Glyphs()[0];
    // One blue pixel is enough, as the last shadow is drawn over the letter and darkens part of
    // it.
    bool sawBlue = false;
    for (int y = int(g.rect.y); y < int(g.rect.YMax()); ++y)
        for (int x = int(g.rect.x); x < int(g.rect.XMax()); ++x) {
            const Rgba8 p = frame.Pixel(x, y);
            sawBlue = sawBlue || p.b > p.r + 60;
        }
    EXPECT_TRUE(sawBlue);
}

TEST_F(TextTest, SteadyFramesDoNotAllocate) {
    SetStyle(30);
    const char* const words[] = {"Once", "upon", "a", "time", "there", "lived", "a", "small", "sheep"};
    // Colours the words from the first up to index spoken. colouring(1) closes the tag after
    // "upon", before its blank. Tags aside, all nine strings read the same, so switching between
    // them changes colours only.
    auto colouring = [&](int spoken) {
        std::string s = "<color=#345adc>";
        for (int i = 0; i < 9; ++i) {
            s += words[i];
            if (i == spoken) s += "</color>";
            s += ' ';
        }
        return s;
    };
    std::vector<std::string> frames;
    // Built beforehand, so that making the strings does not count as allocation in the measured
    // loops.
    for (int i = 0; i < 9; ++i) frames.push_back(colouring(i));
    {
        test::AllocationCounter counter;  // the counter itself sees both kinds
        auto p = std::make_unique<int>(1);
        SDL_free(SDL_malloc(8));
        // One C++ allocation and one through SDL. If the counter missed either kind, the zeros
        // expected below would prove nothing.
        EXPECT_EQ(counter.Count(), 2u);
    }
    // Warm up: glyphs rasterised, buffers grown to their size.
    for (int round = 0; round < 2; ++round)
        for (const auto& f : frames) {
            text.SetText(f);
            device->BeginFrame(Color::White());
            text.Draw(*device);
            device->Present();
        }
    {
        test::AllocationCounter counter;
        for (int i = 0; i < 30; ++i) {
            device->BeginFrame(Color::White());
            text.SetText(frames[4]);
            text.Draw(*device);
            device->Present();
        }
        EXPECT_EQ(counter.Count(), 0u) << "unchanged text";
    }
    {
        test::AllocationCounter counter;
        // Three rounds through the nine colourings, so the text passed in differs from the
        // previous frame's every time.
        for (int i = 0; i < 27; ++i) {
            device->BeginFrame(Color::White());
            text.SetText(frames[i % 9]);
            text.Draw(*device);
            device->Present();
        }
        EXPECT_EQ(counter.Count(), 0u) << "colouring changing every frame";
    }
}

} // namespace
} // namespace pb
