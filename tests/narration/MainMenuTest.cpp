// The main menu's switches and their labels.
#include "ReadingFixture.h"

namespace pb {
namespace {

using MainMenuTest = test::ReadingFixture;

std::string Label(const Ref<Text>& t) { return t->GetText(); }

// A switch pressed by anything during a frame shows on that frame's labels.
TEST_F(MainMenuTest, ALabelFollowsItsSwitchOnTheSameFrame) {
    EXPECT_EQ(Label(menu->m_WordsButtonText), "On");
    EXPECT_EQ(Label(menu->m_VoiceButtonText), "On");
    struct Presser : Behaviour {
        void Update() override {
            if (press) menu->ToggleWords();
            press = false;
        }
        MainMenu* menu = nullptr;
        bool press = true;
    };
    GameObject::Create("Presser")->AddComponent<Presser>()->menu = menu;
    Frames(1); // its Start and first update, after the menu's update
    EXPECT_FALSE(book->m_bWantText);
    EXPECT_EQ(Label(menu->m_WordsButtonText), "Off");
    EXPECT_EQ(Label(menu->m_VoiceButtonText), "On");
    menu->ToggleVoice();
    menu->ToggleWords();
    Frames(1);
    EXPECT_TRUE(book->m_bWantText);
    EXPECT_FALSE(book->m_bWantVoice);
    EXPECT_EQ(Label(menu->m_WordsButtonText), "On");
    EXPECT_EQ(Label(menu->m_VoiceButtonText), "Off");
}

// A switch changes the flag only: the clip that plays goes on.
TEST_F(MainMenuTest, TheVoiceOffLetsAPlayingClipFinish) {
    GiveClips(0.5f, 1, 1);
    OpenPage();
    Frames(3);
    menu->ToggleVoice();
    Frames(3);
    EXPECT_EQ(PlayingClip(), "narration/e1");
    FramesUntilSilent();
    Frames(3);
    EXPECT_FALSE(Playing()) << "the next element is not voiced";
    EXPECT_EQ(BoxText(), "One two three") << "and auto-continue waits for the voice";
}

} // namespace
} // namespace pb
