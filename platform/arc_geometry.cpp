// The shape of PaintImageArc: the part of an image that lies in the sector between two angles
// about a point, clockwise from twelve o'clock. Renderers that draw geometry get its outline as a
// fan of triangles; the software renderer gets it as spans of whole rows, each an unscaled copy.
#include <algorithm>
#include <cmath>

#include "platform/arc_geometry.h"

namespace kit {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Clockwise from twelve o'clock, 0 up to 2 pi, of an offset from the apex (y grows downwards).
double AngleOf(double dx, double dy) {
  const double angle = std::atan2(dx, -dy);
  return angle < 0 ? angle + kTwoPi : angle;
}

bool InSector(double angle, double start, double end) {
  return end - start >= kTwoPi || (angle >= start && angle < end);
}

// Where a ray from the apex leaves the rectangle [-halfWidth, halfWidth] x [-halfHeight,
// halfHeight].
FPoint RayExit(double angle, double halfWidth, double halfHeight) {
  const double dx = std::sin(angle), dy = -std::cos(angle);
  double reach = 1e300;
  if (std::abs(dx) > 1e-12) reach = std::min(reach, halfWidth / std::abs(dx));
  if (std::abs(dy) > 1e-12) reach = std::min(reach, halfHeight / std::abs(dy));
  return {static_cast<float>(dx * reach), static_cast<float>(dy * reach)};
}

// Where the ray of the angle crosses the row at height dy below the apex, if it does.
bool RayCrossing(double angle, double dy, double* dx) {
  const double down = -std::cos(angle);
  if (std::abs(down) < 1e-12 || dy / down <= 0) return false;
  *dx = std::sin(angle) * dy / down;
  return true;
}

}  // namespace

std::vector<FPoint> SectorOutline(double start, double end, double halfWidth, double halfHeight) {
  const double corner = std::atan2(halfWidth, halfHeight);  // the top-right corner's angle
  const double corners[] = {corner, kTwoPi / 2 - corner, kTwoPi / 2 + corner, kTwoPi - corner};
  const FPoint cornerPoints[] = {{static_cast<float>(halfWidth), static_cast<float>(-halfHeight)},
                                 {static_cast<float>(halfWidth), static_cast<float>(halfHeight)},
                                 {static_cast<float>(-halfWidth), static_cast<float>(halfHeight)},
                                 {static_cast<float>(-halfWidth), static_cast<float>(-halfHeight)}};
  std::vector<FPoint> outline{RayExit(start, halfWidth, halfHeight)};
  for (int i = 0; i < 4; ++i)
    if (corners[i] > start && corners[i] < end) outline.push_back(cornerPoints[i]);
  outline.push_back(RayExit(end, halfWidth, halfHeight));
  return outline;
}

// Along a row the angle only jumps where a bounding ray crosses it or above the apex, so the row
// is cut at those places and each piece is in the sector or not as a whole. A pixel belongs to
// the sector when its centre does.
std::vector<Span> SectorSpans(int apexX, int apexY, double start, double end, const IRect& within) {
  std::vector<Span> spans;
  for (int y = within.y; y < within.y + within.h; ++y) {
    const double dy = y + 0.5 - apexY;
    const double left = within.x, right = within.x + within.w;
    std::vector<double> cuts{left, right};
    for (double angle : {start, end}) {
      double dx = 0;
      if (RayCrossing(angle, dy, &dx) && apexX + dx > left && apexX + dx < right)
        cuts.push_back(apexX + dx);
    }
    if (apexX > left && apexX < right) cuts.push_back(apexX);
    std::sort(cuts.begin(), cuts.end());
    int spanStart = -1;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      if (cuts[i + 1] <= cuts[i]) continue;
      const bool inside = InSector(AngleOf((cuts[i] + cuts[i + 1]) / 2 - apexX, dy), start, end);
      const int first = static_cast<int>(std::ceil(cuts[i] - 0.5));
      if (inside && spanStart < 0) {
        spanStart = first;
      } else if (!inside && spanStart >= 0) {
        if (first > spanStart) spans.push_back({y, spanStart, first});
        spanStart = -1;
      }
    }
    if (spanStart >= 0 && within.x + within.w > spanStart)
      spans.push_back({y, spanStart, within.x + within.w});
  }
  return spans;
}

}  // namespace kit
