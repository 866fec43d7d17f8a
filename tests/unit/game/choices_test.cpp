#include <string>
#include <utility>
#include <vector>

#include "game/core/screen_switch.h"
#include "game/core/script_buffer.h"
#include "game/scene_reset.h"
#include "game/story/choices.h"
#include "game/story/message_window.h"
#include "tests/unit/game/story_fixture.h"

namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

Items StoredItems() {
  Items items;
  for (int i = 0; i < ChoiceCount; ++i)
    items.emplace_back(ChoiceTable[i].choiceText, ChoiceTable[i].choiceLabel);
  return items;
}

// ---- "@@select" ----

TEST(ChoiceItems, SplitAtTheFirstDoubleAtOfACharacter) {
  struct Case {
    const char* line;
    Items items;
  } cases[] = {
      {"@@select,A@@L1,B@@L2", {{"A", "L1"}, {"B", "L2"}}},
      {"@@select,A@@@L1", {{"A", "L1"}}},       // a longer run of '@' separates the same
      {"@@select,@@A@@L1", {{"A", "L1"}}},      // so does a run before the text
      {"@@select,ァ@@L", {{"ァ", "L"}}},        // 83 40: its '@' byte is no separator
      {"@@select,メ@ル@@L", {{"メ@ル", "L"}}},  // a single '@' belongs to the text
      {"@@select,NoLabel", {{"NoLabel", ""}}},
      {"@@select,行く@@go@", {{"行く", "go"}}},  // the label ends at the next run of '@'
      {"@@select,A@@L1@@@rest", {{"A", "L1"}}},  // and what follows it is no part
      {"@@select,A@@Lァ@", {{"A", "Lァ"}}},      // a character's '@' byte ends nothing
      {"@@select,a@@1,b@@2,c@@3,d@@4,e@@5", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
  };
  for (const Case& c : cases) {
    ClearChoice();
    EXPECT_EQ(ExecuteScriptLine(c.line), 1) << c.line;
    EXPECT_EQ(StoredItems(), c.items) << c.line;
    EXPECT_EQ(ChoicePending, 1) << c.line;
  }
  // Only three rows can be picked: a fourth item has no row.
  EXPECT_STREQ(ChoiceLabel(3), "3");
  EXPECT_EQ(ChoiceLabel(4), nullptr);
  EXPECT_EQ(ChoiceLabel(0), nullptr);
}

TEST(ChoiceItems, TracesEachItemAndSetsThePendingFlag) {
  testing::internal::CaptureStdout();
  ExecuteScriptLine("@@select,はい@@L1,いいえ@@L2");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"条件 1: はいをセットするね"));
  EXPECT_TRUE(OutputHas(out, u8"条件 2: いいえをセットするね"));
  EXPECT_TRUE(OutputHas(out, u8"いいえ L2\nはい L1\n"));
  EXPECT_EQ(ChoicePending, 1);
  EXPECT_EQ(ChoiceOverlayShown, 1);
  EXPECT_STREQ(ChoiceOverlayTexts[1], "いいえ");
}

TEST(ChoiceItems, SelectWithoutItemsNeverWaits) {
  testing::internal::CaptureStdout();
  ExecuteScriptLine("@@select");
  EXPECT_TRUE(OutputHas(testing::internal::GetCapturedStdout(), u8"スクリプトエラー"));
  EXPECT_EQ(ChoiceCount, 0);
  EXPECT_EQ(ChoicePending, 0);
}

// ---- The overlay ----

