// A window manager that follows the desktop conventions names its own check window on the root
// window (_NET_SUPPORTING_WM_CHECK), and that window names itself the same way; a stale
// property left by a window manager that has ended names no live window.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include "platform/window_manager.h"

namespace kit {
namespace {

// The window named by a window's _NET_SUPPORTING_WM_CHECK, or None.
::Window CheckWindowOf(Display* display, ::Window window, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window named = None;
  if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
    named = *reinterpret_cast<::Window*>(data);
  if (data != nullptr) XFree(data);
  return named;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool WindowManagerTakesFullScreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return true;  // other video systems take full screen themselves
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const ::Window named = CheckWindowOf(display, DefaultRootWindow(display), check);
  if (named == None) return false;
  // A window that no longer exists answers with an error, which must not end the program.
  XSync(display, False);
  auto* const previous = XSetErrorHandler(IgnoreXError);
  const bool live = CheckWindowOf(display, named, check) == named;
  XSync(display, False);
  XSetErrorHandler(previous);
  return live;
}

}  // namespace kit
