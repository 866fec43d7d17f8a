// Design space: the 1920x1080 layout every screen is laid out in, scaled to the back buffer by
// ScaleX and ScaleY. Each bound is scaled by itself and truncated, so a rectangle drawn and the
// same rectangle hit-tested cover the same pixels.
#pragma once

#include <algorithm>
#include <cmath>

#include "game/core/game_state.h"

inline constexpr int kDesignWidth = 1920;
inline constexpr int kDesignHeight = 1080;

// A computed coordinate or size as an int, truncated toward zero. Values come from scripts and
// saves, so one that does not fit is held at int's bounds (NaN gives 0) instead of reaching the
// cast.
inline int TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// A rectangle in design pixels, bounds included.
struct DesignRect {
  int left, top, right, bottom;
};

inline constexpr int kCursorSize = 57;  // the custom cursor's side, design pixels

// A design-space coordinate on the back buffer, truncated.
inline int DesignX(double x) { return TruncToInt(x * ScaleX); }
inline int DesignY(double y) { return TruncToInt(y * ScaleY); }

// Whether the back-buffer point lies in the design rectangle, every bound included.
inline bool PointInDesignRect(int x, int y, const DesignRect& r) {
  return x >= DesignX(r.left) && x <= DesignX(r.right) && y >= DesignY(r.top) &&
         y <= DesignY(r.bottom);
}

// The image stretched over the design rectangle, blended.
inline void BlitDesignRect(const DesignRect& r, KitHandle image) {
  BlitImageStretched(DesignX(r.left), DesignY(r.top), DesignX(r.right), DesignY(r.bottom), image,
                     1);
}

// The custom cursor with its top-left corner at the back-buffer point.
inline void BlitCursorAt(int x, int y) {
  BlitImageStretched(x, y, TruncToInt(x + kCursorSize * ScaleX),
                     TruncToInt(y + kCursorSize * ScaleY), CursorImage, 1);
}
