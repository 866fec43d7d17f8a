// A screen's input stays in that screen: a wheel turn, key or click that one screen took (or left
// unread as it closed) never acts in the story shown after it. Played on the demo tree in the
// 1280x720 window, each screen opened from the message window's buttons.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_game.h"

namespace {

std::size_t Count(const std::string& text, const char8_t* what) {
  const std::string needle = reinterpret_cast<const char*>(what);
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

struct HandoverCase {
  const char* name;
  const char* button;  // "x y" of the message window's button that opens the screen
  const char* input;   // what the screen gets in the frame it closes on
  const char8_t* opened;
  const char8_t* acted;  // what the story would do with it
};

class InputHandover : public testing::TestWithParam<HandoverCase> {};

TEST_P(InputHandover, NeverActsInTheStoryShownNext) {
  if (!std::filesystem::is_directory(DemoTreePath())) GTEST_SKIP() << "no demo data tree";
  const HandoverCase& c = GetParam();
  GameRunOptions options;
  options.windowAnswer = "no";
  options.virtualScreen = "1920x1080";
  options.frameLimit = 420;
  options.timeoutSeconds = 200;
  options.inputScript = std::string("f5 mouse move 900 350\nf10 mouse click left\n") +
                        "f20 mouse move 600 350\nf60 mouse click left\nf90 mouse click left\n" +
                        "f120 mouse move " + c.button + "\nf125 mouse click left\n" + c.input +
                        "f230 mouse move 600 350\nf260 mouse click left\nf290 mouse click left\n";
  GameRun run(options);
  const GameRunResult result = run.Run();
  const std::string& out = result.output;
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(Count(out, c.opened), 1u) << out;
  EXPECT_EQ(Count(out, c.acted), 0u) << out;
  // The story went on with the clicks after the screen: the game did not end.
  EXPECT_NE(out.find(reinterpret_cast<const char*>(u8"./se/bird.ogg")), std::string::npos) << out;
}

constexpr const char8_t* kMenuOpened = u8"ここからしばらくは僕はサポートから離れるよ\n";
constexpr const char8_t* kWheelBacklog = u8"驚かせてごめんね";
constexpr const char8_t* kBacklogOpened = u8"logModeに移行するよ\n";

INSTANTIATE_TEST_SUITE_P(
    Screens, InputHandover,
    testing::Values(
        // A wheel turn away from the player opens the backlog in the story.
        HandoverCase{"SettingsWheel", "1189 613", "f200 wheel 1\nf200 key press Escape\n",
                     kMenuOpened, kWheelBacklog},
        HandoverCase{"SaveWheel", "1035 576", "f200 wheel 1\nf200 key press Escape\n", kMenuOpened,
                     kWheelBacklog},
        HandoverCase{"LoadWheel", "1035 613", "f200 wheel 1\nf200 key press Escape\n", kMenuOpened,
                     kWheelBacklog},
        HandoverCase{"BacklogWheel", "1156 650", "f200 wheel 1\nf200 mouse click right\n",
                     kBacklogOpened, kWheelBacklog},
        // A right click would hide the message window, and the story would stand still.
        HandoverCase{"SettingsRightClick", "1189 613",
                     "f200 mouse click right\nf200 key press Escape\n", kMenuOpened, kWheelBacklog},
        // The Escape that closed a menu does not end the game in the story shown next.
        HandoverCase{"SettingsEscape", "1189 613", "f200 key press Escape\n", kMenuOpened,
                     kWheelBacklog}),
    [](const testing::TestParamInfo<HandoverCase>& tested) { return tested.param.name; });

}  // namespace
