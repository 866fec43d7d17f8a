// The kit's settings, the window, the back screen and the window's events.
//
// Everything is drawn onto the back screen, of the back-buffer size: a render-target texture on an
// accelerated renderer, and on the software renderer the renderer's own surface, whose pixels the
// kit holds, so that blends composed on the CPU need not read the screen out and write it back.
// PresentFrame copies it into the window, scaled with its aspect kept and centred (letterboxed),
// so a resized window or a full-screen desktop shows the same picture; mouse positions are mapped
// back through the same rectangle. Full screen keeps the desktop resolution; on an X server
// without a window manager to take the request, it is a borderless window of the display's size.
//
// The back screen keeps the frame after it is presented, and the frame presented stays apart for
// captures: on an accelerated renderer the first change after a present puts it aside (or, for a
// clear of the whole screen, swaps in a second texture); the software renderer's present copies
// it aside as it goes when headless, and otherwise keeps the picture the window shows, which it
// compares with each new frame so that only what changed is scaled and sent to the window (and
// copied aside when a capture asks).
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/automation.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/headless_settings.h"
#include "platform/input.h"
#include "platform/renderer_choice.h"
#include "platform/shown_picture.h"
#include "platform/still_frame.h"
#include "platform/video_start.h"
#include "platform/window.h"
#include "platform/window_manager.h"
#include "platform/window_title.h"

