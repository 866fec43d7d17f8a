/*
 * Keeps the pass's keys and pointer, plus the story-screen notes, as file-local variables read
 * through const references. ReadPassInput fills the pointer and keys from the kit. KeepPassKeys
 * copies the keys aside after a pass, and ForgetPassKeys zeroes them when a screen opens. The
 * fixture functions write the same variables directly for tests.
 */
#include "game/core/input_state.h"

#include <cstring>

#include "game/core/core_fixture.h"
#include "platform/kit.h"

namespace {
unsigned char passKeys[256] = {};
unsigned char keysOfLastPass[256] = {};
std::int32_t pointerX = 0;
std::int32_t pointerY = 0;
std::int32_t lastAction = 0;
std::uint8_t cursorShown = 0;
std::uint8_t cursorAboveWindow = 0;
std::uint8_t screenshotPending = 0;
}  // namespace

const std::int32_t& LastActionTime = lastAction;
const unsigned char (&KeyStates)[256] = passKeys;
const unsigned char (&KeysOfLastPass)[256] = keysOfLastPass;
const std::int32_t& MouseX = pointerX;
const std::int32_t& MouseY = pointerY;
const std::uint8_t& CursorShown = cursorShown;
const std::uint8_t& CursorAboveWindow = cursorAboveWindow;
const std::uint8_t& ScreenshotPending = screenshotPending;

void ReadPassInput() {
  ReadMousePosition(&pointerX, &pointerY);
  ReadAllKeys(passKeys);
}

// All 256 key bytes are copied, so the kept keys stay as they were even after later reads.
void KeepPassKeys() { std::memcpy(keysOfLastPass, passKeys, sizeof passKeys); }

void ForgetPassKeys() { std::memset(passKeys, 0, sizeof passKeys); }

void MovePointerTo(int x, int y) {
  MoveMouseTo(x, y);
  // The pointer is read back after the move instead of storing x and y, so the pass sees wherever
  // the kit actually placed it.
  ReadMousePosition(&pointerX, &pointerY);
}

void NoteActionAt(std::int32_t time) { lastAction = time; }
void NoteAction() { lastAction = MillisecondClock(); }

void NoteCursorShown() { cursorShown = 1; }
void NoteCursorHidden() { cursorShown = 0; }
void NotePointerAboveWindow() { cursorAboveWindow = 1; }
void NotePointerInWindow() { cursorAboveWindow = 0; }
void RequestScreenshot() { screenshotPending = 1; }
void NoteScreenshotTaken() { screenshotPending = 0; }

bool PointerInTopLeftStrip() {
  int x = 0;
  int y = 0;
  ReadMousePosition(&x, &y);
  // Casting to unsigned turns negative coordinates into huge values: x = -5 becomes 4294967291 and
  // fails the test. Both bounds are inclusive, so the point (1280, 72) lies inside the strip.
  return static_cast<unsigned>(x) <= 1280u && static_cast<unsigned>(y) <= 72u;
}

void fixture::PointAt(int x, int y) {
  pointerX = x;
  pointerY = y;
}

// The scan code is used directly as an index, so it must be between 0 and 255.
void fixture::HoldKey(int scanCode, bool down) { passKeys[scanCode] = down ? 1 : 0; }
