// What answers the hero's rage: the stamp's sounds and hops, the loops, the
// loudness that drives the ears, the train and the full-rage object, each
// jumping sprite (hop, shadow, spin, sheep frames, colour and butterfly
// layers, cries), the sheep frame table and the rage bar.
#include "StampFixture.h"
#include <algorithm>

namespace pb {
namespace {

// The length of one book frame: Frames(1) moves the world on by a thirtieth of a second, and the
// tolerances and frame counts below are worked out from it.
constexpr float DT = 1.0f / 30.0f;

// Sets up one StampEvents with a sound source for each effect, two ear particle systems and a
// switched-off full-rage object. The tests write the rage into the book and then either call
// EventStamp directly, for what happens at once, or run frames, for the loops, ears and train.
class StampEffectsTest : public test::StampFixture {
protected:
    // The base SetUp runs first, since the tests write to its book. The thump source is not
    // assigned to any field of StampEvents: it sits on the same object and is added before it,
    // while the other sources are handed over through fields.
    void SetUp() override {
        StampFixture::SetUp();
        GameObject* go = GameObject::Create("Fx");
        thump = go->AddComponent<AudioSource>();
        thump->SetClip(test::SquareClip("sounds/thump", 0.4f, 0.1f));
        fx = go->AddComponent<StampEvents>();
        sparkle = Source("Sparkle", 0.55f);
        whistle = Source("Whistle", 2.0f);
        steam = Source("Steam", 2.0f);
        train = Source("Train", 2.0f);
        fx->m_SparkleSound = sparkle;
        fx->m_WhistleSound = whistle;
        fx->m_SteamSound = steam;
        fx->m_TrainSound = train;
        fx->m_LeftEar = GameObject::Create("LeftEar")->AddComponent<ParticleSystem>();
        fx->m_RightEar = GameObject::Create("RightEar")->AddComponent<ParticleSystem>();
        fullRage = GameObject::Create("FullRage");
        // The object starts switched off and its stars do not play on awake, so finding them on
        // and playing means full rage did it. One burst lasts at most 0.5 + 0.3 = 0.8 s, so a wait
        // of 30 frames outlives it.
        fullRage->SetActive(false);
        stars = GameObject::Create("Stars", &fullRage->GetTransform())->AddComponent<ParticleSystem>();
        stars->m_bPlayOnAwake = false;
        stars->m_bLooping = false;
        stars->m_fDuration = 0.5f;
        stars->m_StartLifetime = 0.3f;
        fx->m_EnableOnMaxRage = fullRage;
        fx->m_StarsParticleSystem = stars;
    }
    // Play on awake is off, so a source found playing was started by the code under test. The clip
    // is a square wave of amplitude 0.1, whose RMS is also 0.1: the loudness that counts as 0 dB.
    static AudioSource* Source(const char* name, float seconds) {
        AudioSource* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->SetPlayOnAwake(false);
        s->SetClip(test::SquareClip(std::string("sounds/") + name, seconds, 0.1f));
        return s;
    }
    // Writes straight into the book's fields. An enabled book goes on running its own rage in
    // later frames, so a test that needs the value held must also disable the book.
    void SetRage(float rage, float timeInMax) {
        book->m_fTobbinRageUnit = rage;
        book->m_fTimeInMaxRage = timeInMax;
    }
    StampEvents* fx = nullptr;
    AudioSource *thump = nullptr, *sparkle = nullptr, *whistle = nullptr, *steam = nullptr, *train = nullptr;
    GameObject* fullRage = nullptr;
    ParticleSystem* stars = nullptr;
};

// The thump is 0.2 + 0.8 * rage. The sparkle adds 0.6 * ((rage - 0.6) / 0.4)³ above rage 0.6 to
// 0.2 * timeInMax⁴. For rage 0.9 and half a second at the top that is 0.6 * 0.75³ + 0.2 * 0.5⁴ =
// 0.2656.
TEST_F(StampEffectsTest, TheThumpAndTheSparkleFollowTheirVolumeLaws) {
    struct Case {
        float rage, timeInMax, thump, sparkle;
    } cases[] = {
        {0.0f, 0.0f, 0.2f, 0.0f},
        {0.6f, 0.0f, 0.68f, 0.0f},                        // the cubic part starts above 0.6
        {0.8f, 0.0f, 0.84f, 0.6f * 0.125f},
        {0.9f, 0.5f, 0.92f, 0.6f * 0.421875f + 0.2f * 0.0625f},
        {0.0f, 1.0f, 0.2f, 0.2f},                         // only the full-rage part
        {1.0f, 1.1f, 1.0f, 0.8f},                         // at most 0.8
    };
    for (const Case& c : cases) {
        // No frame runs between setting the rage and reading the volumes, so the book cannot
        // change the rage, and the volumes must be set inside EventStamp itself.
        SetRage(c.rage, c.timeInMax);
        fx->EventStamp();
        EXPECT_NEAR(thump->Volume(), c.thump, 1e-5) << c.rage << " " << c.timeInMax;
        EXPECT_NEAR(sparkle->Volume(), c.sparkle, 1e-5) << c.rage << " " << c.timeInMax;
        EXPECT_TRUE(thump->IsPlaying());
        EXPECT_TRUE(sparkle->IsPlaying());
    }
    // The starting values lie outside any valid pitch, so the first stamp replaces them. With an
    // even draw, 200 stamps miss the lowest twentieth of the thump's range about once in thirty
    // thousand runs.
    float lo = 9, hi = 0, slo = 9, shi = 0;
    for (int i = 0; i < 200; ++i) {
        fx->EventStamp();
        lo = std::min(lo, thump->Pitch());
        hi = std::max(hi, thump->Pitch());
        slo = std::min(slo, sparkle->Pitch());
        shi = std::max(shi, sparkle->Pitch());
    }
    EXPECT_GE(lo, 0.8f);
    EXPECT_LE(hi, 1.2f);
    EXPECT_LT(lo, 0.82f);
    EXPECT_GT(hi, 1.18f);
    EXPECT_GE(slo, 1.5f);
    EXPECT_LE(shi, 2.0f);
}

TEST_F(StampEffectsTest, EveryStampMakesTheSpritesHopWhileFadingOrWithSoundsOffNothingSounds) {
    GameObject* go = GameObject::Create("Flower");
    go->AddComponent<UIImage>();
    SpriteJump* flower = go->AddComponent<SpriteJump>();
    fx->m_aJumpingSprites = {flower};
    // Mode 0 fades with the sounds enabled, mode 1 disables the sounds without fading, so each
    // switch is shown to silence the stamp by itself.
    for (int mode = 0; mode < 2; ++mode) {
        thump->Stop();
        sparkle->Stop();
        // A sprite already in the air ignores a new jump, so the flag must be cleared for the
        // second round to prove anything.
        flower->m_bJumping = false;
        book->m_bFadingOutSoundOnStampingPage = mode == 0;
        fx->m_EnableSounds = mode == 1 ? false : true;
        fx->EventStamp();
        EXPECT_FALSE(thump->IsPlaying()) << mode;
        EXPECT_FALSE(sparkle->IsPlaying()) << mode;
        EXPECT_TRUE(flower->m_bJumping) << mode;
    }
}

TEST_F(StampEffectsTest, TheWhistleFollowsTheRageInPitchAtAFifthPerSecondAndInVolumeAtOnce) {
    SetRage(0, 0);
    Frames(1);
    ASSERT_TRUE(whistle->IsPlaying());
    EXPECT_TRUE(whistle->IsLooping());
    EXPECT_NEAR(whistle->Pitch(), 1.0f - 0.2f * DT, 1e-5) << "from its authored pitch 1 towards 0.5";
    // Three seconds at 0.2 a second would cover 0.6, more than the 0.5 needed, so the pitch must
    // stop at its target and not run past it.
    Frames(90);
    EXPECT_NEAR(whistle->Pitch(), 0.5f, 1e-5);
    // Rage to the top (held there): volume rage² at once, pitch 1.5 after 5 s.
    book->SetEnabled(false);
    // The volume reaches 0.9² = 0.81 within this one frame, while the pitch has only taken a
    // single step towards its new target.
    SetRage(0.9f, 0);
    Frames(1);
    EXPECT_NEAR(whistle->Volume(), 0.81f, 1e-5);
    SetRage(1, 0);
    int frames = 0;
    // From 0.5 to 1.5 at 0.2 a second takes 5 s, about 150 frames. The limit of 200 ends the loop
    // if the pitch never arrives, and the frame check then fails.
    for (; frames < 200 && whistle->Pitch() < 1.5f; ++frames) Frames(1);
    EXPECT_NEAR(frames * DT, 5.0f, 2 * DT);
    EXPECT_FLOAT_EQ(steam->Pitch(), whistle->Pitch()) << "steam: the same law on its own source";
    // Fading out: the finish sets the volumes, not the loops.
    book->m_bFadingOutSoundOnStampingPage = true;
    // At rage 1 the volume law would give 1, so a volume still at 0.3 after a frame shows that the
    // loop left it alone.
    whistle->SetVolume(0.3f);
    Frames(1);
    EXPECT_FLOAT_EQ(whistle->Volume(), 0.3f);
}

TEST_F(StampEffectsTest, WithSoundsOffTheSteamEarsTrainAndFullRageObjectStillWork) {
    // This switch silences the whistle, as it does the thump and the sparkle, but it does not
    // reach the steam, the train, the ears or the full-rage object.
    fx->m_EnableSounds = false;
    SetRage(1, 1.1f);
    Frames(2);
    EXPECT_FALSE(whistle->IsPlaying());
    EXPECT_TRUE(steam->IsPlaying());
    EXPECT_GT(steam->Volume(), 0.9f);
    EXPECT_TRUE(train->IsPlaying());
    EXPECT_TRUE(fullRage->IsActiveSelf());
    EXPECT_GT(fx->m_LeftEar->EmissionRate(), 0);
}

// The level is 2^(dB / 10), cut at the ceiling and divided by it, with dB = 20 * log10(RMS / 0.1).
// Amplitude 0.05 gives -6.02 dB and 2^-0.602 = 0.659: under a ceiling of 2 that reads 0.33, under
// 0.25 it is cut and reads 1.
TEST_F(StampEffectsTest, LoudnessIsTwoToTheDecibelsOverTenFromTheLastSamplesUnderItsCeiling) {
    AudioSource* s = GameObject::Create("Probe")->AddComponent<AudioSource>();
    struct Case {
        float amplitude, ceiling, level;
    } cases[] = {
        {0.1f, 2.0f, 0.5f},                                        // RMS 0.1: 0 dB, level 1
        {0.3163f, 2.0f, 1.0f},                                     // 10 dB louder: at the ceiling
        {0.05f, 2.0f, std::pow(2.0f, 20 * std::log10(0.5f) / 10) / 2},
        {0.05f, 0.25f, 1.0f},
        {0.0f, 2.0f, std::pow(2.0f, -16.0f) / 2},                  // silent but playing: -160 dB
    };
    for (const Case& c : cases) {
        s->SetClip(test::SquareClip("sounds/probe", 1.0f, c.amplitude));
        s->Play();
        // The level comes from samples already played, so some frames must run after Play before
        // it can be read.
        Frames(2);
        EXPECT_NEAR(fx->GetCurrUnitVolumeOfPlayingSound(s, c.ceiling), c.level, 2e-3) << c.amplitude;
    }
    // A stopped source reads exactly 0, unlike a silent one that is still playing, which reads the
    // small value of the -160 dB floor.
    s->Stop();
    EXPECT_FLOAT_EQ(fx->GetCurrUnitVolumeOfPlayingSound(s, 2.0f), 0) << "not playing";
    // Loud for a fifth of a second, then silent: once 1024 samples of silence
    // have come out, only they count.
    DecodedAudio pcm;
    // One second of mono sound at 48000 samples a second, of which the first 9600 samples, 0.2 s,
    // are loud.
    pcm.channels = 1;
    pcm.sampleRate = 48000;
    pcm.samples.assign(48000, 0.0f);
    std::fill(pcm.samples.begin(), pcm.samples.begin() + 9600, 0.3f);
    s->SetClip(AudioClip::Make("sounds/burst", std::move(pcm)));
    s->Play();
    // A tenth of a second in, still inside the burst: amplitude 0.3 is 9.5 dB, 2^0.95 = 1.94,
    // which reads 0.97 under the ceiling of 2.
    Frames(3);
    EXPECT_GT(fx->GetCurrUnitVolumeOfPlayingSound(s, 2.0f), 0.9f);
    // Eight frames in all are 12800 samples, so 3200 silent ones have followed the burst, well
    // over the 1024 that count.
    Frames(5);
    EXPECT_NEAR(fx->GetCurrUnitVolumeOfPlayingSound(s, 2.0f), std::pow(2.0f, -16.0f) / 2, 1e-6);
}

TEST_F(StampEffectsTest, TheEarsPuffWithTheRageAndTheTrainsLoudness) {
    SetRage(0.5f, 0);
    Frames(1);
    // The book is enabled and may have moved the rage during the frame, so the expected values use
    // the rage read back afterwards, not the 0.5 that was set.
    const float r = book->m_fTobbinRageUnit;
    EXPECT_FLOAT_EQ(fx->m_LeftEar->EmissionRate(), 20 * r);
    EXPECT_FLOAT_EQ(fx->m_RightEar->EmissionRate(), 30 * r);
    EXPECT_FLOAT_EQ(fx->m_LeftEar->StartSize().min, 1);
    EXPECT_FLOAT_EQ(fx->m_LeftEar->StartSize().max, 2 * r + 1);
    // The train playing at RMS 0.1 reads 0.5.
    train->Play();
    Frames(2);
    const float r2 = book->m_fTobbinRageUnit;
    // With the train's level t, the left ear emits 20 * rage + 30 * t, the right 30 * rage + 40 *
    // t, and the largest puff is 1 + 2 * rage + 3 * t. The tolerance is wider here because t is
    // measured from played samples.
    EXPECT_NEAR(fx->m_LeftEar->EmissionRate(), 20 * r2 + 30 * 0.5f, 0.05f);
    EXPECT_NEAR(fx->m_RightEar->EmissionRate(), 30 * r2 + 40 * 0.5f, 0.05f);
    EXPECT_NEAR(fx->m_RightEar->StartSize().max, 2 * r2 + 1 + 3 * 0.5f, 0.01f);
    // No rage and no train: no steam.
    train->Stop();
    SetRage(0, 0);
    Frames(1);
    EXPECT_FLOAT_EQ(fx->m_LeftEar->EmissionRate(), 0);
}

TEST_F(StampEffectsTest, TheTrainRunsAgainAndAgainAtFullRageButNotWhileFadingOut) {
    // Both values lie just under full rage. The next step, with a whole second at the top, is what
    // starts the train and switches the object on.
    SetRage(0.97f, 0.9f);
    Frames(1);
    EXPECT_FALSE(train->IsPlaying()) << "not full rage yet";
    EXPECT_FALSE(fullRage->IsActiveSelf());
    SetRage(1, 1.0f);
    Frames(1);
    EXPECT_TRUE(train->IsPlaying());
    EXPECT_GE(train->Pitch(), 0.98f);
    EXPECT_LE(train->Pitch(), 1.02f);
    EXPECT_TRUE(fullRage->IsActiveSelf());
    EXPECT_TRUE(stars->IsPlaying());
    // Stopping the train by hand leaves it ready to be started again while the rage is still full,
    // so its silence after the next frame is due to the fading flag.
    train->Stop();
    book->m_bFadingOutSoundOnStampingPage = true;
    Frames(1);
    EXPECT_FALSE(train->IsPlaying());
    // Full rage over: the object stays on; the stars are not started again.
    book->m_bFadingOutSoundOnStampingPage = false;
    SetRage(0, 0);
    Frames(30);
    EXPECT_TRUE(fullRage->IsActiveSelf());
    EXPECT_FALSE(stars->IsPlaying());
}

TEST_F(StampEffectsTest, OutsideATurnTheCurrentPagesHeroKeepsStamping) {
    // Stamping is switched off by hand, and a single frame is enough to find it on again.
    hero->EnableStamping(false);
    Frames(1);
    EXPECT_TRUE(SpriteAnimator()->GetBool("Stamp"));
    // While the book turns, it is left as it is.
    hero->EnableStamping(false);
    // The book is disabled so that its own update cannot replace the turning state written on the
    // next line.
    book->SetEnabled(false);
    book->m_eCurrAnimState = TheBook::ANIM_STATE::TURNING_FORWARDS;
    Frames(1);
    EXPECT_FALSE(SpriteAnimator()->GetBool("Stamp"));
}

// --- Jumping sprites ----------------------------------------------------------------

class SpriteJumpTest : public test::StampFixture {
protected:
    // Builds the sheep frame table that Make and the sheep tests draw on. Red has five frames and
    // the other colours four, so index 4 exists only in red, and GetNumFrames must still answer 4.
    void SetUp() override {
        StampFixture::SetUp();
        frames = GameObject::Create("Frames")->AddComponent<SheepSpriteArrays>();
        // Each sprite is a separate object without a texture. The tests compare them by pointer,
        // and the names only help to tell them apart.
        auto make = [](const char* colour, int n) {
            std::vector<std::shared_ptr<Sprite>> v;
            for (int i = 0; i < n; ++i)
                v.push_back(Sprite::Create(nullptr, {0, 0, 1, 1}, {0.5f, 0.5f}, 100, std::string(colour) + std::to_string(i)));
            return v;
        };
        frames->m_SheepSpritesWhite = make("white", 4);
        frames->m_SheepSpritesBlue = make("blue", 4);
        frames->m_SheepSpritesGreen = make("green", 4);
        frames->m_SheepSpritesRed = make("red", 5);
        frames->m_SheepSpritesYellow = make("yellow", 4);
    }
    // A sprite standing at (1, 2, 3) with its shadow at (1, 1.5, 3).
    SpriteJump* Make(SpriteJump::SPRITE_TYPE type, int frame = 1, bool layer = true) {
        // The object stays inactive until its type, image, shadow and layer are in place, because
        // the jump component records its rest position and frame when it wakes. Activating it
        // earlier would make it learn an unfinished sprite.
        GameObject* go = GameObject::Create("Sprite");
        go->SetActive(false);
        go->GetTransform().SetPosition({1, 2, 3});
        UIImage* img = go->AddComponent<UIImage>();
        img->SetColor({0.9f, 0.8f, 0.7f, 1});
        // A negative frame leaves the image without a sprite, which gives a sheep whose current
        // frame is unknown.
        if (frame >= 0) img->SetSprite(frames->m_SheepSpritesWhite[static_cast<size_t>(frame)]);
        go->AddComponent<AudioSource>()->SetPlayOnAwake(false);
        SpriteJump* j = go->AddComponent<SpriteJump>();
        j->m_eType = type;
        j->m_eSheepColourToChangeTo = SheepSpriteArrays::RED;
        GameObject* shadow = GameObject::Create("Shadow");
        shadow->GetTransform().SetPosition({1, 1.5f, 3});
        j->m_MyShadowSprite = shadow->AddComponent<UIImage>();
        if (layer) {
            UIImage* child = GameObject::Create("Layer", &go->GetTransform())->AddComponent<UIImage>();
            // The layer starts with alpha 0, so it is unseen until full rage fades it in. A sheep
            // gets it as its coloured sheep, any other type as its butterfly.
            child->SetColor({0.5f, 0.6f, 1, 0});
            if (type == SpriteJump::SHEEP) j->m_MyChildSheep = child;
            else j->m_MyChildButterfly = child;
        }
        go->SetActive(true);
        return j;
    }
    SheepSpriteArrays* frames = nullptr;
};

TEST_F(SpriteJumpTest, TheSheepFrameTableAnswersByColourAndFindsTheFirstWhiteMatch) {
    using C = SheepSpriteArrays::SHEEP_COLOUR;
    EXPECT_EQ(frames->GetNumFrames(), 4);
    EXPECT_EQ(frames->GetColourFrame(2, C::BLUE), frames->m_SheepSpritesBlue[2]);
    EXPECT_EQ(frames->GetColourFrame(2, C::GREEN), frames->m_SheepSpritesGreen[2]);
    EXPECT_EQ(frames->GetColourFrame(4, C::RED), frames->m_SheepSpritesRed[4]);
    EXPECT_EQ(frames->GetColourFrame(3, C::YELLOW), frames->m_SheepSpritesYellow[3]);
    EXPECT_EQ(frames->GetColourFrame(1, C::WHITE), frames->m_SheepSpritesWhite[1]);
    // A colour outside the enum falls back to white, whereas an index past the end gives null.
    EXPECT_EQ(frames->GetColourFrame(1, static_cast<C>(9)), frames->m_SheepSpritesWhite[1]);
    EXPECT_EQ(frames->GetWhiteFrame(7), nullptr);
    // White frame 1 now stands at index 1 and again at index 4, and the search must answer with
    // the first. A sprite of another colour, or null, gives -1.
    frames->m_SheepSpritesWhite.push_back(frames->m_SheepSpritesWhite[1]);
    EXPECT_EQ(frames->GetMyCurrFrameIndexFromSprite(frames->m_SheepSpritesWhite[1]), 1);
    EXPECT_EQ(frames->GetMyCurrFrameIndexFromSprite(frames->m_SheepSpritesBlue[0]), -1);
    EXPECT_EQ(frames->GetMyCurrFrameIndexFromSprite(nullptr), -1);
}

TEST_F(SpriteJumpTest, ASpriteLearnsItsRestWhenCreated) {
    SpriteJump* sheep = Make(SpriteJump::SHEEP, 2);
    EXPECT_EQ(sheep->m_iCurrFrameIndex, 2);
    EXPECT_EQ(sheep->m_iOriginalFrame, 2);
    EXPECT_EQ(sheep->xInitPos, (Vec3{1, 2, 3}));
    EXPECT_EQ(sheep->xInitShadowPos, (Vec3{1, 1.5f, 3}));
    EXPECT_GE(sheep->m_fDelayForFullRageSound, 0.5f);
    EXPECT_LE(sheep->m_fDelayForFullRageSound, 1.0f);
    EXPECT_NE(sheep->m_MyFullRageSound.Get(), nullptr);
    // The flower's image does show a frame from the table, but only sheep look their frame up.
    SpriteJump* flower = Make(SpriteJump::FLOWER, 2);
    EXPECT_EQ(flower->m_iOriginalFrame, -1) << "a flower keeps -1";
    EXPECT_EQ(Make(SpriteJump::SHEEP, -1)->m_iOriginalFrame, -1);
}

// The take-off speed is the rage plus 0.1 to 0.2. With spin the low end falls to 0.4 of that: at
// rage 1, 1.1 * 0.4 = 0.44, while the high end stays at 1.2.
TEST_F(SpriteJumpTest, TakeOffSpeedsByRageAndSpin) {
    struct Case {
        float rage;
        bool spin;
        float lo, hi;
    } cases[] = {{0, false, 0.1f, 0.2f}, {1, false, 1.1f, 1.2f}, {0, true, 0.04f, 0.2f}, {1, true, 0.44f, 1.2f}};
    for (const Case& c : cases) {
        SpriteJump* j = Make(SpriteJump::FLOWER);
        j->m_bWantRotation = c.spin;
        book->m_fTobbinRageUnit = c.rage;
        float lo = 9, hi = 0, spinLo = 1e9f, spinHi = 0;
        for (int i = 0; i < 400; ++i) {
            // Without this only the first of the 400 jumps would draw new speeds, since a jump in
            // the air is ignored.
            j->m_bJumping = false;
            j->TriggerJump();
            lo = std::min(lo, j->xVel.z);
            hi = std::max(hi, j->xVel.z);
            // The spin may go either way round, so only its size is compared: 180 to 360 degrees a
            // second times the rage, which is none at rage 0.
            spinLo = std::min(spinLo, std::fabs(j->m_fSpinSpeed));
            spinHi = std::max(spinHi, std::fabs(j->m_fSpinSpeed));
            EXPECT_EQ(j->xVel.x, 0);
            EXPECT_EQ(j->xVel.y, 0);
        }
        EXPECT_GE(lo, c.lo - 1e-6f) << c.rage << c.spin;
        EXPECT_LE(hi, c.hi + 1e-6f);
        EXPECT_LT(lo, c.lo + 0.03f) << "the low end is reached";
        EXPECT_GT(hi, c.hi - 0.03f);
        // The sheep's frame rate grows with the square of the rage, from 3 a second at rest to 60
        // at the top.
        EXPECT_NEAR(j->m_fFrameRate, 3 + 57 * c.rage * c.rage, 1e-4);
        EXPECT_GE(spinLo, 180 * c.rage - 1e-3f);
        EXPECT_LE(spinHi, 360 * c.rage + 1e-3f);
    }
}

TEST_F(SpriteJumpTest, AHopFallsUnderGravityLandsAtRestAndIsNotRestartedInTheAir) {
    SpriteJump* j = Make(SpriteJump::FLOWER);
    book->m_fTobbinRageUnit = 1;
    j->TriggerJump();
    const float v = j->xVel.z;
    Frames(3);
    const float vAir = j->xVel.z;
    j->TriggerJump();
    EXPECT_FLOAT_EQ(j->xVel.z, vAir) << "a stamp in the air does not restart the hop";
    float highest = 0, lowestShadow = 9;
    // The three frames already flown count towards the time in the air. At rage 1, v is 1.1 to
    // 1.2, so the hop lasts about 33 to 36 frames and peaks at v² / 4, 0.30 to 0.36 above rest.
    int frames = 3;
    for (; frames < 200 && j->m_bJumping; ++frames) {
        Frames(1);
        const Vec3 p = j->GetTransform().Position();
        const Vec3 s = j->m_MyShadowSprite->GetTransform().Position();
        EXPECT_GE(p.z, 3.0f);
        EXPECT_LE(s.z, 3.0f) << "the shadow never rises above its rest";
        EXPECT_FLOAT_EQ(p.x, 1);
        EXPECT_FLOAT_EQ(p.y, 2);
        highest = std::max(highest, p.z - 3);
        lowestShadow = std::min(lowestShadow, s.z - 3);
    }
    // The landing puts the sprite exactly on its rest height, whereas the shadow below is only
    // checked to within 0.02.
    EXPECT_FLOAT_EQ(j->GetTransform().Position().z, 3.0f);
    EXPECT_NEAR(frames * DT, 2 * v / 2.0f, 2 * DT) << "time in the air: 2v/g with g = 2";
    EXPECT_NEAR(highest, v * v / 4, 0.02f);
    EXPECT_NEAR(lowestShadow, -highest, 0.02f) << "the shadow goes down as far as the sprite goes up";
    EXPECT_NEAR(j->m_MyShadowSprite->GetTransform().Position().z, 3.0f, 0.02f);
}

TEST_F(SpriteJumpTest, SheepStepOneFrameAtATimeAndWrapBothWays) {
    SpriteJump* sheep = Make(SpriteJump::SHEEP, 3);
    UIImage* img = sheep->m_MyImage.Get();
    book->m_fTobbinRageUnit = 1; // 60 frames a second: every frame of the book at most one step
    sheep->TriggerJump();
    // The direction is written after TriggerJump, so nothing the jump sets can replace it and the
    // order of the frames is known.
    sheep->m_iAnimDirection = 1;
    Frames(1);
    EXPECT_EQ(sheep->m_iCurrFrameIndex, 0) << "from the last frame onwards to the first";
    EXPECT_EQ(img->GetSprite(), frames->m_SheepSpritesWhite[0]);
    // The shadow takes the same white frame as the sheep, and the layer takes the frame of the
    // same index in the sheep's own colour, here red.
    EXPECT_EQ(sheep->m_MyShadowSprite->GetSprite(), frames->m_SheepSpritesWhite[0]);
    EXPECT_EQ(sheep->m_MyChildSheep->GetSprite(), frames->m_SheepSpritesRed[0]);
    Frames(1);
    EXPECT_EQ(sheep->m_iCurrFrameIndex, 1);
    sheep->m_iAnimDirection = -1;
    Frames(2);
    EXPECT_EQ(sheep->m_iCurrFrameIndex, 3) << "1, 0, then back round to the last";
    // At rage 0 (3 frames a second) a frame takes 10 of the book's frames.
    sheep->Reset();
    book->m_fTobbinRageUnit = 0;
    sheep->TriggerJump();
    sheep->m_iAnimDirection = 1;
    // An ordinary hop at rage 0 takes off at 0.1 to 0.2 and lands within about 0.2 s, six frames,
    // before the first step is due after ten.
    sheep->xVel.z = 10; // keep it in the air
    Frames(9);
    EXPECT_EQ(sheep->m_iCurrFrameIndex, 3);
    Frames(1);
    EXPECT_EQ(sheep->m_iCurrFrameIndex, 0);
}

TEST_F(SpriteJumpTest, AResterWithoutAKnownFrameStartsAtEitherEnd) {
    for (int dir : {1, -1}) {
        SpriteJump* sheep = Make(SpriteJump::SHEEP, -1);
        book->m_fTobbinRageUnit = 1;
        sheep->TriggerJump();
        sheep->m_iAnimDirection = dir;
        Frames(1);
        // Going forwards -1 leads to 0, but going backwards it must lead to the last frame, 3, and
        // not to an index below zero.
        EXPECT_EQ(sheep->m_iCurrFrameIndex, dir > 0 ? 0 : 3);
        EXPECT_EQ(sheep->m_MyImage->GetSprite(), frames->m_SheepSpritesWhite[dir > 0 ? 0u : 3u]);
    }
}

TEST_F(SpriteJumpTest, ALongFrameAdvancesASheepByOneFrameOnly) {
    SpriteJump* sheep = Make(SpriteJump::SHEEP, 0);
    book->m_fTobbinRageUnit = 1;
    sheep->TriggerJump();
    sheep->m_iAnimDirection = 1;
    sheep->m_fFrameRate = 60; // a frame every 1/60 s; the book's frames are twice as long
    Frames(1);
    EXPECT_EQ(sheep->m_iCurrFrameIndex, 1);
    // Two frame lengths have passed but only one step is taken, and the timer goes back to 0: the
    // time left over is dropped, not carried into the next frame.
    EXPECT_FLOAT_EQ(sheep->m_fAnimTimer, 0);
}

TEST_F(SpriteJumpTest, AtFullRageFlowersTurnIntoButterfliesAndSheepTakeTheirColour) {
    SpriteJump* flower = Make(SpriteJump::FLOWER);
    SpriteJump* sheep = Make(SpriteJump::SHEEP);
    book->SetEnabled(false); // rage held as set
    book->m_fTobbinRageUnit = 1;
    book->m_fTimeInMaxRage = 1.1f;
    int butterfly = 0, colour = 0;
    for (int f = 1; f <= 40; ++f) {
        Frames(1);
        // Exact comparison works because the fades stop at their limits: the butterfly at alpha 1,
        // the sheep's colour at 0.7.
        if (!butterfly && flower->m_MyChildButterfly->GetColor().a == 1.0f) butterfly = f;
        if (!colour && sheep->m_MyChildSheep->GetColor().a == 0.7f) colour = f;
        const float a = flower->m_MyChildButterfly->GetColor().a;
        // The flower fades by the square of the butterfly's alpha, so it stays visible longer:
        // with the butterfly at 0.5 the flower is still at 0.75.
        EXPECT_NEAR(flower->m_MyImage->GetColor().a, 1 - a * a, 1e-6);
    }
    EXPECT_EQ(butterfly, 15) << "2 a second: 0.5 s";
    EXPECT_EQ(colour, 21) << "1 a second: 0.7 s";
    EXPECT_FLOAT_EQ(flower->m_MyImage->GetColor().a, 0);
    EXPECT_FLOAT_EQ(flower->m_MyImage->GetColor().b, 1) << "the flower takes the butterfly's colour";
    // The rage itself stays at 1. Dropping the time at the top to half a second is enough to turn
    // the fades round.
    book->m_fTimeInMaxRage = 0.5f;
    Frames(15);
    EXPECT_NEAR(flower->m_MyChildButterfly->GetColor().a, 0, 1e-6) << "and back in 0.5 s";
    EXPECT_NEAR(flower->m_MyImage->GetColor().a, 1, 1e-6);
    // Half a second at 1 a second takes 0.5 off the sheep's 0.7, so its colour is still fading
    // when the butterfly has gone.
    EXPECT_NEAR(sheep->m_MyChildSheep->GetColor().a, 0.7f - 0.5f, 1e-4);
}

TEST_F(SpriteJumpTest, FullRageCriesComeAfterADelayButNotWhileFadingOut) {
    SpriteJump* sheep = Make(SpriteJump::SHEEP);
    AudioSource* cry = sheep->m_MyFullRageSound.Get();
    cry->SetClip(test::SquareClip("sounds/cry", 0.2f, 0.1f));
    book->SetEnabled(false);
    book->m_fTobbinRageUnit = 1;
    book->m_fTimeInMaxRage = 1.0f;
    book->m_bFadingOutSoundOnStampingPage = true;
    const float delay = sheep->m_fDelayForFullRageSound;
    // Forty frames are 1.33 s, longer than the longest delay of 1 s, so the cry would have come if
    // the delay had been running.
    Frames(40);
    EXPECT_FALSE(cry->IsPlaying());
    EXPECT_FLOAT_EQ(sheep->m_fDelayForFullRageSound, delay) << "the delay does not run while fading";
    book->m_bFadingOutSoundOnStampingPage = false;
    int first = 0;
    for (int f = 1; f <= 40 && !first; ++f) {
        Frames(1);
        if (cry->IsPlaying()) first = f;
    }
    EXPECT_NEAR(first * DT, delay, DT + 1e-4);
    EXPECT_GE(cry->Pitch(), 0.9f);
    EXPECT_LE(cry->Pitch(), 1.5f);
    EXPECT_GE(cry->Volume(), 0.6f);
    EXPECT_LE(cry->Volume(), 1.0f);
    // The old delay has run out by now, so a value back between 0.5 and 1 s means that a new one
    // was drawn for the next cry.
    EXPECT_GE(sheep->m_fDelayForFullRageSound, 0.5f);
    EXPECT_LE(sheep->m_fDelayForFullRageSound, 1.0f);
}

TEST_F(SpriteJumpTest, ASpinTurnsInTheAirAndTheAngleStaysAfterLandingAndReset) {
    SpriteJump* j = Make(SpriteJump::FLOWER);
    j->m_bWantRotation = true;
    book->m_fTobbinRageUnit = 1;
    j->TriggerJump();
    const float spin = j->m_fSpinSpeed;
    Frames(1);
    // Angles read back between 0 and 360, so a negative turn needs the added 360: -6 degrees is
    // read as 354.
    EXPECT_NEAR(j->GetTransform().LocalEulerAngles().z, std::fmod(spin * DT + 360, 360), 0.05f);
    for (int i = 0; i < 200 && j->m_bJumping; ++i) Frames(1);
    const float landed = j->GetTransform().LocalEulerAngles().z;
    EXPECT_GT(std::fabs(landed), 1.0f);
    j->Reset();
    EXPECT_FLOAT_EQ(j->GetTransform().LocalEulerAngles().z, landed);
}

TEST_F(SpriteJumpTest, ResetPutsTheSpriteBackAtRest) {
    SpriteJump* sheep = Make(SpriteJump::SHEEP, 2);
    book->m_fTobbinRageUnit = 1;
    sheep->TriggerJump();
    const float v = sheep->xVel.z;
    Frames(5);
    // Both colours are changed by hand so that Reset has something to undo: the layer must return
    // to alpha 0 and the sheep to the colour it had when it was created.
    sheep->m_MyChildSheep->SetColor({0.5f, 0.6f, 1, 0.6f});
    sheep->m_MyImage->SetColor({1, 1, 1, 0.2f});
    sheep->Reset();
    EXPECT_EQ(sheep->GetTransform().Position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(sheep->m_MyShadowSprite->GetTransform().Position(), (Vec3{1, 1.5f, 3}));
    EXPECT_FALSE(sheep->m_bJumping);
    EXPECT_EQ(sheep->m_iCurrFrameIndex, 2);
    EXPECT_EQ(sheep->m_MyImage->GetSprite(), frames->m_SheepSpritesWhite[2]);
    EXPECT_FLOAT_EQ(sheep->m_fAnimTimer, 0);
    EXPECT_EQ(sheep->m_MyChildSheep->GetColor(), (Color{0.5f, 0.6f, 1, 0}));
    EXPECT_EQ(sheep->m_MyImage->GetColor(), (Color{0.9f, 0.8f, 0.7f, 1}));
    // Five frames of gravity 2 take 5 * 2 / 30 = 0.33 off the take-off speed, and Reset leaves the
    // remainder in place.
    EXPECT_NEAR(sheep->xVel.z, v - 5 * 2 * DT, 1e-5) << "the velocity is not reset";
}

TEST_F(StampEffectsTest, TheRageBarsLeftEdgeMovesFiveAndABitToTheLeftAtFullRage) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* bar = GameObject::Create("Bar", &canvas->GetTransform());
    RectTransform* rt = bar->AddComponent<RectTransform>();
    // Both anchors lie on the canvas's left side, so the x offsets are plain distances from it.
    // The two edges start together at 51.737, which makes the bar empty, and moving the left one
    // opens it.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 1});
    rt->SetOffsetMin({51.737f, 2.5f});
    rt->SetOffsetMax({51.737f, 0});
    RageMeter* meter = GameObject::Create("Meter")->AddComponent<RageMeter>();
    meter->m_TheBar = rt;
    // With the book disabled, the rages 1.7 and -1 reach the meter as written, which shows that
    // the meter itself limits them to 0 to 1. In between, rage 0.5 puts the edge at 51.737 - 2.569
    // = 49.168.
    book->SetEnabled(false);
    struct Case {
        float rage, left;
    } cases[] = {{0, 51.737f}, {0.5f, 51.737f - 2.569f}, {1, 51.737f - 5.138f}, {1.7f, 51.737f - 5.138f}, {-1, 51.737f}};
    for (const Case& c : cases) {
        book->m_fTobbinRageUnit = c.rage;
        Frames(1);
        EXPECT_NEAR(rt->OffsetMin().x, c.left, 1e-4) << c.rage;
        EXPECT_NEAR(rt->OffsetMin().y, 2.5f, 1e-4) << "the vertical part is kept";
        EXPECT_NEAR(rt->OffsetMax().x, 51.737f, 1e-4) << "the right edge stays";
    }
}

} // namespace
} // namespace pb
