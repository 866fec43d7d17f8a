// The program on the demo data tree: it starts, answers the window-size question, shows its
// first frames at the chosen size and ends by itself; Cancel ends it before anything is shown.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "e2e/run_game.h"

namespace {

struct ImageSize {
  int width = 0;
  int height = 0;
};

ImageSize SizeOf(const std::filesystem::path& png) {
  const auto [width, height] = PngSize(png);
  return {width, height};
}

int StoredWindowSize(const std::filesystem::path& tree) {
  return StoredSetting(tree, "window_size");
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DemoTreeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  }
};

TEST_F(DemoTreeRun, WindowAnswerShowsTheTitleAt1280x720) {
  GameRunOptions options;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.frameLimit = 5;
  options.dumpFrames = true;
  GameRun run(options);
  const GameRunResult result = run.Run();
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  ASSERT_FALSE(result.frames.empty()) << result.output;
  const ImageSize size = SizeOf(result.frames.front());
  EXPECT_EQ(size.width, 1280);
  EXPECT_EQ(size.height, 720);
  EXPECT_NE(result.output.find("0.666667 0.666667\n"), std::string::npos) << result.output;
  EXPECT_EQ(StoredWindowSize(run.Tree()), 1);
}

TEST_F(DemoTreeRun, FullScreenAnswerIsStored) {
  GameRunOptions options;
  options.windowAnswer = "yes";
  options.frameLimit = 3;
  options.dumpFrames = true;
  GameRun run(options);
  const GameRunResult result = run.Run();
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  ASSERT_FALSE(result.frames.empty()) << result.output;
  const ImageSize size = SizeOf(result.frames.back());
  EXPECT_EQ(size.width, 1920);
  EXPECT_EQ(size.height, 1080);
  EXPECT_EQ(StoredWindowSize(run.Tree()), 3);
}

TEST_F(DemoTreeRun, CancelShowsNothingAndWritesNothing) {
  GameRunOptions options;
  options.windowAnswer = "cancel";
  options.dumpFrames = true;
  GameRun run(options);
  const std::string before = ReadFile(run.Tree() / "Description");
  const GameRunResult result = run.Run();
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_TRUE(result.frames.empty());
  EXPECT_EQ(ReadFile(run.Tree() / "Description"), before);
}

// Without a sound device the game says so once and leaves the audio library alone after: idle
// at the title for seconds of the real clock, on which the library's own search for devices
// runs, the trace grows by less than 1 KB a minute.
TEST_F(DemoTreeRun, WithoutASoundDeviceTheTraceStaysSmallAtTheTitle) {
  constexpr int kIdleMs = 7000;
  GameRunOptions options;
  options.virtualClock = false;
  options.inputScript = "t" + std::to_string(kIdleMs) + " window close\n";
  options.environment = {{"VELQUOR_AUDIO_DRIVER", "alsa"}};
  GameRun run(options);
  const GameRunResult result = run.Run();
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  if (result.output.find("no sound device: ") == std::string::npos)
    GTEST_SKIP() << "ALSA opened a sound device on this machine";
  const std::string titleShown = "ゲームをはじめる？\n";
  const std::size_t title = result.output.find(titleShown);
  ASSERT_NE(title, std::string::npos) << result.output;
  const std::string after = result.output.substr(title + titleShown.size());
  EXPECT_LT(after.size(), 1024U * kIdleMs / 60000) << after;
}

}  // namespace
