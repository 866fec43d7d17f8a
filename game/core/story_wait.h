// The story's wait: the one flag the Parts call WaitFlag. Each source that holds the story is
// recorded as a holder of its own, so that a replay can tell what a replayed line left waiting;
// but the story sees one flag: an effect's end that clears it (a shake, a blink, a blood or
// shooting flash, the overlay's start-up, a wipe, the overlay's reset) ends every wait held,
// whoever set it. Only a chime that stops and a zoom window that opens give up just their own
// wait, as does an effect that can no longer end. Every wait is set and ended here.
#pragma once

#include <cstdint>

// The sources that can hold the story, one holder each.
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

// True while any holder holds the story. Read-only: the holders change it through the verbs
// below.
extern const std::uint8_t& WaitFlag;

void HoldWait(WaitHolder holder);
// The holder gives up its own wait and leaves the others held: the chime that stopped, the zoom
// window that stands open, an effect that can no longer end or is settled by a replay.
void ReleaseOwnWait(WaitHolder holder);
bool WaitIsHeld(WaitHolder holder);
// The flag is cleared: every wait ends at once, whoever set it. An effect's end, a scene reset,
// a load, the end of a route or of a replay.
void ReleaseEveryWait();

// The story pass's wait test: true while the script must not go on. A chime that has stopped
// gives its wait up here.
bool StoryIsWaiting();
