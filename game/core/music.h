// The story's music and effect sounds: a ring of ten effect sounds used in turn, the current
// music with its name, the fade-out of the music, and the chime.
#pragma once

#include <cstdint>

#include "platform/kit.h"

inline constexpr int kSeRingSize = 10;
inline constexpr int kBgmNameSize = 125;

// Read-only: the verbs below change them.
extern const KitHandle (&SeRing)[kSeRingSize];  // -1 (or 0 before the first load) when empty
extern const std::int32_t& SeRingNext;  // 0..10; the newest sound is the entry just before it
extern const KitHandle& BgmHandle;
extern const char (&BgmName)[kBgmNameSize];  // "NULL" when no music was last started

// The fade-out of the music, stepped once per story pass.
extern const std::uint8_t& BgmFading;
extern const float& BgmFadeVolume;
extern const std::int32_t& BgmFadeStart;

// Loudness of effect sounds and of the music on the kit's 0..255 scale, by the settings.
int EffectLoudness();
int MusicLoudness();

// Loads a sound into the next ring entry (releasing what the entry held) and plays it once,
// unless the story is skipping or replaying.
void LoadIntoSeRing(const char* fileName);
// Releases the ten ring sounds; their entries become -1. The next index is kept.
void ReleaseSeRing();
// The ring entry loaded most recently (the one just before the next index).
KitHandle NewestSeRingSound();

// Replaces the music: the old one is halted and released, the new one plays once or looped at
// the music loudness (silent while replaying) and its name is kept.
void StartMusic(const char* fileName, bool loop);
// The music of a loaded save, looped from the start at the music loudness, whatever fade ran
// before; an empty name or "NULL" means no music. Writes no trace of its own.
void StartLoadedMusic(const char* fileName);
// Halts the music and forgets its name ("bstop", the end of a route).
void StopMusic();
// Asks the music to fade out over the following story passes.
void StartMusicFade();
// One story pass of the fade: lowers the loudness, and at 0 stops and releases the music.
void StepMusicFade();

// Plays the chime once at the effect loudness; with wait the story holds until it stops.
void StartChime(bool wait);

// True while effect sounds and music stay silent: the story is skipping or replaying.
bool SoundsAreSilenced();
