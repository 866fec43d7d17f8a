// For tests and benchmarks only (no game file includes it): puts a core module into a state its
// verbs reach only after many passes or other folders' work, without writing the record itself.
#pragma once

#include "platform/kit.h"

namespace fixture {

// The effect-sound ring's entry holds the sound as if it had been loaded there.
void HoldInSeRing(int entry, KitHandle sound);

}  // namespace fixture
