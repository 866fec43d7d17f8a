// The pointer and action state the story pass reads at its start and the story's commands,
// the stage and the frame read after it.
#pragma once

#include <cstdint>

// MillisecondClock of the last story-screen action. Read-only: an action notes itself below.
extern const std::int32_t& LastActionTime;
void NoteAction();  // now
void NoteActionAt(std::int32_t time);
extern std::int32_t MouseX;  // back-buffer pixels, as read at the start of the pass
extern std::int32_t MouseY;
extern std::uint8_t CursorShown;
extern std::uint8_t CursorAboveWindow;
extern std::uint8_t ScreenshotPending;

// The pointer lies in the top-left strip (x <= 1280, y <= 72 back-buffer pixels, unsigned, so a
// pointer left of or above the window is outside), where a click never advances the story.
bool PointerInTopLeftStrip();
