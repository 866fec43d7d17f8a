// Full-screen effects drawn over the stage: the past and blue tints, the speed lines, the white
// flashes of a shooting sequence with their shot sound, and the blood flash.
//
// Shooting and blood hold the story's wait until they end. Another effect may take ScreenEffect
// over while one of them runs, which stops it where it is; the wait it held is then given up in
// the next pass, so the story never waits for a sequence that can no longer end.
#include <cstring>

#include "game/core/core.h"
#include "game/scene/battle_overlay.h"
#include "game/scene/screen_effects.h"
#include "game/scene/stage.h"
#include "game/scene/transitions.h"

std::int32_t ScreenEffect = kEffectNone;
std::uint8_t PastActive = 0;
std::uint8_t BlueActive = 0;
std::uint8_t RunActive = 0;

std::int32_t SpeedLineFrame = 0;
std::int32_t SpeedLineTime = 0;

std::int32_t FlashAlpha = 0;
std::int32_t FlashStep = 0;
ColourValue FlashColour = 0;
ColourValue BloodColour = PackColour(136, 0, 0);
std::int32_t BloodAlpha = 0;

std::int32_t ShotsLeft = 0;
std::int32_t ShotWaits[kShotWaitCount] = {};
std::int32_t ShotTime = 0;
std::uint8_t ShotPause = 0;
KitHandle ShotSound = -1;

KitHandle PastImage = 0;
KitHandle SpeedLineImages[2] = {};
KitHandle BloodImage = 0;
KitHandle BlueImage = 0;

namespace {

constexpr int kPastAlpha = 85;
constexpr int kBlueAlpha = 180;
constexpr int kSpeedLineInterval = 200;  // ms between the two frames of the speed lines
constexpr int kFlashStep = 10;
constexpr int kBloodFade = 3;
constexpr int kSoundNameLimit = 300;
constexpr std::int32_t kLastScreenEffect = kEffectBlue;

// The sequence (kEffectBlood or kEffectShooting) that holds the flash's wait, while it is held.
std::int32_t FlashWaitOwner = kEffectNone;

void DrawOverScreen(KitHandle image) {
  BlitImageStretched(0, 0, DesignX(kDesignWidth), DesignY(kDesignHeight), image, 1);
}

void PaintScreen(ColourValue colour, int alpha) {
  SetBlendState(1, alpha);
  PaintBox(0, 0, DesignX(kDesignWidth), DesignY(kDesignHeight), colour, 1);
  SetBlendState(0, alpha);
}

void HoldWaitFor(std::int32_t effect) {
  HoldWait(WaitHolder::kFlash);
  FlashWaitOwner = effect;
}

void EndFlashWait() {
  ReleaseWait(WaitHolder::kFlash);
  FlashWaitOwner = kEffectNone;
}

// A blood or shooting sequence whose ScreenEffect was taken over can no longer end by itself.
void GiveUpInterruptedFlashWait() {
  if (!FlashHoldsWait() || ScreenEffect == FlashWaitOwner) return;
  Trace("途中で止まった演出は待たないことにするね\n");
  EndFlashWait();
}

void DrawTints() {
  if (ScreenEffect == kEffectPast || PastActive) {
    SetBlendState(1, kPastAlpha);
    DrawOverScreen(PastImage);
    CopyTextField(EffectImage, "null");
  }
  if (ScreenEffect == kEffectBlue || BlueActive) {
    SetBlendState(1, kBlueAlpha);
    DrawOverScreen(BlueImage);
    CopyTextField(EffectImage, "null");
  }
}

// The lines keep whatever blend state the drawing before them left.
void DrawSpeedLines() {
  if (ScreenEffect != kEffectRun && !RunActive) return;
  const int now = MillisecondClock();
  if (now - SpeedLineTime > kSpeedLineInterval) {
    SpeedLineFrame = SpeedLineFrame == 0 ? 1 : 0;
    SpeedLineTime = now;
  }
  DrawOverScreen(SpeedLineImages[SpeedLineFrame == 0 ? 0 : 1]);
}

void StepFlash() {
  FlashAlpha += FlashStep;
  if (FlashAlpha >= 255) {
    FlashStep = -FlashStep;
    FlashAlpha = 255;
    return;
  }
  if (FlashAlpha > 0) return;
  if (ShotsLeft == 0) {
    ScreenEffect = kEffectNone;
    EndFlashWait();
    Trace("射撃訓練終了\n");
  } else if (FlashStep < 0) {
    FlashStep = -FlashStep;
    FlashAlpha = 0;
    ShotsLeft -= 1;
    ShotTime = MillisecondClock();
    ShotPause = 1;
  }
}

void StepPause() {
  const int index = ShotsLeft >= 0 && ShotsLeft < kShotWaitCount ? ShotsLeft : 0;
  if (MillisecondClock() - ShotTime < ShotWaits[index]) return;
  if (ShotSound != -1) StartSound(ShotSound, kPlayOnce, 1);
  ShotPause = 0;
}

void DrawShooting() {
  if (ScreenEffect != kEffectShooting) return;
  if (ShotPause) {
    StepPause();
    return;
  }
  StepFlash();
  PaintScreen(FlashColour, FlashAlpha);
}

void DrawBlood() {
  if (ScreenEffect != kEffectBlood) return;
  FlashAlpha += FlashStep;
  if (FlashAlpha >= 255) {
    FlashStep = -FlashStep;
    FlashAlpha = 255;
  }
  PaintScreen(BloodColour, FlashAlpha);
  if (FlashStep < 0) {
    BloodAlpha -= kBloodFade;
    SetBlendState(1, BloodAlpha);
    DrawOverScreen(BloodImage);
    SetBlendState(0, BloodAlpha);
  }
  if (BloodAlpha <= 0) {
    ScreenEffect = kEffectNone;
    EndFlashWait();
  }
}

bool PastShown() { return ScreenEffect == kEffectPast || PastActive; }
bool BlueShown() { return ScreenEffect == kEffectBlue || BlueActive; }
bool RunShown() { return ScreenEffect == kEffectRun || RunActive; }
bool BloodShown() { return ScreenEffect == kEffectBlood; }

struct EffectPicture {
  KitHandle* image;
  const char* path;
  bool (*shown)();
};

// The speed lines change frame every 200 ms, so both are held while the run lasts.
const EffectPicture kEffectPictures[] = {
    {&PastImage, "./back/past.jpg", PastShown},
    {&SpeedLineImages[0], "./back/lines_center.png", RunShown},
    {&SpeedLineImages[1], "./back/lines_center2.png", RunShown},
    {&BloodImage, "./back/blood.png", BloodShown},
    {&BlueImage, "./back/blue.png", BlueShown},
};

void StepWipe() {
  if (ScreenEffect == kEffectCircleWipe && !CircleWipeActive) ScreenEffect = kEffectNone;
  if (CircleWipeActive) StepCircleWipe();
}

}  // namespace

