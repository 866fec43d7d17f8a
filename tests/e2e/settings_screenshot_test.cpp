// The program on the demo data tree in a 1280x720 window: the settings opened from the title,
// changed and left with the exit button are stored in t_parameter; Shift+S in the story writes
// the screen as the player saw it to the screenshot folder.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_game.h"

namespace {

bool Has(const std::string& text, const char8_t* what) {
  return text.find(reinterpret_cast<const char*>(what)) != std::string::npos;
}

GameRunOptions WindowRun(const std::string& input, int frames) {
  GameRunOptions options;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.frameLimit = frames;
  options.inputScript = input;
  return options;
}

class ExtrasRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  }
};

TEST_F(ExtrasRun, SettingsChangedOnTheScreenAreStoredWhenItIsLeft) {
  // Title: Settings. Settings (1280x720 pixels): the music bar's third segment, the text page,
  // the slowest text speed, then the exit button.
  GameRun run(
      WindowRun("f5 mouse move 998 504\nf10 mouse click left\n"
                "f30 mouse move 810 208\nf32 mouse click left\n"
                "f40 mouse move 558 660\nf42 mouse click left\n"
                "f50 mouse move 515 307\nf52 mouse click left\n"
                "f60 mouse move 640 706\nf62 mouse click left\n",
                120));
  ASSERT_EQ(StoredSetting(run.Tree(), "dgm_vol"), 5);
  const GameRunResult result = run.Run();
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_TRUE(Has(result.output, u8"設定を変えようか"));
  EXPECT_TRUE(Has(result.output, u8"BGMのレベルを3 音量を76に変えたよ"));
  EXPECT_TRUE(Has(result.output, u8"設定値を保存だね、任せて"));
  EXPECT_EQ(StoredSetting(run.Tree(), "dgm_vol"), 3);
  EXPECT_EQ(StoredSetting(run.Tree(), "speed"), 3);
  EXPECT_EQ(StoredSetting(run.Tree(), "se_vol"), 5);
  EXPECT_EQ(StoredSetting(run.Tree(), "window_size"), 1);
}

TEST_F(ExtrasRun, ShiftSInTheStoryWritesTheScreenshot) {
  // Title: Start; a few passes of the story; then Shift+S.
  GameRun run(
      WindowRun("f5 mouse move 998 351\nf10 mouse click left\n"
                "f60 key down 0x2A\nf61 key press 0x1F\nf64 key up 0x2A\n",
                100));
  const std::filesystem::path shot = run.Tree() / "saved_screen" / "SS_01.png";
  ASSERT_FALSE(std::filesystem::exists(shot));
  const GameRunResult result = run.Run();
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_TRUE(Has(result.output, u8"ゲームをはじめようか"));
  EXPECT_TRUE(Has(result.output, u8"1 にスクリーンショット ./saved_screen/SS_01.pngを保存したよ"));
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_EQ(PngSize(shot), std::make_pair(1280, 720));
  EXPECT_FALSE(std::filesystem::exists(run.Tree() / "saved_screen" / "SS_02.png"));
}

}  // namespace
