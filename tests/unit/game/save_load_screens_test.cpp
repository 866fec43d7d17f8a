// The save and load screens: where their controls are, and their loops driven by scripted input
// on the virtual clock in a 1920x1080 window, saving into and choosing real slots.
#include <gtest/gtest.h>

#include <string>

#include "game/core/core_fixture.h"
#include "game/core/screen_switch.h"
#include "game/saves/save_data.h"
#include "game/screens/screens.h"
#include "tests/unit/game/save_fixture.h"

namespace {

TEST(SaveLoadLayout, SlotsTabsAndExitAtTwoSizes) {
  struct Case {
    int width, x, y, slot, tab;
    bool exit;
  } const cases[] = {
      {1920, 96, 130, 0, -1, false},    {1920, 912, 265, 0, -1, false},
      {1920, 913, 200, -1, -1, false},  {1920, 500, 266, -1, -1, false},  // between two bars
      {1920, 500, 292, 1, -1, false},   {1920, 1008, 778, 9, -1, false},
      {1920, 1824, 913, 9, -1, false},  {1920, 960, 500, -1, -1, false},  // between the columns
      {1920, 103, 987, -1, 0, false},   {1920, 178, 1062, -1, 0, false},
      {1920, 102, 1000, -1, -1, false}, {1920, 831, 946, -1, 4, false},
      {1920, 1816, 1062, -1, 9, false}, {1920, 852, 1043, -1, -1, true},
      {1920, 1067, 1080, -1, -1, true}, {1920, 851, 1060, -1, -1, false},
      {1280, 64, 86, 0, -1, false},     {1280, 64, 85, -1, -1, false},
      {1280, 1216, 608, 9, -1, false},  {1280, 1160, 658, -1, 9, false},
  };
  // The control under the pointer shows its hover: slot s as s + 1, tab k as 11 + k, the exit as
  // 21. Page 2 is shown, so every tab of the cases can be hovered.
  ShowSavePage(2);
  for (int (*handle)() : {HandleSaveInput, HandleLoadInput}) {
    for (const Case& c : cases) {
      NoteBackBufferSize(c.width, c.width * 9 / 16);
      ResetMenuInput();
      fixture::PointAt(c.x, c.y);
      const int stay = handle == HandleSaveInput ? 4 : 5;
      EXPECT_EQ(handle(), stay) << c.width << " at " << c.x << "," << c.y;
      const int hover = c.slot >= 0 ? c.slot + 1 : c.tab >= 0 ? 11 + c.tab : c.exit ? 21 : 0;
      EXPECT_EQ(MenuHoverId, hover) << c.width << " at " << c.x << "," << c.y;
    }
  }
}

class SaveLoadScreenTest : public SaveFixture {
 protected:
  void Open(int state, const std::string& input) {
    GuardLoop(300);
    StartKit(1920, 1080, input);
    RunWhileInactive(1);
    RecordWindowSize(1, 0, 0);  // a window
    SetFrameDelay(10);
    ShowScreen(state);
    StoryAt(8);
    ShowMessage("リコ", "セーブする場面");
  }

  int RunLoad(int returnTo, const std::string& input) {
    Open(5, input);
    SetReturnScreen(returnTo);
    testing::internal::CaptureStdout();
    const int next = RunLoadScreen();
    output_ = testing::internal::GetCapturedStdout();
    ShowScreen(next);
    return next;
  }

  void RunSave(const std::string& input) {
    Open(4, input);
    testing::internal::CaptureStdout();
    ShowScreen(RunSaveScreen());
    output_ = testing::internal::GetCapturedStdout();
  }

