// The image registry and the display slots.
//
// The registry owns the images it loads; a slot only copies a handle. An image is released once
// neither a registry entry nor a slot refers to it any more, so the stage's memory stays flat
// however often backgrounds and characters change, and no image a slot still draws is released.
#include <cstring>

#include "game/core/core.h"
#include "game/scene/battle_overlay.h"
#include "game/scene/scene_fixture.h"
#include "game/scene/screen_effects.h"
#include "game/scene/stage.h"
#include "game/scene/stage_record.h"
#include "game/scene/transitions.h"

namespace {
StageRecord stage = {};
}  // namespace

StageRecord& OwnStage() { return stage; }

const ImageRegistryEntry (&ImageRegistry)[kStageSize] = stage.registry;
const DisplaySlot (&DisplaySlots)[kStageSize] = stage.slots;
const std::int32_t (&orgx)[kStageSize] = stage.orgx;
const std::int32_t (&orgy)[kStageSize] = stage.orgy;
const std::int32_t& OnStageCount = stage.onStageCount;

namespace {

// Every image the registry has loaded and not yet released.
constexpr int kOwnedCapacity = 4 * kStageSize;
KitHandle OwnedImages[kOwnedCapacity] = {};
int OwnedCount = 0;

bool IsReferenced(KitHandle image) {
  for (const ImageRegistryEntry& entry : stage.registry) {
    if (entry.image == image) return true;
  }
  for (const DisplaySlot& slot : stage.slots) {
    if (slot.slotNumber != 0 && slot.image == image) return true;
  }
  return false;
}

void TrackImage(KitHandle image) {
  if (image <= 0) return;
  if (OwnedCount == kOwnedCapacity) ReleaseUnusedStageImages();
  if (OwnedCount < kOwnedCapacity) OwnedImages[OwnedCount++] = image;
}

bool InStageRange(int number) { return number >= 1 && number <= kStageSize; }

}  // namespace

void ReleaseUnusedStageImages() {
  int kept = 0;
  for (int i = 0; i < OwnedCount; ++i) {
    if (IsReferenced(OwnedImages[i])) {
      OwnedImages[kept++] = OwnedImages[i];
    } else {
      ReleaseHandle(OwnedImages[i]);
    }
  }
  OwnedCount = kept;
}

KitHandle OpenWholeImage(const char* path) {
  const KitHandle image = OpenImage(path);
  if (image == -1 || AwaitImageDecode(image) == 0) return image;
  ReleaseHandle(image);
  return -1;
}

int RegisterImage(int id, const char* fileName) {
  return RegisterOpenedImage(id, fileName, InStageRange(id) ? OpenWholeImage(fileName) : -1);
}

int RegisterOpenedImage(int id, const char* fileName, KitHandle image) {
  if (!InStageRange(id)) {
    Trace("ID %d は控え室に入れられないよ(1..20)\n", id);
    ReleaseHandle(image);
    return -1;
  }
  ImageRegistryEntry& entry = stage.registry[id - 1];
  entry.image = image;
  CopyTextField(entry.fileName, fileName);
  Trace("id は%d、ファイル名は%sでいいかな？\n", id, entry.fileName);
  if (image == -1) {
    Trace("ごめんね、画像読み込みに失敗したみたいだ(id %d)\n", id);
    entry.imageId = 0;
    entry.image = 0;
    ReleaseUnusedStageImages();
    return -1;
  }
  entry.imageId = id;
  TrackImage(image);
  ReleaseUnusedStageImages();
  Trace("セットしたIDは %d だよ\n", id);
  return 0;
}

void UnregisterImage(int id) {
  for (ImageRegistryEntry& entry : stage.registry) {
    if (entry.imageId != id || id == 0) continue;
    Trace("ID %d のキャラ %s は控え室からも退場したよ\n", id, entry.fileName);
    entry.image = 0;
    std::memset(entry.fileName, 0, sizeof entry.fileName);
    entry.imageId = 0;
    ReleaseUnusedStageImages();
    return;
  }
  Trace("もしかすると控室からの完全退場に失敗したかもしれない\n");
}

namespace {

// The registry's entry for an image id: its own entry k - 1 first, then any entry holding it.
const ImageRegistryEntry* RegisteredImage(int id) {
  if (!InStageRange(id)) return nullptr;
  if (stage.registry[id - 1].imageId == id) return &stage.registry[id - 1];
  for (const ImageRegistryEntry& entry : stage.registry) {
    if (entry.imageId == id) return &entry;
  }
  return nullptr;
}

// The fade a slot starts with as it is shown; any other entry keeps the slot's mode.
void StartEntryFade(DisplaySlot& slot, int entryKind) {
  switch (entryKind) {
    case kEntryFadeIn:
      slot.mode = kSlotFadeIn;
      break;
    case kEntryQuickFadeIn:
      slot.mode = kSlotQuickFadeIn;
      break;
    case kEntryBlurFadeIn:
      slot.mode = kSlotBlurFadeIn;
      break;
    default:
      break;
  }
}

}  // namespace

