/*
 * Records each holder as one bit of a private mask and mirrors whether any bit is set into the
 * byte read as WaitFlag.
 */
#include "game/core/story_wait.h"

#include "game/core/game_state.h"

namespace {

std::uint32_t heldWaits = 0;  // one bit per WaitHolder
std::uint8_t anyWaitHeld = 0;

std::uint32_t Bit(WaitHolder holder) { return 1u << static_cast<unsigned>(holder); }

void Store(std::uint32_t held) {
  heldWaits = held;
  anyWaitHeld = held != 0 ? 1 : 0;
}

}  // namespace

const std::uint8_t& WaitFlag = anyWaitHeld;

void HoldWait(WaitHolder holder) { Store(heldWaits | Bit(holder)); }

void ReleaseOwnWait(WaitHolder holder) { Store(heldWaits & ~Bit(holder)); }

bool WaitIsHeld(WaitHolder holder) { return (heldWaits & Bit(holder)) != 0; }

void ReleaseEveryWait() { Store(0); }

bool StoryIsWaiting() {
  // The chime's own bit is dropped once the sound no longer reports 1, before the flag is read.
  if (WaitIsHeld(WaitHolder::kChime) && IsSoundPlaying(ChimeSound) != 1) {
    ReleaseOwnWait(WaitHolder::kChime);
  }
  return WaitFlag != 0;
}
