// The window, the renderer and the back screen (window.cpp), and the kit's life cycle.
// Never included outside platform/.
#pragma once

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
union SDL_Event;

namespace kit {

// ---- Life cycle ----
enum class Phase { NotStarted, Running, Ended };
Phase CurrentPhase();
inline bool Running() { return CurrentPhase() == Phase::Running; }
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
// Steps run by ShutdownKit, last registered first, while the renderer still exists: modules
// free their textures there.
void RegisterShutdownStep(void (*step)());

}  // namespace kit
