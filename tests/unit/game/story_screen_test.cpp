/*
 * Story-screen pass tests on the headless kit. StoryScreenTest starts the kit with a scripted
 * input timeline and notes the clock. PassAt sleeps the virtual clock up to a chosen millisecond
 * and runs one story pass: pump, read input, step the screen, keep the keys. No stage or
 * message-window update runs unless a test calls one, so tests call UpdateMessageWindow themselves
 * where a message must be marked out. The checks read the game's globals (ClickWait, InputLock,
 * ScreenState, the sound levels) straight after the passes, so each test sets the state it relies
 * on before its first pass.
 */
#include <cstdio>
#include <cstring>
#include <utility>

#include "game/core/input_state.h"
#include "game/core/screen_switch.h"
#include "game/core/script_buffer.h"
#include "game/saves/saves.h"
#include "game/story/backlog.h"
#include "game/story/choices.h"
#include "game/story/message_window.h"
#include "game/story/story_screen.h"
#include "tests/unit/game/story_fixture.h"

namespace {

// The story pass driven at chosen moments of the virtual clock, with scripted input at given
// milliseconds since the kit started.
class StoryScreenTest : public StoryFixture {
 protected:
  // The input script's t values count from the kit's start, so start_ is read right after StartKit
  // as the zero of every PassAt time.
  void Start(const std::string& input, int screenSizeLevel = 3) {
    StartKit(1920, 1080, input);
    start_ = MillisecondClock();
    RecordWindowSize(screenSizeLevel, 0, 0);  // full screen: the input gate is open
    ShowScreen(1);
    UnlockInput();
    InitMessageWindow();
    HideSpeakerName();
    // An empty script, so no script line runs unless a test loads lines with ScriptLines.
    UseLoadedScript(ScriptBuffer{});
  }

  // Runs a story pass at the millisecond since start.
  void PassAt(int ms) {
    const int now = MillisecondClock() - start_;
    // A time already past runs the pass at once without sleeping, so passes never go back in time
    // and a late pass simply lands after its moment.
    if (ms > now) Sleep(ms - now);
    PumpMessages();
    ReadPassInput();
    StepStoryScreen();
    KeepPassKeys();
  }

  // Passes every `step` ms from `from` to `to`; answers how many of them ended a click wait.
  // With rearm, a message waiting for a click is put back after each advance.
  int PassesFromTo(int from, int to, int step = 10, bool rearm = false) {
    // From 0 to 240 with step 10 this makes 25 passes; only a pass that finds ClickWait at 1 and
    // leaves it at 0 counts as an advance.
    int advances = 0;
    for (int ms = from; ms <= to; ms += step) {
      const bool waiting = ClickWait == 1;
      PassAt(ms);
      if (waiting && ClickWait == 0) {
        ++advances;
        // Without rearm the message stays advanced, so at most one advance could ever be counted
        // in the range.
        if (rearm) ShownMessageWaitsForAClick();
      }
    }
    return advances;
  }

  // A message that is fully out and waits for a click.
  static void ShownMessageWaitsForAClick() {
    // The order matters: the message is completed, the window update marks it out, and only then
    // is the click wait set, so the next click advances instead of completing the text.
    ShowMessageOf("ab");
    CompleteMessage();
    UpdateMessageWindow();  // the window finds it whole and marks it out
    SetClickWait();
  }

  static void ShowMessageOf(const char* line) {
    // Zeroed lines with the text in the first one only.
    char lines[kMessageLines][kMessageLineSize] = {};
    CopyTextField(lines[0], line);
    ShowMessage(lines, 0);
  }

  static void ScriptLines(std::initializer_list<const char*> lines) {
    ScriptBuffer script;
    for (const char* line : lines) script.lines.Append(line, std::strlen(line));
    // lineCount is set by hand to the number of lines appended.
    script.lineCount = static_cast<int>(lines.size());
    UseLoadedScript(std::move(script));
  }

