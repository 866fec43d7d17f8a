// For tests and benchmarks only (no game file includes it): puts a core module into a state its
// verbs reach only after many passes or other folders' work, without writing the record itself.
#pragma once

#include "platform/kit.h"

namespace fixture {

// The effect-sound ring's entry holds the sound as if it had been loaded there.
void HoldInSeRing(int entry, KitHandle sound);
// The pass's input as if the input step had read the pointer at (x, y) or the key down or up.
void PointAt(int x, int y);
void HoldKey(int scanCode, bool down);

}  // namespace fixture