TEST(ChoiceRows, RowsAreComparedUnsignedAndScaleWithTheScreen) {
  struct Case {
    int x, y, rows, row;
  };
  NoteBackBufferSize(1920, 1080);
  const Case fullSize[] = {
      {500, 250, 3, 1},  {500, 300, 3, 1},  {500, 301, 3, 2}, {500, 500, 3, 3}, {310, 200, 3, 1},
      {1610, 400, 3, 2}, {1611, 250, 3, 0}, {309, 250, 3, 0}, {500, 199, 3, 0}, {500, 501, 3, 0},
      {-5, 250, 3, 0},   {500, -300, 3, 0}, {500, 450, 2, 0}, {500, 350, 2, 2}, {500, 250, 0, 0},
  };
  for (const Case& c : fullSize)
    EXPECT_EQ(ChoiceRowAt(c.x, c.y, c.rows), c.row) << c.x << "," << c.y << " of " << c.rows;
  // 1280x720: rows span x 206..1073 and y 133..200, 200..266, 266..333.
  NoteBackBufferSize(1280, 720);
  const Case smaller[] = {
      {206, 133, 3, 1}, {1073, 200, 3, 1}, {1074, 150, 3, 0}, {205, 150, 3, 0},
      {500, 201, 3, 2}, {500, 333, 3, 3},  {500, 334, 3, 0},  {500, 132, 3, 0},
  };
  for (const Case& c : smaller)
    EXPECT_EQ(ChoiceRowAt(c.x, c.y, c.rows), c.row) << c.x << "," << c.y << " at 1280";
}

class ChoiceStoryTest : public StoryFixture {
 protected:
  // A message, then a choice of two rows leading to two labels.
  void WriteChoiceScript(const char* select) {
    MakeVector(0, 0);
    WriteScript("script/choice.rvk5",
                {"@@message,before$emp$emp", select, "@@message,after$emp$emp", "@@label L1",
                 "@@message,one$emp$emp", "@@label L2", "@@message,two$emp$emp"},
                ScriptShifts{});
    ASSERT_EQ(LoadStoryScript("./script/choice.rvk5"), 0);
    ShowScreen(1);
    UnlockInput();
  }

  static void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      Frame();
      DrawChoices();
    }
  }
};

// The button that finished the message is still down when the choice appears, over row 1; only
// the new click, over row 2, picks. In a 1280x720 window the rows are scaled like the screen.
TEST_F(ChoiceStoryTest, NewPressPicksTheRowAndTheStoryJumpsToItsLabel) {
  StartKit(1280, 720,
           "f0 mouse move 500 170\nf12 mouse down left\nf16 mouse up left\n"
           "f17 mouse move 500 240\nf22 mouse click left\n");
  WriteChoiceScript("@@select,one@@L1,two@@L2");
  Frames(16);
  EXPECT_EQ(ChoicePending, 1);
  EXPECT_EQ(ChoiceOverlayShown, 1);
  EXPECT_STREQ(MessageState.messageLines[0], "before");
  Frames(14);
  EXPECT_EQ(ChoicePending, 0);
  EXPECT_EQ(ChoiceOverlayShown, 0);
  EXPECT_STREQ(MessageState.messageLines[0], "two");
}

TEST_F(ChoiceStoryTest, UnknownLabelIsAScriptErrorThatEndsTheChoice) {
  StartKit(1920, 1080, "f0 mouse move 500 250\nf12 mouse click left\nf16 mouse click left\n");
  WriteChoiceScript("@@select,lost@@L9");
  testing::internal::CaptureStdout();
  Frames(22);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"スクリプトエラー；条件分岐のラベルが間違っているよ(2 行目 L9 )"));
  EXPECT_EQ(ChoicePending, 0);
  EXPECT_STREQ(MessageState.messageLines[0], "after");
}

TEST_F(ChoiceStoryTest, SceneResetEndsAPendingChoiceAndHidesItsRows) {
  StartKit();
  ExecuteScriptLine("@@select,a@@L1,b@@L2");
  ASSERT_EQ(ChoiceOverlayShown, 1);
  ResetScene();
  DrawChoices();
  EXPECT_EQ(ChoicePending, 0);
  EXPECT_EQ(ChoiceOverlayShown, 0);
  EXPECT_EQ(PickChoice(), 0);
}

}  // namespace
