// Full-screen effects on the headless kit: the blood and shooting timelines (the pauses on the
// virtual clock), the tints as pixels, the speed lines' frame changes, and the waits of
// sequences that another effect cuts off.
#include <string>
#include <vector>

#include "game/scene/screen_effects.h"
#include "game/scene/transitions.h"
#include "tests/unit/game/effects_fixture.h"

namespace {

bool MakeTone(const std::string& file) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
      "'sine=frequency=440:duration=2' -c:a libvorbis '" +
      file + "'";
  return std::system(command.c_str()) == 0;
}

class ScreenEffectsTest : public EffectsFixture {
 protected:
  void SetUp() override {
    png_fixture::WriteSolidPng("./back/past.jpg", 32, 18, 200, 100, 0);
    png_fixture::WriteSolidPng("./back/blue.png", 32, 18, 0, 0, 255);
    png_fixture::WriteSolidPng("./back/lines_center.png", 32, 18, 255, 255, 255);
    png_fixture::WriteSolidPng("./back/lines_center2.png", 32, 18, 0, 0, 0);
    png_fixture::WriteSolidPng("./back/blood.png", 32, 18, 120, 0, 0);
  }

  void Start() {
    StartEffects();
    ReloadSceneImages();
  }
};

TEST_F(ScreenEffectsTest, BloodFlashesRedThenFadesAndEndsInPass110) {
  Start();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("@@blood"), 1);
  EXPECT_TRUE(OutputHas(testing::internal::GetCapturedStdout(), u8"あはは、綺麗だね\n"));
  EXPECT_EQ(WaitFlag, 1);
  for (int pass = 1; pass <= 110; ++pass) {
    Pass();
    if (pass < 26) {
      ASSERT_EQ(FlashAlpha, 10 * pass) << pass;
      ASSERT_EQ(BloodAlpha, 255) << "the blood image waits for the peak";
    } else {
      ASSERT_EQ(BloodAlpha, 255 - 3 * (pass - 25)) << pass;
    }
    ASSERT_EQ(ScreenEffect == 5, pass < 110) << pass;
    ASSERT_EQ(WaitFlag, pass < 110 ? 1 : 0) << pass;
  }
  EXPECT_LT(FlashAlpha, 0) << "the red box keeps fading below 0";
}

TEST_F(ScreenEffectsTest, ShootingPausesInTheWrittenOrderWithTheSoundAtEachFlash) {
  ASSERT_TRUE(MakeTone("./se/shot.ogg"));
  Start();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("@@shoot,3,200$400,./se/shot.ogg"), 1);
  ASSERT_NE(ShotSound, -1);
  EXPECT_EQ(IsSoundPlaying(ShotSound), 1) << "the first flash starts with the sound";
  struct Pause {
    int start, end;
  };
  std::vector<Pause> pauses;
  int flashes = 1;
  bool inPause = false;
  int pass = 0;
  while (ScreenEffect == 7 && pass < 2000) {
    Pass();
    ++pass;
    if (ShotPause && !inPause) {
      pauses.push_back({ShotTime, 0});
      HaltSound(ShotSound);
    } else if (!ShotPause && inPause) {
      pauses.back().end = MillisecondClock();
      ++flashes;
      EXPECT_EQ(IsSoundPlaying(ShotSound), 1) << "the sound at flash " << flashes;
    }
    inPause = ShotPause != 0;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(flashes, 4);
  ASSERT_EQ(pauses.size(), 3u);
  const int written[] = {200, 400, 0};  // the last pause has no length in the script
  const int frameMs = 17;               // a pass: the frame wait, then the next vertical blank
  for (int i = 0; i < 3; ++i) {
    const Pause& pause = pauses[static_cast<std::size_t>(i)];
    EXPECT_GE(pause.end - pause.start, written[i]) << "pause " << i;
    EXPECT_LE(pause.end - pause.start, written[i] + 2 * frameMs) << "pause " << i;
  }
  EXPECT_TRUE(OutputHas(out, u8"StopTemer 0 = 200\nStopTemer 1 = 400\n"));
  EXPECT_TRUE(OutputHas(out, u8"SE音量を"));
  EXPECT_TRUE(OutputHas(out, u8"射撃訓練終了\n"));
  EXPECT_EQ(ScreenEffect, 0);
  EXPECT_EQ(WaitFlag, 0);
}