  int start_ = 0;
};

// The pointer in the middle of the 1920x1080 back buffer, so clicks miss the buttons and the
// top-left strip.
const char* const kPointerInTheMiddle = "t0 mouse move 960 540\n";

// The clicks at 100 and 250 are 150 ms apart, so only the first advances; the one at 600 comes 350
// ms after the second and advances again.
TEST_F(StoryScreenTest, TwoClicksLessThan300MsApartNeverBothAdvance) {
  Start(std::string(kPointerInTheMiddle) +
        "t100 mouse down left\nt130 mouse up left\n"
        "t250 mouse down left\nt280 mouse up left\n"
        "t600 mouse down left\nt620 mouse up left\n");
  ShownMessageWaitsForAClick();
  EXPECT_EQ(PassesFromTo(0, 240, 10, true), 1);
  EXPECT_EQ(InputLock, 0);  // released once the button was up and 100 ms had passed
  EXPECT_EQ(PassesFromTo(250, 590, 10, true), 0);
  EXPECT_EQ(PassesFromTo(600, 700, 10, true), 1);
}

TEST_F(StoryScreenTest, FirstClickCompletesTheMessageAndTheNextAdvances) {
  // The first press at 100 comes while "abcdef" is still typing; the second at 500 comes after the
  // window has marked the message out.
  Start(std::string(kPointerInTheMiddle) +
        "t100 key down 0x1C\nt120 key up 0x1C\nt500 key down 0x1C\nt520 key up 0x1C\n");
  ShowMessageOf("abcdef");
  SetClickWait();
  SetRubyForNextMessage({});
  PassesFromTo(0, 200);
  // All six characters are shown by the first press, but the click wait is not used up.
  EXPECT_EQ(MessageState.typingPos, 6);  // shown whole, still waiting
  EXPECT_EQ(ClickWait, 1);
  UpdateMessageWindow();  // the window finds it whole and marks it out
  PassesFromTo(210, 600);
  EXPECT_EQ(ClickWait, 0);
  EXPECT_EQ(MessageState.typingDone, 0);
  EXPECT_EQ(MessageState.rubyPending, 0);
}

// Both clicks land with the pointer at (1280, 72); neither advances, though they are 300 ms apart.
TEST_F(StoryScreenTest, ClicksInTheTopLeftStripNeverAdvance) {
  Start(
      "t0 mouse move 1280 72\nt100 mouse down left\nt120 mouse up left\n"
      "t400 mouse down left\nt420 mouse up left\n");
  ShownMessageWaitsForAClick();
  EXPECT_EQ(PassesFromTo(0, 600, 10, true), 0);
  EXPECT_EQ(ClickWait, 1);
}

TEST_F(StoryScreenTest, WheelTowardsThePlayerAdvancesAndReleasesAHeldLock) {
  // The left button goes down at 50 and the script never releases it; the wheel turns towards the
  // player every 10 ms from 300 to 420.
  std::string input = std::string(kPointerInTheMiddle) + "t50 mouse down left\n";
  for (int ms = 300; ms <= 420; ms += 10) input += "t" + std::to_string(ms) + " wheel -1\n";
  Start(input);
  LockInput();
  NoteAction();
  PassesFromTo(0, 290);
  EXPECT_EQ(InputLock, 1);  // the held button keeps the lock
  PassesFromTo(300, 390);
  EXPECT_EQ(InputLock, 1);  // not yet 100 ms since the button last held it
  // The pass at 400 is the first that finds the lock released.
  PassAt(400);
  EXPECT_EQ(InputLock, 0);
}

TEST_F(StoryScreenTest, WaitFlagKeepsTheClickWait) {
  Start(std::string(kPointerInTheMiddle) + "t100 mouse down left\nt120 mouse up left\n");
  ShownMessageWaitsForAClick();
  // The held blink wait keeps ClickWait at 1 even though the click at 100 is taken.
  HoldWait(WaitHolder::kBlink);
  PassesFromTo(0, 300);
  EXPECT_EQ(ClickWait, 1);
  EXPECT_EQ(MessageState.typingDone, 0);  // the click was taken
}

TEST_F(StoryScreenTest, CtrlSkipsUntilItIsReleased) {
  // Ctrl (0x1D) is held from 100 to 300; the sound levels and text speed below fix the values
  // checked during and after the skip.
  Start(std::string(kPointerInTheMiddle) + "t100 key down 0x1D\nt300 key up 0x1D\n");
  SetSoundLevel(kMusicLevel, 6);
  SetSoundLevel(kMasterLevel, 10);
  SetTextSpeed(3);
  PassesFromTo(0, 120);
  EXPECT_EQ(SkipActive, 1);
  EXPECT_EQ(CtrlSkip, 1);
  EXPECT_EQ(FrameDelay, 5);
  // During the skip the fade step is 153 / 150, about 1.02; after the release it is 153 / 50,
  // about 3.06, and FrameDelay goes from 5 back to 30.
  EXPECT_FLOAT_EQ(BgmFadeStep, 153 / 150.0f);
  PassesFromTo(130, 320);
  EXPECT_EQ(SkipActive, 0);
  EXPECT_EQ(CtrlSkip, 0);
  EXPECT_EQ(FrameDelay, 30);
  EXPECT_FLOAT_EQ(BgmFadeStep, 153 / 50.0f);
}

TEST_F(StoryScreenTest, CtrlDoesNotSkipWhileTheWindowIsHidden) {
  Start(std::string(kPointerInTheMiddle) + "t100 key down 0x1D\n");
  // Ctrl goes down at 100 and is never released, yet no skip starts while the window is hidden.
  HideWindow();
  PassesFromTo(0, 200);
  EXPECT_EQ(SkipActive, 0);
}

TEST_F(StoryScreenTest, ButtonSkipLastsUntilTheRightButtonHidesTheWindow) {
  Start(std::string(kPointerInTheMiddle) + "t300 mouse down right\n");
  // The right button at 300 ends this skip, hides the window and leaves input locked.
  StartSkip();  // started with the Skip button: no Ctrl release ends it
  PassesFromTo(0, 290);
  EXPECT_EQ(SkipActive, 1);
  EXPECT_EQ(WindowHidden, 0);
  PassAt(300);
  EXPECT_EQ(SkipActive, 0);
  EXPECT_EQ(WindowHidden, 1);
  EXPECT_EQ(InputLock, 1);
}

TEST_F(StoryScreenTest, AutoAdvanceWaitsTwoSecondsAfterTheMessageIsOut) {
  Start(kPointerInTheMiddle);
  StartAuto();
  PassAt(0);
  ShownMessageWaitsForAClick();
  // Measured after the message is out, since the two seconds count from then and not from the
  // kit's start.
  const int out = MillisecondClock() - start_;
  // Passes every 50 ms up to exactly two seconds still find the click wait set; the pass at out +
  // 2010 clears it.
  PassesFromTo(out + 10, out + 2000, 50);
  EXPECT_EQ(ClickWait, 1);
  PassAt(out + 2010);
  EXPECT_EQ(ClickWait, 0);
  EXPECT_EQ(MessageState.typingDone, 0);
}

TEST_F(StoryScreenTest, KeysToggleAutoAndTheEdgedText) {
  // 0x1E at 100 turns auto on; 0x12 at 400 turns the edged text on and leaves auto on.
  Start(std::string(kPointerInTheMiddle) +
        "t100 key down 0x1E\nt130 key up 0x1E\n"
        "t400 key down 0x12\nt430 key up 0x12\n");
  PassesFromTo(0, 300);
  EXPECT_EQ(AutoActive, 1);
  PassesFromTo(310, 600);
  EXPECT_EQ(EdgedTextMode, 1);
  EXPECT_EQ(AutoActive, 1);
}

TEST_F(StoryScreenTest, InactiveWindowIgnoresInputButTheScriptGoesOn) {
  // Set before Start; level 1 is passed instead of 3, and the window loses focus at t0.
  RunWhileInactive(1);  // as the game sets it: the loop goes on behind other windows
  Start(std::string(kPointerInTheMiddle) +
            "t0 window blur\nt100 mouse down left\nt130 mouse up left\n",
        1);
  ScriptLines({"@@name,a", "@@name,b", "@@name,c"});
  LockInput();
  // Passes at 0, 10, 20, 30 and 40: five passes for three lines.
  PassesFromTo(0, 40);
  EXPECT_EQ(TheScriptBuffer.lineIndex, 3);  // one line per pass, then it waits at the end
  ShownMessageWaitsForAClick();
  // The click at 100 comes while the window is inactive: the lock stays and the click wait stays
  // set.
  PassesFromTo(50, 400);
  EXPECT_EQ(InputLock, 1);
  EXPECT_EQ(ClickWait, 1);
}

TEST_F(StoryScreenTest, ScriptLinesWaitForEverythingThatHoldsTheStory) {
  Start(kPointerInTheMiddle);
  ScriptLines({"@@name,a", "@@name,b"});
  // Each case switches one hold on and off; each is switched off before the next, so every case is
  // tested alone.
  struct Case {
    const char* name;
    void (*set)(bool on);
  } cases[] = {
      {"click wait", [](bool on) { on ? SetClickWait() : ClearClickWait(); }},
      {"a held wait",
       [](bool on) { on ? HoldWait(WaitHolder::kBlink) : ReleaseOwnWait(WaitHolder::kBlink); }},
      {"pending choice",
       [](bool on) {
         // Switching off clears the choice; switching on offers one item.
         if (!on) return ClearChoice();
         ChoiceEntry items[kChoiceCapacity] = {{"a", "L1"}};
         OfferChoices(items, 1);
       }},
      {"hidden window", [](bool on) { on ? HideWindow() : UnhideWindow(); }},
      {"returned to title", [](bool on) { on ? MarkReturnedToTitle() : ClearReturnedToTitle(); }},
      {"another screen shown", [](bool on) { ShowScreen(on ? kSaveState : kStoryState); }}};
  for (const Case& c : cases) {
    c.set(true);
    EXPECT_FALSE(StoryMayRunNextLine()) << c.name;
    // Each pass runs 10 ms after the current time so the clock moves on.
    PassAt(MillisecondClock() - start_ + 10);
    EXPECT_EQ(TheScriptBuffer.lineIndex, 0) << c.name;
    c.set(false);
  }
  // With every hold off, the next pass runs exactly one line.
  EXPECT_TRUE(StoryMayRunNextLine());
  PassAt(MillisecondClock() - start_ + 10);
  EXPECT_EQ(TheScriptBuffer.lineIndex, 1);
}

// A screen the story pass opens is shown before the script's line step, which then holds the
// line; a later step of the same pass wins ('@' after the Save button leaves for the title).
struct ScreenOpenedInPass {
  // The case's test name, its input timeline and the ScreenState expected after the pass at 100.
  const char* name;
  const char* input;
  int state;
};

class ScreenOpenedInPassTest : public StoryScreenTest,
                               public testing::WithParamInterface<ScreenOpenedInPass> {};

TEST_P(ScreenOpenedInPassTest, IsShownAndHoldsTheScriptLine) {
  Start(GetParam().input);
  char lines[kMessageLines][kMessageLineSize] = {"a"};
  // One backlog entry, so the wheel case opens the backlog instead of finding it empty.
  AppendBacklog("", lines, 1, 1);
  ScriptLines({"@@name,a"});
  testing::internal::CaptureStdout();
  PassAt(100);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ScreenState, GetParam().state);
  EXPECT_EQ(TheScriptBuffer.lineIndex, 0);
  // The backlog and the title mark are globals; they are cleared so the next case starts without
  // them.
  ClearBacklog();
  ClearReturnedToTitle();
}

