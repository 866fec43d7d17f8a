// The window, the renderer, the back screen and the window's events (window.cpp).
// Never included outside platform/.
#pragma once

#include <SDL_rect.h>

#include "platform/kit_phase.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;
union SDL_Event;

namespace kit {

// Made and destroyed by the life cycle: false when the window or its renderer cannot be made
// (CloseWindow then frees what was made).
bool OpenWindow();
void CloseWindow();

SDL_Renderer* Renderer();  // nullptr unless running
SDL_Window* Window();

// ---- The window and the back screen ----
// On an accelerated renderer the back screen is a render-target texture. On the software renderer
// it is the renderer's own surface in the kit's memory, so that blends composed on the CPU write
// straight into its pixels; BackScreen() is then nullptr, the renderer's own target.
SDL_Texture* BackScreen();
void BackBufferSize(int* width, int* height);
// The size of a render target, nullptr standing for the back screen in memory.
void TargetSize(SDL_Texture* target, int* width, int* height);
// The current render target's pixels when they lie in the kit's memory (the back screen on the
// software renderer), every draw made so far already in them; nullptr otherwise.
SDL_Surface* TargetInMemory();
// Whether the back screen lies in the kit's memory (the software renderer), which keeps the last
// frame composed until a draw changes it.
bool BackScreenInMemory();
// The drawing module calls this before it changes the back screen, so that the frame last
// presented stays available to CaptureTargetToPng. wholeClear: the change overwrites every pixel.
void KeepPresentedFrame(bool wholeClear);
SDL_Texture* PresentedScreen();  // the back screen as it was last presented
// Window coordinates and back-buffer pixels through the letterbox; not clamped.
void WindowToBackBuffer(double windowX, double windowY, double* x, double* y);
void BackBufferToWindow(double x, double y, double* windowX, double* windowY);
bool BilinearSampling();
// The one handler of window, key and pointer events, real or scripted.
void DispatchEvent(const SDL_Event& event);
// Before SDL's video starts: a headless run uses the offscreen driver and software renderer.
void UseHeadlessVideoDriver();

// Makes a texture the renderer's target, unclipped, until it goes out of scope, then puts back
// the target and its clip, which the renderer drops whenever the target changes: a helper that
// works in a texture of its own in the middle of a draw leaves that draw's clip as it found it.
class TargetForAMoment {
 public:
  explicit TargetForAMoment(SDL_Texture* texture);
  ~TargetForAMoment();
  TargetForAMoment(const TargetForAMoment&) = delete;
  TargetForAMoment& operator=(const TargetForAMoment&) = delete;

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* previous_ = nullptr;
  SDL_Rect clip_{0, 0, 0, 0};
  bool clipped_ = false;
};

}  // namespace kit
