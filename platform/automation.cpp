// Headless runs: scripted input, the count of presented frames, frame dumps (the settings that
// ask for them are read in headless_settings.cpp).
//
// Input script: one event per line, '#' starts a comment, blank lines are skipped.
//   <when> <what> [arguments]
//   when:  f<N>   once N frames have been presented (f0: the first message pump)
//          t<MS>  once the kit clock has run MS milliseconds since the kit started
//   what:  key down|up|press <code> [<c>]  code: DirectInput scan code (0x1C, 28) or an SDL
//                                           key name, '_' for a space (Return, Left_Ctrl, A);
//                                           c: the character the press types on the imagined
//                                           layout with the keys held ("key press 2 @" under
//                                           a held Left_Shift is '@' the US way)
//          mouse move <x> <y>              back-buffer pixels, through the letterbox
//          mouse window <x> <y>            window pixels (negative: outside the client area)
//          mouse down|up|click left|right|middle
//          wheel <notches>                 positive: rolled away from the player
//          window close|focus|blur
//          window size <width> <height>
// Lines are taken in order: a line waits until its time has come, and the lines after it wait
// with it. "press" and "click" release the key or button one presented frame later.
#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/automation.h"
#include "platform/capture.h"
#include "platform/clock.h"
#include "platform/headless_settings.h"
#include "platform/input.h"
#include "platform/window.h"

namespace kit {
namespace {

struct ScriptLine {
  bool byFrame = true;
  long when = 0;
  std::vector<std::string> words;  // what and its arguments
  int lineNumber = 0;
};

struct Release {
  long dueFrame;
  SDL_Event event;
};

std::vector<ScriptLine> script;
std::size_t nextLine = 0;
std::vector<Release> pendingReleases;
long framesPresented = 0;
std::uint32_t runStartMs = 0;

void ScriptError(const ScriptLine& line, const char* why) {
  std::fprintf(stderr, "input script line %d: %s\n", line.lineNumber, why);
}

bool ParseWhen(const std::string& word, ScriptLine* line) {
  if (word.size() < 2 || (word[0] != 'f' && word[0] != 't')) return false;
  line->byFrame = word[0] == 'f';
  return ParseLong(word.substr(1), &line->when) && line->when >= 0;
}

void LoadScript(const std::string& path) {
  script.clear();
  nextLine = 0;
  pendingReleases.clear();
  if (path.empty()) return;
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "input script %s cannot be read\n", path.c_str());
    return;
  }
  std::string text;
  int number = 0;
  while (std::getline(file, text)) {
    ++number;
    if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::string when;
    if (!(words >> when)) continue;
    ScriptLine line;
    line.lineNumber = number;
    for (std::string word; words >> word;) line.words.push_back(word);
    if (!ParseWhen(when, &line) || line.words.empty()) {
      ScriptError(line, "expected f<frame> or t<milliseconds> and an event");
      continue;
    }
    script.push_back(std::move(line));
  }
}

bool Due(const ScriptLine& line) {
  if (line.byFrame) return framesPresented >= line.when;
  return static_cast<long>(NowMilliseconds() - runStartMs) >= line.when;
}

std::uint32_t WindowId() { return Window() == nullptr ? 0 : SDL_GetWindowID(Window()); }

bool ParseKey(const std::string& word, SDL_Scancode* scancode, SDL_Keycode* keycode) {
  long code = 0;
  if (ParseLong(word, &code)) {
    int sc = 0, key = 0;
    if (code <= 0 || code > 255 || !KeyOfScanCode(static_cast<int>(code), &sc, &key)) return false;
    *scancode = static_cast<SDL_Scancode>(sc);
    *keycode = key;
    return true;
  }
  std::string name = word;
  std::replace(name.begin(), name.end(), '_', ' ');
  *scancode = SDL_GetScancodeFromName(name.c_str());
  if (*scancode == SDL_SCANCODE_UNKNOWN) return false;
  *keycode = SDL_GetKeyFromScancode(*scancode);
  return true;
}

void ScheduleRelease(SDL_Event event) {
  event.type = event.type == SDL_KEYDOWN ? SDL_KEYUP : SDL_MOUSEBUTTONUP;
  if (event.type == SDL_KEYUP) event.key.state = SDL_RELEASED;
  else event.button.state = SDL_RELEASED;
  pendingReleases.push_back({framesPresented + 1, event});
}

bool ApplyKey(const ScriptLine& line) {
  const auto& w = line.words;
  if (w.size() < 3 || (w[1] != "down" && w[1] != "up" && w[1] != "press")) return false;
  SDL_Event event{};
  if (!ParseKey(w[2], &event.key.keysym.scancode, &event.key.keysym.sym)) return false;
  const bool down = w[1] != "up";
  // What the press types: one printable ASCII character, as the window system would tell it.
  if (w.size() == 4) {
    const unsigned char typed = static_cast<unsigned char>(w[3][0]);
    if (!down || w[3].size() != 1 || typed <= ' ' || typed >= 0x7F) return false;
    NoteNextPressTypes(typed);
  } else if (w.size() != 3) {
    return false;
  }
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = WindowId();
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  DispatchEvent(event);
  if (w[1] == "press") ScheduleRelease(event);
  return true;
}

