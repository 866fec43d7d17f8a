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
// Read-only: the story pass notes the pointer and the cursor below.
extern const std::uint8_t& CursorShown;
extern const std::uint8_t& CursorAboveWindow;
void NoteCursorShown();
void NoteCursorHidden();
void NotePointerAboveWindow();  // a window's pointer moved above its client area
void NotePointerInWindow();
// Read-only: Shift+S asks for a screenshot, the frame that takes it notes it taken.
extern const std::uint8_t& ScreenshotPending;
void RequestScreenshot();
void NoteScreenshotTaken();

// The pointer lies in the top-left strip (x <= 1280, y <= 72 back-buffer pixels, unsigned, so a
// pointer left of or above the window is outside), where a click never advances the story.
bool PointerInTopLeftStrip();
