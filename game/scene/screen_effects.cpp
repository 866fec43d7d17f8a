// Full-screen effects drawn over the stage: the past and blue tints, the speed lines, the white
// flashes of a shooting sequence with their shot sound, and the blood flash.
//
// Shooting and blood hold the story's wait until they end. Another effect may take screenEffect
// over while one of them runs, which stops it where it is; the wait it held is then given up in
// the next pass, so the story never waits for a sequence that can no longer end.
#include <cstring>

#include "game/core/core.h"
#include "game/scene/battle_overlay.h"
#include "game/scene/screen_effects.h"
#include "game/scene/stage.h"
#include "game/scene/transitions.h"

namespace {
std::int32_t screenEffect = kEffectNone;
std::uint8_t pastActive = 0;
std::uint8_t blueActive = 0;
std::uint8_t runActive = 0;
std::int32_t speedLineFrame = 0;
std::int32_t speedLineTime = 0;
std::int32_t flashAlpha = 0;
std::int32_t flashStep = 0;
ColourValue flashColour = 0;
ColourValue bloodColour = PackColour(136, 0, 0);
std::int32_t bloodAlpha = 0;
std::int32_t shotsLeft = 0;
std::int32_t shotWaits[kShotWaitCount] = {};
std::int32_t shotTime = 0;
std::uint8_t shotPause = 0;
KitHandle shotSound = -1;
KitHandle pastImage = 0;
KitHandle speedLineImages[2] = {};
KitHandle bloodImage = 0;
KitHandle blueImage = 0;
}  // namespace

const std::int32_t& ScreenEffect = screenEffect;
const std::uint8_t& PastActive = pastActive;
const std::uint8_t& BlueActive = blueActive;
const std::uint8_t& RunActive = runActive;
const std::int32_t& SpeedLineFrame = speedLineFrame;
const std::int32_t& SpeedLineTime = speedLineTime;
const std::int32_t& FlashAlpha = flashAlpha;
const std::int32_t& FlashStep = flashStep;
const ColourValue& FlashColour = flashColour;
const ColourValue& BloodColour = bloodColour;
const std::int32_t& BloodAlpha = bloodAlpha;
const std::int32_t& ShotsLeft = shotsLeft;
const std::int32_t (&ShotWaits)[kShotWaitCount] = shotWaits;
const std::int32_t& ShotTime = shotTime;
const std::uint8_t& ShotPause = shotPause;
const KitHandle& ShotSound = shotSound;
const KitHandle& PastImage = pastImage;
const KitHandle (&SpeedLineImages)[2] = speedLineImages;
const KitHandle& BloodImage = bloodImage;
const KitHandle& BlueImage = blueImage;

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

void GiveUpFlashWait() {
  ReleaseOwnWait(WaitHolder::kFlash);
  FlashWaitOwner = kEffectNone;
}

// The sequence's end clears the one wait flag, whoever set it.
void EndFlash() {
  screenEffect = kEffectNone;
  ReleaseEveryWait();
  FlashWaitOwner = kEffectNone;
}

// A blood or shooting sequence whose screenEffect was taken over can no longer end by itself.
void GiveUpInterruptedFlashWait() {
  if (!FlashHoldsWait() || screenEffect == FlashWaitOwner) return;
  Trace("途中で止まった演出は待たないことにするね\n");
  GiveUpFlashWait();
}

void DrawTints() {
  if (screenEffect == kEffectPast || pastActive) {
    SetBlendState(1, kPastAlpha);
    DrawOverScreen(pastImage);
    NoteTintShown();
  }
  if (screenEffect == kEffectBlue || blueActive) {
    SetBlendState(1, kBlueAlpha);
    DrawOverScreen(blueImage);
    NoteTintShown();
  }
}

// The lines keep whatever blend state the drawing before them left.
void DrawSpeedLines() {
  if (screenEffect != kEffectRun && !runActive) return;
  const int now = MillisecondClock();
  if (now - speedLineTime > kSpeedLineInterval) {
    speedLineFrame = speedLineFrame == 0 ? 1 : 0;
    speedLineTime = now;
  }
  DrawOverScreen(speedLineImages[speedLineFrame == 0 ? 0 : 1]);
}

void StepFlash() {
  flashAlpha += flashStep;
  if (flashAlpha >= 255) {
    flashStep = -flashStep;
    flashAlpha = 255;
    return;
  }
  if (flashAlpha > 0) return;
  if (shotsLeft == 0) {
    EndFlash();
    Trace("射撃訓練終了\n");
  } else if (flashStep < 0) {
    flashStep = -flashStep;
    flashAlpha = 0;
    shotsLeft -= 1;
    shotTime = MillisecondClock();
    shotPause = 1;
  }
}

void StepPause() {
  const int index = shotsLeft >= 0 && shotsLeft < kShotWaitCount ? shotsLeft : 0;
  if (MillisecondClock() - shotTime < shotWaits[index]) return;
  if (shotSound != -1) StartSound(shotSound, kPlayOnce, 1);
  shotPause = 0;
}

