// The real book's title letters and searching page: the title spelled out
// about 2.8 s after the book opens and again after every turn back to it, and
// the three figures peeping out as the searching page is read.
#include "activities/AnimateTobbinTransform.h"
#include "activities/WardrobeBedShed.h"
#include "narration/AnimatedLetter.h"
#include "narration/TitleLetters.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Image.h"
#include "platform/render/TextureAsset.h"
#include "platform/render/detail/RenderSystem.h"
#include "platform/ui/RectTransform.h"
#include "support/BookDriver.h"
#include <algorithm>
#include <cstdlib>

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
using TSTATE = TitleLetters::STATE;
using MSTATE = AnimateTobbinTransform::STATE;
constexpr int N = TitleLetters::LETTER_COUNT;

int Shown(const TitleLetters& t) {
    int n = 0;
    for (const auto& l : t.m_aLetters) n += l && l->IsActiveSelf();
    return n;
}

// Frames until every letter is shown; the seconds that took.
float SecondsUntilSpelled(BookDriver& d, const TitleLetters& t) {
    const float from = Time::GetTime();
    EXPECT_TRUE(d.RunUntil([&] { return Shown(t) == N; }, 200));
    return Time::GetTime() - from;
}

TEST(TitleAndSearchingTest, TheTitleIsSpelledOutWhenTheBookOpensAndAfterEveryTurnBack) {
    BookDriver d;
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return TitleLetters::g_Inst && d.Book() && d.Book()->GetCurrPage(); }, 60));
    TitleLetters& t = *TitleLetters::g_Inst;
    EXPECT_EQ(t.m_eState, TSTATE::INIT) << "the book's start ran the title's post-turn hook";
    for (int i = 0; i < N; ++i) ASSERT_TRUE(t.m_aAnimatedLetters[static_cast<size_t>(i)]) << "letter " << i;
    // The frame the book started counts as the sequence's first.
    const float took = SecondsUntilSpelled(d, t) + 1.0f / 30.0f;
    EXPECT_GE(took, 2.78f);
    EXPECT_LE(took, 2.78f + 0.2f);
    EXPECT_TRUE(t.m_AudioSource->IsPlaying()) << "the dot's own sound";
    EXPECT_FLOAT_EQ(t.m_AudioSource->Pitch(), 1.5f);
    d.Frames(20);
    for (int i = 0; i < N; ++i) {
        const float rest = i >= 15 && i <= 28 ? 0.45f : 0.75f; // the resting scales the art asks for
        EXPECT_NEAR(t.m_aLetters[static_cast<size_t>(i)]->GetTransform().LocalScale().x, rest, 1e-5f) << "letter " << i;
    }

    ASSERT_TRUE(d.Click("ReadOnlyButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(d.Book()->m_FirstPage); }, 150));
    ASSERT_TRUE(d.Click("HomeButton"));
    // The turn back shows an empty title and holds it until the turn is over.
    bool sawTurn = false;
    ASSERT_TRUE(d.RunUntil(
        [&] {
            if (d.Book()->IsTurningPage()) {
                sawTurn = true;
                EXPECT_EQ(Shown(t), 0) << "a letter popped during the turn";
                EXPECT_EQ(t.m_eState, TSTATE::PAGE_TURN);
            }
            return d.AtRestOn(PID::TITLE);
        },
        150));
    EXPECT_TRUE(sawTurn);
    EXPECT_EQ(t.m_eState, TSTATE::INIT);
    EXPECT_EQ(Shown(t), 0);
    const float again = SecondsUntilSpelled(d, t);
    EXPECT_GE(again, 2.78f - 1.0f / 30.0f);
    EXPECT_LE(again, 2.78f + 0.2f);
}

struct Figures {
    AnimateTobbinTransform* at[3];
    explicit Figures(const WardrobeBedShed& w)
        : at{w.m_WardrobeTobbin.Get(), w.m_BedTobbin.Get(), w.m_ShedTobbin.Get()} {}
};

// Read with voice and words (or with the words off, from the whole-page
// clip): the wardrobe figure first, then the bed's, then the shed's, none
// during the turn, and all three at their end places with their eyes on the
// reader once the page has been read.
void ReadTheSearchingPage(bool bWords) {
    BookDriver d;
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    if (!bWords) {
        ASSERT_TRUE(d.Click("WordsButton"));
    }
    ASSERT_TRUE(d.Click("ReadOnlyButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(d.Book()->m_FirstPage); }, 150));
    ASSERT_TRUE(d.ReadOnUntilNextIs("SEARCHING")) << "on " << d.PageName();
    ASSERT_TRUE(d.Click("NextPageButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.Book()->m_bTurningForward && WardrobeBedShed::g_Inst; }, 150));
    const Figures f(*WardrobeBedShed::g_Inst);
    for (auto* m : f.at) ASSERT_NE(m, nullptr);
    ASSERT_TRUE(d.RunUntil(
        [&] {
            if (d.AtRestOn(PageId("SEARCHING"))) return true;
            for (auto* m : f.at) EXPECT_EQ(m->m_eState, MSTATE::AT_START) << "moved during the turn";
            return false;
        },
        150));
    // Frame 0 is the one that ended the turn.
    int firstFrame[3] = {-1, -1, -1};
    for (int k = 0; k < 3; ++k)
        if (f.at[k]->m_eState != MSTATE::AT_START) firstFrame[k] = 0;
    int frame = 0;
    TheBook& b = *d.Book();
    const float until = Time::GetTime() + 20.0f;
    while (Time::GetTime() < until && !(b.HaveFinishedNarrationTextOnThisPage() && frame > 30)) {
        d.Frame();
        ++frame;
        for (int k = 0; k < 3; ++k)
            if (firstFrame[k] < 0 && f.at[k]->m_eState != MSTATE::AT_START) firstFrame[k] = frame;
    }
    ASSERT_TRUE(b.HaveFinishedNarrationTextOnThisPage()) << "the page was not read to its end";
    d.Frames(30); // the last figure's move and its eyes
    EXPECT_EQ(firstFrame[0], 0) << "the wardrobe figure as soon as the turn is over";
    EXPECT_LT(firstFrame[0], firstFrame[1]);
    EXPECT_LT(firstFrame[1], firstFrame[2]);
    if (!bWords) {
        EXPECT_NEAR((firstFrame[1] - firstFrame[0]) / 30.0f, 1.5f, 0.1f);
        EXPECT_NEAR((firstFrame[2] - firstFrame[0]) / 30.0f, 3.3f, 0.1f);
    }
    for (auto* m : f.at) {
        EXPECT_EQ(m->m_eState, MSTATE::AT_DESTINATION) << m->GetGameObject()->Name();
        const Vec3 at = m->GetTransform().Position(), end = m->m_End->Position();
        EXPECT_NEAR(at.x, end.x, 1e-4f) << m->GetGameObject()->Name();
        EXPECT_NEAR(at.y, end.y, 1e-4f) << m->GetGameObject()->Name();
        EXPECT_NEAR(m->GetTransform().Rotation().EulerAngles().z, 0.0f, 1e-2f) << m->GetGameObject()->Name();
        EXPECT_EQ(m->m_Eyes->LocalPosition(), m->m_EyesEndPos->LocalPosition()) << m->GetGameObject()->Name();
    }
}

// Where a figure's rectangle lies on the page's picture (pixels, y down).
struct PictureBox {
    int x0, y0, x1, y1;
};

PictureBox OnThePicture(const Camera& cam, const AnimateTobbinTransform& figure) {
    Vec3 corners[4];
    figure.GetComponent<RectTransform>()->GetWorldCorners(corners);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const Vec3& c : corners) {
        const Vec3 px = cam.WorldToScreenPoint(c);
        x0 = std::min(x0, px.x), x1 = std::max(x1, px.x);
        y0 = std::min(y0, 1080.0f - px.y), y1 = std::max(y1, 1080.0f - px.y);
    }
    return {std::max(0, static_cast<int>(x0)), std::max(0, static_cast<int>(y0)), std::min(1920, static_cast<int>(x1)),
            std::min(1080, static_cast<int>(y1))};
}

Image CopyOf(const Image& image) {
    Image copy = Image::Create(image.Width(), image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) copy.SetPixel(x, y, image.Pixel(x, y));
    return copy;
}

// Pixels of the box where two drawings of the page differ.
int Differing(const Image& page, const Image& reference, const PictureBox& b) {
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const Rgba8 p = page.Pixel(x, y), r = reference.Pixel(x, y);
            n += std::abs(p.r - r.r) + std::abs(p.g - r.g) + std::abs(p.b - r.b) > 30;
        }
    return n;
}

// Until a figure comes out, nothing of him shows: where the bed's and the
// shed's figures wait (from the page's arrival through the pause before each
// one moves), the page is drawn as it is with the figures taken away, no hat
// tip or ear beside the blanket or the door. Once out, he is seen.
TEST(TitleAndSearchingTest, TheFiguresAreNotSeenBeforeTheyComeOut) {
    BookDriver d;
    ASSERT_TRUE(d.started());
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    ASSERT_TRUE(d.Click("ReadOnlyButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(d.Book()->m_FirstPage); }, 150));
    ASSERT_TRUE(d.ReadOnTo("SEARCHING")) << "on " << d.PageName();
    const Figures f(*WardrobeBedShed::g_Inst);
    TheBook& b = *d.Book();
    RenderDevice* device = RenderSystem::Device();
    ASSERT_NE(device, nullptr);
    const Camera& cam = *b.m_PageCamera;
    AnimateTobbinTransform* waiting[] = {f.at[1], f.at[2]};
    PictureBox boxes[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(waiting[k]->m_eState, MSTATE::AT_START) << waiting[k]->GetGameObject()->Name();
        boxes[k] = OnThePicture(cam, *waiting[k]);
        ASSERT_GT((boxes[k].x1 - boxes[k].x0) * (boxes[k].y1 - boxes[k].y0), 1000);
    }
    // The page as it is drawn with no figure at all, for one frame.
    for (AnimateTobbinTransform* m : f.at) m->GetGameObject()->SetActive(false);
    d.Frame();
    const Image without = CopyOf(b.m_RT0->Pixels(*device));
    for (AnimateTobbinTransform* m : f.at) m->GetGameObject()->SetActive(true);
    // Each frame the figure still stands where it starts (waiting, or
    // triggered and pausing before the move), until the shed's is out.
    int checked[2] = {0, 0}, worst[2] = {0, 0};
    const char* worstWhen[2] = {"", ""};
    const float until = Time::GetTime() + 30.0f;
    while (Time::GetTime() < until && f.at[2]->m_eState != MSTATE::AT_DESTINATION) {
        d.Frame();
        for (int k = 0; k < 2; ++k) {
            AnimateTobbinTransform& m = *waiting[k];
            const bool atStart = m.GetTransform().Position() == m.m_Start->Position();
            if (!atStart || (m.m_eState == MSTATE::AT_START && checked[k] > 0)) continue;
            const int n = Differing(b.m_RT0->Pixels(*device), without, boxes[k]);
            if (n > worst[k]) worst[k] = n, worstWhen[k] = EnumName(m.m_eState);
            ++checked[k];
        }
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_GT(checked[k], 5) << waiting[k]->GetGameObject()->Name() << " seen waiting and pausing";
        EXPECT_EQ(worst[k], 0) << waiting[k]->GetGameObject()->Name() << " (" << worstWhen[k] << "): " << worst[k]
                               << " pixels of his box differ from the page without him";
    }
    ASSERT_EQ(f.at[2]->m_eState, MSTATE::AT_DESTINATION);
    d.Frames(2);
    for (AnimateTobbinTransform* m : f.at) {
        EXPECT_GT(Differing(b.m_RT0->Pixels(*device), without, OnThePicture(cam, *m)), 3000)
            << m->GetGameObject()->Name() << " out";
        EXPECT_TRUE(m->IsShown()) << m->GetGameObject()->Name();
    }
}

TEST(TitleAndSearchingTest, TheSearchingFiguresFollowThePassages) { ReadTheSearchingPage(true); }
TEST(TitleAndSearchingTest, TheSearchingFiguresFollowTheWholePageClip) { ReadTheSearchingPage(false); }

} // namespace
} // namespace pb::test