int ShowOnStage(int id, int slotNumber, int x, int y, int entryKind) {
  const ImageRegistryEntry* registered = RegisteredImage(id);
  if (registered == nullptr || registered->image == -1) {
    Trace("ID: %d の画像は登録されていないみたいだ\n", id);
    return -1;
  }
  if (!InStageRange(slotNumber)) {
    Trace("スロット %d には表示できないよ(1..20)\n", slotNumber);
    return -1;
  }
  DisplaySlot& slot = stage.slots[slotNumber - 1];
  slot.imageId = id;
  slot.slotNumber = slotNumber;
  slot.image = registered->image;
  CopyTextField(slot.fileName, registered->fileName);
  slot.blurred = 0;
  slot.x = x;
  slot.y = y;
  slot.w = 0;
  slot.h = 0;
  QueryImageSize(slot.image, &slot.w, &slot.h);
  slot.bright = 0;
  StartEntryFade(slot, entryKind);
  stage.orgx[slotNumber - 1] = x;
  ReleaseUnusedStageImages();  // the image this slot showed before may be unused now
  Trace("%d に登録した画像のVIDは%d, サイズは%d %dだよ\n", slotNumber - 1, slotNumber, slot.w,
        slot.h);
  return 0;
}

DisplaySlot* SlotHolding(int slotNumber) {
  if (slotNumber == 0) return nullptr;
  if (InStageRange(slotNumber) && stage.slots[slotNumber - 1].slotNumber == slotNumber) {
    return &stage.slots[slotNumber - 1];
  }
  for (DisplaySlot& slot : stage.slots) {
    if (slot.slotNumber == slotNumber) return &slot;
  }
  return nullptr;
}

const DisplaySlot* FindSlotByNumber(int slotNumber) { return SlotHolding(slotNumber); }

bool AnimateSlot(int slotNumber, SlotMode mode) {
  DisplaySlot* slot = SlotHolding(slotNumber);
  if (slot == nullptr) return false;
  slot->mode = mode;
  return true;
}

const DisplaySlot* FadeOutFace(int slotNumber) {
  if (slotNumber == 0) return nullptr;
  for (int n = 3; n <= kStageSize; ++n) {
    DisplaySlot& slot = stage.slots[n - 1];
    if (slot.slotNumber != slotNumber) continue;
    slot.mode = kSlotFadeOutUnregister;
    return &slot;
  }
  return nullptr;
}

void ClearDisplaySlots() {
  std::memset(stage.slots, 0, sizeof stage.slots);
  EndShakeAndFall();
  ReleaseUnusedStageImages();
  stage.onStageCount = 0;
}

void CountCharacterOnStage() { stage.onStageCount += 1; }
void CountCharacterOffStage() { stage.onStageCount -= 1; }

void ShowSlotAtOnce(int slotNumber) {
  DisplaySlot& slot = stage.slots[slotNumber - 1];
  slot.mode = kSlotStatic;
  slot.bright = 255;
}

void PutBackOnStage(int id, int slotNumber, int entryKind, const SavedSlotPlace& place) {
  ShowOnStage(id, slotNumber, place.x, place.y, entryKind);
  DisplaySlot& slot = stage.slots[slotNumber - 1];
  if (place.lit) slot.bright = 255;
  stage.orgx[slotNumber - 1] = place.orgx;
  stage.orgy[slotNumber - 1] = place.orgy;
  if (id != 1) stage.onStageCount += 1;  // the background does not count
}

void EmptySlotForAllClear(DisplaySlot& slot) {
  stage.onStageCount = 0;
  for (int id = 3; id <= kStageSize; ++id) {
    ImageRegistryEntry& entry = stage.registry[id - 1];
    if (entry.image != slot.image) continue;
    entry.imageId = 0;
    entry.image = 0;
    entry.fileName[0] = '\0';
    break;
  }
  slot.slotNumber = slot.image = slot.x = slot.y = slot.w = slot.h = slot.bright = 0;
  slot.mode = kSlotStatic;
}

// The overlay's and the effects' pictures are opened when they start, not with every scene; an
// overlay already on has its set refreshed, which shows its lamps off as a new scene always has.
void ReloadSceneImages() {
  if (OverlayActive) LoadBattleOverlayImages();
  std::memset(stage.registry, 0, sizeof stage.registry);
  ReleaseUnusedStageImages();
}

void EmptyStage() {
  ReloadSceneImages();
  ClearDisplaySlots();
}

void ClearStageAndEffects() {
  EmptyStage();
  StopScreenEffects();
  StopCircleWipe();
}

void fixture::PutSlot(int slotNumber, const DisplaySlot& slot) {
  stage.slots[slotNumber - 1] = slot;
}

void fixture::SetSlotBase(int slotNumber, int x, int y) {
  stage.orgx[slotNumber - 1] = x;
  stage.orgy[slotNumber - 1] = y;
}

void fixture::CountOnStage(int count) { stage.onStageCount = count; }
void fixture::EmptyImageRegistry() { std::memset(stage.registry, 0, sizeof stage.registry); }
