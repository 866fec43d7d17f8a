// The main loop: each pass clears the back screen, reads the pass's input for a screen that takes
// it here, runs one step of the current screen state and composes and presents one frame, until
// the window closes, Escape is seen in the story, the backlog, the end movie or the title, or the
// game is asked to end.
#include "game/core/core.h"
#include "game/core/screen_switch.h"
#include "game/program.h"
#include "game/saves/saves.h"
#include "game/scene/scene.h"
#include "game/scene_reset.h"
#include "game/screens/screens.h"
#include "game/script/script.h"
#include "game/story/story.h"

namespace {

constexpr int kMovieFrameDelay = 10;

// The end movie ends on a new press only: a key or button still held when it started does not
// end it. Set at the movie's first pass.
bool MovieInputArmed = false;
bool MovieEnterWasDown = false;
bool MovieLeftWasDown = false;

// The screens whose step in the main loop's pass takes the keys and the pointer; the title and
// the menus run the input step in their own loops.
bool StepTakesInput(std::int32_t state) {
  return state == kStoryState || state == kBacklogState || state == kEndMovieState;
}

// The screens whose keys the loop goes by (its Escape, the story's keys of the pass before); a
// menu's keys stay in the menu.
bool KeysCountForTheLoop(std::int32_t state) {
  return StepTakesInput(state) || state == kTitleState;
}

bool KeepRunning() {
  return PumpMessages() == 0 && KeysOfLastPass[kScanEscape] != 1 && ScreenState != kQuitState;
}

void StepLoadState() {
  ShowScreen(RunLoadScreen());
  ShowWindowButton(kLoadButton, kButtonOff);
}

void StepEndMovie() {
  const bool enterDown = KeyStates[kScanEnter] == 1;
  const bool leftDown = (ReadMouseButtons() & kLeftButton) != 0;
  if (!MovieInputArmed) {
    MovieInputArmed = true;
    MovieEnterWasDown = enterDown;
    MovieLeftWasDown = leftDown;
  }
  const bool newPress = (enterDown && !MovieEnterWasDown) || (leftDown && !MovieLeftWasDown);
  MovieEnterWasDown = enterDown;
  MovieLeftWasDown = leftDown;
  if (QueryMovieGraphPlaying(EndMovieHandle) != 0 && !newPress) return;

  MovieInputArmed = false;
  ShowScreen(kTitleState);
  CloseEndMovie();
  MarkReturnedToTitle();
  ResetScene();
}

// A screen's input stays in that screen: a wheel turn, key or click the screen left behind unread
// (the kit keeps them until read) is dropped when the next screen takes over. Keys and buttons
// still held read as held.
void DropInputOfTheScreenLeft() {
  ReadWheelNotches(1);
  unsigned char keys[256];
  ReadAllKeys(keys);
  ReadMouseButtons();
}

void StepScreenState() {
  switch (ScreenState) {
    case kTitleState:
      LockInput();
      ShowScreen(RunTitleScreen());
      break;
    case kStoryState:
      StepStoryScreen();
      break;
    case kBacklogState:
      ShowScreen(RunBacklogPass());
      break;
    case kSaveState:
      ShowScreen(RunSaveScreen());
      ShowWindowButton(kSaveButton, kButtonOff);
      DropSaveScreenPicture();
      break;
    case kLoadState:
      StepLoadState();
      break;
    case kSettingsState:
      ShowScreen(RunSettingsScreen());
      break;
    case kCgGalleryState:
      ShowScreen(RunCgGallery());
      break;
    case kMusicRoomState:
      ShowScreen(RunMusicRoom());
      break;
    case kEndMovieState:
      StepEndMovie();
      break;
    default:
      break;
  }
}

void DrawCustomCursor() {
  if (!CursorShown || !CustomCursor || CursorAboveWindow || ScreenState == kSaveState) return;
  int x = 0, y = 0;
  StoryPointer(&x, &y);
  BlitCursorAt(x, y);
}

// The end of every frame: the wait, the present, and what is taken from the presented picture.
void FinishFrame() {
  Sleep(FrameDelay);
  PresentFrame();
  if (ScreenState == kSaveState) {
    KeepSaveScreenPicture();
  }
  if (ScreenshotPending) {
    TakeScreenshot();
    NoteScreenshotTaken();
  }
  RestorePressedButton();
}

void DrawNormalFrame() {
  UpdateStage();
  if (SlideDirection != 1) DrawSlideTransition();
  HoldEffectImages();
  if (ScreenEffect != 0 || IsEffectActive()) DrawScreenEffects();
  DrawChoices();
  UpdateMessageWindow();
  DrawCustomCursor();
  FinishFrame();
}

void DrawMovieFrame() {
  SetFrameDelay(kMovieFrameDelay);
  BlitImageStretched(0, 0, DesignX(kDesignWidth), DesignY(kDesignHeight), EndMovieHandle, 0);
  FinishFrame();
}

}  // namespace

void StepStoryScreen() {
  ShowScreen(RunStoryPass());
  ShowScreen(RunNextScriptLine());
}

void ComposeFrame() {
  if (ScreenState == kEndMovieState) {
    DrawMovieFrame();
  } else {
    DrawNormalFrame();
  }
}

void RunMainLoop() {
  while (KeepRunning()) {
    ClearTarget(0);
    const std::int32_t screenBefore = ScreenState;
    if (StepTakesInput(screenBefore)) ReadPassInput();
    StepScreenState();
    if (KeysCountForTheLoop(screenBefore)) KeepPassKeys();
    if (ScreenState != screenBefore) DropInputOfTheScreenLeft();
    ComposeFrame();
  }
}
