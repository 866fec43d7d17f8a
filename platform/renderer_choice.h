// Which renderer draws (renderer_choice.cpp): SDL's GL renderer where the GL is a GPU's, else the
// software renderer drawing into the back screen in memory. Never included outside platform/.
#pragma once

#include <string>

struct SDL_Renderer;
struct SDL_Window;

namespace kit {

// Before the video subsystem starts: where the choice needs to know which GL this machine has (an
// X server that offers direct rendering), a short-lived child process starts finding out now
// (StartGlProbe), while the window is being made.
void BeginRendererChoice();
// Forks the child that makes a GL context on an X connection of its own and reports the GL's
// name; before SDL's video starts in this process.
void StartGlProbe();
// The name the child reported, waited for (at most a few seconds), the child ended; empty when
// there was none or it gave no answer.
std::string FinishGlProbe();
// The accelerated renderer for the window, or nullptr where the software renderer is to draw: no
// accelerated renderer, one whose GL is a software rasteriser (unless the player named a render
// driver), or no answer in time. A GL context made only to find out lives and dies in the child.
SDL_Renderer* ChooseAcceleratedRenderer(SDL_Window* window);
// Ends a child that was started for a choice never made (the window could not be made).
void EndRendererChoice();
// The GL renderer's name the child reported at the last choice; empty when none was asked for or
// none came.
const std::string& ProbedGlRenderer();

}  // namespace kit