  std::string output_;
};

// Page tab 2, then slot index 3 of that page: id 14. A right click goes back to the story.
TEST_F(SaveLoadScreenTest, SavingIntoASlotOfTheSecondPage) {
  fixture::HoldKey(0x01, true);  // Escape as an earlier screen left it must not close this one
  RunSave(
      "f3 mouse move 320 1000\nf5 mouse click left\nf10 mouse move 500 680\n"
      "f12 mouse click left\nf20 mouse click right\n");
  EXPECT_EQ(ScreenState, 1);
  EXPECT_EQ(SlotInt("line", "t_save", 14), 7);
  EXPECT_EQ(SlotText("SELECT name FROM t_save WHERE id = 14"), Utf8(u8"リコ"));
  EXPECT_EQ(ReadBytes("save/save14.png"), ReadBytes("save/kari.png"));
  EXPECT_EQ(QueryInt("Description", "SELECT count(*) FROM t_save WHERE line <> 0"), 1);
  EXPECT_TRUE(OutputHas(output_, u8"やあ、ただいま\n")) << "left by the right click";
  EXPECT_EQ(PageSlots[3].line, 0) << "the page is emptied when the screen is left";
  EXPECT_EQ(InputLock, 1);
}

// Escape leaves the page as it stands: a slot counts as filled only when its save stood.
TEST_F(SaveLoadScreenTest, ASlotIsMarkedFilledOnlyAfterASaveThatStood) {
  RunSql("Description",
         "CREATE TRIGGER f BEFORE UPDATE ON t_usa WHEN NEW.sv_id = 2 "
         "BEGIN SELECT RAISE(ABORT, 'x'); END;");
  RunSave(
      "f3 mouse move 500 200\nf5 mouse click left\nf10 mouse move 500 350\n"
      "f12 mouse click left\nf20 key press Escape\n");
  EXPECT_EQ(ScreenState, 1);
  EXPECT_EQ(SlotHasData[0], 1);
  EXPECT_EQ(SlotHasData[1], 0) << "the save into id 2 failed";
  EXPECT_EQ(SlotInt("line", "t_save", 1), 7);
  EXPECT_EQ(SlotInt("line", "t_save", 2), 0);
  EXPECT_FALSE(OutputHas(output_, u8"やあ、ただいま\n")) << "Escape leaves at once";
}

// An empty slot takes no click; the filled one on page 10 is chosen as id - 1.
TEST_F(SaveLoadScreenTest, ChoosingASlotOnTheLastPage) {
  RunSql("Description",
         "UPDATE t_save SET line = 4, scriptName = './script/test.rvk5' "
         "WHERE id = 100;");
  const int next = RunLoad(0,
                           "f3 mouse move 1780 1020\nf5 mouse click left\n"
                           "f10 mouse move 500 200\nf12 mouse click left\n"
                           "f20 mouse move 1500 850\nf22 mouse click left\n");
  EXPECT_EQ(next, 1);
  EXPECT_EQ(LoadSlotChosen, 1);
  EXPECT_STREQ(TheScriptBuffer.nowScript, "./script/test.rvk5") << "id 100 was loaded";
  EXPECT_EQ(CurrentSavePage, 10);
}

// A thumbnail is as large as the screen it shows: none outlives the load screen, whether a slot
// was chosen or the screen was left.
class LoadScreenLeaving : public SaveLoadScreenTest,
                          public testing::WithParamInterface<const char*> {};

TEST_P(LoadScreenLeaving, KeepsNoThumbnail) {
  RunSql("Description",
         "UPDATE t_save SET line = 4, scriptName = './script/test.rvk5', "
         "Screen = './save/kari.png' WHERE id = 1;");
  RunLoad(0, GetParam());
  EXPECT_EQ(PageSlots[0].thumbnailPath, "./save/kari.png");
  for (KitHandle thumbnail : SlotThumbnails) EXPECT_LE(thumbnail, 0);
}

INSTANTIATE_TEST_SUITE_P(ChosenOrRightClick, LoadScreenLeaving,
                         testing::Values("f10 mouse move 500 200\nf12 mouse click left\n",
                                         "f12 mouse click right\n"));

TEST_F(SaveLoadScreenTest, RightClickReturnsWhereTheScreenWasOpenedFrom) {
  EXPECT_EQ(RunLoad(0, "f5 mouse click right\n"), 0) << "opened from the title";
  EXPECT_EQ(LoadSlotChosen, 0);
  EXPECT_TRUE(OutputHas(output_, u8"やあ、ただいま\n"));
}

// The exit button, clicked or with Enter: the save screen goes back to the story after its wait;
// the load screen goes back at once to where it was opened from.
struct ExitCase {
  const char* name;
  int state, returnTo;
  const char* press;
  int next;
  bool waited;
};

class ExitButton : public SaveLoadScreenTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitButton, AnswersWhereTheScreenGoes) {
  const ExitCase& c = GetParam();
  const std::string input = std::string("f3 mouse move 960 1060\n") + c.press;
  if (c.state == 4) {
    RunSave(input);
    EXPECT_EQ(ScreenState, c.next);
  } else {
    EXPECT_EQ(RunLoad(c.returnTo, input), c.next);
    EXPECT_EQ(LoadSlotChosen, 0);
  }
  EXPECT_EQ(OutputHas(output_, u8"やあ、ただいま\n"), c.waited);
  EXPECT_EQ(InputLock, 1);
}

INSTANTIATE_TEST_SUITE_P(
    SaveOrLoad, ExitButton,
    testing::Values(ExitCase{"SaveClicked", 4, 1, "f5 mouse click left\n", 1, true},
                    ExitCase{"SaveByEnter", 4, 1, "f5 key press Return\n", 1, true},
                    ExitCase{"LoadClickedFromTitle", 5, 0, "f5 mouse click left\n", 0, false},
                    ExitCase{"LoadByEnterFromStory", 5, 1, "f5 key press Return\n", 1, false}),
    [](const testing::TestParamInfo<ExitCase>& tested) { return std::string(tested.param.name); });

}  // namespace
