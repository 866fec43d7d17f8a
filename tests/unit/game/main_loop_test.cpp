// The main loop and its frame, on the headless kit: the order of the frame's parts seen through
// the draw journal, the save thumbnail without the cursor, the movie frame, the states that only
// draw, and the ways the loop and the end movie end.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/core/core_fixture.h"
#include "game/core/game_state.h"
#include "game/core/input_state.h"
#include "game/core/music.h"
#include "game/core/screen_switch.h"
#include "game/core/settings.h"
#include "game/program.h"
#include "game/story/backlog.h"
#include "game/story/message_window.h"
#include "game/story/story_screen.h"
#include "game/scene/scene_fixture.h"
#include "game/scene/stage.h"
#include "game/script/script.h"
#include "tests/unit/game/png_fixture.h"
#include "tests/unit/game/work_dir.h"

namespace {

struct Rgb {
  int r, g, b;
};

Rgb PixelOf(const char* path, int x, int y) {
  SDL_Surface* loaded = IMG_Load(path);
  EXPECT_NE(loaded, nullptr) << path;
  if (!loaded) return {-1, -1, -1};
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  const auto* at = static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch + x * 3;
  const Rgb pixel{at[0], at[1], at[2]};
  SDL_FreeSurface(surface);
  return pixel;
}

class MainLoopTest : public ::testing::Test {
 protected:
  WorkDir dir;
  KitHandle background = -1;
  KitHandle cursor = -1;

  void StartKit(const std::string& inputScript = "", int frameLimit = 0) {
    setenv("VELQUOR_VIRTUAL_CLOCK", "1", 1);
    setenv("VELQUOR_DRAW_JOURNAL", (dir.Path() / "journal.txt").c_str(), 1);
    if (!inputScript.empty()) {
      WriteBytes("input.txt", inputScript);
      setenv("VELQUOR_INPUT_SCRIPT", (dir.Path() / "input.txt").c_str(), 1);
    }
    if (frameLimit > 0) setenv("VELQUOR_FRAME_LIMIT", std::to_string(frameLimit).c_str(), 1);
    NoteBackBufferSize(1280, 720);
    SetBackBufferMode(1280, 720, 32, 60);
    ChangeWindowMode(1);
    ASSERT_EQ(StartupKit(), 0);
    SelectTarget(kBackScreen);

    png_fixture::WriteSolidPng("bg.png", 1280, 720, 0, 200, 0);
    png_fixture::WriteSolidPng("cursor.png", 57, 57, 250, 0, 0);
    background = OpenImage("bg.png");
    cursor = OpenImage("cursor.png");
    ASSERT_GT(background, 0);
    ASSERT_GT(cursor, 0);
  }

  void TearDown() override { ShutdownKit(); }

  // The background in slot 1 and the custom cursor at (100, 100).
  void SetStageAndCursor() {
    fixture::PutSlot(1, {1, 1, background, 0, 0, 1280, 720, 255, 0, 0, {}});
    RecordCursorImage(cursor);
    SetSwitch(kCustomCursorSwitch, true);
    NoteCursorShown();
    NotePointerInWindow();
    fixture::PointAt(100, 100);
    UpdateCursorVisibility();  // the story's pass saw the pointer there
  }

