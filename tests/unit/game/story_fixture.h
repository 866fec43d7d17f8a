// The story screen's tests run the real kit headless in a fresh working directory: images are
// written there as small PNG files, script lines run through the interpreter, and passes of the
// stage, the message window and the story are stepped by hand.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/core/game_state.h"
#include "game/core/music.h"
#include "game/core/script_buffer.h"
#include "game/core/text_field.h"
#include "game/program.h"
#include "game/scene/scene_fixture.h"
#include "game/scene/stage.h"
#include "game/scene_reset.h"
#include "game/script/script.h"
#include "game/story/message_window.h"
#include "game/story/story_screen.h"
#include "platform/kit.h"
#include "tests/unit/game/png_fixture.h"
#include "tests/unit/game/work_dir.h"

class StoryFixture : public ::testing::Test {
 protected:
  // The scene reset and the resume save the story asks for are the program's own.
  StoryFixture() { ConnectTopRequests(); }

  // Starts the kit with a back buffer of the size, the virtual clock and an optional input script.
  void StartKit(int width = 1920, int height = 1080, const std::string& inputScript = "") {
    setenv("VELQUOR_VIRTUAL_CLOCK", "1", 1);
    setenv("VELQUOR_DRAW_JOURNAL", (dir_.Path() / "journal.txt").c_str(), 1);
    if (!inputScript.empty()) {
      WriteBytes("input.txt", inputScript);
      setenv("VELQUOR_INPUT_SCRIPT", (dir_.Path() / "input.txt").c_str(), 1);
    }
    NoteBackBufferSize(width, height);
    SetBackBufferMode(width, height, 32, 60);
    ASSERT_EQ(StartupKit(), 0);
    started_ = true;
  }

  // A frame limit guards a screen's loop: one that never leaves ends the run instead. Reaching
  // the limit ends the loop the same way a closed window does, so every guarded run must also
  // have left well before it, or a test of leaving could not fail.
  void GuardLoop(long frames) {
    setenv("VELQUOR_FRAME_LIMIT", std::to_string(frames).c_str(), 1);
    loopGuard_ = frames;
  }

  void TearDown() override {
    if (started_) ShutdownKit();
    if (started_ && loopGuard_ > 0) {
      EXPECT_LT(LastJournalFrame(), loopGuard_ / 2) << "the loop ran into its frame limit";
    }
    unsetenv("VELQUOR_INPUT_SCRIPT");
    unsetenv("VELQUOR_DRAW_JOURNAL");
    unsetenv("VELQUOR_FRAME_LIMIT");
  }

  // The frame of the last journalled draw; 0 with none.
  long LastJournalFrame() {
    std::ifstream in(dir_.Path() / "journal.txt");
    long last = 0;
    for (std::string line; std::getline(in, line);) last = std::stol(line);
    return last;
  }

  // The draw operations journalled since the last call, one line each.
  std::vector<std::string> TakeJournal() {
    std::vector<std::string> all;
    std::ifstream in(dir_.Path() / "journal.txt");
    for (std::string line; std::getline(in, line);) all.push_back(line);
    const std::size_t seen = std::min(journalSeen_, all.size());
    journalSeen_ = all.size();
    return {all.begin() + static_cast<std::ptrdiff_t>(seen), all.end()};
  }

  // Journal lines of the operation that contain the text.
  static int CountDraws(const std::vector<std::string>& journal, const std::string& operation,
                        const std::string& containing = "") {
    int count = 0;
    for (const std::string& line : journal) {
      // Each line is "<frame> <operation> <arguments> <draw state>".
      const std::size_t at = line.find(' ');
      if (line.compare(at + 1, operation.size() + 1, operation + " ") == 0 &&
          line.find(containing) != std::string::npos) {
        ++count;
      }
    }
    return count;
  }

  static void Image(const std::string& path, int width, int height) {
    png_fixture::WriteSolidPng(path, width, height, 200, 120, 40);
  }

  static int Run(const std::string& line) { return ExecuteScriptLine(line.c_str()); }

  static void StagePasses(int count) {
    for (int i = 0; i < count; ++i) UpdateStage();
  }

  // One frame as the main loop makes it for the story screen.
  static void Frame() {
    PumpMessages();
    ClearTarget(0);
    ReadPassInput();
    StepStoryScreen();
    KeepPassKeys();
    UpdateStage();
    UpdateMessageWindow();
    Sleep(FrameDelay);
    PresentFrame();
  }

  static const DisplaySlot& Slot(int number) { return DisplaySlots[number - 1]; }
  // The slot n changed as a test sets it up, through the scene's fixture.
  static void SetSlotBright(int number, int bright) {
    DisplaySlot slot = Slot(number);
    slot.bright = bright;
    fixture::PutSlot(number, slot);
  }
  static void SetSlotMode(int number, SlotMode mode) {
    DisplaySlot slot = Slot(number);
    slot.mode = mode;
    fixture::PutSlot(number, slot);
  }
  static void SetSlotPlace(int number, int x, int y) {
    DisplaySlot slot = Slot(number);
    slot.x = x;
    slot.y = y;
    fixture::PutSlot(number, slot);
  }

  WorkDir dir_;
  bool started_ = false;
  std::size_t journalSeen_ = 0;
  long loopGuard_ = 0;
};
