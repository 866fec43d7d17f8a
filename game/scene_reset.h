// The scene reset, on top of the folders: it puts back the stage, the effects, the story, the
// music, the choices, the backlog and the battle overlay.
#pragma once

// Puts the game back into the state of a fresh title screen.
void ResetScene();
// The player leaves the story for the title: the scene reset, the effect sounds released and the
// blend the title draws with.
void ReturnToTitle();
// Hands the scene reset, the return to title and the resume save to the folders below as their
// requests (game/core/requests.h); the run does it before its first pass.
void ConnectTopRequests();
