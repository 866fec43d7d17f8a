// The program's start and end: one instance at a time, the window-size question, the back
// buffer and window mode, the kit's start and settings, the archive key from the database, the
// one-time loads, and the hand-over to the main loop.
//
// Before GameMain runs, the records of every module are built by their own initialisers: empty
// texts, zeroed slots and the values the settings start with. The kit refuses every load until
// it has started, so nothing is loaded there; the chime is opened once the kit runs.

#include "archive/routed_stream_set.h"
#include "game/core/core.h"
#include "game/program.h"
#include "game/saves/saves.h"
#include "game/scene/scene.h"
#include "game/scene_reset.h"
#include "game/screens/screens.h"
#include "game/story/story.h"

namespace {

constexpr int kAskWindowSize = 20;
constexpr int kChoseFullScreen = 1;
constexpr int kChoseWindow = 0;

// How the window size is settled: asked at start, or the answer given.
std::int32_t StartupMode = kAskWindowSize;

struct WindowSize {
  int width, height;
};

// The window a start in a window opens: the stored level's size, and for a stored full screen
// the largest window the virtual screen holds.
WindowSize WindowOfStoredLevel() {
  if (WindowSizeLevel != 3) return {ScreenWidth, ScreenHeight};
  if (VirtualScreenW >= 1280 && VirtualScreenH >= 720) return {1280, 720};
  return {960, 540};
}

// The answer No: a stored full-screen size becomes a window that fits the virtual screen, and
// the database learns it.
void ChooseWindow() {
  StartupMode = kChoseWindow;
  if (WindowSizeLevel != 3) {
    RecordWindowSize(WindowSizeLevel, 0, 0);  // a window, whatever the flag said
    return;
  }
  const WindowSize window = WindowOfStoredLevel();
  if (window.width == 1280) {
    RecordWindowSize(1, window.width, window.height);
    RunGameStatement(kDescriptionFile, "UPDATE  t_parameter SET window_size = 1 ;");
  } else {
    RecordWindowSize(2, window.width, window.height);
    RunGameStatement(kDescriptionFile, "UPDATE t_parameter SET window_size = 2 ;");
  }
}

// The archive key of m_pass, converted to CP932. With no row or an empty key no key is set.
void ConfigureArchiveKey() {
  char key[256] = {};
  GameDatabase connection(kDescriptionFile);
  if (connection.IsOpen()) {
    PreparedStatement statement(connection, "SELECT arcive FROM m_pass");
    if (statement.Step() == kDatabaseRow) {
      const unsigned char* text = statement.ColumnUtf8(0);
      if (!text || ConvertCodePage(text, kCodePageUtf8, key, sizeof key, kCodePageShiftJis) < 0) {
        key[0] = '\0';
      }
    }
  }
  if (key[0] == '\0') {
    Trace("アーカイブの鍵が見つからないから、鍵なしで読むね\n");
    SetArchiveKey(nullptr);
    return;
  }
  SetArchiveKey(key);
}

void ApplyKitSettings() {
  RunWhileInactive(1);
  EnableWindowResize(1, 1);
  SelectTarget(kBackScreen);
  ShowSystemCursor(CustomCursor ? 0 : 1);
  SetSamplingMode(1);
  ResetDeviceOnModeChange(0);
  KeepImageSources(1);
  EnableModeToggleKey(1, 0, 0);
}

}  // namespace

void InitAfterKit() {
  LoadSettings();
  if (StartupMode == kChoseFullScreen || FullScreenFlag) {
    RunGameStatement(kDescriptionFile, "UPDATE t_parameter SET window_size = 3 ;");
    ApplyWindowSize(3, 1920, 1080);
  }
  ApplyKitSettings();

  SetArchivesEnabled(1);
  SetArchiveFileExtension("rvk5");
  ConfigureArchiveKey();
  SetSoundLoadKind(2);
  RecordChimeSound(OpenSound("./se/Rabit.mp3", 3, -1));

  LoadChoiceImages();
  EmptyStage();
  InitMessageWindow();
  RecordCursorImage(OpenImage("./01/Mouse_cursor.png"));
  LoadClickSound();
  ResetBattleOverlay();

  ApplyStartupFadeStep();
}

namespace {

// The start question, when the start asks it; false when the player cancelled the start.
bool AskWindowSize() {
  if (StartupMode != kAskWindowSize) return true;
  WaitWhileEnterHeld();
  UnlockInput();
  const int answer = AskYesNoCancel("フルウィンドウで起動しますか？", "ウィンドウサイズ確認");
  if (answer == kMessageBoxYes) {
    StartupMode = kChoseFullScreen;
    RecordWindowSize(3, 0, 0);
  } else if (answer == kMessageBoxCancel) {
    return false;
  } else {
    ChooseWindow();
  }
  return true;
}

// The back buffer and the window of the chosen mode, before the kit starts.
void SetUpWindow(const WindowSize& windowed) {
  if (FullScreenFlag) RecordWindowSize(3, 1920, 1080);
  UpdateScaleFactors();
  SetBackBufferMode(ScreenWidth, ScreenHeight, 32, 60);
  ChangeWindowMode(FullScreenFlag ? 0 : 1);
  SetWindowedSize(windowed.width, windowed.height);
  // Full screen is titled too: the task list shows it, and Alt+Enter may make it a window.
  SetWindowTitle("Velquor ~Torrimel~ 体験版");
}

}  // namespace

int GameMain() {
  EnableKitLog(0);
  AllowSecondInstance(0);
  int alreadyRunning = 0;
  RecordInstanceMutex(CreateNamedMutex("DEZE", &alreadyRunning));
  if (alreadyRunning) return -1;
  RemoveLeftoverWrites();
  ConnectTopRequests();

  LockInput();
  LoadSettings();
  RecordVirtualScreen(VirtualScreenWidth(), VirtualScreenHeight());

  // Alt+Enter from a full-screen start opens the window a start in a window would have.
  const WindowSize windowed = WindowOfStoredLevel();
  if (!AskWindowSize()) {
    ReleaseNamedMutex(InstanceMutex);
    return 0;
  }
  SetUpWindow(windowed);
  // The archive layer lives as long as the kit, so that archives close with it.
  ArchiveLayerInit();
  if (StartupKit() == -1) {
    ArchiveLayerTerminate();
    return -1;
  }

  InitAfterKit();
  LockInput();
  Trace("%f %f\n", ScaleX, ScaleY);
  RunMainLoop();

  ReleaseNamedMutex(InstanceMutex);
  ShutdownKit();
  ArchiveLayerTerminate();
  return 0;
}
