/*
 * Tests the story backlog through the shared story fixture: a ring of twenty message slots linked
 * from newest to oldest, the scrolling view filled from it line by line, the slider whose cells
 * stand for scroll pages, and the backlog state's per-frame pass driven by scripted input.
 * Messages enter only through Append, which works out the last line's length and the line count
 * that the ring stores. Tests then read the ring, the view rows and the slider straight from the
 * globals. Tests that script input open the view with OpenFromStory first and then step it one
 * Pass at a time, each pass being one frame of the input script.
 */
#include <string>
#include <vector>

#include "game/core/input_state.h"
#include "game/core/screen_switch.h"
#include "game/core/script_buffer.h"
#include "game/story/backlog.h"
#include "game/story/message_window.h"
#include "tests/unit/game/story_fixture.h"

namespace {

using Lines = char[kMessageLines][kMessageLineSize];

class BacklogTest : public StoryFixture {
 protected:
  // Copies up to three lines into a zeroed block and passes AppendBacklog the length of the last
  // non-empty line and the number of lines up to and including it, so ("A", "", "C") stores length
  // 1 and count 3 with the empty middle line kept.
  static void Append(const std::string& speaker, const std::string& l0, const std::string& l1 = "",
                     const std::string& l2 = "") {
    Lines lines = {};
    CopyTextField(lines[0], l0.c_str());
    CopyTextField(lines[1], l1.c_str());
    CopyTextField(lines[2], l2.c_str());
    // The index of the last non-empty line, searched from the end: an empty l1 does not stop l2
    // from counting, and with l1 and l2 both empty the first line is taken even when it is empty
    // too.
    const int last = !l2.empty() ? 2 : !l1.empty() ? 1 : 0;
    AppendBacklog(speaker.c_str(), lines, static_cast<int>(std::strlen(lines[last])), last + 1);
  }

  // Twenty messages of three lines: "m<i>-<line>".
  static void TwentyThreeLineMessages() {
    // Sixty lines in all; with twelve view rows the scroll runs from page 0 to page 48, where the
    // first line reaches the top row.
    for (int i = 1; i <= 20; ++i) {
      const std::string m = "m" + std::to_string(i) + "-";
      Append("", m + "0", m + "1", m + "2");
    }
  }

  // Copies the view rows into strings so a whole view is compared in one EXPECT_EQ; unused rows
  // come out empty.
  static std::vector<std::string> ViewRows() {
    std::vector<std::string> rows;
    for (const auto& row : BacklogViewLines) rows.emplace_back(row);
    return rows;
  }

  // One main-loop pass in the backlog state.
  static void Pass() {
    PumpMessages();
    ReadPassInput();
    // RunBacklogPass answers the screen state for the next frame, so a pass that closes the
    // backlog shows up as ScreenState going back to 1.
    ShowScreen(RunBacklogPass());
    KeepPassKeys();
    Sleep(10);
    PresentFrame();
  }

