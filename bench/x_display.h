// An X server that programs are measured on, and the player's side of it: Xvfb with a window
// manager, started once and stopped at the end; a program's window found by the process id its
// toolkit stores on it; a few of the window's pixels read; the pointer moved and clicked through
// the XTest extension, so a program sees the events a player's mouse would give it.
// Only the benchmark that runs programs beside each other includes this (it links X11 and Xtst).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace x_display {

struct Server {
  pid_t xvfb = -1;
  pid_t windowManager = -1;
  std::string name;  // ":N"
  Display* display = nullptr;
  int width = 0;
  int height = 0;
};

// A window's place on the screen, in root coordinates.
struct Place {
  Window window = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Probe {
  int x;  // in the window
  int y;
  int red;
  int green;
  int blue;
};

// Windows come and go while they are looked at; a request on one that has gone is answered
// with an error that only means "not there".
inline int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// Starts a program in a process group of its own, its standard streams on /dev/null but its
// output on standardOutput when that is given.
inline pid_t Spawn(const std::vector<std::string>& arguments, const std::string& displayName,
                   int standardOutput = -1) {
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    const int nowhere = open("/dev/null", O_RDWR);
    if (nowhere < 0) _exit(127);
    dup2(nowhere, 0);
    dup2(standardOutput >= 0 ? standardOutput : nowhere, 1);
    dup2(nowhere, 2);
    if (!displayName.empty()) setenv("DISPLAY", displayName.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

inline void EndGroup(pid_t& leader) {
  if (leader <= 0) return;
  kill(-leader, SIGTERM);
  int status = 0;
  waitpid(leader, &status, 0);
  leader = -1;
}

// The display number Xvfb writes once it accepts connections; empty after 10 s without one.
inline std::string ReadDisplayNumber(int from) {
  std::string number;
  pollfd ready{from, POLLIN, 0};
  char byte = 0;
  while (poll(&ready, 1, 10000) == 1 && read(from, &byte, 1) == 1 && byte != '\n') number += byte;
  return number;
}

// A window's property that holds one 32-bit item (a window, a process id); -1 when it has none.
inline long OneItemProperty(Display* display, Window window, const char* name, Atom itemType) {
  const Atom property = XInternAtom(display, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  long item = -1;
  if (XGetWindowProperty(display, window, property, 0, 1, False, itemType, &type, &format, &count,
                         &left, &data) == Success &&
      data != nullptr && count == 1 && format == 32)
    item = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data != nullptr) XFree(data);
  return item;
}

// A window manager that follows the desktop conventions names its own window on the root.
inline bool WindowManagerRuns(Display* display) {
  return OneItemProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK",
                         XA_WINDOW) > 0;
}

inline void Stop(Server& server) {
  if (server.display != nullptr) XCloseDisplay(server.display);
  server.display = nullptr;
  EndGroup(server.windowManager);
  EndGroup(server.xvfb);
}

// Starts Xvfb on a free display (it picks the number) at width x height x 24 and openbox on it,
// and connects; false (with everything it started stopped) when one of them does not come up.
inline bool Start(Server& server, int width, int height) {
  int numberPipe[2];
  if (pipe2(numberPipe, O_CLOEXEC) != 0) return false;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server.xvfb = Spawn({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, "",
                      numberPipe[1]);
  close(numberPipe[1]);
  const std::string number = ReadDisplayNumber(numberPipe[0]);
  close(numberPipe[0]);
  if (number.empty()) {
    Stop(server);
    return false;
  }
  server.name = ":" + number;
  XSetErrorHandler(IgnoreError);
  server.display = XOpenDisplay(server.name.c_str());
  server.windowManager = Spawn({"openbox"}, server.name);
  for (int tries = 0;
       tries < 500 && server.display != nullptr && !WindowManagerRuns(server.display); ++tries)
    usleep(10000);
  if (server.display == nullptr || !WindowManagerRuns(server.display)) {
    Stop(server);
    return false;
  }
  server.width = DisplayWidth(server.display, DefaultScreen(server.display));
  server.height = DisplayHeight(server.display, DefaultScreen(server.display));
  return true;
}

inline std::vector<Window> ChildrenOf(Display* display, Window parent) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> found;
  if (XQueryTree(display, parent, &root, &up, &children, &count) != 0 && children != nullptr)
    found.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return found;
}

// The shown window that the process stores its id on: a top-level one or a client that the
// window manager has put in its frame. Its window is 0 while there is none.
inline Place WindowOf(Display* display, pid_t pid) {
  std::vector<Window> candidates;
  for (Window top : ChildrenOf(display, DefaultRootWindow(display))) {
    candidates.push_back(top);
    for (Window child : ChildrenOf(display, top)) candidates.push_back(child);
  }
  for (Window window : candidates) {
    XWindowAttributes attributes{};
    if (OneItemProperty(display, window, "_NET_WM_PID", XA_CARDINAL) != pid ||
        XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
      continue;
    Place place{window, 0, 0, attributes.width, attributes.height};
    Window ignored = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &place.x, &place.y,
                          &ignored);
    return place;
  }
  return {};
}

// Whether every probe's pixel of the window is its colour, give or take tolerance a channel, as
// the screen shows it (read from the root window, whatever visual the program's window has).
inline bool PixelsMatch(Display* display, const Place& place, const std::vector<Probe>& probes,
                        int tolerance) {
  for (const Probe& probe : probes) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), place.x + probe.x,
                              place.y + probe.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const int red = static_cast<int>((pixel & image->red_mask) >> 16);
    const int green = static_cast<int>((pixel & image->green_mask) >> 8);
    const int blue = static_cast<int>(pixel & image->blue_mask);
    XDestroyImage(image);
    if (std::abs(red - probe.red) > tolerance || std::abs(green - probe.green) > tolerance ||
        std::abs(blue - probe.blue) > tolerance)
      return false;
  }
  return true;
}

inline void MovePointer(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
}

// A left click where the pointer is: pressed, and let go 50 ms later, as a finger does.
inline void Click(Display* display) {
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  usleep(50000);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}

}  // namespace x_display
