// scene/: what the story draws under and over its message window. Its modules use each other, so
// they share one folder; they read core/ and nothing above it.
//   stage           the image registry, the display slots and their animation (stage_registry.cpp
//                   and stage_animation.cpp over the private record of stage_record.h)
//   screen_effects  tints, speed lines, shooting, blood and the effects' hold on the story's wait
//   battle_overlay  the battle overlay with its zoom and communication windows
//   transitions     the slide transition and the circle wipe
//   settle          every animation above put at its end at once (a replay draws no pass)
// scene_fixture.h (not included here) is for tests and benchmarks only.
#pragma once

#include "game/scene/battle_overlay.h"
#include "game/scene/screen_effects.h"
#include "game/scene/settle.h"
#include "game/scene/stage.h"
#include "game/scene/transitions.h"