  // The view opened as the Log button opens it, the story standing in the given centre modes.
  static void OpenFromStory(std::uint8_t centre, std::uint8_t whiteCentre) {
    // Starts on the story screen, state 1, so that a close has a state to return to.
    ShowScreen(1);
    // The centre modes are set, saved for the backlog and then ended, in that order, so the close
    // tests can see them put back.
    RestoreCentreModes(centre, whiteCentre);
    KeepCentreModesForBacklog();
    EndCentreModes();
    // The backlog state is entered only when OpenBacklogView answers true; otherwise the story
    // state stays.
    ShowScreen(OpenBacklogView() ? kBacklogState : kStoryState);
    UnlockInput();
  }
};

// ---- The ring ----

TEST_F(BacklogTest, RingKeepsTheLastTwentyMessages) {
  for (int i = 1; i <= 21; ++i) Append("s", "msg" + std::to_string(i));
  EXPECT_STREQ(NewestBacklogEntry()->entryLines[0], "msg21");
  EXPECT_EQ(NewestBacklogEntry(), &BacklogRing[0]);  // the 21st took the first message's slot
  int count = 0;
  const BacklogEntry* oldest = nullptr;
  // Follows the older links from the newest entry; the cap of 40 ends the walk even if the links
  // formed a loop.
  for (const BacklogEntry* e = NewestBacklogEntry(); e != nullptr && count < 40; e = e->older) {
    oldest = e;
    ++count;
  }
  EXPECT_EQ(count, 20);
  EXPECT_STREQ(oldest->entryLines[0], "msg2");
  EXPECT_EQ(oldest->newer->older, oldest);
  EXPECT_EQ(BacklogNextSlot, 1);
}

TEST_F(BacklogTest, ClearingKeepsTheNextSlotAndWrapsAfterNineteen) {
  // Five appends leave the next slot at 5, which both clears must keep.
  for (int i = 1; i <= 5; ++i) Append("s", "old" + std::to_string(i));
  testing::internal::CaptureStdout();
  ClearBacklog();
  ClearBacklog();  // an empty backlog: nothing, no second trace
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(NewestBacklogEntry(), nullptr);
  // find and rfind agree only if the trace occurs at most once; OutputHas below requires it at
  // least once, so together they demand exactly one.
  EXPECT_EQ(out.find(Utf8(u8"バックログの掃除が終わったよ")),
            out.rfind(Utf8(u8"バックログの掃除が終わったよ")));
  EXPECT_TRUE(OutputHas(out, u8"バックログの掃除が終わったよ"));

  Append("s", "new1");
  // The first message after clearing goes to slot 5, where the counter stood, and has no older
  // entry because the old chain is gone.
  EXPECT_EQ(NewestBacklogEntry(), &BacklogRing[5]);
  EXPECT_EQ(NewestBacklogEntry()->older, nullptr);
  // new2 to new15 fill slots 6 to 19, and new16 wraps to slot 0.
  for (int i = 2; i <= 16; ++i) Append("s", "new" + std::to_string(i));
  EXPECT_EQ(NewestBacklogEntry(), &BacklogRing[0]);  // slot 19, then 0 again
  EXPECT_STREQ(BacklogRing[19].entryLines[0], "new15");
}

TEST_F(BacklogTest, StoredCountsStayWithinTheEntrysOwnLines) {
  Lines lines = {"abc", "", ""};
  // Each case gives the length and count passed in and the pair stored. A length past the line
  // (99) or below zero becomes the line's own 3, and a count of 0 is raised to 1. A count of 7 is
  // cut to 3, and the length then follows the empty third line down to 0.
  struct Case {
    int lastLength, lineCount, storedLength, storedCount;
  } cases[] = {{3, 1, 3, 1}, {99, 1, 3, 1}, {-1, 1, 3, 1}, {2, 0, 2, 1}, {5, 7, 0, 3}};
  for (const Case& c : cases) {
    AppendBacklog("", lines, c.lastLength, c.lineCount);
    EXPECT_EQ(NewestBacklogEntry()->entryLastLength, c.storedLength)
        << c.lastLength << "/" << c.lineCount;
    EXPECT_EQ(NewestBacklogEntry()->entryLineCount, c.storedCount)
        << c.lastLength << "/" << c.lineCount;
  }
}

// ---- The view ----

TEST_F(BacklogTest, ViewListsNonEmptyLinesOldestFirst) {
  for (int i = 1; i <= 5; ++i) Append("s", "one" + std::to_string(i));
  // FillBacklogView answers whether the oldest line is in the view; five lines all fit, so 1.
  EXPECT_EQ(FillBacklogView(0), 1);
  std::vector<std::string> expected = {"one1", "one2", "one3", "one4", "one5"};
  expected.resize(kBacklogViewRows);
  EXPECT_EQ(ViewRows(), expected);
  EXPECT_EQ(FillBacklogView(5), 1);  // scrolled past every line: nothing shown
  EXPECT_EQ(ViewRows(), std::vector<std::string>(kBacklogViewRows));

  ClearBacklog();
  Append("s", "A", "", "C");  // an empty line in the middle is left out of the view
  Append("s", "D");
  FillBacklogView(0);
  // Rows are packed: C takes the row after A, and D follows C with no blank row between them.
  EXPECT_EQ(ViewRows()[0], "A");
  EXPECT_EQ(ViewRows()[1], "C");
  EXPECT_EQ(ViewRows()[2], "D");
}

TEST_F(BacklogTest, ViewScrollsOneLinePerPageUpToTheOldestLine) {
  TwentyThreeLineMessages();
  struct Case {
    int page;
    const char* top;
    const char* bottom;
    std::uint8_t oldestShown;
  } cases[] = {{0, "m17-0", "m20-2", 0},
               {1, "m16-2", "m20-1", 0},
               {47, "m1-1", "m5-0", 0},
               {48, "m1-0", "m4-2", 1},
               {49, "m1-0", "m4-1", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(FillBacklogView(c.page), c.oldestShown) << c.page;
    EXPECT_EQ(BacklogPage, c.page);
    EXPECT_STREQ(BacklogViewLines[0], c.top) << c.page;
    EXPECT_STREQ(BacklogViewLines[c.page == 49 ? 10 : 11], c.bottom) << c.page;
  }
}

TEST_F(BacklogTest, OpeningSetsTheSliderFromTheLineCounts) {
  StartKit();
  // divNum is one cell per scroll page, the line count minus eleven but at least one, and height
  // is 900 divided by it, rounded down: 60 lines give 49 cells of 18, 14 lines give 3 of 300, and
  // 12 or fewer give one of 900.
  struct Case {
    int messages, linesEach, divNum, height;
  } cases[] = {{5, 1, 1, 900}, {20, 3, 49, 18}, {6, 2, 1, 900}, {7, 2, 3, 300}};
  for (const Case& c : cases) {
    ClearBacklog();
    for (int i = 0; i < c.messages; ++i)
      Append("", "a", c.linesEach > 1 ? "b" : "", c.linesEach > 2 ? "c" : "");
    OpenFromStory(0, 0);
    EXPECT_EQ(ScreenState, 2);
    EXPECT_EQ(BacklogOpen, 1);
    EXPECT_EQ(slider.divNum, c.divNum) << c.messages << "x" << c.linesEach;
    EXPECT_EQ(slider.height, c.height) << c.messages << "x" << c.linesEach;
    EXPECT_EQ(slider.position, 1);
    // At position 1 the thumb rests on the bottom of the track at 989, its top one height above.
    EXPECT_EQ(slider.y, 989 - c.height);
    // OldestLineShown is 1 exactly when every line fits in the twelve rows.
    EXPECT_EQ(OldestLineShown, c.messages * c.linesEach <= 12 ? 1 : 0);
  }
  // An empty line before the last one still counts towards the positions.
  ClearBacklog();
  // Five messages of three lines each, the middle one empty, count as 15 lines: 15 - 11 = 4 cells.
  for (int i = 0; i < 5; ++i) Append("", "A", "", "C");
  OpenFromStory(0, 0);
  EXPECT_EQ(slider.divNum, 4);
}

TEST_F(BacklogTest, SliderCellsFromTheBottomAtTwoSizes) {
  PlaceSlider(1369, 38, 89, 989, 49, 1);
  ASSERT_EQ(slider.height, 18);
  // At 1080 the 49 cells of 18 run upwards from 989 to 107, cell k spanning 989 - 18k to 989 -
  // 18(k - 1). At 720 the pointer is read on a scale two thirds as large, with cells 12 tall from
  // 659 up to 71. Outside the track the answer is 0.
  struct Case {
    int height, py, cell;
  } cases[] = {
      {1080, 989, 1}, {1080, 980, 1},  {1080, 971, 1},  // a shared edge belongs to the lower cell
      {1080, 970, 2}, {1080, 107, 49}, {1080, 125, 48}, {1080, 106, 0},  // above the top cell
      {1080, 990, 0}, {720, 659, 1},   {720, 647, 1},   {720, 646, 2},
      {720, 71, 49},  {720, 70, 0},    {720, 660, 0},
  };
  for (const Case& c : cases) {
    NoteBackBufferSize(c.height * 16 / 9, c.height);
    EXPECT_EQ(SliderCellAt(c.py), c.cell) << c.height << " at " << c.py;
  }
}

// ---- The backlog pass ----

TEST_F(BacklogTest, WheelScrollsAndTheSliderFollows) {
  std::string input;
  // Forty-nine notches away from the player, one per frame from frame 1, then one back at frame
  // 50; only 48 of them can move the view, as sixty lines end at page 48.
  for (int f = 1; f <= 49; ++f) input += "f" + std::to_string(f) + " wheel 1\n";
  input += "f50 wheel -1\n";
  StartKit(1920, 1080, input);
  TwentyThreeLineMessages();
  OpenFromStory(0, 0);
  Pass();  // frame 0: nothing turned yet
  for (int i = 0; i < 48; ++i) Pass();
  EXPECT_EQ(BacklogPage, 48);
  EXPECT_EQ(OldestLineShown, 1);
  EXPECT_EQ(slider.position, 49);
  // 107 = 989 - 49 * 18, the top of the top cell; in each check the slider position is the page
  // plus one.
  EXPECT_EQ(slider.y, 107);
  Pass();  // the oldest line is shown: one more notch away does nothing
  EXPECT_EQ(BacklogPage, 48);
  EXPECT_EQ(slider.position, 49);
  Pass();  // towards the player: one line newer
  EXPECT_EQ(BacklogPage, 47);
  EXPECT_EQ(slider.position, 48);
  EXPECT_EQ(slider.y, 989 - 48 * 18);
  EXPECT_EQ(ScreenState, 2);
}

TEST_F(BacklogTest, WheelTowardsThePlayerAtTheNewestLinesCloses) {
  StartKit(1920, 1080, "f1 wheel -1\n");
  // The window is emptied and the centre modes are opened as 1, so the checks below show that the
  // close filled the window from the newest entry and put the modes back.
  Append("Name", "last", "line");
  ClearMessageWindow();
  OpenFromStory(1, 1);
  testing::internal::CaptureStdout();
  // Frame 0 has no input; the wheel turn comes in the second pass, frame 1.
  Pass();
  Pass();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"logModeを終わりにするね"));
  EXPECT_EQ(ScreenState, 1);
  EXPECT_EQ(BacklogOpen, 0);
  // Leaving marks the backlog as just left and returns to the story, which waits for a click with
  // input locked.
  EXPECT_EQ(BacklogJustLeft, 1);
  EXPECT_EQ(ClickWait, 1);
  EXPECT_EQ(InputLock, 1);
  EXPECT_STREQ(MessageState.messageLines[0], "last");
  EXPECT_STREQ(MessageState.messageLines[1], "line");
  EXPECT_STREQ(MessageState.shownSpeaker, "Name");
  EXPECT_EQ(MessageState.centreMode, 1);
  EXPECT_EQ(MessageState.whiteCentreMode, 1);
  EXPECT_TRUE(OutputHas(out, u8"黒文字化の症状が出てるね"));
}