namespace kit {
namespace {

struct WindowSettings {
  bool runWhileInactive = false;
  bool resizable = false;
  bool scalePicture = true;
  bool modeToggleKey = false;
  bool resetDeviceOnModeChange = true;  // kept for the caller; handles survive here either way
  bool keepImageSources = false;        // likewise: image sources are always kept
  bool bilinear = false;
  bool cursorShown = true;
  bool windowed = true;
  int backWidth = 640;
  int backHeight = 480;
  std::string title;  // UTF-8, as the game last set it
  // The size the player last had in a window of this back-buffer size, given back on leaving
  // full screen; 0 until the window first goes full screen, and while the window had the size
  // the kit gave it.
  int playerWidth = 0, playerHeight = 0;
  int kitWidth = 0, kitHeight = 0;  // the size the kit last gave the window
  // The game's window size (its settings' size level), for leaving full screen when the player
  // had no window of their own before it; 0: the back buffer's size.
  int windowedWidth = 0, windowedHeight = 0;
  // The window's last two sizes in a window (not maximized): a maximize may be seen after its
  // own resize, and the size before it is then the player's.
  int lastWidth = 0, lastHeight = 0, earlierWidth = 0, earlierHeight = 0;
  long lastSizeBatch = 0;  // the batch of window events the last size came in
};

struct Video {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* backScreen = nullptr;     // the back screen as a render target (accelerated)
  SDL_Surface* screenSurface = nullptr;  // the back screen in memory (software renderer)
  std::vector<Uint32> screenPixels;      // that surface's pixels
  SDL_Texture* presentedScreen =
      nullptr;                    // the last presented frame, once the back screen moved on
  bool presentedPending = false;  // presented, and the back screen not changed since
  bool anyPresented = false;
  // The software renderer's window: the picture it shows, at the back-buffer size (presentedScreen
  // is brought up to it only when a capture asks), and the scale into the window's surface.
  std::vector<Uint32> shownPixels;
  bool asideBehind = false;  // presentedScreen is older than shownPixels
  WindowScale windowScale;
  SDL_Surface* windowSurface = nullptr;  // the surface the window showed the picture on
  SDL_Rect windowPicture{0, 0, 0, 0};    // and the picture's place on it
  bool windowStale = true;               // the window's pixels must all be drawn again
  bool fullScreen = false;    // the window covers the screen, by SDL or by the kit itself
  bool coveredByKit = false;  // no window manager took the request: a borderless window
};

WindowSettings settings;
Video video;
bool quitRequested = false;
bool windowActive = true;
long eventBatch = 0;  // counts the message pump's reads of the event queue

// ---- Picture placement ----

struct Placement {
  double x, y, w, h;
};

// Where the back buffer lands in an output of the given size.
Placement PlacePicture(int outputWidth, int outputHeight) {
  const double bw = settings.backWidth, bh = settings.backHeight;
  double w = bw, h = bh;
  if (settings.scalePicture && outputWidth > 0 && outputHeight > 0) {
    const double scale = std::min(outputWidth / bw, outputHeight / bh);
    w = bw * scale;
    h = bh * scale;
  }
  return {(outputWidth - w) / 2.0, (outputHeight - h) / 2.0, w, h};
}

Placement WindowPlacement() {
  int width = settings.backWidth, height = settings.backHeight;
  if (video.window != nullptr) SDL_GetWindowSize(video.window, &width, &height);
  return PlacePicture(width, height);
}

// The window of the given size, made smaller (aspect kept) when the desktop cannot hold it.
void FitToDesktop(int* width, int* height) {
  SDL_Rect usable;
  const int display = video.window != nullptr ? SDL_GetWindowDisplayIndex(video.window) : 0;
  if (Headless().headless || SDL_GetDisplayUsableBounds(std::max(display, 0), &usable) != 0) return;
  constexpr int kFrameAllowance = 64;  // title bar and borders
  const double room = std::min(static_cast<double>(usable.w) / *width,
                               static_cast<double>(usable.h - kFrameAllowance) / *height);
  if (room >= 1.0 || room <= 0.0) return;
  *width = std::max(1, static_cast<int>(*width * room));
  *height = std::max(1, static_cast<int>(*height * room));
}

// A window of the back-buffer size, fitted to the desktop.
void WindowSizeFor(int* width, int* height) {
  *width = settings.backWidth;
  *height = settings.backHeight;
  FitToDesktop(width, height);
}

// The game's window size for leaving full screen (else the back buffer's), fitted to the desktop.
void GameWindowSize(int* width, int* height) {
  const bool named = settings.windowedWidth > 0 && settings.windowedHeight > 0;
  *width = named ? settings.windowedWidth : settings.backWidth;
  *height = named ? settings.windowedHeight : settings.backHeight;
  FitToDesktop(width, height);
}

// The title the game last set, else the program's name: a window is never left untitled.
std::string WindowTitle() {
  if (!settings.title.empty()) return settings.title;
  std::error_code ignored;
  const std::string name = std::filesystem::read_symlink("/proc/self/exe", ignored).filename();
  return name.empty() ? "velquor" : name;
}

void ShowWindowTitle() {
  if (video.window == nullptr) return;
  const std::string title = WindowTitle();
  SDL_SetWindowTitle(video.window, title.c_str());
  WriteWindowTitleProperties(video.window, title);
}

// Sizes the window reaches in a window, never maximized: the last one is the player's.
void NoteWindowedSize() {
  if (video.window == nullptr || video.fullScreen ||
      (SDL_GetWindowFlags(video.window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) != 0)
    return;
  int width = 0, height = 0;
  SDL_GetWindowSize(video.window, &width, &height);
  if (width == settings.lastWidth && height == settings.lastHeight) return;
  settings.earlierWidth = std::exchange(settings.lastWidth, width);
  settings.earlierHeight = std::exchange(settings.lastHeight, height);
  settings.lastSizeBatch = eventBatch;
}

// The player's window as it was before going full screen. After a maximize it is the last size
// seen in a window, unless the maximize's own resize, which comes in the same batch of events,
// was seen first.
void RememberPlayerWindow(bool maximized) {
  int width = 0, height = 0;
  SDL_GetWindowSize(video.window, &width, &height);
  const bool resizeSeen =
      maximized && settings.earlierWidth > 0 && settings.lastSizeBatch == eventBatch;
  settings.playerWidth = resizeSeen ? settings.earlierWidth : settings.lastWidth;
  settings.playerHeight = resizeSeen ? settings.earlierHeight : settings.lastHeight;
  if (!maximized || settings.playerWidth <= 0 || settings.playerHeight <= 0) {
    settings.playerWidth = width;
    settings.playerHeight = height;
  }
  // A window the player never resized is the kit's, not the player's.
  if (settings.playerWidth == settings.kitWidth && settings.playerHeight == settings.kitHeight)
    settings.playerWidth = settings.playerHeight = 0;
}

// Full screen by the window manager where one takes the request; else a borderless window over
// the whole display, which SDL then knows the true size of.
void CoverScreen() {
  video.coveredByKit = !WindowManagerTakesFullScreen(video.window);
  if (!video.coveredByKit) {
    SDL_SetWindowFullscreen(video.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_Rect display{0, 0, settings.backWidth, settings.backHeight};
  SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(video.window), 0), &display);
  SDL_SetWindowBordered(video.window, SDL_FALSE);
  SDL_SetWindowPosition(video.window, display.x, display.y);
  SDL_SetWindowSize(video.window, display.w, display.h);
}

void UncoverScreen() {
  if (video.coveredByKit) SDL_SetWindowBordered(video.window, SDL_TRUE);
  else SDL_SetWindowFullscreen(video.window, 0);
  video.coveredByKit = false;
  // A window maximized before it went full screen would come back maximized.
  if ((SDL_GetWindowFlags(video.window) & SDL_WINDOW_MAXIMIZED) != 0)
    SDL_RestoreWindow(video.window);
}

void ApplyWindowMode(bool maximized = false) {
  if (video.window == nullptr) return;
  const bool wasWindowed = !video.fullScreen;
  if (!settings.windowed) {
    if (wasWindowed) RememberPlayerWindow(maximized);
    video.fullScreen = true;
    CoverScreen();
    return;
  }
  if (!wasWindowed) UncoverScreen();
  video.fullScreen = false;
  // Leaving full screen gives back the player's own window, else the game's window size.
  const bool players = !wasWindowed && settings.playerWidth > 0 && settings.playerHeight > 0;
  int width = settings.playerWidth, height = settings.playerHeight;
  if (wasWindowed) WindowSizeFor(&width, &height);
  else if (!players) GameWindowSize(&width, &height);
  SDL_SetWindowSize(video.window, width, height);
  if (!players) {
    settings.kitWidth = width;
    settings.kitHeight = height;
  }
  SDL_SetWindowPosition(video.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// ---- Back screens ----

SDL_Texture* NewScreenTexture() {
  SDL_Texture* texture =
      SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                        settings.backWidth, settings.backHeight);
  if (texture == nullptr) return nullptr;
  SDL_Texture* previous = SDL_GetRenderTarget(video.renderer);
  SDL_SetRenderTarget(video.renderer, texture);
  SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
  SDL_RenderClear(video.renderer);
  SDL_SetRenderTarget(video.renderer, previous);
  return texture;
}

bool ScreenInMemory() { return video.screenSurface != nullptr; }

// Opaque black pixels of this size under the back screen in memory, made if there is none.
bool PutNewScreenPixels(int width, int height) {
  std::vector<Uint32> pixels(static_cast<std::size_t>(width) * height, 0xFF000000u);
  SDL_Surface*& surface = video.screenSurface;
  if (surface == nullptr) {
    surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                 SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return false;
  } else {
    surface->pixels = pixels.data();
    surface->w = width;
    surface->h = height;
    surface->pitch = width * 4;
  }
  video.screenPixels.swap(pixels);
  return true;
}

// The back screen in memory at the back-buffer size, opaque black. The software renderer draws
// into the one surface it was made with, and every texture (images, glyphs, movie frames) lives
// as long as that renderer: so a new size puts new pixels under the same surface, and the
// renderer's own target is measured again, rather than making a new renderer.
bool SizeScreenSurface() {
  const int width = settings.backWidth, height = settings.backHeight;
  SDL_Surface*& surface = video.screenSurface;
  if (surface != nullptr && surface->w == width && surface->h == height) {
    // The same size keeps its pixels: new ones would be as many fresh pages to fault in.
    std::fill(video.screenPixels.begin(), video.screenPixels.end(), 0xFF000000u);
  } else if (!PutNewScreenPixels(width, height)) {
    return false;
  }
  SDL_SetClipRect(surface, nullptr);
  if (video.renderer != nullptr) {
    SDL_Texture* previous = SDL_GetRenderTarget(video.renderer);
    SDL_SetRenderTarget(video.renderer, nullptr);
    SDL_RenderSetViewport(video.renderer, nullptr);
    SDL_SetRenderTarget(video.renderer, previous);
  }
  return true;
}

// The back screen in memory is copied aside only for captures and for what reads the presented
// frame, so its copy is made when first asked for, not before the first picture.
SDL_Texture* AsideScreen() {
  if (video.presentedScreen == nullptr) video.presentedScreen = NewScreenTexture();
  return video.presentedScreen;
}

// The back screen, or the part of it a frame changed, copied aside for captures.
void CopyScreenAside(const SDL_Rect* part = nullptr) {
  if (video.presentedScreen == nullptr) part = nullptr;  // a new copy holds no frame before
  SDL_Texture* aside = AsideScreen();
  const SDL_Surface* screen = video.screenSurface;
  const auto* pixels = static_cast<const Uint8*>(screen->pixels);
  if (part != nullptr) pixels += static_cast<std::ptrdiff_t>(part->y) * screen->pitch + part->x * 4;
  SDL_UpdateTexture(aside, part, pixels, screen->pitch);
}

// The window or its surface changed under the shown frame: the next frame is drawn whole.
void ShowWholeFrameNext() {
  PresentWholeFrameNext();
  video.windowStale = true;
}

void DestroyBackScreens() {
  if (video.backScreen != nullptr) SDL_DestroyTexture(video.backScreen);
  if (video.presentedScreen != nullptr) SDL_DestroyTexture(video.presentedScreen);
  video.backScreen = video.presentedScreen = nullptr;
  video.presentedPending = video.anyPresented = false;
  std::vector<Uint32>().swap(video.shownPixels);
  video.asideBehind = false;
  video.windowStale = true;
}

bool CreateBackScreens() {
  ShowWholeFrameNext();
  DestroyBackScreens();
  if (ScreenInMemory()) return SizeScreenSurface();
  video.presentedScreen = NewScreenTexture();
  video.backScreen = NewScreenTexture();
  return video.backScreen != nullptr && video.presentedScreen != nullptr;
}

// ---- Start and end ----

// The renderer renderer_choice.cpp chooses for the window, else the software renderer drawing
// into the back screen in memory.
bool CreateRenderer() {
  // The software renderer's present sends the window the rectangles that changed through the X
  // server's own window pixels, which SDL would otherwise keep in a GL texture sent whole.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  video.renderer = ChooseAcceleratedRenderer(video.window);
  if (video.renderer != nullptr) return true;
  if (!SizeScreenSurface()) return false;
  video.renderer = SDL_CreateSoftwareRenderer(video.screenSurface);
  return video.renderer != nullptr;
}

bool CreateVideo() {
  if (!StartGameVideo()) return false;
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  int width = 0, height = 0;
  WindowSizeFor(&width, &height);
  video.window = SDL_CreateWindow(WindowTitle().c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (video.window == nullptr) return false;
  settings.kitWidth = settings.lastWidth = width;
  settings.kitHeight = settings.lastHeight = height;
  settings.earlierWidth = settings.earlierHeight = 0;
  if (!CreateRenderer() || !CreateBackScreens()) return false;
  if (!settings.windowed) ApplyWindowMode();  // on the window the renderer may have made anew
  ShowWindowTitle();  // after the renderer, which may have made the window anew
  SDL_ShowCursor(settings.cursorShown ? SDL_ENABLE : SDL_DISABLE);
  SDL_StopTextInput();  // the game reads keys, never text: no input method may take them
  return true;
}

void DestroyVideo() {
  EndRendererChoice();
  DestroyBackScreens();
  if (video.renderer != nullptr) SDL_DestroyRenderer(video.renderer);
  if (video.screenSurface != nullptr) SDL_FreeSurface(video.screenSurface);
  if (video.window != nullptr) SDL_DestroyWindow(video.window);
  video = Video{};
  EndVideo();
}

// ---- Events ----

void PollEvents() {
  ++eventBatch;
  DeliverScriptedInput();
  SDL_Event event;
  while (SDL_PollEvent(&event)) DispatchEvent(event);
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      quitRequested = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      windowActive = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      windowActive = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      NoteWindowedSize();
      ShowWholeFrameNext();
      FollowPointerAfterWindowChange();
      break;
    case SDL_WINDOWEVENT_MOVED:
      FollowPointerAfterWindowChange();
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
      ShowWholeFrameNext();
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      // With mode switching on, maximizing the window means full screen.
      if (settings.modeToggleKey && settings.windowed) {
        SDL_RestoreWindow(video.window);
        settings.windowed = false;
        ApplyWindowMode(true);
      }
      break;
    default:
      break;
  }
}

bool IsEnterKey(const SDL_KeyboardEvent& key) {
  return key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
}

}  // namespace

// ---- Shared with the other modules ----

void UseHeadlessVideoDriver() {
  if (!Headless().headless) return;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // The offscreen window's own pixels stay in memory; no GL context is made to show them.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool OpenWindow() {
  quitRequested = false;
  windowActive = true;
  return CreateVideo();
}

void CloseWindow() { DestroyVideo(); }

SDL_Renderer* Renderer() { return Running() ? video.renderer : nullptr; }
SDL_Window* Window() { return Running() ? video.window : nullptr; }
SDL_Texture* BackScreen() { return Running() ? video.backScreen : nullptr; }

void BackBufferSize(int* width, int* height) {
  *width = settings.backWidth;
  *height = settings.backHeight;
}

void TargetSize(SDL_Texture* target, int* width, int* height) {
  *width = *height = 0;
  if (target != nullptr) SDL_QueryTexture(target, nullptr, nullptr, width, height);
  else if (ScreenInMemory()) BackBufferSize(width, height);
}

bool BackScreenInMemory() { return Running() && ScreenInMemory(); }

SDL_Surface* TargetInMemory() {
  if (!Running() || !ScreenInMemory() || SDL_GetRenderTarget(video.renderer) != nullptr)
    return nullptr;
  SDL_RenderFlush(video.renderer);
  return video.screenSurface;
}

void KeepPresentedFrame(bool wholeClear) {
  if (!video.presentedPending || ScreenInMemory()) return;
  video.presentedPending = false;
  if (wholeClear) {
    std::swap(video.backScreen, video.presentedScreen);
    return;
  }
  SDL_Texture* previous = SDL_GetRenderTarget(video.renderer);
  SDL_SetRenderTarget(video.renderer, video.presentedScreen);
  SDL_SetTextureBlendMode(video.backScreen, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(video.renderer, video.backScreen, nullptr, nullptr);
  SDL_SetRenderTarget(video.renderer, previous);
}

SDL_Texture* PresentedScreen() {
  if (!Running()) return nullptr;
  if (ScreenInMemory()) {
    SDL_Texture* aside = AsideScreen();
    if (!video.anyPresented) CopyScreenAside();  // nothing presented yet: the screen as it is
    if (video.asideBehind)
      SDL_UpdateTexture(aside, nullptr, video.shownPixels.data(), settings.backWidth * 4);
    video.asideBehind = false;
    return aside;
  }
  return video.presentedPending || !video.anyPresented ? video.backScreen : video.presentedScreen;
}

void WindowToBackBuffer(double windowX, double windowY, double* x, double* y) {
  Placement picture = WindowPlacement();
  if (picture.w <= 0 || picture.h <= 0)  // a window with no room (minimized): as if unscaled
    picture = {0, 0, static_cast<double>(settings.backWidth),
               static_cast<double>(settings.backHeight)};
  *x = (windowX - picture.x) * settings.backWidth / picture.w;
  *y = (windowY - picture.y) * settings.backHeight / picture.h;
}

void BackBufferToWindow(double x, double y, double* windowX, double* windowY) {
  const Placement picture = WindowPlacement();
  *windowX = picture.x + x * picture.w / settings.backWidth;
  *windowY = picture.y + y * picture.h / settings.backHeight;
}

bool BilinearSampling() { return settings.bilinear; }

void DispatchEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quitRequested = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
      if (settings.modeToggleKey && event.key.repeat == 0 && IsEnterKey(event.key) &&
          AltKeyDown()) {
        ChangeWindowMode(settings.windowed ? 0 : 1);
        break;  // the Enter of Alt+Enter is not the game's
      }
      HandleInputEvent(event);
      break;
    default:
      HandleInputEvent(event);
      break;
  }
}

TargetForAMoment::TargetForAMoment(SDL_Texture* texture) : renderer_(Renderer()) {
  if (renderer_ == nullptr) return;
  previous_ = SDL_GetRenderTarget(renderer_);
  SDL_RenderGetClipRect(renderer_, &clip_);
  clipped_ = SDL_RenderIsClipEnabled(renderer_);
  SDL_SetRenderTarget(renderer_, texture);
  SDL_RenderSetClipRect(renderer_, nullptr);
}

TargetForAMoment::~TargetForAMoment() {
  if (renderer_ == nullptr) return;
  SDL_SetRenderTarget(renderer_, previous_);
  SDL_RenderSetClipRect(renderer_, clipped_ ? &clip_ : nullptr);
}

}  // namespace kit

using kit::settings;
using kit::video;

int PumpMessages() {
  if (!kit::Running()) return -1;
  kit::BeginInputPass();
  kit::PollEvents();
  // An inactive window holds the loop here unless the game asked to keep running.
  while (!settings.runWhileInactive && !kit::windowActive && !kit::quitRequested &&
         kit::Running()) {
    kit::WaitMilliseconds(10);
    kit::PollEvents();
  }
  if (kit::FrameLimitReached()) kit::quitRequested = true;
  return kit::quitRequested || !kit::Running() ? -1 : 0;
}

int SleepPumping(int ms) {
  if (!kit::Running()) return -1;
  // Short steps, so the window stays responsive and scripted events arrive on time.
  constexpr int kStepMs = 10;
  const std::uint32_t start = kit::NowMilliseconds();
  int answer = 0;
  for (;;) {
    if (PumpMessages() != 0) answer = -1;
    if (!kit::Running()) return -1;
    const int elapsed = static_cast<int>(kit::NowMilliseconds() - start);
    if (elapsed >= ms) break;
    kit::WaitMilliseconds(ms - elapsed < kStepMs ? ms - elapsed : kStepMs);
  }
  return answer;
}

// ---- Kit settings ----

namespace {

// Settings change nothing once the kit has ended.
int Store(bool& field, bool value) {
  if (kit::Ended()) return -1;
  field = value;
  return 0;
}

}  // namespace

int RunWhileInactive(int enable) { return Store(settings.runWhileInactive, enable != 0); }
int ResetDeviceOnModeChange(int reset) {
  return Store(settings.resetDeviceOnModeChange, reset != 0);
}
int KeepImageSources(int keep) { return Store(settings.keepImageSources, keep != 0); }
int SetSamplingMode(int mode) { return Store(settings.bilinear, mode != 0); }

int EnableModeToggleKey(int enable, int, int) { return Store(settings.modeToggleKey, enable != 0); }

int EnableWindowResize(int enable, int scalePicture) {
  if (Store(settings.resizable, enable != 0) != 0) return -1;
  settings.scalePicture = scalePicture != 0;
  if (video.window != nullptr)
    SDL_SetWindowResizable(video.window, settings.resizable ? SDL_TRUE : SDL_FALSE);
  return 0;
}

// ---- Window and back buffer ----

int SetBackBufferMode(int width, int height, int, int) {
  if (kit::Ended() || width <= 0 || height <= 0 || width > 16384 || height > 16384) return -1;
  if (width == settings.backWidth && height == settings.backHeight) return 0;
  settings.backWidth = width;
  settings.backHeight = height;
  settings.playerWidth = settings.playerHeight = 0;  // a new size: the window follows it
  if (!kit::Running()) return 0;
  // Images, fonts and sounds live apart from the back screens: only the screens are made anew.
  if (!kit::CreateBackScreens()) return -1;
  if (settings.windowed) kit::ApplyWindowMode();
  return 0;
}

int ChangeWindowMode(int windowed) {
  if (kit::Ended()) return -1;
  settings.windowed = windowed != 0;
  kit::ShowWholeFrameNext();
  kit::ApplyWindowMode();
  return 0;
}

int SetWindowedSize(int width, int height) {
  if (kit::Ended() || width <= 0 || height <= 0 || width > 16384 || height > 16384) return -1;
  settings.windowedWidth = width;
  settings.windowedHeight = height;
  return 0;
}

int SetWindowTitle(const char* title) {
  if (kit::Ended() || title == nullptr) return -1;
  settings.title = kit::Cp932ToUtf8(title);
  kit::ShowWindowTitle();
  return 0;
}

int IsWindowActive() { return kit::Running() && kit::windowActive ? 1 : 0; }

int ShowSystemCursor(int show) {
  if (Store(settings.cursorShown, show != 0) != 0) return -1;
  if (kit::Running()) SDL_ShowCursor(settings.cursorShown ? SDL_ENABLE : SDL_DISABLE);
  return 0;
}

// ---- Present ----

namespace {

// The whole back screen through SDL's own scaling, for a window surface of other pixels.
void ShowWholeScreenInMemory(SDL_Surface* shown, SDL_Rect picture) {
  SDL_Surface* screen = video.screenSurface;
  SDL_SetSurfaceBlendMode(screen, SDL_BLENDMODE_NONE);
  if (picture.w == screen->w && picture.h == screen->h)
    SDL_BlitSurface(screen, nullptr, shown, &picture);
  else if (settings.bilinear && shown->format->format == screen->format->format)
    SDL_SoftStretchLinear(screen, nullptr, shown, &picture);
  else SDL_BlitScaled(screen, nullptr, shown, &picture);
}

// The back screen in memory into the window's own surface: only the rectangles that changed
// since the last frame shown, unless the window must be drawn whole.
void SendChanges(const std::vector<SDL_Rect>& changes) {
  SDL_Surface* screen = video.screenSurface;
  SDL_Surface* shown = SDL_GetWindowSurface(video.window);
  if (shown == nullptr) {
    video.windowStale = true;
    return;
  }
  const kit::Placement place = kit::PlacePicture(shown->w, shown->h);
  const SDL_Rect picture{static_cast<int>(place.x), static_cast<int>(place.y),
                         static_cast<int>(place.w), static_cast<int>(place.h)};
  // Bilinear sampling, where the window's pixels allow SDL's, scales the whole picture.
  const bool bySdl = !kit::TakesScreenPixels(*shown) ||
                     (settings.bilinear && shown->format->format == screen->format->format);
  const SDL_Rect& before = video.windowPicture;
  const bool whole = bySdl || video.windowStale || shown != video.windowSurface ||
                     picture.x != before.x || picture.y != before.y || picture.w != before.w ||
                     picture.h != before.h;
  video.windowStale = false;
  video.windowSurface = shown;
  video.windowPicture = picture;
  if (whole && (picture.x > 0 || picture.y > 0 || picture.w < shown->w || picture.h < shown->h))
    SDL_FillRect(shown, nullptr, SDL_MapRGB(shown->format, 0, 0, 0));
  if (bySdl) {
    ShowWholeScreenInMemory(shown, picture);
    SDL_UpdateWindowSurface(video.window);
    return;
  }
  video.windowScale.Place(screen->w, screen->h, picture);
  const auto* pixels = static_cast<const Uint32*>(screen->pixels);
  if (whole) {
    video.windowScale.Draw(pixels, screen->pitch, {0, 0, screen->w, screen->h}, *shown);
    SDL_UpdateWindowSurface(video.window);
    return;
  }
  std::vector<SDL_Rect> sent;
  for (const SDL_Rect& change : changes) {
    const SDL_Rect drawn = video.windowScale.Draw(pixels, screen->pitch, change, *shown);
    if (drawn.w > 0 && drawn.h > 0) sent.push_back(drawn);
  }
  if (!sent.empty())
    SDL_UpdateWindowSurfaceRects(video.window, sent.data(), static_cast<int>(sent.size()));
}

// The frame into the window. A headless window shows nothing, and the frame is copied aside for
// captures as it is presented.
void ShowScreenInMemory() {
  SDL_Surface* screen = video.screenSurface;
  const SDL_Rect composed = kit::ComposedArea();  // outside it the frame is the last one
  if (kit::Headless().headless) {
    kit::CopyScreenAside(&composed);
    return;
  }
  video.asideBehind = true;
  if (kit::ShowsFrameSize(*screen, video.shownPixels)) {
    SendChanges(kit::TakeChanges(*screen, composed, video.shownPixels));
    return;
  }
  // The first frame of a size is sent whole, and kept for the next to compare with only once it
  // is on its way: copying it first would hold up the game's first picture.
  SendChanges({SDL_Rect{0, 0, screen->w, screen->h}});
  kit::TakeChanges(*screen, composed, video.shownPixels);
}

}  // namespace

int PresentFrame() {
  if (!kit::Running()) return -1;
  if (kit::FrameAsShown()) {  // the window already shows this picture
    kit::WaitForNextFrameTime();
    kit::NoteFramePresented();
    return 0;
  }
  if (kit::ScreenInMemory()) {
    ShowScreenInMemory();
    video.anyPresented = true;
    kit::WaitForVerticalBlank();
    kit::NoteFramePresented();
    return 0;
  }
  SDL_Renderer* renderer = video.renderer;
  SDL_SetRenderTarget(renderer, nullptr);
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  const kit::Placement place = kit::PlacePicture(width, height);
  const SDL_FRect picture{static_cast<float>(place.x), static_cast<float>(place.y),
                          static_cast<float>(place.w), static_cast<float>(place.h)};
  kit::FillLetterboxBars(renderer, picture, width, height);
  SDL_SetTextureBlendMode(video.backScreen, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(video.backScreen,
                          settings.bilinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_RenderCopyF(renderer, video.backScreen, nullptr, &picture);
  SDL_RenderPresent(renderer);
  video.presentedPending = true;
  video.anyPresented = true;
  kit::WaitForVerticalBlank();
  kit::NoteFramePresented();
  return 0;
}
