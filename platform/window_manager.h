// Whether a window manager takes the window's full-screen request (window_manager.cpp).
// Never included outside platform/.
#pragma once

struct SDL_Window;

namespace kit {

// False only on an X server without a window manager that follows the desktop conventions: a
// full-screen request there changes nothing but SDL's idea of the window's size, so the kit
// covers the screen with a borderless window of the display's size itself.
bool WindowManagerTakesFullScreen(SDL_Window* window);

}  // namespace kit
