// Headless runs: the virtual clock, the frame limit, scripted input, frame dumps and the draw
// journal, as tests and CI use them.
#include <fstream>
#include <sstream>

#include "tests/unit/platform/kit_fixture.h"

namespace {

using kit_test::KitTest;

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class HeadlessTest : public KitTest {
 protected:
  void BeforeStart() override {
    for (const char* name : {"VELQUOR_FRAME_LIMIT", "VELQUOR_INPUT_SCRIPT", "VELQUOR_FRAME_DUMP",
                             "VELQUOR_FRAME_DUMP_EVERY", "VELQUOR_DRAW_JOURNAL"})
      unsetenv(name);
    Configure();
  }
  virtual void Configure() {}

  void Script(const std::string& text) {
    std::ofstream(Path("input.txt")) << text;
    setenv("VELQUOR_INPUT_SCRIPT", Path("input.txt").c_str(), 1);
  }
};

TEST_F(HeadlessTest, VirtualClockMovesOnlyWithWaits) {
  const int start = MillisecondClock();
  EXPECT_EQ(MillisecondClock(), start);
  Sleep(250);
  EXPECT_EQ(MillisecondClock() - start, 250);
  Sleep(-5);
  EXPECT_EQ(MillisecondClock() - start, 250);
  // Presenting waits for the next sixtieth of a second.
  const int beforePresent = MillisecondClock();
  PresentFrame();
  const int afterPresent = MillisecondClock();
  EXPECT_GT(afterPresent, beforePresent);
  EXPECT_LE(afterPresent - beforePresent, 17);
  PresentFrame();
  EXPECT_NEAR(MillisecondClock() - afterPresent, 17, 1);
  EXPECT_EQ(SleepPumping(1000), 0);
  EXPECT_GE(MillisecondClock() - afterPresent, 1000);
  EXPECT_GE(MillisecondClock(), 0);
}

class FrameLimitTest : public HeadlessTest {
  void Configure() override { setenv("VELQUOR_FRAME_LIMIT", "3", 1); }
};

TEST_F(FrameLimitTest, PumpAnswersMinusOneOnceTheLimitIsPresented) {
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(PumpMessages(), 0) << frame;
    PresentFrame();
  }
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(PumpMessages(), -1);
}

TEST_F(HeadlessTest, ClosingTheWindowEndsTheLoopForGood) {
  EXPECT_EQ(PumpMessages(), 0);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(PumpMessages(), -1);
  EXPECT_EQ(PumpMessages(), -1);
}

class ScriptedInputTest : public HeadlessTest {
  void Configure() override {
    Script(
        "# a player's first few frames\n"
        "f0 mouse move 100 50\n"
        "f1 key press 0x1C   # Enter for one frame\n"
        "f1 key down Left_Ctrl\n"
        "f2 mouse click left\n"
        "f2 wheel -2\n"
        "f3 key up 29\n"
        "f3 nonsense here\n"
        "t5000 window blur\n"
        "t6000 mouse window 10 -20\n"
        "t6000 window close\n");
  }
};

