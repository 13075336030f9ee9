// The real book's dress-up page, end to end: in read-and-play the reader
// drags each garment onto Tobbin with the pointer, as the headless player's
// press, move and release do; in read-only Tobbin dresses himself in time
// with the page's narration, or step by step with its passages.
#include "activities/DragClothes.h"
#include "activities/DressUpController.h"
#include "book/MyCanvas.h"
#include "book/NextPageButton.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/UIImage.h"
#include "support/BookDriver.h"
#include "support/TempFolder.h"
#include <SDL_image.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace pb::test {
namespace {

namespace fs = std::filesystem;
using PID = TheBook::PAGE_ID;
using GS = DragClothes::STATE;
using ITEM = DragClothes::CLOTHING_ITEM;
constexpr int TURN_FRAMES = 150;

struct Rgb {
    int r = 0, g = 0, b = 0;
};
constexpr Rgb ROBE_PURPLE{111, 91, 208};
constexpr Rgb PYJAMA_BLUE{168, 212, 240};

class DressUpBookTest : public ::testing::Test {
protected:
    void TearDown() override { d.reset(); }

    // From the title, in a mode, with the words and the voice on or off, to
    // the dress-up page at rest.
    void OpenDressUp(const char* modeButton, bool bWords = true, bool bVoice = true) {
        d = std::make_unique<BookDriver>();
        ASSERT_TRUE(d->started());
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(PID::TITLE) && d->Book()->m_TitlePage; }, 60));
        if (!bWords) {
            ASSERT_TRUE(d->Click("WordsButton"));
        }
        if (!bVoice) {
            ASSERT_TRUE(d->Click("VoiceButton"));
        }
        Turn(modeButton, d->Book()->m_FirstPage);
        ASSERT_TRUE(d->ReadOnTo("DRESS_UP")) << "on " << d->PageName();
        controller = DressUpController::g_Inst.Get();
        ASSERT_NE(controller, nullptr);
        for (size_t i = 0; i < 4; ++i) items[i] = controller->m_aItems[i].Get();
    }
    void Turn(const std::string& button, PID expect) {
        ASSERT_TRUE(d->Click(button));
        ASSERT_TRUE(d->RunUntil([&] { return d->AtRestOn(expect); }, TURN_FRAMES)) << "not at rest on " << PageName(expect);
    }

    // One frame, noting what a reader notices: a new clip on the narration
    // source, a new passage shown, the dress-up sound starting.
    void Frame() {
        d->Frame();
        const AudioSource* src = d->Book()->m_NarrationAudioSource.Get();
        const std::string clip = src && src->IsPlaying() && src->Clip() ? src->Clip()->Name() : "";
        if (!clip.empty() && clip != m_LastClip) heard.push_back(clip);
        m_LastClip = clip;
        const NarrationElement* e = d->Book()->m_OverrideNarration.Get();
        const std::string shown = e ? e->GetGameObject()->Name() : "";
        if (!shown.empty() && (passages.empty() || passages.back() != shown)) passages.push_back(shown);
        const AudioSource* sound = controller ? controller->m_DressUpAudioSource.Get() : nullptr;
        const bool on = sound && sound->IsPlaying() && sound->GetTime() < 0.1f;
        if (on && !m_bSoundWasOn) ++sounds;
        m_bSoundWasOn = on;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    bool RunUntil(const std::function<bool()>& pred, int maxFrames) {
        for (int i = 0; i < maxFrames && !pred(); ++i) Frame();
        return pred();
    }

    Vec2 ScreenOf(const GameObject& go) {
        Vec2 p;
        std::string err;
        EXPECT_TRUE(ScriptPlayer::ScreenPointOf(const_cast<GameObject*>(&go), p, err)) << err;
        return p;
    }
    // A child's touch: press on the garment, slide the finger a little, let go.
    void Touch(const DragClothes& c) {
        const Vec2 at = ScreenOf(*c.GetGameObject());
        ScriptPlayer::QueuePress(at);
        Frame();
        for (int i = 1; i <= 3; ++i) {
            Pointer(InputEvent::Type::PointerMove,
                    at + Vec2{15.0f * static_cast<float>(i), -8.0f * static_cast<float>(i)});
            Frame();
        }
        ScriptPlayer::QueueRelease(at + Vec2{45, -24});
        Frame();
    }
    // Press on the garment, move it in steps onto its marker, let go there.
    void DragOntoHim(const DragClothes& c) {
        const Vec2 from = ScreenOf(*c.GetGameObject()), to = ScreenOf(*c.m_DestinationMarker->GetGameObject());
        ScriptPlayer::QueuePress(from);
        Frame();
        for (int i = 1; i <= 6; ++i) {
            Pointer(InputEvent::Type::PointerMove, from + (to - from) * (i / 6.0f));
            Frame();
        }
        ScriptPlayer::QueueRelease(to);
        Frame();
    }

    bool Throbbing() const { return d->Book()->m_NextPageButtonScript->IsThrobbing(); }
    bool Dressed() const { return controller->AreAllClothesInCorrectPos(); }
    const GameObject& Canvas() const { return *d->Book()->m_aTheCanvases[static_cast<size_t>(TheBook::CANVAS_TYPE::DRESSING_SCREEN)]; }

    // The colour on screen at a page pixel (x from the left, y from the top of the picture).
    Rgb Shown(Vec2 pagePixel) {
        const std::string file = (m_Dir / ("shot" + std::to_string(m_iShots++) + ".png")).string();
        std::string err;
        EXPECT_TRUE(ScriptHooks::screenshot && ScriptHooks::screenshot(file, err)) << err;
        const pb::Canvas* canvas = Canvas().GetComponent<pb::Canvas>();
        const Vec3 world = canvas->GetTransform().TransformPoint({pagePixel.x / 120 - 8, 4.5f - pagePixel.y / 120, 0});
        const Vec2 screen = RectTransformUtility::WorldToScreenPoint(canvas->WorldCamera(), world);
        Rgb c;
        SDL_Surface* raw = IMG_Load(file.c_str());
        EXPECT_NE(raw, nullptr) << file;
        if (!raw) return c;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        const int x = static_cast<int>(screen.x), y = s->h - 1 - static_cast<int>(screen.y);
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + 4 * x;
        c = {p[0], p[1], p[2]};
        SDL_FreeSurface(s);
        return c;
    }
    static bool Near(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 36; }
    static std::string Str(Rgb c) {
        std::ostringstream o;
        o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
        return o.str();
    }

    // The start of a sentence in the read-only narration: the time of the
    // first word of `words` in the built element's word times.
    static float WordTime(const NarrationElement& e, const std::vector<std::string>& words) {
        std::vector<std::string> all;
        std::istringstream in(e.m_TheText);
        for (std::string w; in >> w;) all.push_back(w);
        auto it = std::search(all.begin(), all.end(), words.begin(), words.end());
        EXPECT_NE(it, all.end()) << words.front();
        const size_t i = static_cast<size_t>(it - all.begin());
        EXPECT_LT(i, e.m_WordStartTimes.size());
        return i < e.m_WordStartTimes.size() ? e.m_WordStartTimes[i] : -1;
    }

    void ExpectUndressed() {
        for (const DragClothes* c : items) {
            EXPECT_EQ(c->m_eState, GS::IDLE) << c->GetGameObject()->Name();
            EXPECT_EQ(c->GetTransform().Position(), c->m_StartPos) << c->GetGameObject()->Name();
            EXPECT_EQ(c->GetTransform().Parent()->GetGameObject(), &Canvas()) << c->GetGameObject()->Name();
            EXPECT_TRUE(c->m_ItemToReplace->IsActiveSelf()) << c->m_ItemToReplace->Name();
            EXPECT_EQ(c->m_ItemToReplaceImage->GetColor().a, 1.0f) << c->m_ItemToReplace->Name();
        }
    }

    std::unique_ptr<BookDriver> d;
    DressUpController* controller = nullptr;
    std::array<DragClothes*, 4> items{};
    std::vector<std::string> heard, passages;
    int sounds = 0;

private:
    TempFolder m_Dir{"pb-dressup", TempFolder::KEEP_WHEN_ASKED};
    int m_iShots = 0;
    std::string m_LastClip;
    bool m_bSoundWasOn = false;
};