TEST_F(BacklogTest, RightButtonClosesEvenWhileLocked) {
  StartKit(1920, 1080, "f1 mouse down right\n");
  Append("", "x");
  OpenFromStory(0, 0);
  // Input is locked and an action noted before the press, yet the right button still closes; the
  // first pass is frame 0, before the press comes.
  LockInput();
  NoteAction();
  Pass();
  EXPECT_EQ(ScreenState, 2);
  Pass();
  EXPECT_EQ(ScreenState, 1);
  EXPECT_EQ(MessageState.centreMode, 0);
}

TEST_F(BacklogTest, EnterClosesOnlyWithThePointerOnClose) {
  StartKit(1280, 720,
           "f0 mouse move 100 100\nf1 key down Return\nf3 key up Return\n"
           "f4 mouse move 1100 375\nf5 key down Return\n");
  Append("", "x");
  OpenFromStory(0, 0);
  // Frames 0 to 4: the pointer away from Close, Enter pressed and released, then the pointer moved
  // to 1100, 375; the sixth pass, frame 5, presses Enter there.
  for (int i = 0; i < 5; ++i) Pass();
  EXPECT_EQ(ScreenState, 2);  // Enter away from Close did nothing
  Pass();
  EXPECT_EQ(ScreenState, 1);
}

