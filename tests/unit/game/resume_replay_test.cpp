// The '@' replay leaves the story where the player left it: nothing the replayed lines started
// holds the story afterwards, a choice the player answered is not offered again, and the stage
// is the one the lines build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/script_buffer.h"
#include "game/core/story_wait.h"
#include "game/saves/save_data.h"
#include "game/scene_reset.h"
#include "game/scene/scene.h"
#include "game/script/script.h"
#include "codec/script_codec.h"
#include "game/story/choices.h"
#include "game/story/message_window.h"
#include "game/story/window_buttons.h"
#include "tests/unit/game/save_fixture.h"

namespace {

class ResumeReplayTest : public SaveFixture {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    StartKit(1280, 720);
    Image("back/bg.png", 64, 36);
    Image("back/bg2.png", 64, 36);
    Image("back/sprite.png", 20, 40);
  }

  // Writes the script and a record of it that ends at the given line, and replays it.
  static void Resume(const std::vector<std::string>& lines, std::int32_t line) {
    std::string bytes;
    for (const std::string& text : lines) EXPECT_TRUE(EncodeScriptLine(text, {}, bytes, nullptr));
    WriteBytes("script/replay.rvk5", bytes);
    std::string record(kResumeFileSize, '\0');
    record[0] = static_cast<char>(line);
    record.replace(kResumeScriptOffset, 18, "./script/replay.rvk5");
    WriteBytes("save/save00.dat", record);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ResumeFromFile(), 1);
    testing::internal::GetCapturedStdout();
  }

  // Frames of the stage and its effects as the story draws them (the script does not go on).
  static void ScenePasses(int count) {
    for (int i = 0; i < count; ++i) {
      ClearTarget(0);
      UpdateStage();
      if (SlideDirection != 1) DrawSlideTransition();
      HoldEffectImages();
      if (ScreenEffect != 0 || IsEffectActive()) DrawScreenEffects();
      PresentFrame();
      ASSERT_FALSE(StoryIsWaiting()) << "pass " << i;
    }
  }
};

// Every command that can hold the story, replayed as the record's own line and as a line before
// it: afterwards nothing holds the story, in the first passes either.
TEST_F(ResumeReplayTest, NoWaitSetByAReplayedCommandOutlivesTheReplay) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // the scene the command needs
    const char* command;
  } const cases[] = {
      {"blink", {"@@back,./back/bg.png"}, "@@blink,1,100,true"},
      {"fall", {"@@back,./back/bg.png", "@@chara,100,0,5,5,./back/sprite.png"}, "@@fall,5"},
      {"quake", {"@@back,./back/bg.png"}, "@@quake,s"},
      {"zoom of the background", {"@@back,./back/bg.png"}, "@@zoom,11,2"},
      {"chime", {}, "@@chaim,wait"},
      {"blood", {}, "@@blood"},
      {"shooting", {}, "@@shoot,3,300$500,null"},
      {"overlay start-up", {}, "@@armerOn"},
      {"zoom window", {"@@armerOn"}, "@@zoomWin,700,300,520,400"},
      {"slide", {"@@back,./back/bg.png"}, "@@attack,./back/bg2.png,3,5"},
      {"circle wipe", {"@@back,./back/bg.png"}, "@@timePassed,./back/bg2.png"},
  };
  for (const Case& c : cases) {
    for (const bool commandIsLast : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (commandIsLast ? ", the record's line" : ", before it"));
      std::vector<std::string> lines = c.before;
      lines.push_back(c.command);
      if (!commandIsLast) lines.push_back("@@message,後$emp$emp");
      const auto last = static_cast<std::int32_t>(lines.size()) - 1;
      Resume(lines, last);
      EXPECT_EQ(WaitFlag, 0);
      EXPECT_EQ(TheScriptBuffer.lineIndex, last + 1);
      if (!commandIsLast) {
        EXPECT_EQ(ClickWait, 1) << "the message on the record's line waits";
      }
      ScenePasses(30);
      ResetScene();
    }
  }
}