// Button positions are on the 1920x1080 back buffer; in the last case 0x91 goes down in the same
// millisecond as the Save click and the title wins.
INSTANTIATE_TEST_SUITE_P(
    StoryScreen, ScreenOpenedInPassTest,
    testing::Values(
        ScreenOpenedInPass{"SaveButton", "t0 mouse move 1553 864\nt100 mouse down left\n",
                           kSaveState},
        ScreenOpenedInPass{"ConfigButton", "t0 mouse move 1784 920\nt100 mouse down left\n",
                           kSettingsState},
        ScreenOpenedInPass{"WheelAway", "t0 mouse move 960 540\nt100 wheel 1\n", kBacklogState},
        ScreenOpenedInPass{"SaveButtonThenAt",
                           "t0 mouse move 1553 864\nt100 mouse down left\nt100 key down 0x91\n",
                           kTitleState}),
    [](const testing::TestParamInfo<ScreenOpenedInPass>& param) { return param.param.name; });

TEST_F(StoryScreenTest, VolumeKeysStepEvery300MsAndStopAtTheirLimits) {
  // 0xD0 is held from 0 to 1000, then 0xCD from 1000 to 4000.
  Start(std::string(kPointerInTheMiddle) +
        "t0 key down 0xD0\nt1000 key up 0xD0\n"
        "t1000 key down 0xCD\nt4000 key up 0xCD\n");
  SetSoundLevel(kMusicLevel, 2);
  SetSoundLevel(kEffectLevel, 8);
  SetSoundLevel(kMasterLevel, 10);
  testing::internal::CaptureStdout();
  // The music level starts at 2, so only two steps down are possible; the first lands at level 1
  // with volume 25, and a later step is refused with the message checked below.
  PassesFromTo(0, 990);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(BgmLevel, 0);
  EXPECT_EQ(BgmVolume, 0);
  EXPECT_TRUE(OutputHas(out, u8"BGMのレベルを1 音量を25に変えたよ"));
  EXPECT_TRUE(OutputHas(out, u8"ごめんね、BGM音量はこれより下げられないかな・・・"));
  // From 8, the effect level reaches 10 and stops there, with volume 255.
  PassesFromTo(1000, 4000);
  EXPECT_EQ(SeLevel, 10);
  EXPECT_EQ(SeVolume, 255);
}

