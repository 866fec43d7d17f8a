// The scene reset, on top of the folders: it puts back the stage, the effects, the story, the
// music, the choices, the backlog and the battle overlay.
#pragma once

// Puts the game back into the state of a fresh title screen.
void ResetScene();
