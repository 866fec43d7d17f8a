// TEMPORARY stand-ins for features whose modules are not built yet. Each is a weak definition:
// the module's real definition replaces it at link time (executables take every object), so a
// stand-in is removed once nothing needs it any more. Each writes one trace line the first time
// it runs and otherwise does nothing.
#include "game/effects.h"
#include "game/game_state.h"
#include "game/save_data.h"
#include "game/screens.h"
#include "game/script.h"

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

// ---- Script commands of the effects and the battle overlay ----
#define PENDING_COMMAND(handler, name)          \
  PENDING int handler(const ScriptTokens&) {    \
    SAY_NOT_BUILT(name);                        \
    return 0;                                   \
  }

PENDING_COMMAND(CommandAttack, "@@attack")
PENDING_COMMAND(CommandBlood, "@@blood")
PENDING_COMMAND(CommandShoot, "@@shoot")
PENDING_COMMAND(CommandFilter, "@@filter")
PENDING_COMMAND(CommandArmerOn, "@@armerOn")
PENDING_COMMAND(CommandArmerOff, "@@armerOff")
PENDING_COMMAND(CommandEcm, "@@ecm")
PENDING_COMMAND(CommandUsaMode, "@@usaMode")
PENDING_COMMAND(CommandComWindow, "@@comWindow")
PENDING_COMMAND(CommandZoomWin, "@@zoomWin")
PENDING_COMMAND(CommandUsaAlart, "@@usaAlart")
PENDING_COMMAND(CommandTimePassed, "@@timePassed")
PENDING_COMMAND(CommandRun, "@@run")
