// The menus around the story, played on the demo tree in a 1280x720 window: the title's Start,
// a few messages, the backlog opened and closed with the wheel and with the Log button, automatic
// advance and skipping switched with their buttons, the choice picked by its second row, and the
// title's Exit. Trace lines show the story's progress; the draw journal shows which pictures the
// buttons, the backlog and the choice rows drew in a given frame.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "e2e/run_game.h"
#include "game/story/window_buttons.h"
#include "tests/support/title_screen.h"

namespace {

std::string Text(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::size_t Find(const std::string& text, const char8_t* what, std::size_t from = 0) {
  return text.find(Text(what), from);
}

std::size_t FindNth(const std::string& text, const char8_t* what, int n) {
  std::size_t at = std::string::npos;
  for (int i = 0; i < n; ++i) {
    at = text.find(Text(what), at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) break;
  }
  return at;
}

// The journal lines of one frame that begin with the draw (after the frame number).
std::string DrawsOfFrame(const std::string& journal, int frame, const std::string& draw) {
  std::istringstream lines(journal);
  const std::string prefix = std::to_string(frame) + " " + draw;
  std::string line, found;
  while (std::getline(lines, line))
    if (line.rfind(prefix, 0) == 0) found += line + "\n";
  return found;
}

// The image handle a draw used in a frame ("" when the frame has no such draw).
std::string ImageOf(const std::string& journal, int frame, const std::string& draw) {
  const std::string lines = DrawsOfFrame(journal, frame, draw);
  const std::size_t at = lines.find("image=");
  return at == std::string::npos ? "" : lines.substr(at, lines.find(' ', at) - at);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The buttons at 1280x720: design rectangles scaled by 2/3.
const std::string kAutoButton = "BlitImageStretched 973 637 1097 664 ";
const std::string kSkipButton = "BlitImageStretched 1127 562 1251 589 ";
const std::string kBacklogBack = "BlitImageStretched 0 0 1280 720 ";

class MenusOnDemoTree : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  }
};

TEST_F(MenusOnDemoTree, StoryMenusFromStartToTheChosenBranch) {
  GameRunOptions options;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.frameLimit = 1150;
  options.timeoutSeconds = 300;
  options.dumpFrames = true;
  options.dumpEvery = 10;
  options.drawJournal = true;
  options.inputScript =
      // Start on the title, then read a few messages clicking away from the buttons.
      test_support::kPressTitleStart +
      "f20 mouse move 600 350\n"
      "f60 mouse click left\nf90 mouse click left\nf120 mouse click left\n"
      "f150 mouse click left\nf180 mouse click left\nf210 mouse click left\n"
      // The backlog: opened and closed with the wheel, then with Log and the right button.
      "f240 wheel 1\nf260 wheel -1\n"
      "f280 mouse move 1150 650\nf285 mouse click left\nf300 mouse click right\n"
      // Auto on; no input until it is switched off again.
      "f320 mouse move 1000 650\nf325 mouse click left\nf330 mouse move 600 350\n"
      "f700 mouse move 1000 650\nf705 mouse click left\nf710 mouse move 600 350\n"
      // The backlog once more marks the end of the automatic advance in the trace.
      "f715 wheel 1\nf725 wheel -1\n"
      // Skip on: the story runs to the choice by itself; one click picks the second row.
      "f740 mouse move 1150 575\nf745 mouse click left\nf750 mouse move 600 350\n"
      "f980 mouse move 600 240\nf1000 mouse click left\nf1060 mouse click left\n";
  GameRun run(options);
  const GameRunResult result = run.Run();
  const std::string& out = result.output;
  EXPECT_EQ(result.exitCode, 0) << result.errors;

  ASSERT_NE(Find(out, u8"ゲームをはじめようか\n"), std::string::npos) << out;
  const std::size_t secondOpen = FindNth(out, u8"logModeに移行するよ\n", 2);
  const std::size_t thirdOpen = FindNth(out, u8"logModeに移行するよ\n", 3);
  ASSERT_NE(thirdOpen, std::string::npos) << out;
  EXPECT_NE(FindNth(out, u8"logModeを終わりにするね\n", 2), std::string::npos);
  // Automatic advance read on without a click: the door knock two messages further.
  const std::size_t door = Find(out, u8"./se/door.ogg", secondOpen);
  EXPECT_LT(door, thirdOpen);
  // Skipping reached the choice, and the one click after it took the second row's branch.
  const std::size_t choice = Find(out, u8"条件 2: 今すぐ演習場へ走るをセットするね\n", thirdOpen);
  ASSERT_NE(choice, std::string::npos) << out;
  EXPECT_NE(Find(out, u8"./back/bg_town_street.jpg", choice), std::string::npos) << out;
  EXPECT_EQ(Find(out, u8"./back/obj_pudding.png"), std::string::npos);
  EXPECT_EQ(Find(out, u8"スクリプトエラー"), std::string::npos);

  const std::string& journal = result.journal;
  // The backlog view over the stage while it is open, and not before or after.
  EXPECT_NE(DrawsOfFrame(journal, 250, kBacklogBack).find("blend=1,180"), std::string::npos);
  EXPECT_EQ(DrawsOfFrame(journal, 230, kBacklogBack).find("blend=1,180"), std::string::npos);
  EXPECT_EQ(DrawsOfFrame(journal, 270, kBacklogBack).find("blend=1,180"), std::string::npos);
  // Auto shows On while it runs and Off once switched off; Skip shows On while skipping.
  const std::string autoOff = ImageOf(journal, 300, kAutoButton);
  ASSERT_FALSE(autoOff.empty());
  EXPECT_NE(ImageOf(journal, 500, kAutoButton), autoOff);
  EXPECT_EQ(ImageOf(journal, 712, kAutoButton), autoOff);
  EXPECT_NE(ImageOf(journal, 770, kSkipButton), ImageOf(journal, 700, kSkipButton));
  // The two choice rows scaled to the 1280x720 window, the pointer's row highlighted; no third row.
  EXPECT_NE(DrawsOfFrame(journal, 990, "BlitImageStretched 206 133 1073 200 ").find("blend=1,128"),
            std::string::npos);
  EXPECT_NE(DrawsOfFrame(journal, 990, "BlitImageStretched 206 200 1073 266 ").find("blend=1,255"),
            std::string::npos);
  EXPECT_EQ(journal.find("BlitImageStretched 206 266 "), std::string::npos);
  EXPECT_EQ(DrawsOfFrame(journal, 1010, "BlitImageStretched 206 "), "");

  // Captured frames: the backlog frame differs from the story frames around it.
  ASSERT_GE(result.frames.size(), 100u);
  const auto frame = [&](int n) {
    for (const auto& path : result.frames)
      if (path.filename() == "frame_" + std::to_string(n) + ".png") return ReadFile(path);
    ADD_FAILURE() << "no frame " << n;
    return std::string();
  };
  EXPECT_NE(frame(250), frame(230));
  EXPECT_NE(frame(250), frame(270));
  EXPECT_NE(frame(990), frame(1010));
}

TEST_F(MenusOnDemoTree, ExitOnTheTitleEndsTheProgram) {
  GameRunOptions options;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.inputScript = "f5 mouse move 900 660\nf10 mouse click left\n";
  GameRun run(options);
  const GameRunResult result = run.Run();
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_NE(Find(result.output, u8"やめてしまうのかい？\n"), std::string::npos) << result.output;
  EXPECT_NE(Find(result.output, u8"またね\n"), std::string::npos);
  EXPECT_EQ(Find(result.output, u8"ゲームをはじめようか"), std::string::npos);
}

}  // namespace