void DrawShooting() {
  if (screenEffect != kEffectShooting) return;
  if (shotPause) {
    StepPause();
    return;
  }
  StepFlash();
  PaintScreen(flashColour, flashAlpha);
}

void DrawBlood() {
  if (screenEffect != kEffectBlood) return;
  flashAlpha += flashStep;
  if (flashAlpha >= 255) {
    flashStep = -flashStep;
    flashAlpha = 255;
  }
  PaintScreen(bloodColour, flashAlpha);
  if (flashStep < 0) {
    bloodAlpha -= kBloodFade;
    SetBlendState(1, bloodAlpha);
    DrawOverScreen(bloodImage);
    SetBlendState(0, bloodAlpha);
  }
  if (bloodAlpha <= 0) EndFlash();
}

bool PastShown() { return screenEffect == kEffectPast || pastActive; }
bool BlueShown() { return screenEffect == kEffectBlue || blueActive; }
bool RunShown() { return screenEffect == kEffectRun || runActive; }
bool BloodShown() { return screenEffect == kEffectBlood; }

struct EffectPicture {
  KitHandle* image;
  const char* path;
  bool (*shown)();
};

// The speed lines change frame every 200 ms, so both are held while the run lasts.
const EffectPicture kEffectPictures[] = {
    {&pastImage, "./back/past.jpg", PastShown},
    {&speedLineImages[0], "./back/lines_center.png", RunShown},
    {&speedLineImages[1], "./back/lines_center2.png", RunShown},
    {&bloodImage, "./back/blood.png", BloodShown},
    {&blueImage, "./back/blue.png", BlueShown},
};

void StepWipe() {
  if (screenEffect == kEffectCircleWipe && !CircleWipeActive) screenEffect = kEffectNone;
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
  flashAlpha = 0;
  flashStep = kFlashStep;
  shotsLeft = count;
  shotTime = 0;
  flashColour = PackColour(255, 255, 255);
  shotPause = 0;
  for (int i = 0; i < count; ++i) shotWaits[i] = waits ? waits[i] : 0;
  // The previous sequence's sound is not needed any more.
  if (shotSound > 0) ReleaseHandle(shotSound);
  shotSound = -1;
  if (soundName && std::strncmp(soundName, "null", kSoundNameLimit) != 0) {
    shotSound = OpenSound(soundName, 3, -1);
  }
  HoldWaitFor(kEffectShooting);
  if (shotSound != -1) {
    const int volume = EffectLoudness();
    SetSoundLoudness(volume, shotSound);
    Trace("SE音量を%dに合わせたよ\n", volume);
    StartSound(shotSound, kPlayOnce, 1);
  }
  screenEffect = kEffectShooting;
}

void StartBlood() {
  screenEffect = kEffectBlood;
  bloodAlpha = 255;
  flashAlpha = 0;
  flashStep = kFlashStep;
  HoldWaitFor(kEffectBlood);
  HoldEffectImages();  // the blood picture decodes during the 25 passes of the red flash
}

void StartScreenEffect(std::int32_t effect) { screenEffect = effect; }
void ClearScreenEffect() { screenEffect = kEffectNone; }

void StartPastEffect() {
  pastActive = 1;
  screenEffect = kEffectPast;
}

void StopPastEffect() {
  screenEffect = kEffectNone;
  pastActive = 0;
}

void StartBlueEffect() {
  blueActive = 1;
  screenEffect = kEffectBlue;
}

void StopBlueEffect() {
  if (!blueActive) return;
  screenEffect = kEffectNone;
  blueActive = 0;
}

void AddBlueTint() {
  blueActive = 1;
  if (screenEffect == kEffectNone) screenEffect = kEffectBlue;
}

void StartRunEffect() {
  screenEffect = kEffectRun;
  speedLineTime = MillisecondClock();
  speedLineFrame = 0;
  runActive = 1;
}

void StopRunEffect() {
  runActive = 0;
  screenEffect = kEffectNone;
}

void StopScreenEffects() {
  screenEffect = kEffectNone;
  pastActive = 0;
  blueActive = 0;
  runActive = 0;
}

void RestoreScreenEffect(std::int32_t saved) {
  screenEffect = saved >= kEffectNone && saved <= kLastScreenEffect ? saved : kEffectNone;
}

void RestoreEffectsFromSave(bool run, bool past, bool blue) {
  if (run) {
    StartRunEffect();
  } else {
    runActive = 0;
  }
  if (past) {
    StartPastEffect();
  } else {
    pastActive = 0;
  }
  if (blue) {
    StartBlueEffect();
  } else {
    blueActive = 0;
    if (!IsEffectActive()) screenEffect = kEffectNone;
  }
}

bool FlashHoldsWait() { return WaitIsHeld(WaitHolder::kFlash); }

void SettleScreenEffects() {
  if (screenEffect == kEffectShooting || screenEffect == kEffectBlood) {
    screenEffect = kEffectNone;
    flashAlpha = 0;
    bloodAlpha = 0;
    shotsLeft = 0;
    shotPause = 0;
  }
  if (FlashHoldsWait()) GiveUpFlashWait();
}

bool IsEffectActive() {
  return blueActive || OverlayActive || pastActive || runActive || CircleWipeActive ||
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
