// The stage of the story screen: twenty loaded images addressed by id (the registry, the
// "waiting room") and twenty display slots that show them with a brightness and an animation.
// Slot 1 is the background, drawn over the whole screen; slots 2..20 are sprites.
#pragma once

#include <cstdint>

#include "platform/kit.h"

inline constexpr int kStageSize = 20;       // registry entries and display slots
inline constexpr int kImageNameSize = 200;  // file name field, NUL included

struct ImageRegistryEntry {
  std::int32_t imageId;           // 0 = free
  KitHandle image;                // 0 in a free entry
  char fileName[kImageNameSize];  // CP932, kept even when the load failed
};

struct DisplaySlot {
  std::int32_t imageId;
  std::int32_t slotNumber;        // n when occupied, 0 when empty (every stage step skips it)
  KitHandle image;                // a copy of the registry's handle; kept after the entry is freed
  std::int32_t x, y;              // slot 1: back-buffer pixels; sprites: design px
  std::int32_t w, h;              // the image's own size
  std::int32_t bright;            // 0..255, the alpha and the brightness of the draw
  std::int32_t mode;              // a SlotMode
  std::uint8_t blurred;           // the picture was blurred in place (it stays so while shown)
  char fileName[kImageNameSize];  // the file shown, kept after the registry entry is freed
};

// The animation state of a slot.
enum SlotMode : std::int32_t {
  kSlotStatic = 0,
  kSlotFadeIn = 1,
  kSlotLeave = 2,
  kSlotShake = 3,
  kSlotMove = 4,
  kSlotQuickFadeIn = 6,
  kSlotBlurFadeIn = 7,
  kSlotFall = 8,
  kSlotFadeOutUnregister = 9,
  kSlotZoom = 11,
  kSlotBlink = 12,
};

// What ShowOnStage starts in the slot.
enum EntryKind : int {
  kEntryKeepMode = 0,
  kEntryFadeIn = 1,
  kEntryQuickFadeIn = 2,
  kEntryBlurFadeIn = 3,
};

// Read-only: the stage's verbs below change them.
extern const ImageRegistryEntry (&ImageRegistry)[kStageSize];  // id k lives in entry k - 1
extern const DisplaySlot (&DisplaySlots)[kStageSize];          // slot number n is slot n - 1
extern const std::int32_t (&orgx)[kStageSize];  // base x of each slot; a shake returns to it
extern const std::int32_t (&orgy)[kStageSize];  // carried from a loaded save to the next save only
extern const std::int32_t& OnStageCount;        // characters on stage, as the commands count them
// The next UpdateStage empties slots 3..20 (RequestAllClear).
extern const std::uint8_t& AllClearPending;

// Animation state shared by all slots (see UpdateStage).
extern const std::int32_t& ShakeCount;     // reversals of the running shake
extern const std::int32_t& ShakeLimit;     // reversals after which a shake ends
extern const std::int32_t& ShakeStep;      // signed step per pass; keeps its sign between shakes
extern const std::int32_t& FallCount;      // passes of the running fall
extern const std::int32_t& BlinkPosition;  // height of each black band, 0 open .. 540 closed
extern const double& BlinkStep;            // change of BlinkPosition per pass
extern const std::int32_t& BlinksLeft;     // band ends still to pass
extern const std::int32_t& ZoomFactor;     // divisor of the background zoom

// ---- Registry and slots ----
// Loads the file under the id: 0, or -1 when the image failed to load (the entry is then free
// with its name kept) or the id is outside 1..20.
int RegisterImage(int id, const char* fileName);
// The same for an image the caller has opened already (the registry takes it over).
int RegisterOpenedImage(int id, const char* fileName, KitHandle image);
// Frees the registry entry of the id; slots showing its image keep drawing it.
void UnregisterImage(int id);
// Puts the registered id into slot n at (x, y) with bright 0; -1 when the id is not registered
// or the id or slot is outside 1..20.
int ShowOnStage(int id, int slotNumber, int x, int y, int entryKind);
// The slot that holds number n: slot n itself when it does, otherwise the first that does.
const DisplaySlot* FindSlotByNumber(int slotNumber);
// The slot that holds number n (as FindSlotByNumber finds it) starts the animation: a fade-in,
// leaving, a shake, a move, a fall, a zoom, or standing still. False, and nothing changes, when
// no slot holds the number.
bool AnimateSlot(int slotNumber, SlotMode mode);
// A face change: the character shown with number n in a slot from the third on fades out and
// leaves the registry. Answers the slot it stood in (its place is the new face's), or nullptr.
const DisplaySlot* FadeOutFace(int slotNumber);
// Empties every slot (and ends the shake and fall counts with them): no one is on stage.
void ClearDisplaySlots();
// A character entered or left the stage, as the commands count them.
void CountCharacterOnStage();
void CountCharacterOffStage();
// The slot stands at full brightness at once, its fade-in or other animation over.
void ShowSlotAtOnce(int slotNumber);
// Where a loaded save's slot stood: its place, the base x and y a shake returns to, and whether
// it was lit.
struct SavedSlotPlace {
  std::int32_t x, y, orgx, orgy;
  bool lit;
};
// Puts a loaded save's image back on stage as ShowOnStage does, with its base and, when it was
// lit, at full brightness; any id but the background's (1) counts as a character on stage.
void PutBackOnStage(int id, int slotNumber, int entryKind, const SavedSlotPlace& place);
// Releases the images the registry loaded that no entry and no slot refers to any more. The
// stage calls it itself; code that clears the tables directly may call it too.
void ReleaseUnusedStageImages();
// Empties the registry; a battle overlay that is on shows its lamps off again.
void ReloadSceneImages();
// Opens the image and waits for its pixels: -1, and nothing kept, when the file cannot be read
// or its picture is damaged, so a caller's failure path runs for both.
KitHandle OpenWholeImage(const char* path);
// Opens the image into `image` unless it already holds one: sets of images load once and are
// reused.
inline void LoadImageOnce(KitHandle& image, const char* path) {
  if (image <= 0) image = OpenImage(path);
}
// ReloadSceneImages, every slot emptied and no one on stage: the bare stage a scene starts from.
void EmptyStage();
// The bare stage, and no screen effect, past, blue, run or circle wipe left running.
void ClearStageAndEffects();

// ---- Animation and drawing ----
// Steps every slot's animation once and draws the stage; once per pass.
void UpdateStage();
// Draws the stage as it stands without stepping any animation and without a pending all-clear.
void DrawStageAsItStands();
// The next UpdateStage empties slots 3..20.
void RequestAllClear();
// The running shake's and fall's counts end (the slots are emptied with them).
void EndShakeAndFall();
// Reversals after which the next shake ends.
void SetShakeLimit(int reversals);
// The background (the slot holding number 1) lights up fully and its eyelids close and open
// count + 1 times by step design px per pass. False, and nothing starts, without a background.
bool StartBlink(int step, int count);
// The divisor of the background's zoom.
void SetZoomFactor(int factor);
// Puts every slot where its animation ends (fades, leaves, shakes, moves, falls, the blink and a
// pending all-clear) without drawing, and ends the fall's and the blink's waits.
void SettleStage();
