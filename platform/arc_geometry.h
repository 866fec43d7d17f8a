// The image arc's shape (arc_geometry.cpp). Never included outside platform/.
#pragma once

#include <vector>

#include "platform/rects.h"

namespace kit {

// Angles in radians clockwise from twelve o'clock, start < end <= start + 2 pi.
struct FPoint {
  float x, y;
};
struct Span {
  int y, x1, x2;
};  // pixels x1 .. x2 - 1 of row y
// The sector within a rectangle centred on the apex, as offsets from the apex: the exits of the
// two bounding rays and the corners between them, clockwise (a fan of triangles with the apex).
std::vector<FPoint> SectorOutline(double start, double end, double halfWidth, double halfHeight);
// The pixels of the rectangle whose centres lie in the sector about (apexX, apexY), row by row.
std::vector<Span> SectorSpans(int apexX, int apexY, double start, double end, const IRect& within);

}  // namespace kit
