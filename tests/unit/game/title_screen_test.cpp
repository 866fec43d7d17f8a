// The title screen's modal loop, driven by scripted input on the virtual clock. One pass of the
// loop takes 50 virtual milliseconds (40 ms of sleep, then the wait for the next 1/60 s), so the
// 250 ms focus interval lets the focus move every sixth pass of a held key.
#include <string>

#include "game/core/input_state.h"
#include "game/core/screen_switch.h"
#include "game/core/script_buffer.h"
#include "game/saves/save_data.h"
#include "game/screens/screens.h"
#include "game/story/message_window.h"
#include "tests/unit/game/story_fixture.h"

namespace {

class TitleTest : public StoryFixture {
 protected:
  // Runs one visit of the title in a 1920x1080 window, as the main loop's title state does.
  int RunTitle(const std::string& input) {
    GuardLoop(400);
    StartKit(1920, 1080, input);
    RunWhileInactive(1);        // as the game's start-up sets it
    RecordWindowSize(1, 0, 0);  // a window
    LockInput();
    ShowScreen(0);
    NoteActionAt(0);
    testing::internal::CaptureStdout();
    const int next = RunTitleScreen();
    output_ = testing::internal::GetCapturedStdout();
    return next;
  }

  void FirstScript() {
    MakeVector(0, 0);
    WriteScript("script/wav.rvk5", {"@@message,first$emp$emp"}, ScriptShifts{});
  }

  bool Said(const char8_t* text) const { return OutputHas(output_, text); }
  int TimesSaid(const char8_t* text) const {
    int count = 0;
    const std::string needle = Utf8(text);
    for (std::size_t at = output_.find(needle); at != std::string::npos;
         at = output_.find(needle, at + 1))
      ++count;
    return count;
  }
  static bool KitEnded() { return PumpMessages() == -1; }

