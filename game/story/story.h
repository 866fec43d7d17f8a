// story/: the story screen and what it shows in front of the scene.
//   story_screen    one pass of the story: input, the automatic advance and the next script line
//   message_window  the typed message, its ruby and the speaker's name
//   window_buttons  the seven buttons of the window and the viewpoints
//   backlog         the last twenty messages and the view that scrolls through them
//   choices         the stored choice items, their overlay and the pick
// It reads core/ and scene/. The scene reset and the resume save it asks of the top through
// core/requests.h; an answered choice finds its label in the script buffer (core/) and jumps
// there at once. The script's line step (script/) asks it whether the next line may run.
#pragma once

#include "game/story/backlog.h"
#include "game/story/choices.h"
#include "game/story/message_window.h"
#include "game/story/story_screen.h"
#include "game/story/window_buttons.h"