// The stage after the replay: the sprite that fell is gone, the shaken background is back in
// place, the slide's curtain is off the screen and the wipe's background stands.
TEST_F(ResumeReplayTest, TheStageIsTheOneTheLinesBuild) {
  Resume({"@@back,./back/bg.png", "@@chara,300,0,3,3,./back/sprite.png", "@@alldel",
          "@@chara,500,0,4,4,./back/sprite.png", "@@chara,100,0,5,5,./back/sprite.png", "@@fall,5",
          "@@timePassed,./back/bg2.png", "@@message,後$emp$emp"},
         7);
  EXPECT_EQ(Slot(1).mode, kSlotStatic);
  EXPECT_EQ(Slot(1).x, orgx[0]);
  EXPECT_STREQ(ImageRegistry[0].fileName, "./back/bg2.png");
  EXPECT_EQ(Slot(3).slotNumber, 0) << "the all-clear took the sprite placed before it";
  EXPECT_NE(Slot(4).slotNumber, 0) << "the sprite placed after the all-clear stands";
  EXPECT_EQ(Slot(4).bright, 255);
  EXPECT_EQ(Slot(5).mode, kSlotStatic) << "the fall is over";
  EXPECT_EQ(ImageRegistry[4].imageId, 0) << "the fallen sprite's image is let go";
  EXPECT_EQ(AllClearPending, 0);
  EXPECT_EQ(CircleWipeActive, 0);
  EXPECT_EQ(ScreenEffect, 0);
}

// A ruby belongs to the message after it; the replay clicks past that message as the player did.
TEST_F(ResumeReplayTest, ARubyDoesNotCarryPastItsMessage) {
  const std::vector<std::string> lines = {"@@ruby,よみ$emp$emp", "@@message,読み$emp$emp",
                                          "@@message,次$emp$emp"};
  Resume(lines, 1);
  EXPECT_EQ(MessageState.rubyShown, 1) << "the record's own message keeps its ruby";
  Resume(lines, 2);
  EXPECT_EQ(MessageState.rubyShown, 0);
  EXPECT_STREQ(MessageState.messageLines[0], "次");
}

// An answered choice goes down the branch the record's line lies in and is not pending; a record
// standing on the choice itself offers it again.
TEST_F(ResumeReplayTest, AnAnsweredChoiceFollowsTheBranchOfTheRecordsLine) {
  const std::vector<std::string> lines = {"@@select,一@@one,二@@two",
                                          "@@label one",
                                          "@@message,一の道$emp$emp",
                                          "@@goto,end",
                                          "@@label two",
                                          "@@message,二の道$emp$emp",
                                          "@@label end",
                                          "@@message,終わり$emp$emp"};
  struct Case {
    std::int32_t line;
    const char* message;  // nullptr: the choice waits
  } const cases[] = {{2, "一の道"}, {5, "二の道"}, {0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Resume(lines, c.line);
    EXPECT_EQ(TheScriptBuffer.lineIndex, c.line + 1);
    EXPECT_EQ(ChoicePending, c.message ? 0 : 1);
    if (c.message) {
      EXPECT_STREQ(MessageState.messageLines[0], c.message);
    }
    ResetScene();
  }
}

TEST(StoryWait, TheStoryWaitsWhileAnySourceHoldsItsWait) {
  HoldWait(WaitHolder::kBlink);
  HoldWait(WaitHolder::kZoom);
  ReleaseOwnWait(WaitHolder::kBlink);
  EXPECT_TRUE(StoryIsWaiting()) << "the zoom window still holds it";
  EXPECT_FALSE(WaitIsHeld(WaitHolder::kBlink));
  ReleaseOwnWait(WaitHolder::kZoom);
  EXPECT_FALSE(StoryIsWaiting());
  HoldWait(WaitHolder::kFlash);
  HoldWait(WaitHolder::kWipe);
  ReleaseEveryWait();
  EXPECT_EQ(WaitFlag, 0);
}

}  // namespace