  std::string output_;
};

// "key press" events for each frame, then Enter on the button the focus put the pointer on.
std::string PressesThenEnter(const char* key, int presses) {
  std::string input;
  int frame = 2;
  for (int i = 0; i < presses; ++i, frame += 8)
    input += "f" + std::to_string(frame) + " key press " + key + "\n";
  return input + "f" + std::to_string(frame) + " key press Return\n";
}

TEST(TitleButtons, RectanglesAndTheSpaceBetweenRowsAtTwoSizes) {
  struct Case {
    int width, height, x, y, button;
  } cases[] = {
      {1920, 1080, 1178, 497, 0},  {1920, 1080, 1818, 557, 0},   {1920, 1080, 1498, 612, 1},
      {1920, 1080, 1498, 787, 2},  {1920, 1080, 1498, 842, 3},   {1920, 1080, 1498, 1017, 4},
      {1920, 1080, 1498, 558, -1}, {1920, 1080, 1498, 611, -1},  {1920, 1080, 1177, 527, -1},
      {1920, 1080, 1819, 527, -1}, {1920, 1080, 1498, 1018, -1}, {1920, 1080, 1498, 496, -1},
      {1280, 720, 785, 331, 0},    {1280, 720, 1212, 371, 0},    {1280, 720, 998, 372, -1},
      {1280, 720, 998, 408, 1},    {1280, 720, 998, 678, 4},     {1280, 720, 784, 351, -1},
  };
  for (const Case& c : cases) {
    NoteBackBufferSize(c.width, c.height);
    EXPECT_EQ(TitleButtonAt(c.x, c.y), c.button) << c.width << " at " << c.x << "," << c.y;
  }
  int x = 0, y = 0;
  TitleFocusPoint(2, &x, &y);
  EXPECT_EQ(x, 998);
  EXPECT_EQ(y, 504);  // (527 + 230) x 2/3
}

struct FocusCase {
  const char* key;
  int presses, focus, next;
};
class TitleFocusKeys : public TitleTest, public testing::WithParamInterface<FocusCase> {};

// From no focus Down reaches Load and Up reaches Exit; the focus wraps both ways; Enter acts on
// the button the keys put the pointer on.
TEST_P(TitleFocusKeys, MoveThePointerAndEnterActsOnTheFocus) {
  const FocusCase& c = GetParam();
  EXPECT_EQ(RunTitle(PressesThenEnter(c.key, c.presses)), c.next);
  EXPECT_EQ(TitleFocus, c.focus);
  EXPECT_EQ(TimesSaid(c.key[0] == 'D' ? u8"下のキーが押されたね 0" : u8"上のキーが押されたね 0"),
            c.presses);
  EXPECT_EQ(ReturnScreen, 0);
  EXPECT_EQ(KitEnded(), c.next == 0);
}
INSTANTIATE_TEST_SUITE_P(Title, TitleFocusKeys,
                         testing::Values(FocusCase{"Down", 1, 1, 5}, FocusCase{"Down", 2, 2, 6},
                                         FocusCase{"Down", 6, 1, 5}, FocusCase{"Up", 3, 2, 6},
                                         FocusCase{"Up", 6, 4, 0}));

struct HeldCase {
  int heldPasses, moves;
};
class TitleHeldDown : public TitleTest, public testing::WithParamInterface<HeldCase> {};

TEST_P(TitleHeldDown, MovesTheFocusOnlyAfterMoreThan250Milliseconds) {
  const HeldCase& c = GetParam();
  EXPECT_EQ(RunTitle("f2 key down Down\nf" + std::to_string(2 + c.heldPasses) +
                     " key up Down\nf30 key press Escape\n"),
            0);
  EXPECT_EQ(TitleFocus, c.moves);
}
INSTANTIATE_TEST_SUITE_P(Title, TitleHeldDown,
                         testing::Values(HeldCase{1, 1}, HeldCase{5, 1}, HeldCase{6, 1},
                                         HeldCase{7, 2}, HeldCase{12, 2}, HeldCase{13, 3}));

TEST_F(TitleTest, WheelTurnMovesOnceAndTurnsMeanwhileAreDropped) {
  EXPECT_EQ(RunTitle("f2 wheel -3\nf3 wheel -1\nf4 wheel -1\nf12 wheel 2\nf20 key press Escape\n"),
            0);
  EXPECT_EQ(TimesSaid(u8"下のキーが押されたね"), 1);
  EXPECT_TRUE(Said(u8"下のキーが押されたね -3"));
  EXPECT_TRUE(Said(u8"上のキーが押されたね 2"));
  EXPECT_EQ(TitleFocus, 0);
}

TEST_F(TitleTest, InactiveWindowIgnoresKeysButTheMouseStillWorks) {
  EXPECT_EQ(RunTitle("f1 window blur\nf2 key press Down\nf4 wheel -1\n"
                     "f8 mouse move 1498 642\nf10 mouse click left\n"),
            5);
  EXPECT_FALSE(Said(u8"下のキーが押されたね"));
  EXPECT_TRUE(Said(u8"ロード画面に行くつもり？"));
  EXPECT_TRUE(Said(u8"ロード画面には行けるけど･･･"));
}

TEST_F(TitleTest, HeldEnterWaitsForReleaseThenStartLoadsTheFirstScript) {
  FirstScript();
  EXPECT_EQ(RunTitle("f0 key down Return\nf6 key up Return\nf9 key press Return\n"), 1);
  EXPECT_EQ(TimesSaid(u8"ロックを解除したよ"), 1);
  EXPECT_EQ(TimesSaid(u8"ゲームをはじめようか"), 1);
  EXPECT_TRUE(Said(u8"ゲームをはじめる？"));  // the pointer starts on Start
  EXPECT_STREQ(TheScriptBuffer.nowScript, "./script/wav.rvk5");
  EXPECT_EQ(TheScriptBuffer.lineIndex, 0);
  EXPECT_EQ(InputLock, 1);
  EXPECT_FALSE(KitEnded());
}

TEST_F(TitleTest, StartWithoutTheFirstScriptStaysOnTheTitle) {
  EXPECT_EQ(RunTitle("f3 key press Return\n"), 0);
  EXPECT_FALSE(KitEnded());  // the main loop shows the title again
}

TEST_F(TitleTest, ExtrasDoesNothing) {
  EXPECT_EQ(RunTitle("f2 mouse move 1498 872\nf4 mouse click left\nf10 key press Escape\n"), 0);
  EXPECT_TRUE(Said(u8"おまけ画面に行くつもりなのかい？悪いことは言わない、やめた方がいい"));
  EXPECT_EQ(TitleFocus, 3);
  EXPECT_FALSE(Said(u8"またね"));
}

TEST_F(TitleTest, ExitWaitsASecondAndEndsTheKitAndTheLockOnce) {
  int alreadyHeld = 0;
  RecordInstanceMutex(CreateNamedMutex("DEZE", &alreadyHeld));
  ASSERT_NE(InstanceMutex, 0);
  const std::string input = "f2 mouse move 1498 987\nf4 mouse click left\n";
  StartKit(1920, 1080, input);
  LockInput();
  ShowScreen(0);
  const int start = MillisecondClock();
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunTitleScreen(), 0);
  output_ = testing::internal::GetCapturedStdout();
  EXPECT_GE(MillisecondClock() - start, 1000 + 150);
  EXPECT_TRUE(Said(u8"またね"));
  EXPECT_TRUE(KitEnded());
  EXPECT_EQ(InstanceMutex, 0);
  // The lock is free again: a second instance may start.
  const std::intptr_t again = CreateNamedMutex("DEZE", &alreadyHeld);
  EXPECT_NE(again, 0);
  EXPECT_EQ(alreadyHeld, 0);
  ReleaseNamedMutex(again);
}