TEST_F(ScreenEffectsTest, SilentSingleShotIsOneFlashOf51Passes) {
  Start();
  StartShooting(0, nullptr, "null");
  EXPECT_EQ(ShotSound, -1);
  EXPECT_EQ(WaitFlag, 1);
  int visible = 0;
  for (int pass = 1; pass <= 60 && ScreenEffect == 7; ++pass) {
    Pass();
    if (FlashAlpha > 0 && ScreenEffect == 7) ++visible;
  }
  EXPECT_EQ(visible, 51);
  EXPECT_EQ(ScreenEffect, 0);
  EXPECT_EQ(WaitFlag, 0);
}

TEST_F(ScreenEffectsTest, ShotCountsOutsideTheWaitTableAreRefused) {
  Start();
  const int waits[8] = {};
  for (int count : {-1, 8}) {
    StartShooting(count, waits, "null");
    EXPECT_EQ(ScreenEffect, 0) << count;
    EXPECT_EQ(WaitFlag, 0) << count;
  }
}

TEST_F(ScreenEffectsTest, PastUnderBlueTintBothShowAndClearTheSlideImageName) {
  Start();
  SolidBackground(0, 200, 0);
  StartSlideTransition("./back/cutin.png", 1, 0);  // the name alone, no slide drawn
  StartPastEffect();
  AddBlueTint();  // ScreenEffect stays the past's
  TakeJournal();
  Pass();
  EXPECT_STREQ(EffectImage, "null");
  const std::vector<std::string> journal = TakeJournal();
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched",
                       "image=" + std::to_string(PastImage) + " transparent=1 blend=1,85"),
            1);
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched",
                       "image=" + std::to_string(BlueImage) + " transparent=1 blend=1,180"),
            1);
  const Rgb afterPast{Blend(0, 200, 85), Blend(200, 100, 85), Blend(0, 0, 85)};
  const Rgb expected{Blend(afterPast.r, 0, 180), Blend(afterPast.g, 0, 180),
                     Blend(afterPast.b, 255, 180)};
  EXPECT_TRUE(Near(PixelAt(960, 540), expected)) << PixelAt(960, 540) << " vs " << expected;

  StopBlueEffect();  // the past keeps showing by its flag
  Pass();
  EXPECT_TRUE(Near(PixelAt(100, 100), afterPast)) << PixelAt(100, 100);
}

TEST_F(ScreenEffectsTest, PastTintShowsWhileScreenEffectHoldsItWithoutTheFlag) {
  Start();
  SolidBackground(0, 0, 0);
  StartScreenEffect(1);
  Pass();
  EXPECT_TRUE(Near(PixelAt(10, 10), {Blend(0, 200, 85), Blend(0, 100, 85), 0})) << PixelAt(10, 10);
}

TEST_F(ScreenEffectsTest, SpeedLinesChangeFrameOnlyAfter200Ms) {
  Start();
  Run("@@run");
  EXPECT_EQ(RunActive, 1);
  EXPECT_EQ(ScreenEffect, 6);
  const struct {
    int sleepMs;  // before the pass
    int passes;
    int frame;  // after them
  } steps[] = {
      {200, 1, 0},               // exactly 200 ms: not yet
      {1, 1, 1},   {0, 100, 1},  // however many passes, no time: no change
      {150, 1, 1}, {51, 1, 0},
  };
  for (const auto& step : steps) {
    Sleep(step.sleepMs);
    for (int i = 0; i < step.passes; ++i) DrawScreenEffects();
    EXPECT_EQ(SpeedLineFrame, step.frame) << "after " << step.sleepMs << " ms";
  }
  Run("@@run,off");
  EXPECT_EQ(RunActive, 0);
  EXPECT_EQ(ScreenEffect, 0);
}

TEST_F(ScreenEffectsTest, CutOffSequenceGivesItsWaitUpButNotAnotherEffectsWait) {
  Start();
  Run("@@blood");
  Passes(5);
  Run("@@filter,past");  // takes ScreenEffect over: the blood stops where it is
  Pass();
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(ScreenEffect, 1);

  Run("@@filter,normal");
  StartShooting(0, nullptr, "null");
  Passes(3);
  ClearScreenEffect();  // cut off with nothing left that would draw the effects
  Pass();
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_FALSE(IsEffectActive());

  Run("@@blood");
  Passes(3);
  Run("@@armerOn");  // the overlay's start-up takes ScreenEffect and the wait over
  Pass();
  EXPECT_EQ(ScreenEffect, 2);
  EXPECT_EQ(WaitFlag, 1);
}

