// One pass of the story screen: the pointer, the window buttons, clicks, Enter and the wheel, the
// keys, a pending choice, the automatic advance and the music fade; and the one question whether
// the story may run its next script line.
//
// Every repeated action is spaced by the millisecond clock; after an advance, a toggle or a hide
// the input lock holds until Enter and the buttons are up and 100 ms have passed.
#include <cmath>
#include <cstdio>

#include "game/core/core.h"
#include "game/story/backlog.h"
#include "game/story/choices.h"
#include "game/story/message_window.h"
#include "game/story/story_screen.h"
#include "game/story/window_buttons.h"

namespace {

// Debounce intervals in milliseconds.
constexpr int kLockRelease = 100;
constexpr int kAdvanceInterval = 200;
constexpr int kMKeyInterval = 200;
constexpr int kVolumeKeyInterval = 300;
constexpr int kScreenshotInterval = 350;
constexpr int kAutoAdvanceDelay = 2000;
constexpr int kCursorHideDelay = 5000;

std::int32_t MKeyTime = 0;
std::int32_t VolumeKeyTime = 0;
std::int32_t ScreenshotKeyTime = 0;
std::int32_t LastPointerX = 0;
std::int32_t LastPointerY = 0;
std::int32_t LastPointerMoveTime = 0;

int Now() { return MillisecondClock(); }
bool Elapsed(std::int32_t since, int interval) { return Now() - since > interval; }
bool KeyHeld(int scanCode) { return KeyStates[scanCode] == 1; }
// Held in the pass before: Ctrl, A and E act one pass after they are read.
bool KeyHeldLastPass(int scanCode) { return KeysOfLastPass[scanCode] == 1; }

// Keyboard and mouse act only in full screen or while the window is active.
bool InputGateOpen() { return WindowSizeLevel == 3 || IsWindowActive() != 0; }

void StampAction() { NoteActionAt(Now()); }

void LockInputAndStamp() {
  LockInput();
  StampAction();
}

void StopSkipping() {
  EndSkip();
  ShowWindowButton(kSkipButton, kButtonOff);
}

// ---- Step 3: clicks, Enter, the wheel and the keys of the previous pass ----

void ReleaseLockWhenIdle() {
  const bool pressed = (ReadMouseButtons() & (kLeftButton | kRightButton)) || KeyHeld(kScanEnter);
  // Rolling the wheel towards the player releases the lock even with a button held.
  if (pressed && ReadWheelNotches(1) >= 0) {
    StampAction();
    return;
  }
  if (InputGateOpen() && Elapsed(LastActionTime, kLockRelease)) {
    UnlockInput();
    Trace("ロックを解除したよ\n");
    StampAction();
  }
}

void Advance() {
  if (!Elapsed(LastActionTime, kAdvanceInterval) || PointerInTopLeftStrip()) return;
  if (SkipActive) StopSkipping();
  if (!MessageState.typingDone) {
    CompleteMessage();
    LockInputAndStamp();
  } else if (ClickWait == 1) {
    ClearClickWaitUnlessHeld();
    ReleaseShownMessage();
    LockInputAndStamp();
  } else {
    StampAction();
  }
}

// Answers the backlog state when the view opened, else the story's.
int OpenBacklogFromWheel() {
  Trace("驚かせてごめんね。ログテストとして文字色を変えたよ\n");
  KeepCentreModesForBacklog();
  StopSkipping();
  if (!NewestBacklogEntry()) {
    Trace("logが空みたいだ\n");
    return kStoryState;
  }
  const bool opened =
      OpenBacklogView(MessageState.whiteCentreMode ? "log Level 1\n" : "log Level MAx\n");
  return opened ? kBacklogState : kStoryState;
}

void HandleCtrlAndAuto() {
  const bool ctrl = KeyHeldLastPass(kScanLeftCtrl) || KeyHeldLastPass(kScanRightCtrl);
  if (ctrl && !WindowHidden) {
    StartCtrlSkip();
    DropPendingRuby();
    ShowWindowButton(kSkipButton, kButtonOn);
    ApplySkipPace();
  } else if (!ctrl && !WindowHidden && CtrlSkip) {
    EndCtrlSkip();
    RestoreTextSpeedPace();
    ShowWindowButton(kSkipButton, kButtonOff);
  } else if (KeyHeldLastPass(kScanA)) {
    SwitchAuto();
    LockInputAndStamp();
    ShowWindowButton(kAutoButton, AutoActive ? kButtonOn : kButtonOff);
  }
}

// Answers the ScreenState the input asks for: the backlog's when the wheel opened it.
int HandleUnlockedInput() {
  const int wheel = ReadWheelNotches(1);
  if (!InputGateOpen()) return kStoryState;
  const bool advancePressed =
      (ReadMouseButtons() & kLeftButton) || KeyHeld(kScanEnter) || wheel < 0;
  if (advancePressed) {
    Advance();
  } else if (KeyHeldLastPass(kScanE)) {
    ToggleEdgedText();
    LockInputAndStamp();
  } else if (wheel > 0) {
    return OpenBacklogFromWheel();
  } else {
    HandleCtrlAndAuto();
  }
  return kStoryState;
}

// ---- Step 4: the right button hides or shows the window ----

void ToggleWindowHidden() {
  if (SkipActive) {
    StopSkipping();
    RestoreTextSpeedPace();
  }
  SwitchWindowHidden();
  LockInputAndStamp();
}

// ---- Step 5: keys ----

void ReturnToTitle() {
  const char* script = TheScriptBuffer.nowScript;
  Trace("savingnow...今のファイルパスは%s\n", script);
  Trace("スタート画面に戻ってみようか\n");
  const char* savedScript = RequestResumeSave();
  Trace("nowScript is %s %s\n", script, savedScript);
  RequestReturnToTitle();
}

// The arrow keys step the music (up, down) and effect (right, left) levels; a level that moved
// is kept under its key in the profile.
struct VolumeKey {
  int scanCode;
  SoundLevelKind kind;
  int direction;
  const char* profileKey;
};
constexpr VolumeKey kVolumeKeys[] = {
    {kScanDown, kMusicLevel, -1, "bgm_vol"},
    {kScanUp, kMusicLevel, +1, "bgm_vol"},
    {kScanLeft, kEffectLevel, -1, "se_vol"},
    {kScanRight, kEffectLevel, +1, "se_vol"},
};

void StepVolume(const VolumeKey& key) {
  if (!StepSoundLevel(key.kind, key.direction)) return;
  VolumeKeyTime = Now();
  char text[16];
  std::snprintf(text, sizeof text, "%d", SoundLevel(key.kind));
  WriteProfileValue("VOLUME", key.profileKey, text);
}

// Answers true when a volume key was down (within its interval nothing else is tested).
bool HandleVolumeKeys() {
  for (const VolumeKey& key : kVolumeKeys) {
    if (!KeyHeld(key.scanCode)) continue;
    if (Elapsed(VolumeKeyTime, kVolumeKeyInterval)) StepVolume(key);
    return true;
  }
  return false;
}

// Answers the ScreenState the keys ask for: the title's after '@'.
int HandleKeys() {
  if (!InputGateOpen()) return kStoryState;
  if (KeyHeld(kScanM) && Elapsed(MKeyTime, kMKeyInterval)) {
    Trace("%s\n", TheScriptBuffer.nowScript);
    MKeyTime = Now();
    return kStoryState;
  }
  if (KeyHeld(kScanAt) && !ReturnedToTitle) {
    ReturnToTitle();
    return kTitleState;
  }
  if (HandleVolumeKeys()) return kStoryState;
  const bool shift = KeyHeld(kScanLeftShift) || KeyHeld(kScanRightShift);
  if (shift && KeyHeld(kScanS) && !ScreenshotPending &&
      Elapsed(ScreenshotKeyTime, kScreenshotInterval)) {
    RequestScreenshot();
    ScreenshotKeyTime = Now();
  }
  return kStoryState;
}

// ---- Steps 6 to 10 ----

void StepPendingChoice() {
  const int row = PickChoice();
  if (row != 0) AnswerChoice(row);
}

// The screen a story pass answers: the one it started in, or the last other screen a step of the
// pass asked for (a button may open a screen and '@' then leave for the title in the same pass).
struct StoryPassAnswer {
  int state = ScreenState;
  void Ask(int asked) {
    if (asked != kStoryState) state = asked;
  }
};

void StepAutoAdvance() {
  const MessageWindowState& m = MessageState;
  if (!m.typingDone || !AutoActive || !Elapsed(m.typingDoneTime, kAutoAdvanceDelay)) return;
  ClearClickWaitUnlessHeld();
  ReleaseShownMessage();
}

}  // namespace

