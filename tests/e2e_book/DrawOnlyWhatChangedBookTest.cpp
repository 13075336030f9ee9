// The real book drawn only where it changed, against the same run drawn
// whole every frame: a read from the title to the credits, and a visit to a
// page's jigsaw, compared frame by frame, pixel for pixel.
#include "activities/SearchPage.h"
#include "book/NextPageButton.h"
#include "jigsaw/AppManager.h"
#include "platform/render/detail/RenderSystem.h"
#include "render/GoldenImage.h"
#include "support/BookDriver.h"

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace pb::test {
namespace {


uint64_t FrameHash(const Image& img) {
    DrawHash h;
    const SDL_Surface* s = img.Surface();
    for (int y = 0; y < img.Height(); ++y)
        h.Add(static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch,
              static_cast<size_t>(img.Width()) * 4);
    return h.Value();
}

Image Screen() {
    RenderDevice* d = RenderSystem::Device();
    d->SetTarget(nullptr);
    return d->ReadPixels();
}

// Runs `read` twice: drawn whole (recording each frame), then only where it
// changed (comparing each frame with the first run's).
void CompareRuns(const std::string& name, double dt, const std::function<void(BookDriver&)>& read) {
    std::vector<uint64_t> frames;
    auto configure = [dt](EngineConfig& c) { c.fixedDt = dt; };
    {
        BookDriver whole(640, 360, "", "", false, configure);
        ASSERT_TRUE(whole.started());
        RenderSystem::Device()->SetDrawOnlyWhatChanged(false);
        Engine::Get().SetFrameHook([&] { frames.push_back(FrameHash(Screen())); });
        read(whole);
        Engine::Get().SetFrameHook(nullptr);
        if (::testing::Test::HasFatalFailure()) return;
    }
    BookDriver changed(640, 360, "", "", false, configure);
    ASSERT_TRUE(changed.started());
    size_t frame = 0, mismatches = 0, shown = 0;
    Engine::Get().SetFrameHook([&] {
        RenderDevice* d = RenderSystem::Device();
        shown += d->LastFramePresented();
        const Image img = Screen();
        if (frame < frames.size() && FrameHash(img) != frames[frame] && mismatches++ == 0)
            ADD_FAILURE() << name << ": frame " << frame << " differs from the frame drawn whole; it is in "
                          << WriteActual(img, "e2e_book", name + "-first-difference.png");
        ++frame;
    });
    read(changed);
    Engine::Get().SetFrameHook(nullptr);
    EXPECT_EQ(frame, frames.size()) << name << ": the two runs took different numbers of frames";
    EXPECT_EQ(mismatches, 0u) << name;
    EXPECT_EQ(RenderSystem::Device()->PassMismatches(), 0u) << name << ": a frame's two passes drew differently";
    // Reading, most frames change something; but not all of them.
    EXPECT_LT(shown, frames.size()) << name;
}

// As the headless tour reads: read-only, the next page whenever the button
// throbs, and the search's wand (or the button) after a pause.
void ReadToTheCredits(BookDriver& d) {
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(TheBook::PAGE_ID::TITLE); }, 100));
    d.Frames(5);
    ASSERT_TRUE(d.Click("ReadOnlyButton"));
    const TheBook::PAGE_ID credits = PageId("CREDITS");
    const int patience = 200; // frames at rest without a throb before the reader taps
    int waited = 0;
    for (int i = 0; i < 6000 && !d.AtRestOn(credits); ++i) {
        TheBook* book = d.Book();
        Page* page = book ? book->GetCurrPage() : nullptr;
        if (!page || book->IsTurningPage() || book->m_eTurningState != TheBook::TURNING_STATE::IDLE) {
            waited = 0;
            d.Frame();
            continue;
        }
        const NextPageButton* next = book->m_NextPageButtonScript.Get();
        if ((next && next->IsThrobbing()) || ++waited >= patience) {
            waited = 0;
            // The search's wand is on show only on its page.
            GameObject* wand = SearchPage::g_Inst ? SearchPage::g_Inst->m_SearchingButtonWand.Get() : nullptr;
            ASSERT_TRUE(d.Click(wand && wand->IsActiveInHierarchy() ? "WandButton" : "NextPageButton"));
            continue;
        }
        d.Frame();
    }
    ASSERT_TRUE(d.AtRestOn(credits)) << "stopped on " << d.PageName();
    d.Frames(30);
}

TEST(DrawOnlyWhatChangedBookTest, AReadFromTheTitleToTheCreditsMatchesTheWholeDrawingEveryFrame) {
    // A coarser step than 30 frames a second keeps the read short under the
    // sanitizers; every page, turn, finish and activity still goes by.
    CompareRuns("read-through", 0.1, ReadToTheCredits);
}

TEST(DrawOnlyWhatChangedBookTest, AJigsawVisitMatchesTheWholeDrawingEveryFrame) {
    CompareRuns("jigsaw", 1.0 / 30.0, [](BookDriver& d) {
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(TheBook::PAGE_ID::TITLE); }, 100));
        d.Frames(5);
        ASSERT_TRUE(d.Click("ReadAndPlayButton"));
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn("BED"); }, 200));
        d.Frames(10);
        ASSERT_TRUE(d.Click("JigsawButton"));
        AppManager* app = AppManager::g_Inst.Get();
        ASSERT_TRUE(d.RunUntil([&] { return app->m_JigsawContainer->IsActiveInHierarchy(); }, 30));
        d.Frames(120);  // the pieces fly out and settle
        ASSERT_TRUE(d.Click("LeaveJigsawButton"));
        ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn("BED") && app->m_TheBookContainer->IsActiveInHierarchy(); }, 60));
        d.Frames(30);
    });
}

} // namespace
} // namespace pb::test
