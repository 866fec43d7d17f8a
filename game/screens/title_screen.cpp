// The title screen: a background, the logo and five buttons (Start, Load, Settings, Extras,
// Exit) over looping menu music, run as a modal loop inside one pass of the main loop.
//
// The mouse picks a button; Enter acts on the button under the pointer. Up, Down and the wheel
// move a focus from button to button by moving the pointer itself onto the focused button, at
// most once every 250 ms. '@' resumes the quick resume record after a return from the story.
// Exit (its button, Escape or closing the window) ends the program from here.
#include "game/core/core.h"
#include "game/saves/saves.h"
#include "game/scene/scene.h"
#include "game/screens/screens.h"
#include "game/script/script.h"
#include "game/story/story.h"

namespace {
std::int32_t titleFocus = kTitleNoFocus;
}  // namespace

const std::int32_t& TitleFocus = titleFocus;

namespace {

enum TitleImage { kTitleOff, kTitleOn, kTitleOver };

constexpr int kFocusInterval = 250;
constexpr int kScreenshotInterval = 350;
constexpr int kTitleFrameWait = 40;
constexpr const char* kFirstScript = "./script/wav.rvk5";

struct TitleButton {
  const char* images[3];   // off, on, over
  const char* pressTrace;  // nullptr: pressing does nothing but focus
  const char* hoverTrace;
  int nextState;
  bool clearsReturnScreen;
};

constexpr TitleButton kTitleButtons[kTitleButtonCount] = {
    {{"./01/01_start_off.png", "./01/01_start_on.png", "./01/01_start_over.png"},
     "ゲームをはじめようか\n",
     "ゲームをはじめる？\n",
     1,
     false},
    {{"./01/01_load_off.png", "./01/01_load_on.png", "./01/01_load_over.png"},
     "ロード画面には行けるけど･･･\n",
     "ロード画面に行くつもり？\n",
     5,
     true},
    {{"./01/01_opt_off.png", "./01/01_opt_on.png", "./01/01_opt_over.png"},
     "設定を変えようか\n",
     "設定画面に行くつもり？\n",
     6,
     true},
    // Extras has no screen behind it; its over picture is the off one.
    {{"./01/01_gift_off.png", "./01/01_gift_on.png", "./01/01_gift_off.png"},
     nullptr,
     "おまけ画面に行くつもりなのかい？悪いことは言わない、やめた方がいい\n",
     0,
     false},
    {{"./01/01_exit_off.png", "./01/01_exit_on.png", "./01/01_exit_over.png"},
     "またね\n",
     "やめてしまうのかい？\n",
     kTitleExitState,
     true},
};

KitHandle TitleButtons[kTitleButtonCount][3];
KitHandle MenuMusic = -1;
KitHandle DecidedSound = -1;
KitHandle TitleBackground = -1;
KitHandle TitleLogo = -1;
bool titleImagesLoaded = false;
std::int32_t screenshotKeyTime = 0;

// What one visit's loop keeps between passes.
struct TitleLoop {
  int next = kTitleState;  // the state the title answers; it stays while this is the title
  KitHandle shown[kTitleButtonCount];
  bool cursorAbove = false;  // the system cursor is shown above the client area
  bool havePointer = false;  // a pointer position was read in an earlier pass
  int pointerY = 0;
  bool atKeyWasDown = false;
};

bool InWindow() { return FullScreenFlag == 0; }

void LoadTitleButtons() {
  if (!titleImagesLoaded) {
    for (int i = 0; i < kTitleButtonCount; ++i)
      for (int image = 0; image < 3; ++image)
        TitleButtons[i][image] = OpenImage(kTitleButtons[i].images[image]);
    titleImagesLoaded = true;
  }
  SetBlendState(0, 0);
  SetColourScale(255, 255, 255);
}

void MovePointerToFocus() {
  int x = 0, y = 0;
  TitleFocusPoint(titleFocus, &x, &y);
  MovePointerTo(x, y);
}

void ShowCursorForSetting() { ShowSystemCursor(CustomCursor ? 0 : 1); }

void OpenTitleScreen(TitleLoop& loop) {
  ForgetPassKeys();  // an Escape read by the screen before does not close the title
  SetReturnScreen(kTitleState);
  MenuMusic = OpenSound("./bgm/Menu.mp3", 3, -1);
  titleFocus = kTitleNoFocus;
  LoadTitleButtons();
  for (int i = 0; i < kTitleButtonCount; ++i) loop.shown[i] = TitleButtons[i][kTitleOff];
  if (DecidedSound <= 0) DecidedSound = OpenSound("./se/decided01.ogg", 3, -1);
  SetSoundLoudness(MusicLoudness(), MenuMusic);
  SetSoundLoudness(EffectLoudness(), DecidedSound);
  LoadSettings();
  EndSkipAndAuto();
  TitleBackground = OpenImage("./01/01_bg.jpg");
  TitleLogo = OpenImage("./01/01_logo.png");
  StartSound(MenuMusic, kPlayLoop, 1);
  LoadChoiceImages();
  EmptyStage();
  InitMessageWindow();
  Trace("%d %d %d %f\n", VirtualScreenW, VirtualScreenH, FrameDelay,
        static_cast<double>(BgmFadeStep));
  ShowCursorForSetting();
  int x = 0, y = 0;
  TitleFocusPoint(0, &x, &y);
  MovePointerTo(x, y);
}

// Above the client area the system cursor stands in for the custom one.
void FollowPointerAboveWindow(TitleLoop& loop) {
  if (!InWindow() || !CustomCursor || !loop.havePointer) return;
  if (loop.pointerY < 0 && !loop.cursorAbove) {
    loop.cursorAbove = true;
    ShowSystemCursor(1);
  } else if (loop.pointerY >= 0 && loop.cursorAbove) {
    loop.cursorAbove = false;
    ShowSystemCursor(0);
  }
}

bool ResumeRecordExists() { return FileExists(kResumeFilePath) != 0; }

void MoveFocus(int step, const char* trace, int wheel) {
  int now = MillisecondClock();
  if (now - LastActionTime <= kFocusInterval) return;
  titleFocus = (titleFocus + step) % kTitleButtonCount;
  if (InWindow()) Trace(trace, wheel);
  MovePointerToFocus();
  ReadWheelNotches(1);  // turns made meanwhile are dropped
  NoteActionAt(now);
}

void HandleTitleKeys(TitleLoop& loop, int wheel) {
  bool atDown = KeyStates[kScanAt] == 1;
  bool atPressed = atDown && !loop.atKeyWasDown;
  loop.atKeyWasDown = atDown;
  if (atDown && ReturnedToTitle) {
    if (ResumeRecordExists()) {
      loop.next = kStoryState;
      return;
    }
    if (atPressed) Trace("セーブファイルを開けなかったみたいだ...\n");
  }
  if (KeyStates[kScanDown] == 1 || wheel < 0) {
    MoveFocus(1, "下のキーが押されたね %d\n", wheel);
  } else if (KeyStates[kScanUp] == 1 || wheel > 0) {
    MoveFocus(kTitleButtonCount - 1, "上のキーが押されたね %d\n", wheel);
  } else if ((KeyStates[kScanLeftShift] == 1 || KeyStates[kScanRightShift] == 1) &&
             KeyStates[kScanS] == 1 && !ScreenshotPending &&
             MillisecondClock() - screenshotKeyTime > kScreenshotInterval) {
    RequestScreenshot();
    screenshotKeyTime = MillisecondClock();
  }
}

void HandleTitleInput(TitleLoop& loop) {
  if (InputLock) {
    if (KeyStates[kScanEnter] != 1 && (ReadMouseButtons() & 1) == 0) {
      UnlockInput();
      Trace("ロックを解除したよ\n");
    }
    return;
  }
  ClearTarget(0);
  int wheel = ReadWheelNotches(1);
  if (WindowSizeLevel == 3 || IsWindowActive()) HandleTitleKeys(loop, wheel);
}

void ChooseButton(int index, bool pressed, TitleLoop& loop) {
  const TitleButton& button = kTitleButtons[index];
  bool focusMoves = titleFocus != index;
  titleFocus = index;
  if (!pressed) {
    if (InWindow() && focusMoves) Trace("%s", button.hoverTrace);
    loop.shown[index] = TitleButtons[index][kTitleOver];
    return;
  }
  if (button.pressTrace == nullptr) return;
  if (InWindow()) Trace("%s", button.pressTrace);
  loop.shown[index] = TitleButtons[index][kTitleOn];
  ClearReturnedToTitle();
  if (button.clearsReturnScreen) SetReturnScreen(kTitleState);
  loop.next = button.nextState;
}

void HandlePointer(TitleLoop& loop) {
  loop.havePointer = true;
  loop.pointerY = MouseY;
  int index = TitleButtonAt(MouseX, MouseY);
  if (index < 0) return;
  bool pressed = (KeyStates[kScanEnter] == 1 || (ReadMouseButtons() & 1) != 0) && !InputLock;
  ChooseButton(index, pressed, loop);
}

void DrawTitle() {
  BlitImageStretched(0, 0, DesignX(1920), DesignY(1080), TitleBackground, 1);
  BlitImageStretched(DesignX(1038), DesignY(98), DesignX(1752), DesignY(448), TitleLogo, 1);
}

void DrawTitleButtons(const TitleLoop& loop) {
  for (int i = 0; i < kTitleButtonCount; ++i)
    BlitImageStretched(DesignX(1178), DesignY(497 + 115 * i), DesignX(1818), DesignY(557 + 115 * i),
                       loop.shown[i], 1);
}

void DrawCustomCursor(const TitleLoop& loop) {
  if (!CustomCursor || loop.cursorAbove) return;
  BlitCursorAt(MouseX, MouseY);
}

// One pass of the loop; false when the window was closed or Escape was held.
bool TitlePass(TitleLoop& loop) {
  if (PumpMessages() != 0 || KeyStates[kScanEscape] == 1) return false;
  ReadPassInput();
  FollowPointerAboveWindow(loop);
  HandleTitleInput(loop);
  DrawTitle();
  HandlePointer(loop);
  DrawTitleButtons(loop);
  DrawCustomCursor(loop);
  Sleep(kTitleFrameWait);
  PresentFrame();
  if (ScreenshotPending) {
    TakeScreenshot();
    NoteScreenshotTaken();
  }
  // A hover or press picture stands for the pass that set it.
  if (titleFocus >= 0 && titleFocus < kTitleButtonCount)
    loop.shown[titleFocus] = TitleButtons[titleFocus][kTitleOff];
  return true;
}

int LeaveByExit() {
  StartSound(DecidedSound, kPlayOnce, 1);
  SleepPumping(1000);
  ReleaseInstanceMutex();
  ShutdownKit();
  return 0;
}

int LeaveToScreen(int next) {
  bool resumed = false;
  if (ReturnedToTitle) {
    resumed = ResumeFromFile() != 0;
    ClearReturnedToTitle();
    // A record that could not be read leaves the title where it was.
    if (!resumed) next = kTitleState;
  }
  NoteAction();
  LockInput();
  ReleaseHandle(TitleBackground);
  ReleaseHandle(TitleLogo);
  TitleBackground = TitleLogo = -1;
  StartSound(DecidedSound, kPlayOnce, 1);
  SleepPumping(500);
  HaltSound(MenuMusic);
  ReleaseHandle(MenuMusic);
  MenuMusic = -1;
  ShowCursorForSetting();
  SetBlendState(0, 0);
  // After a resume the story goes on from the replayed line in the resumed script; a first
  // script that cannot be read leaves the title where it was.
  if (next == kStoryState && !resumed && LoadStoryScript(kFirstScript) != 0) {
    next = kTitleState;
  }
  return next;
}

}  // namespace

void TitleFocusPoint(int index, int* x, int* y) {
  *x = DesignX(1498);
  *y = DesignY(527 + 115 * index);
}

int TitleButtonAt(int x, int y) {
  if (x < DesignX(1178) || x > DesignX(1818)) return -1;
  for (int i = 0; i < kTitleButtonCount; ++i)
    if (y >= DesignY(497 + 115 * i) && y <= DesignY(557 + 115 * i)) return i;
  return -1;
}

int RunTitleScreen() {
  TitleLoop loop;
  OpenTitleScreen(loop);
  bool closed = false;
  while (loop.next == kTitleState) {
    if (!TitlePass(loop)) {
      closed = true;
      break;
    }
  }
  if (closed || loop.next == kTitleExitState) return LeaveByExit();
  return LeaveToScreen(loop.next);
}
