// For tests and benchmarks only (no game file includes it): puts a scene module into a state its
// verbs reach only after many passes or other folders' work, without writing the record itself.
#pragma once

#include "game/scene/battle_overlay.h"
#include "game/scene/stage.h"

namespace fixture {

// The slot (number n is slot n - 1) stands as given: its image, place, brightness and animation.
void PutSlot(int slotNumber, const DisplaySlot& slot);
// The base a shake returns to, and the y a save carries, of slot n.
void SetSlotBase(int slotNumber, int x, int y);
// The commands' count of characters on stage.
void CountOnStage(int count);
// Every registry entry free, without releasing what the slots still show.
void EmptyImageRegistry();

// The battle overlay stands as given, switched on or off.
void PutOverlay(const BattleOverlay& overlay, bool active);

}  // namespace fixture
