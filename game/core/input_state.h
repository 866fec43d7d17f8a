// The input of the pass and the pointer and action state the story pass reads at its start and
// the story's commands, the stage and the frame read after it.
#pragma once

#include <cstdint>

// ---- The pass's input ----
// The keys (by scan code, 1 = down) and the pointer (back-buffer pixels, negative above the
// client area) as the input step read them for this pass. Read-only: only the step writes them.
extern const unsigned char (&KeyStates)[256];
extern const std::int32_t& MouseX;
extern const std::int32_t& MouseY;
// The input step: reads the kit's keys and pointer once for the pass. The main loop runs it at the
// start of a pass of the story, the backlog or the end movie; the title and the menus, which run
// their own loops, run it once at the start of each pass of theirs. Everything else reads the
// pass's input above, so every reader of one pass sees the same keys and pointer.
void ReadPassInput();
// The keys as the story, the backlog, the end movie or the title read them in the main loop's last
// pass of theirs (a menu's keys stay in the menu). The main loop keeps them after such a pass; the
// story takes its clicks' companions (Ctrl, A, E) and the loop its Escape from them.
extern const unsigned char (&KeysOfLastPass)[256];
void KeepPassKeys();
// A screen opens: no key read for an earlier screen counts in it, so the Escape that closed one
// screen does not close the next.
void ForgetPassKeys();
// The game moves the pointer (the title's focus follows the keys): the pass reads it where it is
// now.
void MovePointerTo(int x, int y);

// MillisecondClock of the last story-screen action. Read-only: an action notes itself below.
extern const std::int32_t& LastActionTime;
void NoteAction();  // now
void NoteActionAt(std::int32_t time);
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
