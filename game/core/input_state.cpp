#include "game/core/input_state.h"

#include "platform/kit.h"

namespace {
std::int32_t lastAction = 0;
}  // namespace

const std::int32_t& LastActionTime = lastAction;
std::int32_t MouseX = 0;
std::int32_t MouseY = 0;
std::uint8_t CursorShown = 0;
std::uint8_t CursorAboveWindow = 0;
std::uint8_t ScreenshotPending = 0;

void NoteActionAt(std::int32_t time) { lastAction = time; }
void NoteAction() { lastAction = MillisecondClock(); }

bool PointerInTopLeftStrip() {
  int x = 0;
  int y = 0;
  ReadMousePosition(&x, &y);
  return static_cast<unsigned>(x) <= 1280u && static_cast<unsigned>(y) <= 72u;
}
