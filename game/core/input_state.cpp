#include "game/core/input_state.h"

#include "platform/kit.h"

namespace {
std::int32_t lastAction = 0;
std::uint8_t cursorShown = 0;
std::uint8_t cursorAboveWindow = 0;
std::uint8_t screenshotPending = 0;
}  // namespace

const std::int32_t& LastActionTime = lastAction;
std::int32_t MouseX = 0;
std::int32_t MouseY = 0;
const std::uint8_t& CursorShown = cursorShown;
const std::uint8_t& CursorAboveWindow = cursorAboveWindow;
const std::uint8_t& ScreenshotPending = screenshotPending;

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
  return static_cast<unsigned>(x) <= 1280u && static_cast<unsigned>(y) <= 72u;
}