bool ParseButton(const std::string& word, std::uint8_t* button) {
  if (word == "left") *button = SDL_BUTTON_LEFT;
  else if (word == "right") *button = SDL_BUTTON_RIGHT;
  else if (word == "middle") *button = SDL_BUTTON_MIDDLE;
  else return false;
  return true;
}

bool ApplyMouse(const ScriptLine& line) {
  const auto& w = line.words;
  if (w.size() == 4 && (w[1] == "move" || w[1] == "window")) {
    long x = 0, y = 0;
    if (!ParseLong(w[2], &x) || !ParseLong(w[3], &y)) return false;
    double wx = static_cast<double>(x), wy = static_cast<double>(y);
    // The centre of the back-buffer pixel, so that it maps back to the same pixel.
    if (w[1] == "move") BackBufferToWindow(wx + 0.5, wy + 0.5, &wx, &wy);
    SetPointerWindowPosition(wx, wy);
    return true;
  }
  if (w.size() != 3 || (w[1] != "down" && w[1] != "up" && w[1] != "click")) return false;
  SDL_Event event{};
  if (!ParseButton(w[2], &event.button.button)) return false;
  const bool down = w[1] != "up";
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = WindowId();
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  DispatchEvent(event);
  if (w[1] == "click") ScheduleRelease(event);
  return true;
}

bool ApplyWheel(const ScriptLine& line) {
  long notches = 0;
  if (line.words.size() != 2 || !ParseLong(line.words[1], &notches)) return false;
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = WindowId();
  event.wheel.y = static_cast<Sint32>(notches);
  event.wheel.preciseY = static_cast<float>(notches);
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  DispatchEvent(event);
  return true;
}

bool ApplyWindow(const ScriptLine& line) {
  const auto& w = line.words;
  SDL_Event event{};
  event.window.windowID = WindowId();
  if (w.size() == 2 && w[1] == "close") {
    event.type = SDL_QUIT;
  } else if (w.size() == 2 && (w[1] == "focus" || w[1] == "blur")) {
    event.type = SDL_WINDOWEVENT;
    event.window.event =
        w[1] == "focus" ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  } else if (w.size() == 4 && w[1] == "size") {
    long width = 0, height = 0;
    if (!ParseLong(w[2], &width) || !ParseLong(w[3], &height) || width <= 0 || height <= 0)
      return false;
    if (Window() != nullptr)
      SDL_SetWindowSize(Window(), static_cast<int>(width), static_cast<int>(height));
    return true;
  } else {
    return false;
  }
  DispatchEvent(event);
  return true;
}

void Apply(const ScriptLine& line) {
  const std::string& what = line.words[0];
  bool applied = false;
  if (what == "key") applied = ApplyKey(line);
  else if (what == "mouse") applied = ApplyMouse(line);
  else if (what == "wheel") applied = ApplyWheel(line);
  else if (what == "window") applied = ApplyWindow(line);
  if (!applied) ScriptError(line, "unknown event or bad arguments");
}

void DumpFrame() {
  if (Headless().frameDumpDirectory.empty() || framesPresented % Headless().frameDumpEvery != 0)
    return;
  SDL_Texture* screen = PresentedScreen();
  if (screen == nullptr) return;
  int width = 0, height = 0;
  BackBufferSize(&width, &height);
  const std::filesystem::path file = std::filesystem::path(Headless().frameDumpDirectory) /
                                     ("frame_" + std::to_string(framesPresented) + ".png");
  SaveTexturePng(screen, IRect{0, 0, width, height}, file.string());
}

}  // namespace

void StartHeadlessRun() {
  framesPresented = 0;
  runStartMs = NowMilliseconds();
  if (!Headless().frameDumpDirectory.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(Headless().frameDumpDirectory, ignored);
  }
  LoadScript(Headless().inputScriptPath);
}

void DeliverScriptedInput() {
  // Releases of "press" and "click" first, in the order they were made.
  for (std::size_t i = 0; i < pendingReleases.size();) {
    if (pendingReleases[i].dueFrame <= framesPresented) {
      const SDL_Event event = pendingReleases[i].event;
      pendingReleases.erase(pendingReleases.begin() + static_cast<std::ptrdiff_t>(i));
      DispatchEvent(event);
    } else {
      ++i;
    }
  }
  while (nextLine < script.size() && Due(script[nextLine])) Apply(script[nextLine++]);
}

void NoteFramePresented() {
  ++framesPresented;
  DumpFrame();
}

long FramesPresented() { return framesPresented; }

bool FrameLimitReached() {
  return Headless().frameLimit > 0 && framesPresented >= Headless().frameLimit;
}

}  // namespace kit