TEST_F(ScriptedInputTest, ScriptedEventsArriveAtTheirFramesAndTimes) {
  int x = 0, y = 0;
  ASSERT_EQ(PumpMessages(), 0);  // f0
  ReadMousePosition(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(IsKeyDown(0x1C), 0);

  PresentFrame();
  ASSERT_EQ(PumpMessages(), 0);  // f1
  EXPECT_EQ(IsKeyDown(0x1C), 1);
  EXPECT_EQ(IsKeyDown(0x1D), 1);
  EXPECT_EQ(ReadMouseButtons(), 0);

  PresentFrame();
  ASSERT_EQ(PumpMessages(), 0);  // f2: Enter released, the click pressed
  EXPECT_EQ(IsKeyDown(0x1C), 0);
  EXPECT_EQ(ReadMouseButtons(), 1);
  EXPECT_EQ(ReadWheelNotches(1), -2);

  PresentFrame();
  ASSERT_EQ(PumpMessages(), 0);  // f3: the bad line is skipped, the rest goes on
  EXPECT_EQ(ReadMouseButtons(), 0);
  EXPECT_EQ(IsKeyDown(0x1D), 0);
  EXPECT_EQ(IsWindowActive(), 1);

  RunWhileInactive(1);
  Sleep(5000);
  ASSERT_EQ(PumpMessages(), 0);
  EXPECT_EQ(IsWindowActive(), 0);
  Sleep(1000);
  EXPECT_EQ(PumpMessages(), -1);
  ReadMousePosition(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, -20);  // above the client area
}

// Presses and releases that both land between two passes, as on a busy machine.
class QuickPressTest : public HeadlessTest {
  void Configure() override {
    Script(
        "f1 key down Return\nf1 key up Return\n"
        "f1 mouse down right\nf1 mouse up right\n"
        "f3 key down Escape\n"
        "f4 mouse down left\nf4 key up Escape\n");
  }
};

TEST_F(QuickPressTest, APressReleasedWithinOneFrameReadsAsOnePress) {
  ASSERT_EQ(PumpMessages(), 0);  // f0
  EXPECT_EQ(IsKeyDown(0x1C), 0);
  PresentFrame();
  ASSERT_EQ(PumpMessages(), 0);  // f1: Enter and the right button went down and up again
  unsigned char keys[256] = {};
  ReadAllKeys(keys);
  EXPECT_EQ(keys[0x1C], 1);
  EXPECT_EQ(IsKeyDown(0x1C), 1) << "every read of the same pass sees the press";
  EXPECT_EQ(ReadMouseButtons(), 2);
  PresentFrame();
  ASSERT_EQ(PumpMessages(), 0);  // f2: read once, so gone
  EXPECT_EQ(IsKeyDown(0x1C), 0);
  EXPECT_EQ(ReadMouseButtons(), 0);

  // Held keys read as they are: down while held, up from the pass after the release.
  PresentFrame();
  ASSERT_EQ(PumpMessages(), 0);  // f3
  EXPECT_EQ(IsKeyDown(0x01), 1);
  PresentFrame();
  ASSERT_EQ(PumpMessages(), 0);  // f4
  EXPECT_EQ(IsKeyDown(0x01), 0);
  EXPECT_EQ(ReadMouseButtons(), 1);
}

// A press the game did not read in that pass (a wait that only pumps) is kept until it reads.
class UnreadPressTest : public HeadlessTest {
  void Configure() override { Script("f0 mouse down left\nf0 mouse up left\n"); }
};

TEST_F(UnreadPressTest, APressIsKeptThroughPassesThatReadNothing) {
  ASSERT_EQ(PumpMessages(), 0);
  ASSERT_EQ(SleepPumping(100), 0);
  EXPECT_EQ(ReadMouseButtons(), 1);
  ASSERT_EQ(PumpMessages(), 0);
  EXPECT_EQ(ReadMouseButtons(), 0);
}

// '@' typed the US way: Shift held, then the 2 key, which types '@' on that layout. '@' reads as
// down while that key is, and every key keeps its own position code beside it.
class TypedAtTest : public HeadlessTest {
  void Configure() override {
    Script(
        "f1 key down Left_Shift\nf1 key down 0x03 @   # the 2 key\n"
        "f2 key up Left_Shift\n"
        "f3 key up 0x03\n"
        "f4 key press 0x03          # no '@' typed: the plain 2\n"
        "f6 key down 0x03 @\nf6 key up 0x03   # typed and released within one frame\n");
  }
};

TEST_F(TypedAtTest, TheKeyThatTypesAtHoldsTheAtCodeDown) {
  const auto pass = [] {
    PresentFrame();
    return PumpMessages();
  };
  ASSERT_EQ(PumpMessages(), 0);  // f0
  ASSERT_EQ(pass(), 0);          // f1
  EXPECT_EQ(IsKeyDown(0x91), 1);
  EXPECT_EQ(IsKeyDown(0x03), 1);
  EXPECT_EQ(IsKeyDown(0x2A), 1);
  ASSERT_EQ(pass(), 0);  // f2: Shift let go first, the key still down
  EXPECT_EQ(IsKeyDown(0x91), 1);
  EXPECT_EQ(IsKeyDown(0x2A), 0);
  ASSERT_EQ(pass(), 0);  // f3
  EXPECT_EQ(IsKeyDown(0x91), 0);
  EXPECT_EQ(IsKeyDown(0x03), 0);
  ASSERT_EQ(pass(), 0);  // f4
  EXPECT_EQ(IsKeyDown(0x03), 1);
  EXPECT_EQ(IsKeyDown(0x91), 0);
  ASSERT_EQ(pass(), 0);  // f5
  ASSERT_EQ(pass(), 0);  // f6
  EXPECT_EQ(IsKeyDown(0x91), 1);
  ASSERT_EQ(pass(), 0);  // f7
  EXPECT_EQ(IsKeyDown(0x91), 0);
  EXPECT_EQ(IsKeyDown(0x03), 0);
}

class InactiveWindowTest : public HeadlessTest {
  void Configure() override { Script("f0 window blur\nt2000 window focus\n"); }
};

// Without RunWhileInactive the pump holds the game while the window is inactive.
TEST_F(InactiveWindowTest, PumpWaitsForTheWindowToBecomeActive) {
  const int start = MillisecondClock();
  ASSERT_EQ(PumpMessages(), 0);
  EXPECT_EQ(IsWindowActive(), 1);
  EXPECT_GE(MillisecondClock() - start, 2000);
}

class SleepPumpingTest : public HeadlessTest {
  void Configure() override { Script("t300 key down Escape\nt600 key up Escape\n"); }
};

TEST_F(SleepPumpingTest, SleepPumpingDeliversEventsOnTime) {
  SleepPumping(400);
  EXPECT_EQ(IsKeyDown(0x01), 1);
  SleepPumping(400);
  EXPECT_EQ(IsKeyDown(0x01), 0);
}

class FrameDumpTest : public HeadlessTest {
  void Configure() override {
    setenv("VELQUOR_FRAME_DUMP", Path("frames").c_str(), 1);
    setenv("VELQUOR_FRAME_DUMP_EVERY", "2", 1);
  }
};

TEST_F(FrameDumpTest, EveryKthPresentedFrameIsWritten) {
  for (int frame = 1; frame <= 5; ++frame) {
    ClearTarget(0);
    PaintBox(0, 0, 10, 10, PackColour(frame * 40, 0, 0), 1);
    PresentFrame();
  }
  EXPECT_FALSE(std::filesystem::exists(Path("frames/frame_1.png")));
  EXPECT_FALSE(std::filesystem::exists(Path("frames/frame_5.png")));
  const kit_test::Surface second = kit_test::LoadPng(Path("frames/frame_2.png"));
  const kit_test::Surface fourth = kit_test::LoadPng(Path("frames/frame_4.png"));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(second->w, 320);
  EXPECT_EQ(second->h, 240);
  EXPECT_EQ(kit_test::PixelAt(second.get(), 5, 5).r, 80);
  EXPECT_EQ(kit_test::PixelAt(fourth.get(), 5, 5).r, 160);
}

class DrawJournalTest : public HeadlessTest {
  void Configure() override { setenv("VELQUOR_DRAW_JOURNAL", Path("journal.txt").c_str(), 1); }
};

TEST_F(DrawJournalTest, EachDrawOperationWritesALineWithTheState) {
  const KitHandle image = SolidImage(4, 4, {1, 2, 3});
  SetBlendState(1, 99);
  SetClipRect(1, 2, 3, 4);
  BlitImage(5, 6, image, 1);
  PresentFrame();
  PaintBox(0, 0, 2, 2, PackColour(1, 1, 1), 1);
  const std::string journal = ReadText(Path("journal.txt"));
  EXPECT_NE(journal.find("0 BlitImage 5 6 image=" + std::to_string(image) +
                         " transparent=1 blend=1,99 scale=255,255,255 clip=1,2,3,4 target=-2"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("1 PaintBox 0 0 2 2"), std::string::npos) << journal;
}

}  // namespace
