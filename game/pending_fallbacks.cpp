// TEMPORARY stand-ins for features whose modules are not built yet. Each is a weak definition:
// the module's real definition replaces it at link time (executables take every object), so a
// stand-in is removed once nothing needs it any more.
#include "game/game_state.h"
#include "game/save_data.h"
#include "game/screens.h"
#include "game/script.h"

#define PENDING __attribute__((weak))

// ---- Screens whose loops do not exist yet: the main loop goes back to the title ----
PENDING std::int32_t ChosenLoadSlot = 200;
PENDING KitHandle ClickSound = -1;

PENDING int RunLoadScreen() {
  Trace("ロード画面はまだ作ってないから、タイトルに戻るよ\n");
  ChosenLoadSlot = 200;
  return 0;
}
PENDING void RunSaveScreen() {
  Trace("セーブ画面はまだ作ってないから、タイトルに戻るよ\n");
  ScreenState = 0;
}