// A load puts back the saved effect in progress, then the lasting effects in the order run, past,
// blue; with the blue off, the saved effect is kept only while something still steps it.
TEST_F(ScreenEffectsTest, ALoadedSavesEffectsTakeOverInOrderAndAnUnheldEffectIsDropped) {
  Start();
  struct Case {
    std::int32_t saved;
    bool run, past, blue;
    bool bloodRuns;  // a flash still holds its wait
    std::int32_t effect;
  } const cases[] = {
      {9, false, false, false, true, 0},  // no effect has 9, whatever still runs
      {-1, false, false, false, true, 0},
      {5, false, false, false, false, 0},  // a saved blood flash is not restarted
      {5, false, false, false, true, 5},
      {4, true, false, false, false, 6},
      {4, true, true, false, false, 1},
      {2, false, true, true, false, 8},
  };
  for (const Case& c : cases) {
    if (c.bloodRuns) StartBlood();
    RestoreScreenEffect(c.saved);
    RestoreEffectsFromSave(c.run, c.past, c.blue);
    EXPECT_EQ(ScreenEffect, c.effect) << c.saved << " " << c.run << c.past << c.blue;
    EXPECT_EQ(RunActive, c.run ? 1 : 0);
    EXPECT_EQ(PastActive, c.past ? 1 : 0);
    EXPECT_EQ(BlueActive, c.blue ? 1 : 0);
    SettleScreenEffects();
    StopScreenEffects();
  }
}

// Each effect's full-screen picture is held only while the effect is on: opened where it starts
// (the blood picture with the command, ahead of its first draw at the peak of the flash) and let
// go in the first pass after it ends.
TEST_F(ScreenEffectsTest, EachPictureIsHeldOnlyWhileItsEffectIsOn) {
  Start();
  const auto held = [](KitHandle image) { return image > 0 && IsLoaded(image); };
  EXPECT_EQ(PastImage + BlueImage + BloodImage + SpeedLineImages[0] + SpeedLineImages[1], 0)
      << "a scene opens none of them";
  struct Case {
    const char* on;
    const char* off;  // empty: the effect ends by itself
    const KitHandle* image;
    const KitHandle* alsoHeld;
  };
  const Case cases[] = {
      {"@@filter,past", "@@filter,normal", &PastImage, nullptr},
      {"@@filter,blue", "@@filter,UnBlue", &BlueImage, nullptr},
      {"@@run", "@@run,off", &SpeedLineImages[0], &SpeedLineImages[1]},
      {"@@blood", "", &BloodImage, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    Run(c.on);
    if (*c.off == '\0') {
      EXPECT_TRUE(held(*c.image)) << "opened with the command";
    }
    Pass();
    const KitHandle image = *c.image;
    EXPECT_TRUE(held(image));
    if (c.alsoHeld) {
      EXPECT_TRUE(held(*c.alsoHeld));
    }
    Passes(3);
    EXPECT_EQ(*c.image, image) << "kept while the effect lasts";
    if (*c.off) Run(c.off);
    Passes(110);
    EXPECT_EQ(*c.image, 0);
    EXPECT_FALSE(IsLoaded(image));
    if (c.alsoHeld) {
      EXPECT_EQ(*c.alsoHeld, 0);
    }
  }
}

// A picture that cannot be read is tried once; its effect runs its course without it and the
// next start tries the file again.
TEST_F(ScreenEffectsTest, AMissingPictureLeavesTheEffectToEndAndIsOpenedWhenItIsBack) {
  Start();
  std::filesystem::remove("./back/blood.png");
  Run("@@blood");
  Passes(111);
  EXPECT_EQ(ScreenEffect, 0);
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(BloodImage, 0);

  png_fixture::WriteSolidPng("./back/blood.png", 32, 18, 120, 0, 0);
  Run("@@blood");
  EXPECT_TRUE(IsLoaded(BloodImage));
}

}  // namespace
