// The stage's own record, private to the one module behind stage.h: stage_registry.cpp defines it
// and changes the registry and the slots' places, stage_animation.cpp steps the slots'
// animations. No other file includes this header; they read stage.h's const views and call its
// verbs.
#pragma once

#include <cstdint>

#include "game/scene/stage.h"

struct StageRecord {
  ImageRegistryEntry registry[kStageSize];
  DisplaySlot slots[kStageSize];
  std::int32_t orgx[kStageSize];
  std::int32_t orgy[kStageSize];
  std::int32_t onStageCount;
};

// The one record, for the stage's two files.
StageRecord& OwnStage();

// The slot that holds number n, as FindSlotByNumber finds it, to change.
DisplaySlot* SlotHolding(int slotNumber);

// The all-clear of a sprite slot: the slot is emptied, the registry entry of its image (ids
// 3..20) freed, and no one counts as on stage.
void EmptySlotForAllClear(DisplaySlot& slot);
