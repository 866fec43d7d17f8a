/*
 * Walks the groups in order, tests the pointer against each group's span, then against its parts
 * along the group's axis, and runs the first part's action that matches or else the group's miss;
 * the first span hit ends the walk.
 */
#include "game/screens/hit_table.h"

#include "game/screens/menu_input.h"

namespace {

bool PointerInSpan(const HitGroup& group) {
  const DesignRect& r = group.span;
  if (group.rule == kByEdges) return PointInDesignRect(MenuMouseX, MenuMouseY, r);
  const int left = DesignX(r.left);
  // By corner and size, the right edge is the scaled left plus the scaled width, not the scaled
  // right edge.
  const int top = DesignY(r.top);
  return MenuMouseX >= left && MenuMouseX <= left + DesignX(r.right - r.left) &&
         MenuMouseY >= top && MenuMouseY <= top + DesignY(r.bottom - r.top);
}

bool PointerOnPart(const HitPart& part, PartAxis axis) {
  switch (axis) {
    case kRows:
      return MenuMouseY >= DesignY(part.area.top) && MenuMouseY <= DesignY(part.area.bottom);
    case kColumns:
      return MenuMouseX >= DesignX(part.area.left) && MenuMouseX <= DesignX(part.area.right);
    default:
      // A whole-span group matches any pointer, so its first part acts.
      return true;
  }
}

}  // namespace

bool WalkHitTable(std::span<const HitGroup> groups) {
  for (const HitGroup& group : groups) {
    if (!PointerInSpan(group)) continue;
    for (const HitPart& part : group.parts) {
      if (PointerOnPart(part, group.axis)) {
        part.act();
        return true;
      }
    }
    // The group claims the pointer even when no part matched, so later groups are never tried.
    if (group.miss) group.miss();
    return true;
  }
  return false;
}
