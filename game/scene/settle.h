// Everything the stage and its effects animate, put at its end at once. Script lines replayed
// without drawing a pass leave behind the scene they build, with no effect left holding the story.
#pragma once

// The transitions, the flashes, the battle overlay's start-up and windows and every slot of the
// stage, in that order (a wipe's new background fades in on the stage).
void SettleScene();
