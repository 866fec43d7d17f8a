// Saving and loading on the demo tree in a 1280x720 window, as a player does it: Start, a few
// messages, the Save button, a click on the first slot, back to the story and on to the title,
// the title's Load button and a click on the same slot. The loaded story must look exactly as it
// did when it was saved; the slot's row, its thumbnail and the trace lines tell the rest.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "e2e/run_game.h"
#include "tests/support/title_screen.h"

namespace {

std::string Text(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One column of slot 1's row in a table of the tree's "Description", as text.
std::string SlotColumn(const std::filesystem::path& tree, const std::string& sql) {
  sqlite3* database = nullptr;
  std::string value = "<none>";
  const std::string file = (tree / "Description").string();
  if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      value = text ? reinterpret_cast<const char*>(text) : "<null>";
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(database);
  return value;
}

// The image a draw at the given rectangle used in a frame, or "".
std::string ImageAt(const std::string& journal, int frame, const std::string& draw) {
  std::istringstream lines(journal);
  const std::string prefix = std::to_string(frame) + " " + draw;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::size_t at = line.find("image=");
    return line.substr(at, line.find(' ', at) - at);
  }
  return "";
}

// Slot 1's thumbnail rectangle at 1280x720.
const std::string kFirstThumbnail = "BlitImageStretched 156 88 314 174 ";

TEST(SaveLoadOnDemoTree, ASavedSlotLoadsBackToTheSameScene) {
  if (!std::filesystem::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  GameRunOptions options;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.frameLimit = 400;
  options.dumpFrames = true;
  options.dumpEvery = 5;
  options.drawJournal = true;
  options.inputScript =
      // Start, then four messages read with clicks away from the buttons.
      test_support::kPressTitleStart +
      "f20 mouse move 600 350\n"
      "f60 mouse click left\nf90 mouse click left\nf120 mouse click left\n"
      "f150 mouse click left\n"
      // The Save button, the first slot, and a right click back to the story.
      "f180 mouse move 1035 575\nf185 mouse click left\n"
      "f200 mouse move 300 130\nf205 mouse click left\nf230 mouse click right\n"
      // The Return button to the title, its Load button, and the first slot again.
      "f260 mouse move 1222 650\nf265 mouse click left\n"
      "f300 mouse move 900 428\nf305 mouse click left\n"
      "f330 mouse move 300 130\nf335 mouse click left\nf350 mouse move 600 350\n";
  GameRun run(options);
  const GameRunResult result = run.Run();
  const std::string& out = result.output;
  EXPECT_EQ(result.exitCode, 0) << result.errors;

  // The slot's row holds the message on screen when it was saved.
  const std::filesystem::path& tree = run.Tree();
  const std::string message = SlotColumn(tree, "SELECT message FROM t_save WHERE id = 1");
  ASSERT_NE(message, "") << out;
  ASSERT_NE(message, "<none>");
  EXPECT_GT(std::stoi(SlotColumn(tree, "SELECT line FROM t_save WHERE id = 1")), 0);
  EXPECT_EQ(SlotColumn(tree, "SELECT message FROM t_save_detail WHERE id = 1"), message);
  EXPECT_EQ(SlotColumn(tree, "SELECT Screen FROM t_save WHERE id = 1"), "./save/save1.png");
  EXPECT_EQ(SlotColumn(tree, "SELECT count(*) FROM t_save WHERE line <> 0"), "1");

  // The thumbnail is a picture of the screen; the screen picture itself and no temporary file
  // is left behind.
  EXPECT_EQ(ReadFile(tree / "save/save1.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  for (const auto& entry : std::filesystem::directory_iterator(tree / "save")) {
    EXPECT_EQ(entry.path().filename(), "save1.png");
  }

  // Saved, back in the story, then loaded: the message comes back as the load's first line.
  const std::size_t saved = out.find(Text(u8"成功したよ\n"));
  const std::size_t back = out.find(Text(u8"やあ、ただいま\n"), saved);
  const std::size_t chosen = out.find(Text(u8"Load対象は 0 だね\n"), back);
  ASSERT_NE(saved, std::string::npos) << out;
  ASSERT_NE(back, std::string::npos) << out;
  ASSERT_NE(chosen, std::string::npos) << out;
  EXPECT_NE(out.find(Text(u8"0行目！:") + message + "\n", chosen), std::string::npos) << out;
  EXPECT_EQ(out.find(Text(u8"セーブテーブルの取得に失敗")), std::string::npos);

  // The save screen showed no picture for the slot before the save and the new one after it;
  // the load screen shows a picture too.
  const std::string before = ImageAt(result.journal, 190, kFirstThumbnail);
  ASSERT_FALSE(before.empty());
  EXPECT_NE(ImageAt(result.journal, 210, kFirstThumbnail), before);
  const std::string onLoadScreen = ImageAt(result.journal, 320, kFirstThumbnail);
  ASSERT_FALSE(onLoadScreen.empty());
  EXPECT_NE(onLoadScreen, before);

  // The loaded story looks exactly as it did just before the Save button was pressed.
  const auto frame = [&](int n) {
    for (const auto& path : result.frames)
      if (path.filename() == "frame_" + std::to_string(n) + ".png") return ReadFile(path);
    ADD_FAILURE() << "no frame " << n;
    return std::string();
  };
  EXPECT_EQ(frame(380), frame(175));
  EXPECT_NE(frame(210), frame(175)) << "the save screen in between";
  EXPECT_NE(frame(320), frame(175)) << "the load screen in between";
}

}  // namespace
