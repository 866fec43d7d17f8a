#include "game/core/music.h"

#include <cmath>
#include <cstring>

#include "game/core/core_fixture.h"
#include "game/core/game_state.h"
#include "game/core/story_wait.h"
#include "game/core/text_field.h"

namespace {
KitHandle seRing[kSeRingSize] = {};
std::int32_t seRingNext = 0;
KitHandle bgmHandle = 0;
char bgmName[kBgmNameSize] = "NULL";
std::uint8_t bgmFading = 0;
float bgmFadeVolume = 0.0f;
std::int32_t bgmFadeStart = 0;
}  // namespace

const KitHandle (&SeRing)[kSeRingSize] = seRing;
const std::int32_t& SeRingNext = seRingNext;
const KitHandle& BgmHandle = bgmHandle;
const char (&BgmName)[kBgmNameSize] = bgmName;
const std::uint8_t& BgmFading = bgmFading;
const float& BgmFadeVolume = bgmFadeVolume;
const std::int32_t& BgmFadeStart = bgmFadeStart;

namespace {

// The step taken by the running fade, fixed when it starts so that it always reaches 0.
float FadeStepInUse = 0.0f;
constexpr float kSmallestFadeStep = 0.01f;

int ApplyMaster(int volume) { return static_cast<int>(std::trunc(MasterLevel * 0.1 * volume)); }

void ReleaseMusicHandle() {
  ReleaseHandle(bgmHandle);
  bgmHandle = -1;
}

}  // namespace

bool SoundsAreSilenced() { return SkipActive || ReplayActive; }

int EffectLoudness() { return ApplyMaster(SeVolume); }
int MusicLoudness() { return ApplyMaster(BgmVolume); }

void LoadIntoSeRing(const char* fileName) {
  if (seRingNext < 0 || seRingNext >= kSeRingSize) seRingNext = 0;
  KitHandle& entry = seRing[seRingNext];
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
  seRingNext += 1;
}

void ReleaseSeRing() {
  for (KitHandle& entry : seRing) {
    ReleaseHandle(entry);
    entry = -1;
  }
}

KitHandle NewestSeRingSound() {
  const int newest =
      (seRingNext <= 0 || seRingNext > kSeRingSize) ? kSeRingSize - 1 : seRingNext - 1;
  return seRing[newest];
}

namespace {

// The old music halted for good and any fade of it ended, so the new music plays at its level;
// the handle is released rather than kept.
void EndCurrentMusic() {
  HaltSound(bgmHandle);
  if (bgmFading) {
    bgmFading = 0;
    bgmFadeVolume = 0.0f;
  }
  if (bgmHandle > 0) ReleaseMusicHandle();
}

}  // namespace

void StartMusic(const char* fileName, bool loop) {
  Trace("%s をBGMとして流すよ、音量に気をつけてね\n", fileName);
  EndCurrentMusic();
  bgmHandle = OpenSound(fileName, 3, -1);
  SetSoundLoudness(MusicLoudness(), bgmHandle);
  if (!ReplayActive) StartSound(bgmHandle, loop ? kPlayLoop : kPlayOnce, 1);
  CopyTextField(bgmName, fileName);
}

void StartLoadedMusic(const char* fileName) {
  EndCurrentMusic();
  bgmHandle = -1;
  if (!fileName || fileName[0] == '\0' || std::strcmp(fileName, "NULL") == 0) {
    CopyTextField(bgmName, "NULL");
    return;
  }
  bgmHandle = OpenSound(fileName, 3, -1);
  SetSoundLoudness(MusicLoudness(), bgmHandle);
  StartSound(bgmHandle, kPlayLoop, 1);
  CopyTextField(bgmName, fileName);
}

void StopMusic() {
  HaltSound(bgmHandle);
  CopyTextField(bgmName, "NULL");
}

void StartMusicFade() {
  Trace("BGMを止めるね\n");
  CopyTextField(bgmName, "NULL");
  if (bgmFading) return;  // a fade already running goes on as it is
  bgmFading = 1;
  bgmFadeVolume = static_cast<float>(static_cast<float>(BgmVolume * MasterLevel) * 0.1);
  bgmFadeStart = MillisecondClock();
  FadeStepInUse = BgmFadeStep > 0.0f ? BgmFadeStep : bgmFadeVolume / 150.0f;
  if (FadeStepInUse < kSmallestFadeStep) FadeStepInUse = kSmallestFadeStep;
}

void StepMusicFade() {
  if (!bgmFading) return;
  bgmFadeVolume -= FadeStepInUse;
  if (bgmFadeVolume > 0.0f) {
    SetSoundLoudness(static_cast<int>(bgmFadeVolume), bgmHandle);
    return;
  }
  Trace("かかった時間は%d msだよ\n", MillisecondClock() - bgmFadeStart);
  bgmFading = 0;
  HaltSound(bgmHandle);
  ReleaseMusicHandle();
  RestoreMusicVolume();
  bgmFadeVolume = 0.0f;
  Trace("曲が完全に止まったね\n");
}

void StartChime(bool wait) {
  if (ReplayActive) return;
  SetSoundLoudness(EffectLoudness(), ChimeSound);
  StartSound(ChimeSound, kPlayOnce, 1);
  // A chime that could not be opened or does not play never holds the story.
  if (wait && IsSoundPlaying(ChimeSound) == 1) HoldWait(WaitHolder::kChime);
}

void fixture::HoldInSeRing(int entry, KitHandle sound) { seRing[entry] = sound; }
