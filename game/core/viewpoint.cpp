/*
 * Holds the viewpoint privately, exposed read-only as Viewpoint; only ChangeViewpoint, after its
 * range check, and ResetViewpoint write it.
 */
#include "game/core/viewpoint.h"

#include "platform/kit.h"

namespace {
std::int32_t viewpoint = 0;
}  // namespace

const std::int32_t& Viewpoint = viewpoint;

bool ChangeViewpoint(int wanted) {
  if (wanted < 0 || wanted >= kViewpointCount) {
    Trace("視点%dはないよ\n", wanted);
    return false;
  }
  viewpoint = wanted;
  Trace("今の視点は%dだね\n", wanted);
  return true;
}

void ResetViewpoint() { viewpoint = 0; }
