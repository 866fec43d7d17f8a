/*
 * Settles each animated part of the scene at once, without drawing a pass.
 */
#include "game/scene/settle.h"

#include "game/scene/battle_overlay.h"
#include "game/scene/screen_effects.h"
#include "game/scene/stage.h"
#include "game/scene/transitions.h"

// The stage goes last, since a settled wipe's new background fades in on it.
void SettleScene() {
  SettleTransitions();
  SettleScreenEffects();
  SettleBattleOverlay();
  SettleStage();
}
