#include "game/core/music.h"

#include <cmath>
#include <cstring>

#include "game/core/game_state.h"
#include "game/core/story_wait.h"
#include "game/core/text_field.h"

KitHandle SeRing[kSeRingSize] = {};
std::int32_t SeRingNext = 0;
KitHandle BgmHandle = 0;
char BgmName[kBgmNameSize] = "NULL";

std::uint8_t BgmFading = 0;
float BgmFadeVolume = 0.0f;
std::int32_t BgmFadeStart = 0;

namespace {

// The step taken by the running fade, fixed when it starts so that it always reaches 0.
float FadeStepInUse = 0.0f;
constexpr float kSmallestFadeStep = 0.01f;

int ApplyMaster(int volume) { return static_cast<int>(std::trunc(MasterLevel * 0.1 * volume)); }

void ReleaseMusicHandle() {
  ReleaseHandle(BgmHandle);
  BgmHandle = -1;
}

}  // namespace

bool SoundsAreSilenced() { return SkipActive || ReplayActive; }

int EffectLoudness() { return ApplyMaster(SeVolume); }
int MusicLoudness() { return ApplyMaster(BgmVolume); }

void LoadIntoSeRing(const char* fileName) {
  if (SeRingNext < 0 || SeRingNext >= kSeRingSize) SeRingNext = 0;
  KitHandle& entry = SeRing[SeRingNext];
  // The sound loaded ten loads ago gives its place up; keeping it would grow memory for ever.
  if (entry > 0) ReleaseHandle(entry);
  entry = OpenSound(fileName, 3, -1);
  SetSoundLoudness(EffectLoudness(), entry);
  if (!SoundsAreSilenced()) {
    StartSound(entry, kPlayOnce, 1);
    Trace("se %s を再生してみるよ\n", fileName);
  } else {
    Trace("スキップ中だからse %sはスルーしたよ\n", fileName);
  }
  SeRingNext += 1;
}

void ReleaseSeRing() {
  for (KitHandle& entry : SeRing) {
    ReleaseHandle(entry);
    entry = -1;
  }
}

KitHandle NewestSeRingSound() {
  const int newest =
      (SeRingNext <= 0 || SeRingNext > kSeRingSize) ? kSeRingSize - 1 : SeRingNext - 1;
  return SeRing[newest];
}

namespace {

// The old music halted for good and any fade of it ended, so the new music plays at its level;
// the handle is released rather than kept.
void EndCurrentMusic() {
  HaltSound(BgmHandle);
  if (BgmFading) {
    BgmFading = 0;
    BgmFadeVolume = 0.0f;
  }
  if (BgmHandle > 0) ReleaseMusicHandle();
}

}  // namespace

void StartMusic(const char* fileName, bool loop) {
  Trace("%s をBGMとして流すよ、音量に気をつけてね\n", fileName);
  EndCurrentMusic();
  BgmHandle = OpenSound(fileName, 3, -1);
  SetSoundLoudness(MusicLoudness(), BgmHandle);
  if (!ReplayActive) StartSound(BgmHandle, loop ? kPlayLoop : kPlayOnce, 1);
  CopyTextField(BgmName, fileName);
}

void StartLoadedMusic(const char* fileName) {
  EndCurrentMusic();
  BgmHandle = -1;
  if (!fileName || fileName[0] == '\0' || std::strcmp(fileName, "NULL") == 0) {
    CopyTextField(BgmName, "NULL");
    return;
  }
  BgmHandle = OpenSound(fileName, 3, -1);
  SetSoundLoudness(MusicLoudness(), BgmHandle);
  StartSound(BgmHandle, kPlayLoop, 1);
  CopyTextField(BgmName, fileName);
}

void StopMusic() {
  HaltSound(BgmHandle);
  CopyTextField(BgmName, "NULL");
}

void StartMusicFade() {
  Trace("BGMを止めるね\n");
  CopyTextField(BgmName, "NULL");
  if (BgmFading) return;  // a fade already running goes on as it is
  BgmFading = 1;
  BgmFadeVolume = static_cast<float>(static_cast<float>(BgmVolume * MasterLevel) * 0.1);
  BgmFadeStart = MillisecondClock();
  FadeStepInUse = BgmFadeStep > 0.0f ? BgmFadeStep : BgmFadeVolume / 150.0f;
  if (FadeStepInUse < kSmallestFadeStep) FadeStepInUse = kSmallestFadeStep;
}

void StepMusicFade() {
  if (!BgmFading) return;
  BgmFadeVolume -= FadeStepInUse;
  if (BgmFadeVolume > 0.0f) {
    SetSoundLoudness(static_cast<int>(BgmFadeVolume), BgmHandle);
    return;
  }
  Trace("かかった時間は%d msだよ\n", MillisecondClock() - BgmFadeStart);
  BgmFading = 0;
  HaltSound(BgmHandle);
  ReleaseMusicHandle();
  RestoreMusicVolume();
  BgmFadeVolume = 0.0f;
  Trace("曲が完全に止まったね\n");
}

void StartChime(bool wait) {
  if (ReplayActive) return;
  SetSoundLoudness(EffectLoudness(), ChimeSound);
  StartSound(ChimeSound, kPlayOnce, 1);
  // A chime that could not be opened or does not play never holds the story.
  if (wait && IsSoundPlaying(ChimeSound) == 1) HoldWait(WaitHolder::kChime);
}
