/*
 * Runs the story's text commands (message, name, ruby, mescat, chView) through the script runner
 * and checks the message window state, click wait, backlog and viewpoint they leave behind. Each
 * test feeds single script lines to Run and reads the shared globals directly. Order matters
 * within a test: a name or ruby set by one line only reaches the shown state with the message that
 * follows it.
 */
#include <cstring>

#include "game/story/backlog.h"
#include "game/story/message_window.h"
#include "game/story/window_buttons.h"
#include "tests/unit/game/story_fixture.h"

namespace {

class TextCommandsTest : public StoryFixture {
 protected:
  // The pictures are written before StartKit and the message window is set up last, once the kit
  // exists; white.jpg is the page the centre-mode test below expects to be swapped in.
  void SetUp() override {
    Image("./back/white.jpg", 16, 9);
    Image("./back/room.png", 16, 9);
    Image("./back/hall.png", 16, 9);
    Image("./chara/girl.png", 10, 20);
    StartKit();
    InitMessageWindow();
  }
};

TEST_F(TextCommandsTest, EmpPartsLeaveLinesEmptyAndSetTheLastLine) {
  // Each case gives a message line whose parts are split on '$', the three lines it should leave,
  // and the index of the last non-empty line. "emp" stands for an empty part, an all-empty message
  // gives index 0, and the last case has a single part.
  struct Case {
    const char* line;
    const char* expected[kMessageLines];
    int lastLine;
  } cases[] = {
      {"@@message,A$emp$emp", {"A", "", ""}, 0},
      {"@@message,emp$B$emp", {"", "B", ""}, 1},
      {"@@message,emp$emp$emp", {"", "", ""}, 0},
      {"@@message,一行目$二行目$三", {"一行目", "二行目", "三"}, 2},
      {"@@message,short", {"short", "", ""}, 0},  // a list of fewer parts
  };
  for (const Case& c : cases) {
    // Cleared first so that the later check of ClickWait == 1 proves this case set it.
    ClearClickWait();
    EXPECT_EQ(Run(c.line), 1);
    const MessageWindowState& m = MessageState;
    for (int i = 0; i < kMessageLines; ++i)
      EXPECT_STREQ(m.messageLines[i], c.expected[i]) << c.line;
    EXPECT_EQ(m.lastLine, c.lastLine) << c.line;
    // The length is in bytes, so the fourth case's last line "三" gives 3.
    EXPECT_EQ(m.lastLineLength, static_cast<int>(std::strlen(c.expected[c.lastLine])));
    EXPECT_EQ(m.typingPos, 0);
    EXPECT_EQ(m.typingDone, 0);
    EXPECT_EQ(ClickWait, 1);
    ASSERT_NE(NewestBacklogEntry(), nullptr);
    // The backlog stores lines only up to the last one used, so "A$emp$emp" records 1 line and
    // "emp$B$emp" records 2.
    EXPECT_EQ(NewestBacklogEntry()->entryLineCount, c.lastLine + 1) << c.line;
  }
}

TEST_F(TextCommandsTest, SpeakerAndRubyReachTheNextMessage) {
  Run("@@name,アリス");
  // A name alone does not show yet; shownSpeaker stays empty until a message shows it.
  EXPECT_EQ(MessageState.shownSpeaker[0], '\0');
  Run("@@ruby,ありす$emp$emp");
  EXPECT_EQ(MessageState.rubyPending, 1);
  Run("@@message,有栖$emp$emp");
  EXPECT_STREQ(MessageState.shownSpeaker, "アリス");
  EXPECT_STREQ(MessageState.rubyLines[0], "ありす");
  EXPECT_EQ(MessageState.rubyShown, 1);
  EXPECT_STREQ(NewestBacklogEntry()->entrySpeaker, "アリス");
  // A speaker too long for its field is cut on a character boundary.
  Run("@@name,あいうえおかきくけこさ");
  // The eleven three-byte characters come back as the first ten.
  EXPECT_STREQ(MessageState.speakerName, "あいうえおかきくけこ");
}

TEST_F(TextCommandsTest, SkippingSetsNoClickWaitAndDropsThePendingRuby) {
  StartSkip();
  ClearClickWait();
  Run("@@ruby,r$emp$emp");
  Run("@@message,text$emp$emp");
  // Under skip no click wait is set, and the ruby queued before the message is not shown.
  EXPECT_EQ(ClickWait, 0);
  EXPECT_EQ(MessageState.rubyShown, 0);
}

TEST_F(TextCommandsTest, CentreMessageOnTheWhitePageThenBackToTheSavedBackground) {
  Run("@@back,./back/room.png");
  Run("@@chara,0,0,3,3,./chara/girl.png");
  // "center" with no background names the white page: the room is saved, slot 3 is emptied and
  // nobody is left on stage.
  Run("@@message,centre$emp$emp,center");
  EXPECT_EQ(MessageState.centreMode, 1);
  EXPECT_EQ(MessageState.whiteCentreMode, 1);
  EXPECT_STREQ(ImageRegistry[0].fileName, "./back/white.jpg");
  EXPECT_EQ(Slot(3).slotNumber, 0);
  EXPECT_EQ(OnStageCount, 0);
  EXPECT_STREQ(SavedBackground, "./back/room.png");

  // A normal message with "black" brings the saved background back with a fade-in and then empties
  // the saved name.
  Run("@@message,back$emp$emp,normal,black");
  EXPECT_EQ(MessageState.centreMode, 0);
  EXPECT_EQ(MessageState.whiteCentreMode, 0);
  EXPECT_STREQ(ImageRegistry[0].fileName, "./back/room.png");
  EXPECT_EQ(Slot(1).mode, kSlotFadeIn);
  EXPECT_EQ(SavedBackground[0], '\0');

  Run("@@back,./back/hall.png");
  Run("@@message,again$emp$emp,normal,black");  // nothing saved any more: nothing changes
  EXPECT_STREQ(ImageRegistry[0].fileName, "./back/hall.png");
}

// With a background named after "center" the white-page mode stays off and that picture is shown
// instead.
TEST_F(TextCommandsTest, CentreMessageOverAGivenBackgroundAndANormalOneThatEmptiesTheStage) {
  Run("@@message,centre$emp$emp,center,./back/hall.png");
  EXPECT_EQ(MessageState.whiteCentreMode, 0);
  EXPECT_STREQ(ImageRegistry[0].fileName, "./back/hall.png");
  Run("@@message,text$emp$emp,normal");
  EXPECT_EQ(Slot(1).slotNumber, 0);
  EXPECT_EQ(ImageRegistry[0].imageId, 0);
}

TEST_F(TextCommandsTest, MesCatAppendsWithAndWithoutRuby) {
  Run("@@message,A$emp$emp");
  // The first part is appended to the current last line ("A" becomes "AB"); each further non-empty
  // part goes on the next line.
  Run("@@mescat,B$C$emp");
  EXPECT_STREQ(MessageState.messageLines[0], "AB");
  EXPECT_STREQ(MessageState.messageLines[1], "C");
  EXPECT_EQ(MessageState.lastLine, 1);

  // A ruby list starting with "null" appends nothing, though the sound part still runs.
  testing::internal::CaptureStdout();
  Run("@@mescat,D$emp$emp,null$x$y,./se/none.mp3");
  EXPECT_TRUE(
      OutputHas(testing::internal::GetCapturedStdout(), u8"se ./se/none.mp3 を再生してみるよ"));
  EXPECT_STREQ(MessageState.messageLines[1], "C");

  // Ruby parts are taken up to 53 bytes each.
  Run("@@message,A$emp$emp");
  const std::string longRuby(80, 'r');
  Run("@@mescat,B$emp$emp," + longRuby + "$emp$emp");
  // An 80-byte ruby part is cut to 53 bytes.
  EXPECT_EQ(std::strlen(MessageState.rubyLines[0]), 53u);
}

TEST_F(TextCommandsTest, ViewpointCommand) {
  // From 0 the view goes to 1 and from 1 or 3 back to 0; from 2 it stays at 2 with both 7 and 0 as
  // argument, and the argument 2 from 0 still gives 1.
  for (auto [line, from, to] : {std::tuple{"@@chView", 0, 1}, std::tuple{"@@chView", 1, 0},
                                std::tuple{"@@chView", 3, 0}, std::tuple{"@@chView,2", 0, 1},
                                std::tuple{"@@chView,7", 2, 2}, std::tuple{"@@chView,0", 2, 2}}) {
    // Sets the starting viewpoint before each line runs.
    ChangeViewpoint(from);
    Run(line);
    EXPECT_EQ(Viewpoint, to) << line << " from " << from;
  }
}

}  // namespace