class TitleClosed : public TitleTest, public testing::WithParamInterface<const char*> {};

TEST_P(TitleClosed, LeavesByTheExitPath) {
  EXPECT_EQ(RunTitle(GetParam()), 0);
  EXPECT_TRUE(KitEnded());
  EXPECT_FALSE(Said(u8"またね"));
}
INSTANTIATE_TEST_SUITE_P(Title, TitleClosed,
                         testing::Values("f3 window close\n", "f3 key press Escape\n"));

TEST_F(TitleTest, AtKeyWithoutAResumeRecordStaysOnTheTitle) {
  MarkReturnedToTitle();
  EXPECT_EQ(RunTitle("f3 key press 0x91\nf8 key press Escape\n"), 0);
  EXPECT_EQ(TimesSaid(u8"セーブファイルを開けなかったみたいだ...\n"), 1);
  EXPECT_TRUE(KitEnded());  // it stayed on the title until Escape
}

TEST_F(TitleTest, AtKeyNeedsAReturnFromTheStory) {
  WriteBytes("save/save00.dat", std::string(2688, '\0'));
  EXPECT_EQ(RunTitle("f3 key press 0x91\nf8 key press Escape\n"), 0);
  EXPECT_FALSE(Said(u8"セーブファイルを開けなかったみたいだ...\n"));
  EXPECT_TRUE(KitEnded());
}

// With the record and a return from the story '@' leaves the title for the resume; this record
// names no script, so the title comes back.
TEST_F(TitleTest, AtKeyWithARecordLeavesForTheResume) {
  WriteBytes("save/save00.dat", std::string(2688, '\0'));
  MarkReturnedToTitle();
  EXPECT_EQ(RunTitle("f3 key press 0x91\n"), 0);
  EXPECT_EQ(ReturnedToTitle, 0);
  EXPECT_FALSE(KitEnded());
}

// After a resume the story goes on from the replayed line of the resumed script; the first
// script is not loaded over it.
TEST_F(TitleTest, ResumeContinuesAfterTheReplayedLine) {
  FirstScript();
  WriteScript("script/later.rvk5", {"@@name,A", "@@name,B", "@@name,C", "@@name,D"},
              ScriptShifts{});
  SaveSlotRecord record;
  record.line = 2;
  CopyTextField(record.scriptPath, "./script/later.rvk5");
  ASSERT_TRUE(WriteResumeFile(record));
  MarkReturnedToTitle();
  EXPECT_EQ(RunTitle("f3 key press 0x91\n"), 1);
  EXPECT_STREQ(TheScriptBuffer.nowScript, "./script/later.rvk5");
  EXPECT_EQ(TheScriptBuffer.lineIndex, 3);
  EXPECT_STREQ(MessageState.speakerName, "C");
  EXPECT_EQ(ReturnedToTitle, 0);
  EXPECT_EQ(InputLock, 1);
}

}  // namespace
