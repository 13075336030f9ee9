// The theme tune of the demo book: up on the title page, faded out and
// paused on the bed page, back when the reader goes home.
#include "BookRun.h"

namespace pb {
namespace {

using ThemeTuneTest = test::BookRun;

TEST_F(ThemeTuneTest, FadesInOnThemedPagesAndOutOnTheOthers) {
    StartBook();
    Frames(70); // 31 steps of 0.05 s, two frames each
    EXPECT_EQ(Last()["music"]["clip"], "sounds/theme_tune.ogg");
    EXPECT_EQ(Last()["music"]["playing"], true);
    EXPECT_FLOAT_EQ(Last()["music"]["volume"].get<float>(), 1.0f);
    Click("ReadOnlyButton");
    float previous = 1.0f;
    int falling = 0;
    for (int i = 0; i < 90; ++i) {
        Frame();
        const float v = Last()["music"]["volume"];
        EXPECT_LE(v, previous);
        falling += v < previous;
        previous = v;
    }
    EXPECT_EQ(falling, 31) << "one fall a step";
    EXPECT_EQ(Last()["page"], "BED");
    EXPECT_EQ(Last()["music"]["playing"], false);
    EXPECT_FLOAT_EQ(Last()["music"]["volume"].get<float>(), 0.0f);
    Click("HomeButton");
    Frames(70);
    EXPECT_EQ(Last()["page"], "TITLE");
    EXPECT_EQ(Last()["music"]["playing"], true);
    EXPECT_FLOAT_EQ(Last()["music"]["volume"].get<float>(), 1.0f);
}

} // namespace
} // namespace pb