TEST_F(DressUpBookTest, InReadAndPlayTheReaderDragsEachGarmentOntoTobbin) {
    OpenDressUp("ReadAndPlayButton");
    EXPECT_TRUE(Canvas().IsActiveInHierarchy());
    EXPECT_EQ(MyCanvas::g_Inst->m_DressUpScreenBackgroudImage->GetSprite(), d->Book()->GetCurrPage()->m_PageImage);
    EXPECT_FALSE(d->Book()->m_TheTextBoxButton->IsActiveSelf());
    ExpectUndressed();
    const Rgb before = Shown({900, 786});
    EXPECT_TRUE(Near(before, PYJAMA_BLUE)) << "pyjama top: " << Str(before);
    RunUntil([&] { return !d->Book()->m_NarrationAudioSource->IsPlaying(); }, 300);
    Frames(10);

    // The hat, both boots, then the robe: one boot alone gets no answer.
    const ITEM order[] = {ITEM::HAT, ITEM::LEFT_BOOT, ITEM::RIGHT_BOOT, ITEM::ROBE};
    for (ITEM e : order) {
        DragClothes& c = *items[static_cast<size_t>(e)];
        DragOntoHim(c);
        EXPECT_EQ(c.m_eState, GS::FINISHED) << c.GetGameObject()->Name();
        EXPECT_EQ(c.GetTransform().Parent()->GetGameObject()->Name(), "Tobbin");
        Frames(30);
        EXPECT_FALSE(c.m_ItemToReplace->IsActiveSelf()) << c.m_ItemToReplace->Name() << " off after 0.75 s";
        if (e != ITEM::ROBE) {
            EXPECT_FALSE(Throbbing());
        }
        RunUntil([&] { return !d->Book()->m_NarrationAudioSource->IsPlaying(); }, 300);
    }
    EXPECT_TRUE(Dressed());
    EXPECT_EQ(sounds, 4) << "a swish for each garment";
    EXPECT_TRUE(RunUntil([&] { return Throbbing(); }, 300)) << "dressed, and the closing read";
    EXPECT_EQ(passages, (std::vector<std::string>{"SayHat", "SayBoots", "SayRobe", "SayOutro"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"narration/dress_up_1.ogg", "narration/dress_up_hat.ogg",
                                               "narration/dress_up_boots.ogg", "narration/dress_up_robe.ogg",
                                               "narration/dress_up_outro.ogg"}));
    EXPECT_FALSE(d->Book()->m_NarrationAudioSource->IsPlaying()) << "the throb waits for the end of the closing";
    EXPECT_FALSE(d->Book()->m_bHaveShownHint) << "the reader was busy";
    const Rgb after = Shown({900, 786});
    EXPECT_TRUE(Near(after, ROBE_PURPLE)) << "robe: " << Str(after);
    const Rgb hat = Shown({1000, 420});
    EXPECT_TRUE(Near(hat, ROBE_PURPLE)) << "hat over the nightcap: " << Str(hat);

    // Every visit starts again in pyjamas.
    Turn("PrevPageButton", d->Book()->GetCurrPage()->GetPrevPageID());
    Turn("NextPageButton", PageId("DRESS_UP"));
    ExpectUndressed();
    EXPECT_FALSE(Throbbing());
}