// A stored level outside 0..10 still steps towards the range; a step away from it is refused.
TEST_F(StoryScreenTest, VolumeKeysMoveAStoredLevelOutsideTheRangeTowardsIt) {
  const struct {
    int scanCode;
    SoundLevelKind level;
    int from, expected;
  } cases[] = {
      {0xD0, kMusicLevel, 14, 13},  {0xC8, kMusicLevel, 14, 14},  {0xC8, kMusicLevel, -3, -2},
      {0xD0, kMusicLevel, -3, -3},  {0xCB, kEffectLevel, 14, 13}, {0xCD, kEffectLevel, 14, 14},
      {0xCD, kEffectLevel, -3, -2}, {0xCB, kEffectLevel, -3, -3},
  };
  std::string input = kPointerInTheMiddle;
  int at = 0;
  // Each case gets its own 500 ms slot: down at +100, up at +150, so the third case presses at
  // 1100 and releases at 1150.
  for (const auto& c : cases) {
    char keys[80];
    std::snprintf(keys, sizeof keys, "t%d key down 0x%X\nt%d key up 0x%X\n", at + 100, c.scanCode,
                  at + 150, c.scanCode);
    input += keys;
    at += 500;
  }
  Start(input);
  SetSoundLevel(kMasterLevel, 10);
  at = 0;
  for (const auto& c : cases) {
    // The level is set just before its slot's passes, so an earlier case's key cannot change it.
    SetSoundLevel(c.level, c.from);
    PassesFromTo(at, at + 490);
    EXPECT_EQ(SoundLevel(c.level), c.expected)
        << std::hex << c.scanCode << std::dec << " from " << c.from;
    at += 500;
  }
}

