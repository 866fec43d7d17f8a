// One pass of the stage: every occupied slot steps its animation once and is drawn, background
// first. Animations are counted in passes, so their speed follows the frame wait.
#include <cmath>

#include "game/core/core.h"
#include "game/scene/stage.h"
#include "game/scene/stage_record.h"

namespace {
std::int32_t shakeStep = 50;
std::int32_t blinkPosition = 0;
std::int32_t shakeCount = 0;
std::int32_t shakeLimit = 2;
std::int32_t fallCount = 0;
double blinkStep = 0.0;
std::int32_t blinksLeft = 0;
std::int32_t zoomFactor = 1;
std::uint8_t allClearPending = 0;
}  // namespace

const std::int32_t& ShakeStep = shakeStep;
const std::int32_t& BlinkPosition = blinkPosition;
const std::int32_t& ShakeCount = shakeCount;
const std::int32_t& ShakeLimit = shakeLimit;
const std::int32_t& FallCount = fallCount;
const double& BlinkStep = blinkStep;
const std::int32_t& BlinksLeft = blinksLeft;
const std::int32_t& ZoomFactor = zoomFactor;
const std::uint8_t& AllClearPending = allClearPending;

namespace {

constexpr int kShakeBound = 80;     // design px either side of the base x
constexpr int kMoveBandLeft = 140;  // a move stops inside 140..500 design px
constexpr int kMoveBandRight = 500;
constexpr int kMoveStep = 20;
constexpr int kBlinkClosed = 540;

// The fall sound is loaded once and played from the start at every fall end.
KitHandle FallSound = 0;

void PlayFallSound() {
  if (FallSound <= 0) FallSound = OpenSound("./se/ねちょ.mp3", 3, -1);
  StartSound(FallSound, kPlayOnce, 1);
}

void EmptySlot(DisplaySlot& slot) {
  slot.imageId = 0;
  slot.image = 0;
  slot.slotNumber = 0;
  slot.x = slot.y = slot.w = slot.h = 0;
  slot.mode = kSlotStatic;
}

void StepFadeIn(DisplaySlot& slot, int step) {
  slot.bright += step;
  if (slot.bright > 255) {
    slot.bright = 255;
    slot.mode = kSlotStatic;
  }
}

// Answers false when the slot left the stage (it is then not drawn).
bool StepLeave(DisplaySlot& slot, int slotNumber) {
  slot.bright = slotNumber == 1 ? 0 : slot.bright - 10;
  if (slot.bright > 0) return false;
  Trace("id %d は退場しました\n", slotNumber);
  EmptySlot(slot);
  return false;
}

bool StepFadeOutUnregister(DisplaySlot& slot, int slotNumber) {
  slot.bright -= 10;
  if (slot.bright > 0) return true;
  Trace("id %d は退場しました\n", slotNumber);
  UnregisterImage(slot.imageId);
  EmptySlot(slot);
  return false;
}

void StepShake(DisplaySlot& slot, int slotNumber) {
  slot.bright = 255;
  const int base = OwnStage().orgx[slotNumber - 1];
  if (shakeCount >= shakeLimit) {
    slot.x = base;
    slot.mode = kSlotStatic;
    shakeCount = 0;
    ReleaseEveryWait();  // the one wait flag, whoever set it (a fall's, a flash's, ...)
    return;
  }
  const int bound = DesignX(kShakeBound);
  if (slot.x > base + bound) {
    shakeCount += 1;
    Trace("今%d回目+だよ\n", shakeCount);
    shakeStep = -shakeStep;
  } else if (slot.x < base - bound) {
    shakeCount += 1;
    Trace("今%d回目-だよ\n", shakeCount);
    shakeStep = -shakeStep;
  }
  slot.x += shakeStep;
  Trace("今%d回目の振動で座標は%dだよ\n", shakeCount, slot.x);
}

void StepMove(DisplaySlot& slot) {
  slot.bright = 255;
  if (slot.x > kMoveBandRight) {
    slot.x -= kMoveStep;
  } else if (slot.x < kMoveBandLeft) {
    slot.x += kMoveStep;
  } else {
    slot.mode = kSlotStatic;
  }
}

// The fall runs in design px, so a sprite leaves the screen whatever the back-buffer size.
double FallSpeed() {
  if (FrameDelay == 0) return kDesignHeight / 15.0;
  int passesPerScreen = 150 / FrameDelay;
  if (passesPerScreen < 1) passesPerScreen = 1;
  return static_cast<double>(kDesignHeight) / passesPerScreen;
}

void StepFall(DisplaySlot& slot) {
  if (!ReplayActive) HoldWait(WaitHolder::kFall);
  const double speed = FallSpeed();
  fallCount += 1;
  slot.bright = 255;
  if (fallCount * speed <= slot.h + kDesignHeight) {
    slot.y = TruncToInt(fallCount * speed);
    return;
  }
  shakeLimit = 3;
  UnregisterImage(slot.imageId);
  PlayFallSound();
  slot.mode = kSlotStatic;
  DisplaySlot& background = OwnStage().slots[0];
  if (background.slotNumber != 0) {
    background.mode = kSlotShake;  // the background's shake ends the wait
  } else {
    // No background to shake: the fall's end stands in for the shake's end, which would
    // otherwise never come.
    ReleaseEveryWait();
  }
  Trace("%f\n", speed);
  fallCount = 0;
}

// Answers whether the slot is drawn this pass.
bool StepSlot(DisplaySlot& slot, int slotNumber) {
  switch (slot.mode) {
    case kSlotFadeIn:
      StepFadeIn(slot, 10);
      break;
    case kSlotQuickFadeIn:
      StepFadeIn(slot, 60);
      break;
    case kSlotBlurFadeIn:
      FilterImageInto(slot.image, slot.image, 1, 16, 1000);
      slot.blurred = 1;
      slot.mode = kSlotFadeIn;
      StepFadeIn(slot, 10);
      break;
    case kSlotLeave:
      return StepLeave(slot, slotNumber);
    case kSlotFadeOutUnregister:
      return StepFadeOutUnregister(slot, slotNumber);
    case kSlotShake:
      StepShake(slot, slotNumber);
      break;
    case kSlotMove:
      StepMove(slot);
      break;
    case kSlotFall:
      StepFall(slot);
      break;
    default:
      break;  // static; zoom and blink act in the background's draw
  }
  return true;
}

void RestoreFullClip() { SetClipRect(0, 0, DesignX(kDesignWidth), DesignY(kDesignHeight)); }

// The eyelids: two black bands of BlinkPosition design px close and open over the stage.
void StepBlink(DisplaySlot& background) {
  blinkPosition = TruncToInt(blinkPosition + blinkStep);
  bool atEnd = false;
  if (blinkPosition <= 1) {
    blinkPosition = 0;
    atEnd = true;
  } else if (blinkPosition >= kBlinkClosed - 1) {
    blinkPosition = kBlinkClosed;
    atEnd = true;
  }
  if (atEnd) {
    blinkStep = -blinkStep;
    if (blinksLeft > 0) {
      blinksLeft -= 1;
      Trace("残り瞬き回数は%d回だよ\n", blinksLeft);
    } else {
      background.mode = kSlotStatic;
      RestoreFullClip();
      Trace("瞬き終わり！\n");
      ReleaseEveryWait();
    }
  }
  if (background.mode == kSlotBlink) {
    const int band = DesignY(blinkPosition);
    SetClipRect(0, band, ScreenWidth, ScreenHeight - band);
  }
}

void DrawBackground(DisplaySlot& slot) {
  if (slot.mode == kSlotZoom) {
    const int f = zoomFactor > 0 ? zoomFactor : 1;
    BlitImageStretched(slot.x - TruncToInt(static_cast<double>(slot.w) / f * ScaleX),
                       slot.y - TruncToInt(static_cast<double>(slot.h) / f * ScaleX),
                       slot.x + DesignX(static_cast<double>(kDesignWidth) / f + kDesignWidth),
                       slot.y + DesignY(static_cast<double>(kDesignHeight) / f + kDesignHeight),
                       slot.image, 1);
    return;
  }
  if (slot.mode == kSlotBlink) StepBlink(slot);
  BlitImageStretched(slot.x, slot.y, slot.x + DesignX(kDesignWidth),
                     slot.y + DesignY(kDesignHeight), slot.image, 1);
}

void DrawSprite(const DisplaySlot& slot) {
  BlitImageStretched(TruncToInt(slot.x * ScaleX), TruncToInt(slot.y * ScaleX),
                     TruncToInt((slot.x + slot.w) * ScaleX), TruncToInt((slot.y + slot.h) * ScaleX),
                     slot.image, 1);
}

void DrawSlot(DisplaySlot& slot, int slotNumber) {
  // Behind the backlog view the stage is drawn at half brightness, still fully opaque.
  const int brightness = ScreenState == kBacklogState ? slot.bright / 2 : slot.bright;
  SetColourScale(brightness, brightness, brightness);
  SetBlendState(1, slot.bright);
  if (slotNumber == 1) {
    DrawBackground(slot);
  } else {
    DrawSprite(slot);
  }
}

// ---- Settling: each animation put at its end at once, as a replay (which draws no pass) needs
// ----

void SettleFall(DisplaySlot& slot) {
  fallCount = 0;
  shakeLimit = 3;
  UnregisterImage(slot.imageId);
  slot.bright = 255;
  slot.y = slot.h + kDesignHeight;  // below the screen, where a fall leaves it
  slot.mode = kSlotStatic;
}

void SettleSlot(DisplaySlot& slot, int slotNumber) {
  switch (slot.mode) {
    case kSlotBlurFadeIn:
      FilterImageInto(slot.image, slot.image, 1, 16, 1000);
      slot.blurred = 1;
      [[fallthrough]];
    case kSlotFadeIn:
    case kSlotQuickFadeIn:
      slot.bright = 255;
      slot.mode = kSlotStatic;
      break;
    case kSlotLeave:
      EmptySlot(slot);
      break;
    case kSlotFadeOutUnregister:
      UnregisterImage(slot.imageId);
      EmptySlot(slot);
      break;
    case kSlotShake:
      slot.bright = 255;
      slot.x = OwnStage().orgx[slotNumber - 1];
      slot.mode = kSlotStatic;
      shakeCount = 0;
      break;
    case kSlotMove:
      // A move steps towards its band from either side; enough steps cross the whole design width.
      for (int step = 0; step <= kDesignWidth && slot.mode == kSlotMove; ++step) StepMove(slot);
      slot.mode = kSlotStatic;
      break;
    case kSlotFall:
      SettleFall(slot);
      break;
    case kSlotBlink:
      slot.mode = kSlotStatic;
      break;
    default:
      break;  // static and zoom stand as they are
  }
}

// Every slot in use, in order: a pending all-clear empties those from the third on, and each
// other one goes to act with its number.
template <class Act>
void ForEachStandingSlot(Act act) {
  for (int n = 1; n <= kStageSize; ++n) {
    DisplaySlot& slot = OwnStage().slots[n - 1];
    if (slot.slotNumber == 0) continue;
    if (allClearPending && n >= 3) {
      EmptySlotForAllClear(slot);
      continue;
    }
    act(slot, n);
  }
}

}  // namespace

