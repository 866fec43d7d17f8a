// Without a display (a shell over ssh, a text console, a DISPLAY that names nothing) SDL still
// starts its video on the offscreen driver, and a game started there would wait for ever for a
// player who cannot see it, holding its locks. The kit checks which driver it got instead.
#include "platform/video_start.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless_settings.h"
#include "platform/renderer_choice.h"
#include "platform/window.h"

namespace kit {
namespace {

// Each start of SDL's X11 video opens its connections to the server, reads the input method's
// tables and asks for the session bus: the video is started once and kept, for the screen-size
// read, the question and the window alike, until the kit ends it.
bool videoStarted = false;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool ShowsNothing(const char* driver) {
  return driver != nullptr &&
         (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

std::string WhyNoDisplay() {
  if (const std::string named = Variable("SDL_VIDEODRIVER"); !named.empty())
    return "SDL_VIDEODRIVER=" + named + ": " + SDL_GetError();
  const std::string display = Variable("DISPLAY");
  if (display.empty()) return "DISPLAY is not set";
  return "the display DISPLAY=" + display + " does not answer";
}

// The game reads keys, never text (the window stops SDL's text input), so the input method SDL's
// X11 video opens needs no compose table, and reading a UTF-8 locale's table takes milliseconds
// of the start. The variable is set only while the video starts: what the game starts later (a
// browser, a file manager) gets the player's own.
class NoComposeTable {
 public:
  NoComposeTable() : had_(std::getenv(kName) != nullptr), before_(Variable(kName)) {
    setenv(kName, "/dev/null", 1);
  }
  ~NoComposeTable() {
    if (had_) setenv(kName, before_.c_str(), 1);
    else unsetenv(kName);
  }
  NoComposeTable(const NoComposeTable&) = delete;
  NoComposeTable& operator=(const NoComposeTable&) = delete;

 private:
  static constexpr const char* kName = "XCOMPOSEFILE";
  bool had_;
  std::string before_;
};

}  // namespace

bool StartVideo() {
  if (videoStarted) return true;
  UseHeadlessVideoDriver();
  {
    const NoComposeTable noComposeTable;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  }
  if (Headless().headless || !Variable("SDL_VIDEODRIVER").empty() ||
      !ShowsNothing(SDL_GetCurrentVideoDriver())) {
    videoStarted = true;
    return true;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return false;
}

bool StartGameVideo() {
  if (videoStarted) return true;
  {
    const NoComposeTable noComposeTable;  // the child starts a video of its own
    BeginRendererChoice();  // before SDL's video: the child makes its own X connection
  }
  if (StartVideo()) return true;
  EndRendererChoice();
  if (!Headless().headless) EndWithoutDisplay();
  return false;
}

void EndVideo() {
  SDL_Quit();
  videoStarted = false;
}

void EndWithoutDisplay() {
  const std::string line = "velquor: found no display to show the game on (" + WhyNoDisplay() +
                           "): start it from your desktop, or from a terminal with DISPLAY "
                           "naming your display (for example DISPLAY=:0 velquor)\n";
  std::fflush(stdout);  // the trace lines so far reach the log
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  // Nothing was shown or stored yet that needs an ending, and the display libraries SDL tried
  // leave state behind that exit handlers would only trip over.
  std::_Exit(1);
}

}  // namespace kit
