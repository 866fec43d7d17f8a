// The kit's plain rectangles, shared by its drawing, geometry and capture modules.
#pragma once

namespace kit {

struct FRect {
  float x, y, w, h;
};
struct IRect {
  int x, y, w, h;
};

}  // namespace kit