void SettleStage() {
  ForEachStandingSlot(SettleSlot);
  // A fall's end shakes the background, which ends at once as well.
  DisplaySlot& background = OwnStage().slots[0];
  if (background.slotNumber != 0) SettleSlot(background, 1);
  allClearPending = 0;
  blinkPosition = 0;
  ReleaseOwnWait(WaitHolder::kFall);
  ReleaseOwnWait(WaitHolder::kBlink);
}

void RequestAllClear() { allClearPending = 1; }

void EndShakeAndFall() {
  shakeCount = 0;
  fallCount = 0;
}

void SetShakeLimit(int reversals) { shakeLimit = reversals; }

bool StartBlink(int step, int count) {
  DisplaySlot* background = SlotHolding(1);
  if (background == nullptr) return false;
  background->bright = 255;
  blinkStep = step;
  blinksLeft = count;
  background->mode = kSlotBlink;
  return true;
}

void SetZoomFactor(int factor) { zoomFactor = factor; }

// The slots' modes are held still for one stage pass. A leaving slot, never drawn while it
// leaves, stays invisible; a pending all-clear waits for the next pass.
void DrawStageAsItStands() {
  std::int32_t modes[kStageSize];
  std::int32_t brights[kStageSize];
  for (int i = 0; i < kStageSize; ++i) {
    DisplaySlot& slot = OwnStage().slots[i];
    modes[i] = slot.mode;
    brights[i] = slot.bright;
    if (slot.mode == kSlotLeave) slot.bright = 0;
    if (slot.mode != kSlotZoom) slot.mode = kSlotStatic;
  }
  const std::uint8_t allClear = allClearPending;
  allClearPending = 0;
  UpdateStage();
  allClearPending = allClear;
  for (int i = 0; i < kStageSize; ++i) {
    OwnStage().slots[i].mode = modes[i];
    OwnStage().slots[i].bright = brights[i];
  }
}

void UpdateStage() {
  ForEachStandingSlot([](DisplaySlot& slot, int n) {
    if (StepSlot(slot, n)) DrawSlot(slot, n);
  });
  SetColourScale(255, 255, 255);
  SetBlendState(0, 255);
  if (DisplaySlots[0].slotNumber != 0 && DisplaySlots[0].mode == kSlotBlink) RestoreFullClip();
  if (allClearPending) {
    Trace("全消し解除！・・・どう、かな？\n");
    allClearPending = 0;
  }
  ReleaseUnusedStageImages();
}