void UpdateCursorVisibility() {
  const bool windowed = !FullScreenFlag;
  if (windowed && CustomCursor) {
    if (MouseY < 0 && !CursorAboveWindow) {
      NotePointerAboveWindow();
      ShowSystemCursor(1);
    } else if (MouseY >= 0 && CursorAboveWindow) {
      NotePointerInWindow();
      ShowSystemCursor(0);
      NoteCursorShown();
    }
  }
  if (MouseX == LastPointerX && MouseY == LastPointerY) {
    if (CursorShown && CursorAutoHide && Elapsed(LastPointerMoveTime, kCursorHideDelay)) {
      NoteCursorHidden();
      ShowSystemCursor(0);
      if (windowed) Trace("マウスを消したよ\n");
    }
    return;
  }
  if (!CursorShown && !CustomCursor) {
    ShowSystemCursor(1);
    if (windowed) Trace("マウスを表示し直したよ\n");
  }
  LastPointerX = MouseX;
  LastPointerY = MouseY;
  LastPointerMoveTime = Now();
  NoteCursorShown();
}

bool StoryMayRunNextLine() {
  // A stopped chime gives up its wait here, before anything else is asked.
  if (StoryIsWaiting()) return false;
  return ClickWait != 1 && ChoicePending != 1 && !ReturnedToTitle && !WindowHidden &&
         ScreenState == kStoryState;
}

void StoryPointer(int* x, int* y) {
  *x = LastPointerX;
  *y = LastPointerY;
}

int RunStoryPass() {
  UpdateCursorVisibility();
  StoryPassAnswer next;
  if (!WindowHidden && !MessageState.centreMode) {
    const WindowButtonsPass buttons = HandleWindowButtons();
    if (buttons.acted) StampAction();
    next.Ask(buttons.next);
  }
  if (InputLock) {
    ReleaseLockWhenIdle();
  } else {
    next.Ask(HandleUnlockedInput());
    if (InputGateOpen() && InputLock != 1 && (ReadMouseButtons() & kRightButton)) {
      ToggleWindowHidden();
    }
  }
  next.Ask(HandleKeys());
  if (ChoicePending) StepPendingChoice();
  StepAutoAdvance();
  StepMusicFade();
  return next.state;
}
