// The window, the renderer, the back screen and the window's events (window.cpp).
// Never included outside platform/.
#pragma once

#include <SDL_rect.h>

#include "platform/kit_phase.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
union SDL_Event;

namespace kit {

// Made and destroyed by the life cycle: false when the window or its renderer cannot be made
// (CloseWindow then frees what was made).
bool OpenWindow();
void CloseWindow();

SDL_Renderer* Renderer();   // nullptr unless running
SDL_Window* Window();

// ---- The window and the back screen ----
SDL_Texture* BackScreen();  // the render target of the back-buffer size; nullptr unless running
void BackBufferSize(int* width, int* height);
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
