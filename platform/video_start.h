// SDL's video for the kit's windows: the game's window, its question, a notice, and the screen
// sizes read before them (video_start.cpp). Started once and kept until the kit ends. Never
// included outside platform/.
#pragma once

namespace kit {

// Starts SDL's video and events. False when nothing could be shown: the video did not start, or
// SDL fell back to a driver that shows nothing (offscreen, dummy; what it takes when no display
// answers) which the player did not name in SDL_VIDEODRIVER. Headless runs use the offscreen
// driver and may.
bool StartVideo();
// As StartVideo, for the game: a start that cannot be shown does not run unseen, and the program
// ends there (EndWithoutDisplay). A headless run only answers false. The first start also begins
// the renderer choice (renderer_choice.h), whose child must be forked before SDL's video.
bool StartGameVideo();
// Ends SDL, the video with every other part the kit started, so that a kit started again starts
// its video afresh.
void EndVideo();
// One line on standard error that no display was found and how to start the game; the program
// then ends with status 1.
[[noreturn]] void EndWithoutDisplay();

}  // namespace kit
