// The window's title as X11 tools read it (window_title.cpp). Never included outside platform/.
#pragma once

#include <string>
#include <string_view>

struct SDL_Window;

namespace kit {

// The window's legacy X11 title: Latin-1 (type STRING) or, with Japanese in it, compound text.
struct LegacyTitle {
  std::string bytes;
  bool compound = false;
};
LegacyTitle LegacyTitleOf(std::string_view utf8);
// Writes WM_NAME and _NET_WM_NAME of an X11 window (nothing elsewhere).
void WriteWindowTitleProperties(SDL_Window* window, const std::string& utf8);

}  // namespace kit
