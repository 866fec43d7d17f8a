// The hit tables of the menu screens (settings, save and load): groups of controls tested against
// the pointer as read for the pass (MenuMouseX, MenuMouseY), in order, and the first group whose
// span holds the pointer decides. Controls are hit inside their rectangles, bounds included, each
// bound scaled by itself.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "game/core/core.h"

// How a group's parts are told apart once the pointer is in the group's span: the span is one
// control, or its parts are rows (told by y) or columns (told by x).
enum PartAxis { kWholeSpan, kRows, kColumns };
// How the span is hit: by its scaled edges, or (the settings' reset button) by its scaled corner
// and size, which can differ by a pixel from its scaled right and bottom edges.
enum SpanRule { kByEdges, kByCornerAndSize };

struct HitPart {
  DesignRect area;
  std::function<void()> act;
};
// A pointer in the span but on none of its parts (between two rows, or beside a row that has
// no action) does what `miss` says: nothing, or the screen's fallback.
struct HitGroup {
  DesignRect span;
  PartAxis axis;
  std::vector<HitPart> parts;
  void (*miss)() = nullptr;
  SpanRule rule = kByEdges;
};

// Acts on the first group whose span holds the pointer; false when none does.
bool WalkHitTable(std::span<const HitGroup> groups);
