// What the folders below the top ask of it. The scene reset lives on top (it puts back every
// folder) and the resume save in saves/, which the folders below them may not call; the top
// hands its handlers over before the first pass (ConnectTopRequests in game/scene_reset.h).
// A request is carried out at once, where it is made, as the call it stands for was: the rest
// of a story pass already sees the reset scene, so frames and trace lines keep their order.
#pragma once

using SceneResetHandler = void (*)();
using TitleReturnHandler = void (*)();
// Writes the resume record; answers the script path the record now holds.
using ResumeSaveHandler = const char* (*)();

void SetTopRequestHandlers(SceneResetHandler sceneReset, TitleReturnHandler titleReturn,
                           ResumeSaveHandler resumeSave);
// Puts the game back into the state of a fresh title screen (nothing before the top connected).
void RequestSceneReset();
// The player leaves the story for the title (the '@' key, the Return button, the settings'
// return to title): the scene reset, the effect sounds released and the title's blend.
void RequestReturnToTitle();
// Writes the resume record from the story as it stands; answers the script path the record now
// holds ("" before the top connected).
const char* RequestResumeSave();
