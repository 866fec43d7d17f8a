// core/: the records every other folder of the game reads and nothing here calls back into them.
//   game_state     start-up values, the screen state, the settings values and the story flags
//   input_state    the keys and the pointer of the pass (one input step reads them), the cursor and
//                  the time of the last story action
//   script_buffer  the loaded script's lines and how far it has been read
//   design_space   the 1920x1080 layout and its clamped scaling to the back buffer
//   settings       the settings row and what follows from it
//   music          the effect-sound ring, the music, its fade and the chime
//   story_wait     the waits that hold the story, one per source
//   database       the two database files
//   text_field     bounded CP932 field copies
//   input_codes    scan codes and mouse bits
//   viewpoint      the viewpoint the story is told from
//   requests       what the folders below the top ask of it: the scene reset, the resume save
// core_fixture.h (not included here) is for tests and benchmarks only; core/screen_switch.h,
// the door to the screen state, is the top's alone and not included here either.
#pragma once

#include "game/core/database.h"
#include "game/core/design_space.h"
#include "game/core/game_state.h"
#include "game/core/input_codes.h"
#include "game/core/input_state.h"
#include "game/core/music.h"
#include "game/core/requests.h"
#include "game/core/script_buffer.h"
#include "game/core/settings.h"
#include "game/core/story_wait.h"
#include "game/core/text_field.h"
#include "game/core/viewpoint.h"
