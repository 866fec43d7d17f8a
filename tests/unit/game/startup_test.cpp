// The program's start: the window-size question against the stored size and the screen, the
// single instance, and what the database holds afterwards. GameMain runs in the test's own
// process on the headless kit, with a frame limit so the run ends by itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/core/game_state.h"
#include "game/program.h"
#include "unit/game/work_dir.h"

namespace {

// One row of the start table: the stored window_size level, the scripted answer, the virtual
// screen as WxH, then the full-screen flag, back buffer size and stored level expected after the
// run.
struct StartCase {
  const char* name;
  int storedSize;
  const char* answer;
  const char* virtualScreen;
  int fullScreen;
  int width;
  int height;
  int storedAfter;
};

class StartupDecision : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartupDecision, ChoosesModeSizeAndStoredRow) {
  const StartCase& c = GetParam();
  WorkDir dir;
  // The fourth value of the row is the stored window size level; the other values are the same in
  // every case.
  MakeSettingsRow("5, 5, 10, " + std::to_string(c.storedSize) +
                  ", 10, 1, 0, 2, 'Noto Sans CJK JP', 0, 0, ''");
  // setenv lasts for the rest of the process, so these values stay set for the later tests of this
  // file unless they set their own.
  setenv("VELQUOR_VIRTUAL_CLOCK", "1", 1);
  setenv("VELQUOR_WINDOW_ANSWER", c.answer, 1);
  setenv("VELQUOR_VIRTUAL_SCREEN", c.virtualScreen, 1);
  // With a limit of two frames GameMain's loop ends by itself and returns.
  setenv("VELQUOR_FRAME_LIMIT", "2", 1);

  testing::internal::CaptureStdout();
  const int exitCode = GameMain();
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(FullScreenFlag, c.fullScreen);
  EXPECT_EQ(ScreenWidth, c.width);
  EXPECT_EQ(ScreenHeight, c.height);
  // The scales are the back buffer against 1920x1080: 1280x720 gives 1280 / 1920 and 720 / 1080,
  // both 0.666667.
  EXPECT_DOUBLE_EQ(ScaleX, c.width / 1920.0);
  EXPECT_DOUBLE_EQ(ScaleY, c.height / 1080.0);
  EXPECT_EQ(QueryInt("Description", "SELECT window_size FROM t_parameter"), c.storedAfter);
  char scales[64];
  // The output must hold both scales as %f prints them on one line, such as "0.666667 0.666667"
  // and a newline.
  std::snprintf(scales, sizeof scales, "%f %f\n", ScaleX, ScaleY);
  EXPECT_NE(out.find(scales), std::string::npos) << out;
}

// A stored 3 answered no gives 1280x720 and stores 1, unless the screen is narrower than 1280 or
// shorter than 720, which gives 960x540 and stores 2; yes gives full screen and stores 3; an
// unknown 7 gets 1280x720 and keeps 7.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupDecision,
    ::testing::Values(
        StartCase{"FullScreenStoredAnswerNo", 3, "no", "1920x1080", 0, 1280, 720, 1},
        StartCase{"FullScreenStoredNoNarrowScreen", 3, "no", "1024x768", 0, 960, 540, 2},
        StartCase{"FullScreenStoredNoShortScreen", 3, "no", "1600x700", 0, 960, 540, 2},
        StartCase{"FullScreenStoredNoExactScreen", 3, "no", "1280x720", 0, 1280, 720, 1},
        StartCase{"SmallWindowStoredAnswerYes", 2, "yes", "1920x1080", 1, 1920, 1080, 3},
        StartCase{"WindowStoredAnswerNo", 1, "no", "1920x1080", 0, 1280, 720, 1},
        StartCase{"SmallWindowStoredAnswerNo", 2, "no", "800x600", 0, 960, 540, 2},
        StartCase{"UnknownSizeStoredAnswerNo", 7, "no", "1920x1080", 0, 1280, 720, 7}),
    [](const ::testing::TestParamInfo<StartCase>& tested) {
      return std::string(tested.param.name);
    });

// Cancelling leaves the database's bytes unchanged, never starts the kit and gives the lock back.
TEST(Startup, CancelEndsWithoutWritingOrStarting) {
  WorkDir dir;
  MakeSettingsRow("5, 5, 10, 3, 10, 1, 0, 2, '', 0, 0, ''");
  const std::string before = ReadBytes("Description");
  setenv("VELQUOR_WINDOW_ANSWER", "cancel", 1);
  setenv("VELQUOR_VIRTUAL_SCREEN", "1920x1080", 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(GameMain(), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ReadBytes("Description"), before);
  EXPECT_EQ(PumpMessages(), -1) << "the kit was never started";
  // The lock is free again for the next start.
  int running = 0;
  const std::intptr_t lock = CreateNamedMutex("DEZE", &running);
  // running stays 0 because no one holds DEZE once GameMain has returned.
  EXPECT_EQ(running, 0);
  ReleaseNamedMutex(lock);
}

// What a killed or failed write of an earlier run left is gone after the next start; the
// player's own files stay.
TEST(Startup, LeftoversOfAnEarlierRunAreRemoved) {
  WorkDir dir;
  MakeSettingsRow("5, 5, 10, 1, 10, 1, 0, 2, '', 0, 0, ''");
  const char* leftovers[] = {"save/kari.png", "save/save00.dat.tmp", "save/save3.png.tmp4242",
                             "saved_screen/SS_01.png.tmp77", "save/kari.png.tmp123456"};
  const char* kept[] = {"save/save00.dat", "save/save3.png", "save/notes.tmp", "save/a.tmpx1",
                        "saved_screen/SS_01.png"};
  for (const char* name : leftovers) WriteBytes(name, "x");
  for (const char* name : kept) WriteBytes(name, "x");
  // Cancel still runs the removal, so the leftovers are checked after a start that ends at the
  // question.
  setenv("VELQUOR_WINDOW_ANSWER", "cancel", 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(GameMain(), 0);
  testing::internal::GetCapturedStdout();
  for (const char* name : leftovers) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  // notes.tmp and a.tmpx1 must survive although their names hold ".tmp".
  for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(name)) << name;
}

TEST(Startup, SecondInstanceEndsAtOnce) {
  WorkDir dir;
  MakeSettingsRow("5, 5, 10, 1, 10, 1, 0, 2, '', 0, 0, ''");
  int running = 0;
  // The test holds the lock itself, so GameMain finds another instance running.
  const std::intptr_t first = CreateNamedMutex("DEZE", &running);
  ASSERT_NE(first, 0);
  setenv("VELQUOR_WINDOW_ANSWER", "yes", 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(GameMain(), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "") << "nothing is read or shown";
  // A level still at 0 shows the settings were never read.
  EXPECT_EQ(WindowSizeLevel, 0);
  ReleaseNamedMutex(first);
}

// With no settings row the run prints both failure messages, falls back to a 1280 window and
// creates no Description file.
TEST(Startup, MissingDatabaseStartsWithDefaultsAndCreatesNothing) {
  WorkDir dir;
  setenv("VELQUOR_VIRTUAL_CLOCK", "1", 1);
  setenv("VELQUOR_WINDOW_ANSWER", "no", 1);
  setenv("VELQUOR_FRAME_LIMIT", "2", 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(GameMain(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"ごめんね失敗したみたいだ"));
  EXPECT_TRUE(OutputHas(out, u8"アーカイブの鍵が見つからない"));
  EXPECT_EQ(ScreenWidth, 1280);
  EXPECT_EQ(FullScreenFlag, 0);
  EXPECT_FALSE(std::filesystem::exists("Description"));
}

}  // namespace
