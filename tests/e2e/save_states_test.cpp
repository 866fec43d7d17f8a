// Saving in the states the demo story passes through and loading straight back, in a 1280x720
// window: the first message the window's buttons act on, after "@@back" with "pout" and with "now", and at the pending
// choice. Each save-and-load is a block of passes put in before one of the story's clicks; the
// loaded story must look exactly as it did before the block and then play on exactly as a run
// without the block does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "e2e/run_game.h"

namespace {

constexpr int kFirstClick = 60;
constexpr int kClickEvery = 40;
constexpr int kClicks = 28;
constexpr int kBlock = 150;  // passes of one save and load
// Clicks before which a block runs: the first message with the window's buttons (the very
// first is centred, where the buttons do not act), after the blurred "@@back", after the
// "now" one, and at the pending choice (the next click picks its second row).
const std::set<int> kSaveBefore = {1, 20, 23, 25};

std::string SaveAndLoadBlock(int at) {
  std::string s;
  const auto line = [&](int frame, const std::string& what) {
    s += "f" + std::to_string(at + frame) + " " + what + "\n";
  };
  line(0, "mouse move 1035 575");  // the window's Save button
  line(5, "mouse click left");
  line(30, "mouse move 300 130");  // slot 1
  line(35, "mouse click left");
  line(60, "mouse click right");  // back to the story
  line(80, "mouse move 1035 613");  // the window's Load button
  line(85, "mouse click left");
  line(110, "mouse move 300 130");
  line(115, "mouse click left");
  line(130, "mouse move 600 350");
  return s;
}

// Start, then a click every kClickEvery passes; with blocks, each listed click waits for its block.
std::string Input(bool withBlocks) {
  std::string s = "f5 mouse move 900 350\nf10 mouse click left\nf20 mouse move 600 350\n";
  int shift = 0;
  for (int i = 0; i < kClicks; ++i) {
    const int click = kFirstClick + kClickEvery * i;
    if (withBlocks && kSaveBefore.count(i)) {
      s += SaveAndLoadBlock(click + shift - kClickEvery / 4);
      shift += kBlock;
    }
    s += "f" + std::to_string(click + shift) + " mouse click left\n";
  }
  return s;
}

GameRunResult Play(bool withBlocks) {
  GameRunOptions options;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.frameLimit = kFirstClick + kClickEvery * kClicks + kBlock * 4 + 40;
  options.dumpFrames = true;
  options.dumpEvery = 5;
  options.inputScript = Input(withBlocks);
  options.timeoutSeconds = 300;
  GameRun run(options);
  return run.Run();
}

std::string Frame(const GameRunResult& result, int n) {
  for (const auto& path : result.frames) {
    if (path.filename() == "frame_" + std::to_string(n) + ".png") {
      std::ifstream in(path, std::ios::binary);
      return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
  }
  ADD_FAILURE() << "no frame " << n;
  return {};
}

TEST(SaveStatesOnDemoTree, EachStateLoadsToTheSameFrameAndPlaysOnTheSame) {
  if (!std::filesystem::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  const GameRunResult plain = Play(false);
  const GameRunResult saved = Play(true);
  ASSERT_EQ(saved.exitCode, 0) << saved.errors;
  const std::string& out = saved.output;

  // Every block saved and loaded; the choice was pending at its save and is picked after it.
  std::size_t at = 0;
  for (int block = 0; block < static_cast<int>(kSaveBefore.size()); ++block) {
    at = out.find(reinterpret_cast<const char*>(u8"Load対象は 0 だね\n"), at);
    ASSERT_NE(at, std::string::npos) << "block " << block << "\n" << out;
    ++at;
  }
  EXPECT_EQ(out.find(reinterpret_cast<const char*>(u8"セーブテーブルの取得に失敗")),
            std::string::npos);
  EXPECT_EQ(out.find(reinterpret_cast<const char*>(u8"の画像は登録されていないみたいだ")),
            std::string::npos);
  const std::size_t choice = out.find(reinterpret_cast<const char*>(u8"条件 2:"));
  const std::size_t lastLoad = out.rfind(reinterpret_cast<const char*>(u8"Load対象は 0 だね"));
  ASSERT_NE(choice, std::string::npos);
  EXPECT_LT(choice, lastLoad) << "the last save was made at the pending choice";
  EXPECT_NE(out.find(reinterpret_cast<const char*>(u8"退場してもらおうか"), lastLoad),
            std::string::npos)
      << "the click after the load picks the second row, whose background clears the stage";

  // The second block follows the blurred "@@back" (the memory picture registered by its
  // message and by the "@@back"), the third the "now" one (the workshop registered once more).
  const auto registrationsBeforeLoad = [&](const char8_t* file, int load) {
    std::size_t end = 0;
    for (int n = 0; n < load; ++n) {
      end = out.find(reinterpret_cast<const char*>(u8"Load対象は 0 だね\n"), end) + 1;
    }
    const std::string name = reinterpret_cast<const char*>(u8"ファイル名は") +
                             std::string(reinterpret_cast<const char*>(file));
    int count = 0;
    for (std::size_t p = out.find(name); p < end; p = out.find(name, p + 1)) ++count;
    return count;
  };
  EXPECT_EQ(registrationsBeforeLoad(u8"./back/bg_memory.jpg", 2), 2);
  EXPECT_EQ(registrationsBeforeLoad(u8"./back/bg_workshop_morning.jpg", 2), 2);
  EXPECT_EQ(registrationsBeforeLoad(u8"./back/bg_workshop_morning.jpg", 3), 3);

  int shift = 0;
  for (int i = 0; i < kClicks; ++i) {
    const int click = kFirstClick + kClickEvery * i;
    if (kSaveBefore.count(i)) {
      const int before = click - kClickEvery / 4 - 5 + shift;
      EXPECT_EQ(Frame(saved, before + kBlock), Frame(saved, before))
          << "the loaded frame, before click " << i;
      shift += kBlock;
    }
    // Halfway to the next click the story stands as it does without the blocks.
    EXPECT_EQ(Frame(saved, click + kClickEvery / 2 + shift), Frame(plain, click + kClickEvery / 2))
        << "after click " << i;
  }
}

}  // namespace