TEST_F(StoryScreenTest, WheelAwayNamesTheLogLevelAfterFillingTheView) {
  Start(std::string(kPointerInTheMiddle) + "t100 wheel 1\n");
  char lines[kMessageLines][kMessageLineSize] = {"a"};
  AppendBacklog("", lines, 1, 1);
  testing::internal::CaptureStdout();
  PassesFromTo(0, 150);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::size_t level = out.find(Utf8(u8"log Level MAx"));
  const std::size_t fill = out.find(Utf8(u8"ホイールを回した数すら"));
  const std::size_t mode = out.find(Utf8(u8"logModeに移行するよ"));
  ASSERT_NE(level, std::string::npos);
  ASSERT_NE(fill, std::string::npos);
  // The fill message must come before the level message, and the level message before the mode
  // message.
  EXPECT_LT(fill, level);
  EXPECT_LT(level, mode);
}

TEST_F(StoryScreenTest, AtKeyReturnsToTheTitleOnce) {
  Start(std::string(kPointerInTheMiddle) + "t100 key down 0x91\n");
  ScriptBuffer at;
  // A script path is set so the saved resume record can be checked against it.
  CopyTextField(at.nowScript, "./script/at.rvk5");
  UseLoadedScript(std::move(at));
  StartAuto();
  PassesFromTo(0, 200);
  EXPECT_EQ(ReturnedToTitle, 1);
  EXPECT_EQ(ScreenState, 0);
  EXPECT_EQ(ReturnScreen, 1) << "the scene was reset from the story";
  EXPECT_EQ(AutoActive, 0);
  EXPECT_STREQ(ResumeRecord.scriptPath, "./script/at.rvk5") << "the resume record was saved";
  // Every entry of SeRing must be -1 after the return.
  for (KitHandle sound : SeRing) EXPECT_EQ(sound, -1);
  // 0x91 is never released in the script, yet later passes stay on screen 1.
  ShowScreen(1);  // the key is ignored while the story stays left
  PassesFromTo(210, 300);
  EXPECT_EQ(ScreenState, 1);
}

TEST_F(StoryScreenTest, WheelAwayWithAnEmptyBacklogOnlyStopsSkipping) {
  Start(std::string(kPointerInTheMiddle) + "t100 wheel 1\n");
  // With an empty backlog the wheel only ends the skip, prints its message and stays on screen 1.
  StartSkip();
  testing::internal::CaptureStdout();
  PassesFromTo(0, 150);
  EXPECT_TRUE(OutputHas(testing::internal::GetCapturedStdout(), u8"logが空みたいだ"));
  EXPECT_EQ(SkipActive, 0);
  EXPECT_EQ(ScreenState, 1);
}

TEST_F(StoryScreenTest, ShiftSAsksForOneScreenshot) {
  // 0x2A and 0x1F go down at 100 and are never released; ScreenshotPending must be 1 after 16
  // passes with both held.
  Start(std::string(kPointerInTheMiddle) + "t100 key down 0x2A\nt100 key down 0x1F\n");
  PassesFromTo(0, 150);
  EXPECT_EQ(ScreenshotPending, 1);
}

}  // namespace