  std::vector<std::string> Journal() {
    std::vector<std::string> lines;
    std::ifstream in(dir.Path() / "journal.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static int Count(const std::vector<std::string>& lines, const std::string& text) {
    int count = 0;
    for (const std::string& line : lines) count += line.find(text) != std::string::npos;
    return count;
  }

  static int IndexOf(const std::vector<std::string>& lines, const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(MainLoopTest, FrameDrawsStageFirstAndCursorLast) {
  StartKit();
  SetStageAndCursor();
  ShowScreen(1);
  RequestScreenshot();
  ComposeFrame();
  EXPECT_EQ(ScreenshotPending, 0) << "the pending screenshot is taken after the present";
  const std::vector<std::string> lines = Journal();
  const int stage = IndexOf(lines, "image=" + std::to_string(background) + " ");
  const int pointer =
      IndexOf(lines, "BlitImageStretched 100 100 138 138 image=" + std::to_string(cursor) + " ");
  ASSERT_GE(stage, 0);
  ASSERT_GE(pointer, 0);
  EXPECT_LT(stage, pointer);
  EXPECT_EQ(pointer, static_cast<int>(lines.size()) - 1) << "nothing is drawn over the cursor";

  ASSERT_EQ(CaptureTargetToPng(0, 0, 1280, 720, "shown.png", -1), 0);
  const Rgb underCursor = PixelOf("shown.png", 110, 110);
  EXPECT_GT(underCursor.r, 200);
  EXPECT_LT(underCursor.g, 50);
}

TEST_F(MainLoopTest, SaveStateCapturesTheFrameWithoutTheCursor) {
  StartKit();
  SetStageAndCursor();
  std::filesystem::create_directories("save");
  ShowScreen(4);
  ComposeFrame();
  ASSERT_TRUE(std::filesystem::exists("save/kari.png"));
  const Rgb underCursor = PixelOf("save/kari.png", 110, 110);
  EXPECT_LT(underCursor.r, 50);
  EXPECT_GT(underCursor.g, 150);
  EXPECT_EQ(Count(Journal(), "image=" + std::to_string(cursor) + " "), 0);
}

TEST_F(MainLoopTest, MovieFrameDrawsOnlyTheMovie) {
  StartKit();
  SetStageAndCursor();
  UseEndMovie(background);
  SetFrameDelay(30);
  ShowScreen(11);
  ComposeFrame();
  const std::vector<std::string> lines = Journal();
  ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
  EXPECT_NE(lines[0].find("BlitImageStretched 0 0 1280 720 image=" + std::to_string(background) +
                          " transparent=0"),
            std::string::npos);
  EXPECT_EQ(FrameDelay, 10);
}

class DrawOnlyStates : public MainLoopTest, public ::testing::WithParamInterface<int> {};

TEST_P(DrawOnlyStates, ChangeNothing) {
  StartKit("", 3);
  ShowScreen(GetParam());
  RunMainLoop();
  EXPECT_EQ(ScreenState, GetParam());
  EXPECT_EQ(Count(Journal(), "ClearTarget"), 3);
}

INSTANTIATE_TEST_SUITE_P(States, DrawOnlyStates, ::testing::Values(3, 8, 10, 20));

// A slot chosen on the load screen whose script is gone: the load does not go ahead, so what the
// story had in its backlog and its sound ring stays.
TEST_F(MainLoopTest, AFailedLoadKeepsTheBacklogAndTheSoundRing) {
  RunSql("Description",
         ReadBytes(std::filesystem::path(VELQUOR_SOURCE_DIR) / "demo/db/description.sql"));
  RunSql("Description",
         "UPDATE t_save SET line = 5, scriptName = './script/gone.rvk5' "
         "WHERE id = 1;");
  StartKit("f3 mouse move 200 130\nf6 mouse click left\n", 30);
  const char lines[kMessageLines][kMessageLineSize] = {"before", "", ""};
  AppendBacklog("mess", lines, 6, 1);
  fixture::HoldInSeRing(3, background);
  SetReturnScreen(1);
  ShowScreen(5);
  testing::internal::CaptureStdout();
  RunMainLoop();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(out.find("Load"), std::string::npos) << out;
  ASSERT_NE(NewestBacklogEntry(), nullptr);
  EXPECT_STREQ(NewestBacklogEntry()->entryLines[0], "before");
  EXPECT_EQ(SeRing[3], background);
  fixture::HoldInSeRing(3, -1);
  ClearBacklog();
}

TEST_F(MainLoopTest, EscapeInTheStoryEndsTheLoopAtTheNextPass) {
  StartKit("f2 key down 0x01\n", 50);
  ShowScreen(1);
  RunMainLoop();
  EXPECT_EQ(KeyStates[0x01], 1);
  EXPECT_EQ(ScreenState, 1);
  // The pass that read the key is the last one.
  EXPECT_LE(Count(Journal(), "ClearTarget"), 4);
}

// The menus read the pass's keys through the same input step as the story, but an Escape that
// closes a menu is the menu's: the loop goes on in the story it returns to.
TEST_F(MainLoopTest, EscapeThatClosesTheSettingsKeepsTheGameRunning) {
  StartKit("f3 key press 0x01\n", 30);
  SetReturnScreen(1);
  ShowScreen(6);
  RunMainLoop();
  EXPECT_EQ(ScreenState, 1);
  EXPECT_EQ(KeysOfLastPass[0x01], 0);
  EXPECT_GE(Count(Journal(), "ClearTarget"), 20) << "the loop ran on to the frame limit";
}

TEST_F(MainLoopTest, EndMovieEndsOnANewPressOnly) {
  // Enter is held as the movie starts, let go, then pressed again.
  StartKit("f0 key down 0x1C\nf4 key up 0x1C\nf6 key down 0x1C\n", 30);
  fixture::HoldKey(0x1C, true);
  UseEndMovie(background);  // an image, not a movie: it never stops by itself
  ShowScreen(11);
  RunMainLoop();
  const int movieFrames =
      Count(Journal(), "BlitImageStretched 0 0 1280 720 image=" + std::to_string(background) +
                           " transparent=0");
  EXPECT_GE(movieFrames, 6);
  EXPECT_LT(movieFrames, 30);
  EXPECT_EQ(EndMovieHandle, -1);
  EXPECT_EQ(ReturnedToTitle, 1);
}

TEST_F(MainLoopTest, EscapeDuringTheEndMovieIsRead) {
  StartKit("f2 key down 0x01\n", 50);
  UseEndMovie(background);
  ShowScreen(11);
  RunMainLoop();
  EXPECT_EQ(KeyStates[0x01], 1);
  EXPECT_EQ(ScreenState, 11);
  EXPECT_LE(Count(Journal(), "ClearTarget"), 4);
}

}  // namespace
