// The story's waits. An effect that must finish before the script goes on holds the wait of its
// own source and releases it when it ends (or can no longer end); the story waits while any
// source holds one. Every wait is set and ended here, so "every wait ends" is one call.
#pragma once

#include <cstdint>

// The sources that can hold the story, one wait each.
enum class WaitHolder : std::uint8_t {
  kChime,        // "@@chaim,wait": until the chime stops
  kBlink,        // "@@blink,...,true": until the last blink
  kFall,         // "@@fall": the fall and the background's shake that ends it
  kFlash,        // the blood and shooting flashes
  kWipe,         // the circle wipe
  kOverlayBoot,  // the battle overlay starting up
  kZoom,         // the battle overlay's zoom window opening
  kCount,
};

// True while any source holds the story (the flag the Parts call WaitFlag). Read-only: the
// holders change it through the functions below.
extern const std::uint8_t& WaitFlag;

void HoldWait(WaitHolder holder);
void ReleaseWait(WaitHolder holder);
bool WaitIsHeld(WaitHolder holder);
// Ends every wait at once: a scene reset, a load, the end of a route or of a replay.
void ReleaseEveryWait();

// The story pass's wait test: true while the script must not go on. A chime that has stopped
// gives its wait up here.
bool StoryIsWaiting();
