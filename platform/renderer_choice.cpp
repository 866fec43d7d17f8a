// The renderer choice. SDL's GL renderer draws and sends the whole window at every present, which
// on a GPU costs nothing; where the only GL is one of Mesa's software rasterisers it costs a
// core's worth of the CPU, and SDL's software renderer, which sends only what changed, does far
// better. Knowing which GL this is takes a GL context, and a context once made keeps its
// rasteriser's threads, its shader cache thread and tens of megabytes of GL libraries for the
// life of the X connection, drawn with or not. So the context is made in a child forked before
// the window (before the kit starts any thread of its own), which reports the GL renderer's name
// through a pipe and exits, taking all of it along; the window is made meanwhile. A render
// driver named by the player (SDL_RENDER_DRIVER) is taken as it is, with no child, and so is the
// software renderer where the X server offers no direct rendering.
#include "platform/renderer_choice.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/headless_settings.h"

namespace kit {
namespace {

// Long enough for a context on a busy machine; a child that takes longer is ended, and the
// software renderer, which draws everywhere, is taken.
constexpr int kAnswerMilliseconds = 4000;

struct Probe {
  pid_t child = -1;
  int answer = -1;  // the pipe's reading end
};

Probe probe;
std::string probedName;

const char* NamedDriver() { return SDL_GetHint(SDL_HINT_RENDER_DRIVER); }

bool IsSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The GL's own name for itself, for a renderer on GL or GL ES; empty for any other.
std::string GlRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
    return {};
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

bool SoftwareRasteriser(const std::string& glName) {
  for (const char* rasteriser : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (glName.find(rasteriser) != std::string::npos) return true;
  return false;
}

void WriteAll(int to, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t now = write(to, text.data() + written, text.size() - written);
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) return;
    written += static_cast<std::size_t>(now);
  }
}

// The child's work: an accelerated renderer on a hidden window of its own X connection, and the
// answer "A" (draw with it) or "S" (draw with the software renderer), then the GL's name.
[[noreturn]] void AnswerInChild(int to) {
  std::string answer = "S";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer != nullptr && !IsSoftware(renderer)) {
      const std::string name = GlRendererName(renderer);
      answer = (SoftwareRasteriser(name) ? "S" : "A") + name;
    }
  }
  WriteAll(to, answer);
  _exit(0);  // nothing of the parent's (buffers, exit handlers) runs here
}

// What the child wrote before it ended or the time ran out.
std::string ReadAnswer(int from) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
  std::string text;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd waiting{from, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the child has ended
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Ends the child, killing it when it is still there, and waits for it, so that it leaves nothing
// behind.
void EndChild() {
  if (probe.child < 0) return;
  close(probe.answer);
  int status = 0;
  if (waitpid(probe.child, &status, WNOHANG) == 0) {
    kill(probe.child, SIGKILL);
    while (waitpid(probe.child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  probe = Probe{};
}

// The child's answer, or empty when it gave none in time.
std::string FinishProbe() {
  if (probe.child < 0) return {};
  std::string answer = ReadAnswer(probe.answer);
  EndChild();
  return answer;
}

// An X server that offers no direct rendering (Xvfb, a VNC server, a display over ssh) leaves
// Mesa only its software rasterisers, so there is nothing to ask a GL context. Asked on a
// connection of its own, which takes a millisecond where a context takes a tenth of a second.
bool NoDirectRendering() {
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && *driver != '\0' && SDL_strcasecmp(driver, "x11") != 0) return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;  // the child, or SDL, finds out what there is
  int opcode = 0, event = 0, error = 0;
  const bool direct = XQueryExtension(display, "DRI3", &opcode, &event, &error) == True ||
                      XQueryExtension(display, "DRI2", &opcode, &event, &error) == True;
  XCloseDisplay(display);
  return !direct;
}

// Whether the child found a GL that is not a software rasteriser.
bool ProbeFoundGpu() {
  const std::string answer = FinishProbe();
  probedName = answer.empty() ? "" : answer.substr(1);
  return !answer.empty() && answer[0] == 'A';
}

}  // namespace

void BeginRendererChoice() {
  EndChild();
  probedName.clear();
  if (Headless().headless || NamedDriver() != nullptr || NoDirectRendering()) return;
  StartGlProbe();
}

void StartGlProbe() {
  EndChild();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    AnswerInChild(ends[1]);
  }
  close(ends[1]);
  if (child < 0) {
    close(ends[0]);
    return;
  }
  probe = {child, ends[0]};
}

SDL_Renderer* ChooseAcceleratedRenderer(SDL_Window* window) {
  if (Headless().headless) return nullptr;
  const char* named = NamedDriver();
  if (named != nullptr ? SDL_strcasecmp(named, "software") == 0 : !ProbeFoundGpu()) return nullptr;
  SDL_Renderer* renderer = SDL_CreateRenderer(
      window, -1,
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (renderer != nullptr && IsSoftware(renderer)) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  return renderer;
}

void EndRendererChoice() { EndChild(); }

std::string FinishGlProbe() {
  ProbeFoundGpu();
  return probedName;
}

const std::string& ProbedGlRenderer() { return probedName; }

}  // namespace kit