// Read-only with the words off: the page plays its whole read-only narration,
// and each garment goes on the frame its sentence starts.
TEST_F(DressUpBookTest, InReadOnlyTobbinDressesHimselfInTimeWithTheNarration) {
    OpenDressUp("ReadOnlyButton", /*bWords*/ false);
    const AudioSource& src = *d->Book()->m_NarrationAudioSource;
    ASSERT_TRUE(src.IsPlaying());
    EXPECT_EQ(src.Clip()->Name(), "narration/dress_up_read_only.ogg");
    EXPECT_EQ(src.Clip(), controller->m_NormalNarration);

    std::string err;
    GameObject* whole = ScriptPlayer::ResolveObjectPath("Book/Canvases/DressUpScreen/DressUpController/SayReadOnly", err);
    ASSERT_NE(whole, nullptr) << err;
    const NarrationElement& e = *whole->GetComponent<NarrationElement>();
    ASSERT_EQ(e.m_TheSample, src.Clip());
    const std::vector<std::string> starts[] = {{"First,"}, {"Next,"}, {"Then"}, {"the", "right", "one."}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(items[i]->m_fTriggerTimeInReadOnlyNarration, WordTime(e, starts[i]), 0.002f)
            << items[i]->GetGameObject()->Name() << ": the scene's trigger time is the start of its sentence";

    // The position each frame's update sees is the one the frame before left.
    std::array<float, 4> sentAt{-1, -1, -1, -1}, seenBefore{-1, -1, -1, -1}, placedAt{-1, -1, -1, -1};
    float seen = d->Book()->GetNarrationSamplePlayPosition(), previous = -1;
    while (src.IsPlaying()) {
        Frame();
        for (size_t i = 0; i < 4; ++i) {
            if (sentAt[i] < 0 && items[i]->m_eState != GS::IDLE) {
                sentAt[i] = seen;
                seenBefore[i] = previous;
            }
            if (placedAt[i] < 0 && items[i]->m_eState == GS::FINISHED) placedAt[i] = seen;
        }
        previous = seen;
        seen = d->Book()->GetNarrationSamplePlayPosition();
    }
    for (size_t i = 0; i < 4; ++i) {
        const float t = items[i]->m_fTriggerTimeInReadOnlyNarration;
        EXPECT_GE(sentAt[i], t) << items[i]->GetGameObject()->Name();
        EXPECT_LT(seenBefore[i], t) << items[i]->GetGameObject()->Name() << " waited past its time";
        EXPECT_GT(placedAt[i], t);
        EXPECT_LT(placedAt[i], t + 1.0f) << items[i]->GetGameObject()->Name() << " is on within a second";
    }
    EXPECT_TRUE(Dressed());
    EXPECT_EQ(sounds, 4);
    EXPECT_TRUE(passages.empty()) << "read-only placements are not answered";
    Frames(5);
    EXPECT_TRUE(Throbbing()) << "dressed, and the clip over";
}

// Read-only with voice and words: the book steps through the answers by
// itself at the end of each passage, sending the garments with them, and the
// next-page button throbs once the closing has been read.
TEST_F(DressUpBookTest, InReadOnlyWithTheWordsTheGarmentsGoOnWithTheirPassages) {
    OpenDressUp("ReadOnlyButton");
    std::array<std::string, 4> passageWhenSent;
    bool throbbedEarly = false;
    int leftBootFrame = -1, rightBootFrame = -1;
    for (int f = 0; f < 40 * 30 && !Throbbing(); ++f) {
        Frame();
        for (size_t i = 0; i < 4; ++i)
            if (passageWhenSent[i].empty() && items[i]->m_eState != GS::IDLE)
                passageWhenSent[i] = passages.empty() ? "intro" : passages.back();
        if (leftBootFrame < 0 && items[2]->m_eState == GS::AUTO_GO_TO_DEST) leftBootFrame = f;
        if (rightBootFrame < 0 && items[3]->m_eState == GS::AUTO_GO_TO_DEST) rightBootFrame = f;
        throbbedEarly = throbbedEarly || (Throbbing() && controller->m_eState != DressUpController::STATE::OUTRO);
    }
    EXPECT_EQ(passages, (std::vector<std::string>{"SayHat", "SayRobe", "SayBoots", "SayOutro"}));
    EXPECT_EQ(passageWhenSent, (std::array<std::string, 4>{"SayHat", "SayRobe", "SayBoots", "SayBoots"}));
    EXPECT_NEAR(rightBootFrame - leftBootFrame, 23, 1) << "the right boot follows 0.75 s later";
    EXPECT_TRUE(Dressed());
    EXPECT_FALSE(throbbedEarly);
    EXPECT_TRUE(Throbbing());
    EXPECT_FALSE(d->Book()->m_NarrationAudioSource->IsPlaying()) << "after the closing";
}

// Turning the page while Tobbin answers a garment: the next page is read from
// its own passages, with nothing of the dress-up page's narration left over.
TEST_F(DressUpBookTest, TurningAwayDuringAnAnswerLeavesNoNarrationBehind) {
    OpenDressUp("ReadAndPlayButton");
    RunUntil([&] { return !d->Book()->m_NarrationAudioSource->IsPlaying(); }, 300);
    DragOntoHim(*items[0]);
    ASSERT_TRUE(RunUntil([&] { return !heard.empty() && heard.back() == controller->m_NarrationElementHat->m_TheSample->Name(); }, 30));
    ASSERT_EQ(d->Book()->m_OverrideNarration.Get(), controller->m_NarrationElementHat.Get());
    Turn("NextPageButton", PageId("SEARCHING"));
    const TheBook& book = *d->Book();
    EXPECT_EQ(book.m_OverrideNarration.Get(), nullptr);
    EXPECT_EQ(book.m_QueuedOverrideNarration.Get(), nullptr);
    EXPECT_EQ(book.m_QueuedNarrationContainer.Get(), nullptr);
    ASSERT_NE(book.m_CurrNarration.Get(), nullptr);
    EXPECT_EQ(book.m_CurrNarration.Get(), book.GetCurrPage()->m_NarrationContainer.Get());
    EXPECT_EQ(book.m_iCurrNarrationIndex, 0);
    EXPECT_EQ(book.m_NarrationAudioSource->Clip(), book.m_CurrNarration->At(0)->m_TheSample);
}

// Read-only, in each setting of the voice and the words: a child touches
// every garment while the book is sending it to Tobbin. The touch does not
// stop it; the page ends with him dressed and the next-page button throbs.
struct ReadOnlySetting {
    const char* name;
    bool bVoice, bWords;
};
void PrintTo(const ReadOnlySetting& s, std::ostream* os) { *os << s.name; }

class DressUpReadOnlyTouchTest : public DressUpBookTest, public ::testing::WithParamInterface<ReadOnlySetting> {};

TEST_P(DressUpReadOnlyTouchTest, TouchingAGarmentOnItsWayDoesNotStopIt) {
    const ReadOnlySetting s = GetParam();
    OpenDressUp("ReadOnlyButton", s.bWords, s.bVoice);
    std::array<bool, 4> touched{};
    const bool stepping = !s.bVoice && s.bWords;
    int sinceStep = 0;
    for (int f = 0; f < 60 * 30 && !(Dressed() && Throbbing()); ++f) {
        for (size_t i = 0; i < 4; ++i) {
            const GS st = items[i]->m_eState;
            if (!touched[i] && (st == GS::AUTO_GO_TO_DEST || st == GS::DELAY_AUTO_GO_TO_DEST)) {
                Touch(*items[i]);
                touched[i] = true;
            }
        }
        // With the voice off the reader steps through the passages, a press every two seconds.
        if (stepping && ++sinceStep >= 60 && d->Book()->m_TheTextBoxButton->IsActiveSelf()) {
            ASSERT_TRUE(d->Click("NextTextButton"));
            sinceStep = 0;
        }
        Frame();
    }
    EXPECT_EQ(touched, (std::array<bool, 4>{true, true, true, true})) << "every garment was touched on its way";
    for (const DragClothes* c : items) EXPECT_EQ(c->m_eState, GS::FINISHED) << c->GetGameObject()->Name();
    EXPECT_TRUE(Throbbing());
    const Rgb hat = Shown({1000, 420});
    EXPECT_TRUE(Near(hat, ROBE_PURPLE)) << "the hat over the nightcap: " << Str(hat);
}

INSTANTIATE_TEST_SUITE_P(EachSetting, DressUpReadOnlyTouchTest,
                         ::testing::Values(ReadOnlySetting{"VoiceAndWords", true, true},
                                           ReadOnlySetting{"VoiceOnly", true, false},
                                           ReadOnlySetting{"WordsOnly", false, true},
                                           ReadOnlySetting{"Neither", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A garment let go away from Tobbin glides back to its peg and comes to rest
// there, though the dressing canvas stands far from the world's origin (where
// the last steps of a glide are a fraction of a float step).
TEST_F(DressUpBookTest, AGarmentDroppedInTheWrongPlaceComesToRestAtItsPeg) {
    OpenDressUp("ReadAndPlayButton");
    // Where each is let go, in screen pixels from where it hangs.
    const Vec2 drops[] = {{22, 14}, {59, 14}, {96, -27}};
    for (Vec2 drop : drops) {
        for (DragClothes* c : items) {
            const Vec2 from = ScreenOf(*c->GetGameObject());
            ScriptPlayer::QueuePress(from);
            Frame();
            for (int i = 1; i <= 4; ++i) {
                Pointer(InputEvent::Type::PointerMove, from + drop * (static_cast<float>(i) / 4.0f));
                Frame();
            }
            ScriptPlayer::QueueRelease(from + drop);
            Frame();
            ASSERT_EQ(c->m_eState, GS::RETURNING_TO_START) << c->GetGameObject()->Name();
        }
        const bool rested =
            RunUntil([&] { return std::all_of(items.begin(), items.end(), [](auto* c) { return c->m_eState == GS::IDLE; }); },
                     12 * 30);
        for (const DragClothes* c : items)
            EXPECT_EQ(c->m_eState, GS::IDLE) << c->GetGameObject()->Name() << " let go at (" << drop.x << ", " << drop.y
                                             << "), still " << Vec3::Distance(c->GetTransform().Position(), c->m_StartPos)
                                             << " from its peg";
        ASSERT_TRUE(rested);
        EXPECT_FALSE(Throbbing());
    }
}

} // namespace
} // namespace pb::test