TEST_F(BacklogTest, SliderClickAndDragScrollTheView) {
  StartKit(1920, 1080,
           "f0 mouse move 1388 980\nf1 mouse down left\nf2 mouse move 1388 300\n"
           "f3 mouse move 1800 50\nf4 mouse up left\nf5 mouse move 1800 300\nf6 mouse down left\n");
  TwentyThreeLineMessages();
  OpenFromStory(0, 0);
  Pass();
  Pass();  // a click on the bottom cell: the newest lines
  EXPECT_EQ(slider.position, 1);
  EXPECT_EQ(slider.drag, 1);
  EXPECT_EQ(BacklogPage, 0);
  // The press on the track also locks input.
  EXPECT_EQ(InputLock, 1);
  Pass();  // dragged to y 300: cell 39 (287..305)
  EXPECT_EQ(slider.position, 39);
  EXPECT_EQ(BacklogPage, 38);
  EXPECT_STREQ(BacklogViewLines[0], "m4-1");
  Pass();  // above the track, away from it: the view stays
  EXPECT_EQ(slider.position, 39);
  EXPECT_EQ(BacklogPage, 38);
  // The thumb top, 989 - 39 * 18 = 287, is the top of the cell it stands for.
  EXPECT_EQ(slider.y, 989 - 39 * 18);
  // Frames 4 to 6: the button is let go, the pointer moves to x 1800, y 300, and the button is
  // pressed there, level with cell 39 but off to the side of the track.
  Pass();
  Pass();
  Pass();  // a new press outside the track starts no drag
  EXPECT_EQ(slider.drag, 0);
  EXPECT_EQ(slider.position, 39);
  EXPECT_EQ(ScreenState, 2);
}

}  // namespace
