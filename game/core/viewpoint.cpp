#include "game/core/viewpoint.h"

#include "platform/kit.h"

std::int32_t Viewpoint = 0;

bool ChangeViewpoint(int viewpoint) {
  if (viewpoint < 0 || viewpoint >= kViewpointCount) {
    Trace("視点%dはないよ\n", viewpoint);
    return false;
  }
  Viewpoint = viewpoint;
  Trace("今の視点は%dだね\n", viewpoint);
  return true;
}

void ResetViewpoint() { Viewpoint = 0; }
