// Script numbers at the ends of the int range and beyond it: every command that reads a number
// either refuses it with a trace or uses it, and the frames drawn afterwards stay well defined
// (the sanitizer build stops at the first arithmetic that wraps).
#include <string>

#include "game/story/window_buttons.h"
#include "tests/unit/game/story_fixture.h"

namespace {

class HostileNumbers : public StoryFixture {
 protected:
  void SetUp() override {
    Image("./back/room.png", 16, 9);
    Image("./chara/girl.png", 10, 20);
    StartKit(640, 360);
    InitMessageWindow();
    Run("@@back,./back/room.png");
  }
};

// A command that reads a number says what it made of it in the trace, or uses it (the filter);
// none of them puts a character on the stage, changes the viewpoint or loses the background.
TEST_F(HostileNumbers, CommandsTakeExtremeNumbersWithoutWrapping) {
  const char* numbers[] = {"-2147483648", "2147483647", "99999999999999999999",
                           "-99999999999999999999"};
  struct Command {
    const char* line;
    bool traced;  // answers with a trace line (a refusal, or nobody found)
  };
  const Command commands[] = {
      {"@@chView,N", true},
      {"@@chara,N,N,N,N,./chara/girl.png", true},
      {"@@charaload,N,N,N,N", true},
      {"@@fall,N", true},
      {"@@move,N", true},
      {"@@changeface,N,N,./chara/girl.png", true},
      {"@@delchara,N", true},
      {"@@hide,N", true},
      {"@@blink,N,N,false", true},
      {"@@zoom,11,N", true},
      {"@@seplay,N", true},
      {"@@shoot,N,N$N$N", true},
      {"@@filter,N,N,N,N", false},
      {"@@attack,./back/room.png,N,N", true},
  };
  const int viewpoint = Viewpoint;
  for (const char* number : numbers) {
    for (const Command& command : commands) {
      std::string line = command.line;
      for (std::size_t at; (at = line.find('N')) != std::string::npos && line[at - 1] != '@';)
        line.replace(at, 1, number);
      SCOPED_TRACE(line);
      testing::internal::CaptureStdout();
      Run(line);
      const std::string trace = testing::internal::GetCapturedStdout();
      if (command.traced) {
        EXPECT_FALSE(trace.empty());
      }
      for (int i = 0; i < 3; ++i) Frame();
      EXPECT_EQ(Viewpoint, viewpoint);
      EXPECT_TRUE(FieldEquals(Slot(1).fileName, "./back/room.png"));
      for (int n = 2; n <= kStageSize; ++n) EXPECT_EQ(Slot(n).slotNumber, 0) << "slot " << n;
    }
  }
}

TEST_F(HostileNumbers, ViewpointOutsideOneToFourIsRefused) {
  SetViewpoint(2);
  for (const char* line :
       {"@@chView,-2147483648", "@@chView,0", "@@chView,5", "@@chView,4294967297"}) {
    Run(line);
    EXPECT_EQ(Viewpoint, 2) << line;
  }
  Run("@@chView,4");
  EXPECT_EQ(Viewpoint, 3);
}

}  // namespace
