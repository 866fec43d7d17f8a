// The kit's life cycle: nothing before the start, nothing after the end, settings made before
// the start shape the window, the working directory and the player's compose setting as they were
// around the start, and the kit's own single-instance lock.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/stream_table.h"
#include "platform/window_title.h"
#include "tests/unit/platform/kit_fixture.h"
#include "tests/support/scratch_folder.h"

namespace {

using kit_test::KitTest;

int streamOpens = 0;
StreamHandle CountingOpen(const char16_t*, int, int, int) {
  ++streamOpens;
  return 0;
}

TEST(KitLifeCycle, LoadsBeforeTheStartAnswerMinusOneWithoutReading) {
  setenv("VELQUOR_HEADLESS", "1", 1);
  const StreamTable saved = TheStreamTable;
  TheStreamTable.open = &CountingOpen;
  KitHandle cells[2];
  EXPECT_EQ(OpenImage("./back/black.jpg"), -1);
  EXPECT_EQ(OpenBlendImage("./back/black.jpg"), -1);
  EXPECT_EQ(OpenSplitImage("./back/black.jpg", 2, 2, 1, 4, 4, cells), -1);
  EXPECT_EQ(CreateRenderImage(10, 10, 1), -1);
  TheStreamTable = saved;
  EXPECT_EQ(streamOpens, 0);
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(ReleaseHandle(1), -1);
  int x = 0, y = 0;
  EXPECT_EQ(ReadMousePosition(&x, &y), -1);
  EXPECT_EQ(PresentFrame(), -1);
  EXPECT_GE(MillisecondClock(), 0);
  EXPECT_EQ(ShutdownKit(), 0);  // ending a kit that never started is harmless
}

class EndedKitTest : public KitTest {};

TEST_F(EndedKitTest, AfterTheEndEveryCallDoesNothing) {
  const KitHandle image = SolidImage(4, 4, {255, 0, 0});
  ASSERT_GT(image, 0);
  ASSERT_EQ(ShutdownKit(), 0);
  EXPECT_EQ(kit::Window(), nullptr);
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(OpenImage("./solid.png"), -1);
  EXPECT_EQ(BlitImage(0, 0, image, 1), -1);
  EXPECT_EQ(PaintBox(0, 0, 4, 4, PackColour(1, 2, 3), 1), -1);
  EXPECT_EQ(ClearTarget(0), -1);
  EXPECT_EQ(PresentFrame(), -1);
  EXPECT_EQ(CaptureTargetToPng(0, 0, 4, 4, "after.png", -1), -1);
  EXPECT_FALSE(std::filesystem::exists(Path("after.png")));
  EXPECT_EQ(ReleaseHandle(image), -1);
  EXPECT_EQ(SetBlendState(1, 10), -1);
  EXPECT_EQ(SetBackBufferMode(800, 600, 32, 60), -1);
  EXPECT_EQ(ChangeWindowMode(0), -1);
  EXPECT_EQ(SetWindowTitle("x"), -1);
  unsigned char keys[256];
  EXPECT_EQ(ReadAllKeys(keys), -1);
  EXPECT_EQ(IsKeyDown(0x1C), 0);
  EXPECT_EQ(ReadMouseButtons(), 0);
  EXPECT_EQ(IsWindowActive(), 0);
  EXPECT_EQ(SleepPumping(10), -1);
  EXPECT_EQ(ShutdownKit(), 0);  // ending twice is harmless
  EXPECT_EQ(StartupKit(), -1);  // and an ended kit stays ended
}

class ShapedWindowTest : public KitTest {
 protected:
  void BeforeStart() override {
    char title[64];
    ASSERT_GT(ConvertCodePage("Velquor ~Torrimel~ 体験版", kCodePageUtf8, title, sizeof title,
                              kCodePageShiftJis),
              0);
    ASSERT_EQ(SetWindowTitle(title), 0);
    ASSERT_EQ(SetBackBufferMode(400, 300, 32, 60), 0);
    ASSERT_EQ(EnableWindowResize(1, 1), 0);
  }
};

TEST_F(ShapedWindowTest, SettingsBeforeTheStartShapeTheWindow) {
  int width = 0, height = 0;
  SDL_GetWindowSize(kit::Window(), &width, &height);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
  EXPECT_STREQ(SDL_GetWindowTitle(kit::Window()), "Velquor ~Torrimel~ 体験版");
  EXPECT_NE(SDL_GetWindowFlags(kit::Window()) & SDL_WINDOW_RESIZABLE, 0u);
  EXPECT_EQ(IsWindowActive(), 1);
}

TEST_F(ShapedWindowTest, BackBufferChangesAfterTheStartResizeTheWindowAndTheFrame) {
  ASSERT_EQ(SetBackBufferMode(640, 360, 32, 60), 0);
  int width = 0, height = 0;
  SDL_GetWindowSize(kit::Window(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 360);
  const kit_test::Surface frame = Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->w, 640);
  EXPECT_EQ(frame->h, 360);
  EXPECT_EQ(SetBackBufferMode(0, 360, 32, 60), -1);
  EXPECT_EQ(SetBackBufferMode(640, -1, 32, 60), -1);
}

// The back screen takes each new size whole: a fill, a blend of a large translucent image and a
// single pixel reach its far corner, also when the size changes with a render image drawn on.
TEST_F(ShapedWindowTest, DrawsReachEveryPixelOfEachNewSize) {
  const KitHandle render = CreateRenderImage(32, 32, 0);
  ASSERT_GT(render, 0);
  const KitHandle layer = SolidImage(1000, 700, {0, 0, 255, 128});
  ASSERT_GT(layer, 0);
  for (const auto& [width, height] : {std::pair{640, 360}, {200, 100}, {800, 600}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ASSERT_EQ(SelectTarget(render), 0);
    Fill(kit_test::kGreen);
    ASSERT_EQ(SetBackBufferMode(width, height, 32, 60), 0);
    ASSERT_EQ(SelectTarget(kBackScreen), 0);
    Fill(kit_test::kRed);
    SetBlendState(1, 255);
    ASSERT_EQ(BlitImage(0, 0, layer, 1), 0);
    SetBlendState(0, 0);
    ASSERT_EQ(PaintBox(width - 1, height - 1, width, height, PackColour(0, 255, 0), 1), 0);
    const kit_test::Surface frame = Frame();
    ASSERT_EQ(frame->w, width);
    ASSERT_EQ(frame->h, height);
    const kit_test::Rgba blended{127, 0, 128};  // half blue over red
    EXPECT_COLOUR_NEAR(kit_test::PixelAt(frame.get(), 0, 0), blended, 1);
    EXPECT_COLOUR_NEAR(kit_test::PixelAt(frame.get(), width - 2, height - 1), blended, 1);
    EXPECT_COLOUR_NEAR(kit_test::PixelAt(frame.get(), width - 1, height - 1), kit_test::kGreen, 0);
  }
}

class FullScreenStartTest : public KitTest {
 protected:
  void BeforeStart() override { ChangeWindowMode(0); }
};

TEST_F(FullScreenStartTest, FullScreenKeepsTheDesktopSize) {
  EXPECT_EQ(SDL_GetWindowFlags(kit::Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  SDL_DisplayMode desktop;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  int width = 0, height = 0;
  SDL_GetWindowSize(kit::Window(), &width, &height);
  EXPECT_EQ(width, desktop.w);
  EXPECT_EQ(height, desktop.h);
  ASSERT_EQ(ChangeWindowMode(1), 0);
  SDL_GetWindowSize(kit::Window(), &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
}

// Started in full screen with no title, as the game does: the window still has a name, and
// leaving full screen gives back the size the player had in a window.
TEST_F(FullScreenStartTest, TheWindowAlwaysHasATitleAndLeavingFullScreenKeepsThePlayersSize) {
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_EQ(SDL_GetWindowTitle(kit::Window()), program);
  ASSERT_EQ(ChangeWindowMode(1), 0);
  EXPECT_EQ(SDL_GetWindowTitle(kit::Window()), program);

  SDL_SetWindowSize(kit::Window(), 500, 410);  // the player resizes the window
  ASSERT_EQ(ChangeWindowMode(0), 0);
  ASSERT_EQ(ChangeWindowMode(1), 0);
  int width = 0, height = 0;
  SDL_GetWindowSize(kit::Window(), &width, &height);
  EXPECT_EQ(width, 500);
  EXPECT_EQ(height, 410);

  ASSERT_EQ(SetWindowTitle("Velquor"), 0);
  ASSERT_EQ(SetWindowTitle(""), 0);  // an empty title is no title: the program's name again
  EXPECT_EQ(SDL_GetWindowTitle(kit::Window()), program);
}

// Maximizing goes full screen; leaving it gives back the player's window, not the maximized one,
// whether the window system reports the maximize's own resize before or after the maximize.
TEST_F(KitTest, LeavingFullScreenAfterAMaximizeGivesBackThePlayersWindow) {
  ASSERT_EQ(EnableModeToggleKey(1, 0, 0), 0);
  const auto pushMaximized = [] {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(kit::Window());
    event.window.event = SDL_WINDOWEVENT_MAXIMIZED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  };
  for (const bool resizeFirst : {true, false}) {
    SCOPED_TRACE(resizeFirst ? "resize, then maximize" : "maximize, then resize");
    SDL_SetWindowSize(kit::Window(), 500, 410);  // the player's window
    ASSERT_EQ(PumpMessages(), 0);
    if (resizeFirst) SDL_SetWindowSize(kit::Window(), 1000, 700);
    pushMaximized();
    if (!resizeFirst) SDL_SetWindowSize(kit::Window(), 1000, 700);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_NE(SDL_GetWindowFlags(kit::Window()) & SDL_WINDOW_FULLSCREEN, 0u);
    ASSERT_EQ(ChangeWindowMode(1), 0);  // Alt+Enter
    ASSERT_EQ(PumpMessages(), 0);
    int width = 0, height = 0;
    SDL_GetWindowSize(kit::Window(), &width, &height);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 410);
  }
}

TEST(WindowTitle, LegacyTitleIsLatin1OrCompoundText) {
  const struct {
    const char* utf8;
    const char* bytes;
    bool compound;
  } cases[] = {
      {"Velquor", "Velquor", false},
      {"Caf\u00e9", "Caf\xe9", false},
      {"Velquor ~Torrimel~ \u4f53\u9a13\u7248",
       "Velquor ~Torrimel~ \x1b$)B\xc2\xce\xb8\xb3\xc8\xc7", true},
      {"\u00e9\u4f53\u00e9", "\xe9\x1b$)B\xc2\xce\x1b-A\xe9", true},
      {"a\U0001F600b\tc", "a?b?c", false},  // no legacy form: a question mark
      {"\xff\xfe", "??", false},            // not UTF-8
  };
  for (const auto& c : cases) {
    const kit::LegacyTitle title = kit::LegacyTitleOf(c.utf8);
    EXPECT_EQ(title.bytes, c.bytes) << c.utf8;
    EXPECT_EQ(title.compound, c.compound) << c.utf8;
  }
}

TEST(KitLifeCycle, WorkingDirectoryIsRestoredAtTheEnd) {
  setenv("VELQUOR_HEADLESS", "1", 1);
  test_support::ScratchWorkingFolder scratch("kit");
  ASSERT_TRUE(scratch.Ready());
  const std::filesystem::path& started = scratch.Path();
  std::filesystem::create_directory(started / "elsewhere");
  ASSERT_EQ(StartupKit(), 0);
  std::filesystem::current_path(started / "elsewhere");
  ASSERT_EQ(ShutdownKit(), 0);
  EXPECT_EQ(std::filesystem::current_path(), started);
}

// The video starts without a compose table for the input method; the player's own setting, or
// none, is back once the kit has started, for whatever the game starts later. (One start a
// process: the kit does not start again after its end.)
class ComposeSettingTest : public testing::TestWithParam<const char*> {};

TEST_P(ComposeSettingTest, ThePlayersComposeSettingIsBackOnceTheKitRuns) {
  setenv("VELQUOR_HEADLESS", "1", 1);
  if (GetParam() == nullptr) unsetenv("XCOMPOSEFILE");
  else setenv("XCOMPOSEFILE", GetParam(), 1);
  test_support::ScratchWorkingFolder scratch("kit");
  ASSERT_TRUE(scratch.Ready());
  ASSERT_EQ(StartupKit(), 0);
  const char* compose = std::getenv("XCOMPOSEFILE");
  if (GetParam() == nullptr) EXPECT_EQ(compose, nullptr);
  else EXPECT_STREQ(compose, GetParam());
  ASSERT_EQ(ShutdownKit(), 0);
}

INSTANTIATE_TEST_SUITE_P(SetOrNot, ComposeSettingTest,
                         testing::Values(nullptr, "/home/player/.XCompose"), [](const auto& asked) {
                           return asked.param == nullptr ? "Unset" : "Set";
                         });

// A second copy started in the same folder is refused while the first runs.
TEST(KitLifeCycle, SecondInstanceIsRefusedWhenNotAllowed) {
  setenv("VELQUOR_HEADLESS", "1", 1);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AllowSecondInstance(0);
    const char started = StartupKit() == 0 ? 'y' : 'n';
    (void)!write(ready[1], &started, 1);
    char ignored;
    (void)!read(done[0], &ignored, 1);
    ShutdownKit();
    _exit(0);
  }
  char started = 0;
  ASSERT_EQ(read(ready[0], &started, 1), 1);
  ASSERT_EQ(started, 'y');
  AllowSecondInstance(0);
  EXPECT_EQ(StartupKit(), -1);
  (void)!write(done[1], "x", 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(StartupKit(), 0);  // the first has ended
  ShutdownKit();
}

}  // namespace