void HoldEffectImages() {
  for (const EffectPicture& picture : kEffectPictures) {
    KitHandle& image = *picture.image;
    if (!picture.shown()) {
      if (image > 0) ReleaseHandle(image);
      image = 0;
    } else if (image == 0) {
      image = OpenImage(picture.path);  // one that cannot be read stays -1 until the effect ends
    }
  }
}

void StartShooting(int count, const int* waits, const char* soundName) {
  if (count < 0 || count > kShotWaitCount) {
    Trace("射撃の回数 %d は数えられないよ(0..%d)\n", count, kShotWaitCount);
    return;
  }
  FlashAlpha = 0;
  FlashStep = kFlashStep;
  ShotsLeft = count;
  ShotTime = 0;
  FlashColour = PackColour(255, 255, 255);
  ShotPause = 0;
  for (int i = 0; i < count; ++i) ShotWaits[i] = waits ? waits[i] : 0;
  // The previous sequence's sound is not needed any more.
  if (ShotSound > 0) ReleaseHandle(ShotSound);
  ShotSound = -1;
  if (soundName && std::strncmp(soundName, "null", kSoundNameLimit) != 0) {
    ShotSound = OpenSound(soundName, 3, -1);
  }
  HoldWaitFor(kEffectShooting);
  if (ShotSound != -1) {
    const int volume = EffectLoudness();
    SetSoundLoudness(volume, ShotSound);
    Trace("SE音量を%dに合わせたよ\n", volume);
    StartSound(ShotSound, kPlayOnce, 1);
  }
  ScreenEffect = kEffectShooting;
}

void StartBlood() {
  ScreenEffect = kEffectBlood;
  BloodAlpha = 255;
  FlashAlpha = 0;
  FlashStep = kFlashStep;
  HoldWaitFor(kEffectBlood);
  HoldEffectImages();  // the blood picture decodes during the 25 passes of the red flash
}

void StartScreenEffect(std::int32_t effect) { ScreenEffect = effect; }
void ClearScreenEffect() { ScreenEffect = kEffectNone; }

void StartPastEffect() {
  PastActive = 1;
  ScreenEffect = kEffectPast;
}

void StopPastEffect() {
  ScreenEffect = kEffectNone;
  PastActive = 0;
}

void StartBlueEffect() {
  BlueActive = 1;
  ScreenEffect = kEffectBlue;
}

void StopBlueEffect() {
  if (!BlueActive) return;
  ScreenEffect = kEffectNone;
  BlueActive = 0;
}

void AddBlueTint() {
  BlueActive = 1;
  if (ScreenEffect == kEffectNone) ScreenEffect = kEffectBlue;
}

void StartRunEffect() {
  ScreenEffect = kEffectRun;
  SpeedLineTime = MillisecondClock();
  SpeedLineFrame = 0;
  RunActive = 1;
}

void StopRunEffect() {
  RunActive = 0;
  ScreenEffect = kEffectNone;
}

void StopScreenEffects() {
  ScreenEffect = kEffectNone;
  PastActive = 0;
  BlueActive = 0;
  RunActive = 0;
}

void RestoreScreenEffect(std::int32_t saved) {
  ScreenEffect = saved >= kEffectNone && saved <= kLastScreenEffect ? saved : kEffectNone;
}

void RestoreEffectsFromSave(bool run, bool past, bool blue) {
  if (run) {
    StartRunEffect();
  } else {
    RunActive = 0;
  }
  if (past) {
    StartPastEffect();
  } else {
    PastActive = 0;
  }
  if (blue) {
    StartBlueEffect();
  } else {
    BlueActive = 0;
    if (!IsEffectActive()) ScreenEffect = kEffectNone;
  }
}

bool FlashHoldsWait() { return WaitIsHeld(WaitHolder::kFlash); }

void SettleScreenEffects() {
  if (ScreenEffect == kEffectShooting || ScreenEffect == kEffectBlood) {
    ScreenEffect = kEffectNone;
    FlashAlpha = 0;
    BloodAlpha = 0;
    ShotsLeft = 0;
    ShotPause = 0;
  }
  if (FlashHoldsWait()) EndFlashWait();
}

bool IsEffectActive() {
  return BlueActive || OverlayActive || PastActive || RunActive || CircleWipeActive ||
         FlashHoldsWait();
}

void DrawScreenEffects() {
  GiveUpInterruptedFlashWait();
  DrawTints();
  DrawSpeedLines();
  DrawShooting();
  DrawBlood();
  StepWipe();
  DrawBattleOverlay();
}
