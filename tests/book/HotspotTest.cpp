// Sound hotspots of a page picture.
#include "book/Page.h"
#include "book/PageSoundEffect.h"
#include "book/TheBook.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Scene.h"
#include "audio/AudioTestUtil.h"
#include "support/EngineFixture.h"

namespace pb {
namespace {

// Checks how a page turns a cursor position into a hotspot sound. The fixture page carries two
// overlapping hotspots on a 1000 by 500 picture, and the tests send unit coordinates through
// PlaySoundUnderCursor. They read the outcome from the returned hit, from each hotspot's
// CanPlaySound and from the number of "Temp Sound" roots in the active scene. Frames moves time on
// by 1/30 s a frame, which ends cooldowns and removes finished sound objects.
AudioClipRef SilentClip(float seconds) { return test::Constant(0.0f, static_cast<int>(seconds * 8000), 8000); }

class HotspotTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        page = GameObject::Create("Page")->AddComponent<Page>();
        // The page must exist by now, since Add appends to its list. The two areas share x 200 to
        // 300 and y 150 to 200, and the order of these calls decides which one wins there.
        first = Add({100, 100}, {300, 200}, SilentClip(2.0f));
        second = Add({200, 150}, {400, 300}, SilentClip(0.5f));
    }
    PageSoundEffect* Add(Vec2 tl, Vec2 br, AudioClipRef clip) {
        auto* s = GameObject::Create("Sound")->AddComponent<PageSoundEffect>();
        s->m_TopLeftTextureCoords = tl;
        s->m_BottomRightTextureCoords = br;
        s->m_TextureSize = {1000, 500};
        s->m_Sound = std::move(clip);
        page->m_aPageSounds.push_back(s);
        return s;
    }
    // Unit coordinates of a picture pixel (y from the top).
    static Vec2 At(float x, float y) { return {x / 1000.0f, 1.0f - y / 500.0f}; }
    int TempSounds() const {
        int n = 0;
        for (int i = 0; i < World::Get().ActiveScene()->RootCount(); ++i)
            n += World::Get().ActiveScene()->GetRoot(i)->Name() == "Temp Sound";
        return n;
    }
    Page* page = nullptr;
    PageSoundEffect *first = nullptr, *second = nullptr;
};

TEST_F(HotspotTest, TheFirstHotspotInTheListWinsAndEdgesCount) {
    // At turns pixel (250, 175) into (0.25, 0.65), because y is flipped.
    EXPECT_TRUE(page->PlaySoundUnderCursor(At(250, 175))) << "inside both";
    EXPECT_FALSE(first->CanPlaySound());
    EXPECT_TRUE(second->CanPlaySound()) << "only the first in the list plays";
    EXPECT_EQ(TempSounds(), 1);
    EXPECT_TRUE(page->IsCursorInsidePageSound(At(400, 300), *second)) << "the corner itself is inside";
    EXPECT_FALSE(page->IsCursorInsidePageSound(At(401, 300), *second));
    EXPECT_FALSE(page->PlaySoundUnderCursor(At(900, 450))) << "nothing there";
}

TEST_F(HotspotTest, ACoolingHotspotIsAHitThatPlaysNothingUntilMostOfItsClipIsOver) {
    ASSERT_TRUE(page->PlaySoundUnderCursor(At(150, 150)));
    EXPECT_NEAR(first->m_fTimeBeforeCanPlayAgain, 1.2f, 1e-5f) << "0.6 of a 2 s clip";
    Frames(30); // 1 s
    EXPECT_TRUE(page->PlaySoundUnderCursor(At(150, 150))) << "still a hit";
    EXPECT_EQ(TempSounds(), 1) << "but nothing new plays";
    Frames(6); // 1.2 s
    EXPECT_TRUE(first->CanPlaySound());
    EXPECT_TRUE(page->PlaySoundUnderCursor(At(150, 150)));
    // The first sound object is still there: it lives 2 s plus half a second, and only 1.2 s have
    // passed.
    EXPECT_EQ(TempSounds(), 2);
}

TEST_F(HotspotTest, TheSoundObjectOutlivesItsClipByHalfASecond) {
    page->PlaySound(SilentClip(0.5f), true);
    ASSERT_EQ(TempSounds(), 1);
    GameObject* temp = nullptr;
    for (int i = 0; i < World::Get().ActiveScene()->RootCount(); ++i)
        if (World::Get().ActiveScene()->GetRoot(i)->Name() == "Temp Sound") temp = World::Get().ActiveScene()->GetRoot(i);
    const float pitch = temp->GetComponent<AudioSource>()->Pitch();
    EXPECT_GE(pitch, 0.95f);
    EXPECT_LE(pitch, 1.05f);
    Frames(29); // 0.97 s
    EXPECT_EQ(TempSounds(), 1);
    // The object is due to go at 0.5 + 0.5 = 1 s; 31 frames make 1.03 s.
    Frames(2);
    EXPECT_EQ(TempSounds(), 0);
}

TEST_F(HotspotTest, APageWithoutHotspotsAnswersNoHit) {
    Page* empty = GameObject::Create("Empty")->AddComponent<Page>();
    EXPECT_FALSE(empty->PlaySoundUnderCursor({0.5f, 0.5f}));
}

} // namespace
} // namespace pb
