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

TEST_F(HostileNumbers, CommandsTakeExtremeNumbersWithoutWrapping) {
  const char* numbers[] = {"-2147483648", "2147483647", "99999999999999999999",
                           "-99999999999999999999"};
  const char* commands[] = {
      "@@chView,N",        "@@chara,N,N,N,N,./chara/girl.png", "@@charaload,N,N,N,N",
      "@@fall,N",          "@@move,N",      "@@changeface,N,N,./chara/girl.png",
      "@@delchara,N",      "@@hide,N",      "@@blink,N,N,false",
      "@@zoom,11,N",       "@@seplay,N",    "@@shoot,N,N$N$N",
      "@@filter,N,N,N,N",  "@@attack,./back/room.png,N,N",
  };
  for (const char* number : numbers) {
    for (std::string line : commands) {
      for (std::size_t at; (at = line.find('N')) != std::string::npos && line[at - 1] != '@';)
        line.replace(at, 1, number);
      SCOPED_TRACE(line);
      Run(line);
      for (int i = 0; i < 3; ++i) Frame();
    }
  }
}

TEST_F(HostileNumbers, ViewpointOutsideOneToFourIsRefused) {
  SetViewpoint(2);
  for (const char* line : {"@@chView,-2147483648", "@@chView,0", "@@chView,5",
                           "@@chView,4294967297"}) {
    Run(line);
    EXPECT_EQ(Viewpoint, 2) << line;
  }
  Run("@@chView,4");
  EXPECT_EQ(Viewpoint, 3);
}

}  // namespace
