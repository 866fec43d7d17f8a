// The slide transition and the circle wipe on the headless kit: where the curtain stands in each
// pass and when the finish trace comes, for every direction; a slide time of 0; the wipe's swap
// and end passes; the wipe's dark sector as pixels at a few percentages.
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/scene/screen_effects.h"
#include "game/scene/transitions.h"
#include "tests/unit/game/effects_fixture.h"

namespace {

class TransitionsTest : public EffectsFixture {
 protected:
  // Writes the pictures the transitions load as 16x9 solid files: black, a yellow cut-in that the
  // pixel checks look for, and an orange evening picture for the wipe's swap.
  void SetUp() override {
    png_fixture::WriteSolidPng("./back/black.jpg", 16, 9, 0, 0, 0);
    png_fixture::WriteSolidPng("./back/cutin.png", 16, 9, 250, 250, 0);
    png_fixture::WriteSolidPng("./back/evening.png", 16, 9, 200, 80, 0);
  }

  // The curtain's rectangle as drawn in the journal lines, or nothing when it was not drawn.
  static std::optional<std::vector<int>> CurtainRect(const std::vector<std::string>& journal) {
    // The trailing space keeps image=1 from also matching image=12.
    const std::string image = "image=" + std::to_string(CurtainImage) + " ";
    for (const std::string& line : journal) {
      if (line.find("BlitImageStretched") == std::string::npos ||
          line.find(image) == std::string::npos)
        continue;
      // 19 is the length of "BlitImageStretched" plus the space after it, so the stream starts at
      // the first coordinate.
      std::istringstream in(line.substr(line.find("BlitImageStretched") + 19));
      std::vector<int> rect(4);
      // Four numbers are read as the rectangle; the slide test checks only the first three.
      for (int& value : rect) in >> value;
      return rect;
    }
    return std::nullopt;
  }

