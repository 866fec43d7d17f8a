// What the settings screen, the music room and the CG gallery share inside their own loops: the
// system cursor above the client area, the custom cursor, and the release of the input lock once
// Enter and the left button are up.
#pragma once

#include <cstring>

#include "game/core/core.h"

namespace modal {

inline constexpr int kExtrasFrameWait = 40;  // ms per pass of the extra screens

inline bool LeftButtonDown() { return (ReadMouseButtons() & kLeftButton) != 0; }

// In a window with the custom cursor on, the system cursor stands in for it while the pointer is
// above the client area; the kit is told only when that changes.
class SystemCursorAbove {
 public:
  void Follow(int pointerY) {
    if (FullScreenFlag || !CustomCursor) return;
    if (pointerY < 0 && !shown_) {
      shown_ = true;
      ShowSystemCursor(1);
    } else if (pointerY >= 0 && shown_) {
      shown_ = false;
      ShowSystemCursor(0);
    }
  }
  bool Shown() const { return shown_; }

 private:
  bool shown_ = false;
};

// The custom cursor at the pointer, unless the system cursor stands in for it.
inline void DrawCustomCursor(int x, int y, const SystemCursorAbove& above) {
  if (!CustomCursor || above.Shown()) return;
  BlitCursorAt(x, y);
}

// The lock set when the screen opened holds until Enter and the left button are both up.
inline void ReleaseLockWhenUp(const unsigned char (&keys)[256]) {
  if (!InputLock || keys[kScanEnter] == 1 || LeftButtonDown()) return;
  UnlockInput();
  Trace("ロックを解除したよ\n");
}

// The start of a pass of the music room or the CG gallery: false once the window was closed or
// Escape was held in the previous pass; otherwise the pointer and the keys read and the
// background drawn over the whole back buffer. The screen keeps its own copy of the pass's keys,
// so an Escape read by an earlier screen does not close it.
inline bool BeginExtrasPass(unsigned char (&keys)[256], SystemCursorAbove& cursor,
                            KitHandle background, int& x, int& y) {
  if (PumpMessages() != 0 || keys[kScanEscape] == 1) return false;
  ClearTarget(0);
  ReadPassInput();
  x = MouseX;
  y = MouseY;
  std::memcpy(keys, KeyStates, sizeof keys);
  cursor.Follow(y);
  BlitImageStretched(0, 0, ScreenWidth, ScreenHeight, background, 1);
  return true;
}

// The end of such a pass: the cursor over the screen, the wait and the present.
inline void EndExtrasPass(int x, int y, const SystemCursorAbove& cursor) {
  DrawCustomCursor(x, y, cursor);
  Sleep(kExtrasFrameWait);
  PresentFrame();
}

}  // namespace modal
