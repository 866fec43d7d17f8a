// Leaving full screen: the window the player had, else the game's window size, whoever sent it
// to full screen; and the pointer read where it is after the window moved or changed size under
// it (on a real X server, Xvfb, skipped where it is not installed).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>

#include "platform/input.h"
#include "tests/support/scratch_folder.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

using kit_test::KitTest;

// Alt+Enter as the window system delivers it.
void PressAltEnter() {
  SDL_Event event{};
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    event.type = type;
    for (const SDL_Scancode key : {SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN}) {
      event.key.keysym.scancode = key;
      kit::DispatchEvent(event);
    }
  }
}

std::pair<int, int> WindowSize() {
  int width = 0, height = 0;
  SDL_GetWindowSize(kit::Window(), &width, &height);
  return {width, height};
}

class FullScreenStartWithAWindowSize : public KitTest {
 protected:
  void BeforeStart() override {
    ASSERT_EQ(SetBackBufferMode(640, 360, 32, 60), 0);
    ASSERT_EQ(ChangeWindowMode(0), 0);
    ASSERT_EQ(SetWindowedSize(400, 225), 0);
    ASSERT_EQ(SetWindowTitle("Velquor"), 0);
    ASSERT_EQ(EnableModeToggleKey(1, 0, 0), 0);
  }
};

TEST_F(FullScreenStartWithAWindowSize, AltEnterGivesTheGamesWindowUntilThePlayerMakesOne) {
  PressAltEnter();
  EXPECT_EQ(WindowSize(), std::make_pair(400, 225)) << "the game's window, not the back buffer's";
  EXPECT_STREQ(SDL_GetWindowTitle(kit::Window()), "Velquor");

  SDL_SetWindowSize(kit::Window(), 500, 281);  // the player's own window
  ASSERT_EQ(PumpMessages(), 0);
  PressAltEnter();
  PressAltEnter();
  EXPECT_EQ(WindowSize(), std::make_pair(500, 281));

  // The game sends the window full screen with a new back buffer, as its settings screen does:
  // the window the kit sized for that back buffer on the way is not the player's.
  ASSERT_EQ(SetBackBufferMode(800, 450, 32, 60), 0);
  ASSERT_EQ(ChangeWindowMode(0), 0);
  PressAltEnter();
  EXPECT_EQ(WindowSize(), std::make_pair(400, 225));
}

// An X server of the test's own, on a display number the server picks.
class VirtualServer {
 public:
  VirtualServer() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeEnds[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten",
            "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeEnds[1]);
    char digit = 0;
    while (pid_ > 0 && read(pipeEnds[0], &digit, 1) == 1 && digit >= '0' && digit <= '9')
      number_ += digit;
    close(pipeEnds[0]);
  }
  ~VirtualServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  VirtualServer(const VirtualServer&) = delete;
  VirtualServer& operator=(const VirtualServer&) = delete;

  std::string Display() const { return number_.empty() ? std::string() : ":" + number_; }

 private:
  pid_t pid_ = -1;
  std::string number_;
};

// A 640x360 back buffer in a window centred on a 1280x800 screen with no window manager, so
// that full screen is the kit's own borderless window over the whole screen.
class OnAnXServer : public testing::Test {
 protected:
  void SetUp() override {
    if (server_.Display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    ASSERT_TRUE(scratch_.Ready());
    setenv("DISPLAY", server_.Display().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", scratch_.Path().c_str(), 1);
    unsetenv("VELQUOR_HEADLESS");
    unsetenv("VELQUOR_VIRTUAL_CLOCK");
    setenv("VELQUOR_AUDIO_DRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // A session bus nobody answers on: without one libdbus would try to launch its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    ASSERT_EQ(SetBackBufferMode(640, 360, 32, 60), 0);
    ASSERT_EQ(EnableModeToggleKey(1, 0, 0), 0);
    ASSERT_EQ(StartupKit(), 0);
  }
  void TearDown() override { ShutdownKit(); }

  // Pumps the window's events until the kit reads the pointer at the back-buffer pixel, or two
  // seconds have passed; the pixel it reads last.
  static std::pair<int, int> PointerOnceAt(std::pair<int, int> expected) {
    std::pair<int, int> read{-1, -1};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
      PumpMessages();
      ReadMousePosition(&read.first, &read.second);
      if (read == expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return read;
  }

  VirtualServer server_;
  test_support::ScratchWorkingFolder scratch_{"xserver"};
};

TEST_F(OnAnXServer, ThePointerIsReadWhereItIsAfterTheWindowChanges) {
  // The window lies at (320, 220); the pointer 100 pixels into it both ways.
  SDL_WarpMouseGlobal(420, 320);
  ASSERT_EQ(PointerOnceAt({100, 100}), std::make_pair(100, 100));
  // Full screen: the picture 1280x720 at (0, 40), the pointer where it was on the screen.
  PressAltEnter();
  EXPECT_EQ(PointerOnceAt({210, 140}), std::make_pair(210, 140));
  PressAltEnter();
  EXPECT_EQ(PointerOnceAt({100, 100}), std::make_pair(100, 100));
}

}  // namespace
