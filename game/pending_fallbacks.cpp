// TEMPORARY stand-ins for features whose modules are not built yet. Each is a weak definition:
// the module's real definition replaces it at link time (executables take every object), so a
// stand-in is removed once nothing needs it any more. Each writes one trace line the first time
// it runs and otherwise does nothing.
#include "game/effects.h"
#include "game/game_state.h"
#include "game/message_window.h"
#include "game/music.h"
#include "game/save_data.h"
#include "game/screens.h"
#include "game/script.h"
#include "game/stage.h"

#define PENDING __attribute__((weak))

namespace {

void NotBuiltYet(bool& said, const char* what) {
  if (said) return;
  said = true;
  Trace("%s はまだ作ってないよ\n", what);
}

#define SAY_NOT_BUILT(what)        \
  do {                             \
    static bool said = false;      \
    NotBuiltYet(said, what);       \
  } while (0)

}  // namespace

// ---- Screens whose loops do not exist yet: the main loop goes back to the title ----
PENDING std::int32_t ChosenLoadSlot = 200;
PENDING KitHandle ClickSound = -1;

PENDING int RunTitleScreen() {
  SAY_NOT_BUILT("タイトル画面");
  return 0;
}
PENDING int RunSettingsScreen() {
  Trace("設定画面はまだ作ってないから、タイトルに戻るよ\n");
  return 0;
}
PENDING int RunLoadScreen() {
  Trace("ロード画面はまだ作ってないから、タイトルに戻るよ\n");
  ChosenLoadSlot = 200;
  return 0;
}
PENDING int RunCgGallery() {
  Trace("CGギャラリーはまだ作ってないから、タイトルに戻るよ\n");
  return 0;
}
PENDING int RunMusicRoom() {
  Trace("音楽室はまだ作ってないから、タイトルに戻るよ\n");
  return 0;
}
PENDING void RunSaveScreen() {
  Trace("セーブ画面はまだ作ってないから、タイトルに戻るよ\n");
  ScreenState = 0;
}
PENDING void TakeScreenshot() { SAY_NOT_BUILT("スクリーンショット"); }
PENDING bool LoadFromSlot(ScriptBuffer&, int) {
  SAY_NOT_BUILT("スロットからのロード");
  return false;
}
PENDING void SaveToSlot(int) { SAY_NOT_BUILT("スロットへのセーブ"); }

// ---- Story screen ----
PENDING std::int32_t LastActionTime = 0;
PENDING std::int32_t MouseX = 0;
PENDING std::int32_t MouseY = 0;
PENDING std::uint8_t CursorShown = 0;
PENDING std::uint8_t CursorAboveWindow = 0;
PENDING std::uint8_t ScreenshotPending = 0;

PENDING bool PointerInTopLeftStrip() {
  int x = 0;
  int y = 0;
  ReadMousePosition(&x, &y);
  return static_cast<unsigned>(x) <= 1280u && static_cast<unsigned>(y) <= 72u;
}
PENDING void RunStoryPass() { SAY_NOT_BUILT("ストーリーの1パス"); }
PENDING void UpdateCursorVisibility() { SAY_NOT_BUILT("カーソルの表示"); }

// ---- Message window, its buttons, the backlog and the choices ----
PENDING void SetViewpoint(int) { SAY_NOT_BUILT("視点の切り替え"); }
PENDING void ShowWindowButton(int, int) { SAY_NOT_BUILT("ウィンドウボタン"); }
PENDING void RestorePressedButton() { SAY_NOT_BUILT("押したボタンの戻し"); }
PENDING void ClearBacklog() { SAY_NOT_BUILT("バックログ"); }
PENDING void RunBacklogPass() { SAY_NOT_BUILT("バックログの1パス"); }
PENDING void LoadChoiceImages() { SAY_NOT_BUILT("選択肢の画像"); }
PENDING void DrawChoices() { SAY_NOT_BUILT("選択肢の表示"); }

// ---- Effects, the battle overlay and the slide transition ----
PENDING std::int32_t ScreenEffect = 0;
PENDING std::int32_t SlideDirection = 1;
PENDING std::uint8_t PastActive = 0;
PENDING std::uint8_t BlueActive = 0;
PENDING std::uint8_t RunActive = 0;
PENDING std::uint8_t CircleWipeActive = 0;
PENDING std::uint8_t OverlayActive = 0;

PENDING void StartSlideTransition(const char*, int, int) { SAY_NOT_BUILT("スライド"); }
PENDING void DrawSlideTransition() { SAY_NOT_BUILT("スライドの表示"); }
PENDING bool IsEffectActive() { return false; }
PENDING void DrawScreenEffects() { SAY_NOT_BUILT("画面効果"); }
PENDING void ResetBattleOverlay() { SAY_NOT_BUILT("戦闘オーバーレイ"); }
PENDING void LoadBattleOverlayImages() { SAY_NOT_BUILT("戦闘オーバーレイの画像"); }
PENDING bool IsBattleMonitorStarted() { return false; }

// ---- Script commands of modules not built yet ----
#define PENDING_COMMAND(handler, name)          \
  PENDING int handler(const ScriptTokens&) {    \
    SAY_NOT_BUILT(name);                        \
    return 0;                                   \
  }

PENDING_COMMAND(CommandMessage, "@@message")
PENDING_COMMAND(CommandName, "@@name")
PENDING_COMMAND(CommandChara, "@@chara")
PENDING_COMMAND(CommandBack, "@@back")
PENDING_COMMAND(CommandRuby, "@@ruby")
PENDING_COMMAND(CommandQuake, "@@quake")
PENDING_COMMAND(CommandFall, "@@fall")
PENDING_COMMAND(CommandCharaLoad, "@@charaload")
PENDING_COMMAND(CommandMove, "@@move")
PENDING_COMMAND(CommandPintOut, "@@pintout")
PENDING_COMMAND(CommandAttack, "@@attack")
PENDING_COMMAND(CommandBlood, "@@blood")
PENDING_COMMAND(CommandShoot, "@@shoot")
PENDING_COMMAND(CommandFilter, "@@filter")
PENDING_COMMAND(CommandChangeFace, "@@changeface")
PENDING_COMMAND(CommandDelChara, "@@delchara")
PENDING_COMMAND(CommandHide, "@@hide")
PENDING_COMMAND(CommandAllDel, "@@alldel")
PENDING_COMMAND(CommandSeLoad, "@@seload")
PENDING_COMMAND(CommandSeStop, "@@sestop")
PENDING_COMMAND(CommandSePlay, "@@seplay")
PENDING_COMMAND(CommandBgm, "@@bgm")
PENDING_COMMAND(CommandMesCat, "@@mescat")
PENDING_COMMAND(CommandChView, "@@chView")
PENDING_COMMAND(CommandArmerOn, "@@armerOn")
PENDING_COMMAND(CommandArmerOff, "@@armerOff")
PENDING_COMMAND(CommandEcm, "@@ecm")
PENDING_COMMAND(CommandUsaMode, "@@usaMode")
PENDING_COMMAND(CommandComWindow, "@@comWindow")
PENDING_COMMAND(CommandZoomWin, "@@zoomWin")
PENDING_COMMAND(CommandUsaAlart, "@@usaAlart")
PENDING_COMMAND(CommandBlink, "@@blink")
PENDING_COMMAND(CommandTimePassed, "@@timePassed")
PENDING_COMMAND(CommandZoom, "@@zoom")
PENDING_COMMAND(CommandRun, "@@run")
PENDING_COMMAND(CommandSelect, "@@select")