  // The wipe's sector is drawn near (10,10,10); the blue test backgrounds are far from it.
  static bool Dark(const Rgb& pixel) { return Near(pixel, {10, 10, 10}); }
};

struct SlideCase {
  int direction;
  int width, height;
  // Whether SlideFinished should turn on and the finish trace be printed for this direction.
  bool finishTrace;
};

class SlideTest : public TransitionsTest, public testing::WithParamInterface<SlideCase> {};

// time 5 at FrameDelay 10: 50 passes to travel a screen.
TEST_P(SlideTest, CurtainTravelsAScreenIn50Passes) {
  const SlideCase c = GetParam();
  StartEffects(c.width, c.height);
  testing::internal::CaptureStdout();
  StartSlideTransition("./back/cutin.png", c.direction, 5);
  // 61 entries so the vector can be indexed by pass number 1 to 60; entry 0 is unused.
  std::vector<std::optional<std::vector<int>>> curtain(61);
  int finishedIn = 0;
  for (int pass = 1; pass <= 60; ++pass) {
    // Drains the journal so the one taken after Pass holds only this pass's drawing.
    TakeJournal();
    Pass();
    curtain[static_cast<std::size_t>(pass)] = CurtainRect(TakeJournal());
    // Keeps the first pass in which SlideFinished was seen.
    if (SlideFinished && finishedIn == 0) finishedIn = pass;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(SlidePasses, 50.0);
  EXPECT_STREQ(EffectImage, "./back/cutin.png");
  // Direction 3 moves the curtain right, 2 left, 5 down and 4 up.
  const int dx = c.direction == 3 ? 1 : c.direction == 2 ? -1 : 0;
  const int dy = c.direction == 5 ? 1 : c.direction == 4 ? -1 : 0;
  for (int pass = 1; pass <= 60; ++pass) {
    const auto& rect = curtain[static_cast<std::size_t>(pass)];
    // Pass 1 draws step 0, the curtain still covering the screen; from pass 51 on the curtain has
    // left the screen.
    const int step = std::min(pass - 1, 50);
    if (step == 50) {
      EXPECT_FALSE(rect.has_value()) << "pass " << pass << ": off the screen";
      continue;
    }
    ASSERT_TRUE(rect.has_value()) << "pass " << pass;
    // For direction 3 at 1920 wide, pass 26 is step 25, so x is 1920 * 25 / 50 = 960 and the
    // rectangle is 960, 0, 2880.
    const double x = dx * static_cast<double>(c.width) * step / 50;
    const double y = dy * static_cast<double>(c.height) * step / 50;
    EXPECT_EQ((*rect)[0], static_cast<int>(x)) << "pass " << pass;
    EXPECT_EQ((*rect)[1], static_cast<int>(y)) << "pass " << pass;
    EXPECT_EQ((*rect)[2], static_cast<int>(c.width + x)) << "pass " << pass;
  }
  // Only direction 3 sets SlideFinished, in pass 51, the first pass with the curtain off screen;
  // the other directions never do within 60 passes.
  EXPECT_EQ(finishedIn, c.finishTrace ? 51 : 0);
  // The leading newline checks that the trace starts its own line.
  EXPECT_EQ(out.find("\nwait time: 10 finish time: ") != std::string::npos, c.finishTrace);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, SlideTest,
    testing::Values(SlideCase{2, 1920, 1080, false}, SlideCase{3, 1920, 1080, true},
                    SlideCase{4, 1920, 1080, false}, SlideCase{5, 1920, 1080, false},
                    SlideCase{3, 1280, 720, true}, SlideCase{5, 960, 540, false}));

TEST_F(TransitionsTest, ZeroOrNegativeTimeShowsThePictureAtOnce) {
  StartEffects(1280, 720);
  SolidBackground(0, 0, 200);
  for (int time : {0, -3}) {
    StartSlideTransition("./back/cutin.png", 3, time);
    TakeJournal();
    Pass();
    // With a time of 0 or below the curtain is never drawn and the offset stays 0; the yellow
    // cut-in shows in the very first pass.
    EXPECT_FALSE(CurtainRect(TakeJournal()).has_value()) << time;
    EXPECT_EQ(SlideOffsetX, 0.0);
    EXPECT_TRUE(Near(PixelAt(640, 360), {250, 250, 0})) << PixelAt(640, 360);
  }
}

TEST_F(TransitionsTest, OtherDirectionsKeepTheCurtainStillOverThePicture) {
  StartEffects(1280, 720);
  SolidBackground(0, 0, 200);
  // Directions 0 and 6 are outside 2 to 5; after 80 passes, well past the 50 a slide takes, the
  // centre is still black rather than the blue background.
  for (int direction : {0, 6}) {
    StartSlideTransition("./back/cutin.png", direction, 5);
    Passes(80);
    EXPECT_TRUE(Near(PixelAt(640, 360), {0, 0, 0})) << direction;
  }
}

TEST_F(TransitionsTest, SecondSlideStartsCoveredAndEndingOneReleasesItsPicture) {
  StartEffects(1280, 720);
  StartSlideTransition("./back/cutin.png", 3, 5);
  Passes(60);
  // The first slide's handle is kept so the test can see that starting again unloads it.
  const KitHandle first = SlideImage;
  StartSlideTransition("./back/cutin.png", 3, 5);
  EXPECT_FALSE(IsLoaded(first));
  TakeJournal();
  Pass();
  const auto rect = CurtainRect(TakeJournal());
  ASSERT_TRUE(rect.has_value());
  // The new slide starts at x 0, covering the screen again rather than carrying over the finished
  // offset.
  EXPECT_EQ((*rect)[0], 0);

  const KitHandle second = SlideImage;
  testing::internal::CaptureStdout();
  // @@attack ends the slide: direction 1, no image, no effect name and the picture unloaded.
  Run("@@attack");
  EXPECT_TRUE(
      OutputHas(testing::internal::GetCapturedStdout(), u8"攻撃エフェクト上手くいくかな？"));
  EXPECT_EQ(SlideDirection, 1);
  EXPECT_EQ(SlideImage, -1);
  EXPECT_STREQ(EffectImage, "");
  EXPECT_FALSE(IsLoaded(second));
}

// A small screen keeps the 200-pass runs quick; the sizes the game uses follow further down.
TEST_F(TransitionsTest, WipeSwapsTheBackgroundInPass100AndEndsInPass200) {
  StartEffects(320, 180);
  SolidBackground(0, 0, 200);
  testing::internal::CaptureStdout();
  // The command returns 1 and sets the wait flag; ScreenEffect 4 marks the wipe.
  EXPECT_EQ(Run("@@timePassed,./back/evening.png"), 1);
  EXPECT_TRUE(
      OutputHas(testing::internal::GetCapturedStdout(), u8"時間経過エフェクトをやってみよう"));
  EXPECT_EQ(WaitFlag, 1);
  EXPECT_EQ(ScreenEffect, 4);
  // The sector drawn in a pass (clockwise from twelve, in percent), or "" when none was.
  const auto sector = [this] {
    for (const std::string& line : TakeJournal()) {
      const std::size_t at = line.find("PaintImageArc 160 90 ");
      // 21 is the length of "PaintImageArc 160 90 ", the arc centred on the 320x180 screen; what
      // follows up to " image=" is the sector's start and end percent.
      if (at != std::string::npos) return line.substr(at + 21, line.find(" image=") - at - 21);
    }
    return std::string();
  };
  TakeJournal();
  // 202 entries so each vector can be indexed by pass number 1 to 201.
  std::vector<std::string> sectors(202);
  std::vector<int> waiting(202);
  std::vector<std::string> background(202);
  for (int pass = 1; pass <= 201; ++pass) {
    Pass();
    sectors[static_cast<std::size_t>(pass)] = sector();
    waiting[static_cast<std::size_t>(pass)] = WaitFlag;
    background[static_cast<std::size_t>(pass)] = ImageRegistry[0].fileName;
    if (pass == 100) {
      EXPECT_EQ(Slot(1).mode, kSlotFadeIn) << "the new background fades in";
    } else if (pass == 200) {
      EXPECT_EQ(ScreenEffect, 4) << "cleared in the next pass";
    }
  }
  // The end edge grows from 1 % in pass 1 to 100 % in pass 100; the start edge then follows,
  // standing at 1 % in pass 101 and 99 % in pass 200, and pass 201 draws nothing.
  EXPECT_EQ(sectors[1], "0.00 1.00");
  EXPECT_EQ(sectors[99], "0.00 99.00");
  EXPECT_EQ(sectors[100], "0.00 100.00");
  EXPECT_EQ(sectors[101], "1.00 100.00");
  EXPECT_EQ(sectors[200], "99.00 100.00");
  EXPECT_EQ(sectors[201], "");
  // The fixture's solid background is still registered in pass 99; the swap happens in pass 100,
  // under full cover.
  EXPECT_EQ(background[99], "./back/solid.png");
  EXPECT_EQ(background[100], "./back/evening.png") << "swapped under the cover";
  // The wait ends in pass 200, while ScreenEffect is only cleared in pass 201.
  EXPECT_EQ(waiting[199], 1);
  EXPECT_EQ(waiting[200], 0);
  EXPECT_EQ(CircleWipeActive, 0);
  EXPECT_EQ(ScreenEffect, 0);
}

// The disc is larger than the screen: it is kept while a wipe runs and released after its last
// pass, and a later wipe paints a new one that covers the same way.
TEST_F(TransitionsTest, WipeReleasesItsDiscWhenItEnds) {
  StartEffects(320, 180);
  SolidBackground(0, 0, 200);
  for (int wipe = 0; wipe < 2; ++wipe) {
    Run("@@timePassed");
    // The disc's handle is kept so the test can query it again after the wipe has ended.
    const KitHandle disc = CircleImage;
    int width = 0, height = 0;
    ASSERT_EQ(QueryImageSize(disc, &width, &height), 0) << wipe;
    EXPECT_GT(width, 320);
    Passes(50);
    // After 50 passes the sector from twelve to six is covered, and (240,45) lies in the top right
    // quarter.
    EXPECT_TRUE(Dark(PixelAt(240, 45))) << "the sector from twelve is covered, wipe " << wipe;
    Passes(150);
    EXPECT_EQ(CircleWipeActive, 0);
    // A non-zero result means the size query now fails, so the disc was released.
    EXPECT_NE(QueryImageSize(disc, &width, &height), 0) << wipe;
    EXPECT_LE(CircleImage, 0);
  }
}

TEST_F(TransitionsTest, WipeWithoutAFileKeepsTheBackgroundAndRunsAgainTheSameWay) {
  StartEffects(320, 180);
  SolidBackground(0, 0, 200);
  // "nul" ends up the same as no file: the next background reads "null" and the solid background
  // is kept.
  for (const char* line : {"@@timePassed", "@@timePassed,nul", "@@timePassed"}) {
    Run(line);
    EXPECT_STREQ(CircleNextBackground, "null") << line;
    int passes = 0;
    // The cap of 300 stops the loop if the wait flag never clears.
    while (WaitFlag && passes < 300) {
      Pass();
      ++passes;
    }
    EXPECT_EQ(passes, 200) << line;
    EXPECT_STREQ(ImageRegistry[0].fileName, "./back/solid.png");
  }
}

TEST_F(TransitionsTest, WipeStartedUnderAnotherEffectStillEnds) {
  StartEffects(320, 180);
  Run("@@blood");
  Run("@@timePassed");
  // The wipe started under blood (effect 5) does not replace it with 4.
  EXPECT_EQ(ScreenEffect, 5) << "the wipe keeps the effect it found";
  int passes = 0;
  // CircleWipeActive is polled rather than WaitFlag, since the blood effect also runs alongside;
  // 400 is only a cap.
  while (CircleWipeActive && passes < 400) {
    Pass();
    ++passes;
  }
  EXPECT_EQ(passes, 200) << "the blood ended first; the wipe went on by itself";
  EXPECT_EQ(WaitFlag, 0);
}

class WipeSizeTest : public TransitionsTest,
                     public testing::WithParamInterface<std::pair<int, int>> {};

// The disc is twice the screen's diagonal across: several thousand pixels at these sizes.
TEST_P(WipeSizeTest, WipeRunsItsCourseAtTheGamesSizes) {
  const auto [width, height] = GetParam();
  StartEffects(width, height);
  SolidBackground(0, 0, 200);
  Run("@@timePassed");
  Passes(50);
  // At 50 passes the right half is covered: the point at three quarters across and a quarter down
  // is dark, the bottom-left point is not.
  EXPECT_TRUE(Dark(PixelAt(width * 3 / 4, height / 4)));
  EXPECT_FALSE(Dark(PixelAt(width / 4, height * 3 / 4)));
  Passes(150);
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(CircleWipeActive, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WipeSizeTest,
                         testing::Values(std::pair{960, 540}, std::pair{1280, 720},
                                         std::pair{1920, 1080}));

TEST_F(TransitionsTest, WipeCoversTheSectorFromTwelveOClock) {
  StartEffects(320, 180);
  SolidBackground(0, 0, 200);
  Run("@@timePassed");
  const struct {
    // Counted from the start of the wipe; the loop below runs only the difference since the last
    // step.
    int passes;  // in total since the start
    bool topRight, bottomRight, bottomLeft, topLeft;
  } steps[] = {
      {25, true, false, false, false},   // 0..25 %: up to three o'clock
      {50, true, true, false, false},    // 0..50 %
      {100, true, true, true, true},     // covered
      {150, false, false, true, true},   // 50..100 %: the trailing edge at six o'clock
      {175, false, false, false, true},  // 75..100 %
  };
  int done = 0;
  for (const auto& step : steps) {
    Passes(step.passes - done);
    done = step.passes;
    // The four points are the centres of the quarters of the 320x180 screen.
    EXPECT_EQ(Dark(PixelAt(240, 45)), step.topRight) << step.passes;
    EXPECT_EQ(Dark(PixelAt(240, 135)), step.bottomRight) << step.passes;
    EXPECT_EQ(Dark(PixelAt(80, 135)), step.bottomLeft) << step.passes;
    EXPECT_EQ(Dark(PixelAt(80, 45)), step.topLeft) << step.passes;
  }
}

// The disc is painted onto its own large render image; a clip left on the back screen by an
// earlier effect must not cut it down to the screen-sized corner that lands off screen.
struct EarlierEffect {
  const char* name;
  // Each line is run and then given `passes` passes before the next one.
  std::vector<const char*> lines;  // each run, then passes for it to finish
  int passes;
};

class WipeAfterTest : public TransitionsTest, public testing::WithParamInterface<EarlierEffect> {};

TEST_P(WipeAfterTest, WipeCoversItsSectorWhateverClipAnEarlierEffectLeft) {
  StartEffects(320, 180);
  WriteOverlayImages();
  SolidBackground(0, 0, 200);
  for (const char* line : GetParam().lines) {
    Run(line);
    Passes(GetParam().passes);
  }
  // The earlier effect must have finished, so the wipe starts alone.
  ASSERT_EQ(WaitFlag, 0);
  Run("@@timePassed");
  Passes(50);
  // At 50 passes the right half is dark and the bottom left is not, as when no effect ran before.
  EXPECT_TRUE(Dark(PixelAt(240, 45)));
  EXPECT_TRUE(Dark(PixelAt(240, 135)));
  EXPECT_FALSE(Dark(PixelAt(80, 135)));
}

// The last argument names each instance after the effect, such as Effects/WipeAfterTest.Blink/0.
INSTANTIATE_TEST_SUITE_P(Effects, WipeAfterTest,
                         testing::Values(EarlierEffect{"Nothing", {}, 0},
                                         EarlierEffect{"Blink", {"@@blink,0,54,true"}, 40},
                                         EarlierEffect{
                                             "Overlay", {"@@armerOn", "@@armerOff"}, 300}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
