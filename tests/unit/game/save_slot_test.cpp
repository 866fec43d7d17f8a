// Saving into a slot and loading it back, on real database files: what a save stores, that a
// failure anywhere leaves the slot as it was, and that a load restores the scene or, when it
// cannot, leaves it alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/core/music.h"
#include "game/core/script_buffer.h"
#include "game/saves/save_data.h"
#include "game/scene/battle_overlay.h"
#include "game/scene/screen_effects.h"
#include "game/scene/stage.h"
#include "game/scene/transitions.h"
#include "game/story/backlog.h"
#include "game/story/choices.h"
#include "game/story/message_window.h"
#include "game/story/window_buttons.h"
#include "tests/unit/game/save_fixture.h"

namespace {

// Fixture shared by the slot tests: each test starts from SaveFixture's files, then StartKit runs
// before any scene call.
class SaveSlotTest : public SaveFixture {
 protected:
  // StartKit has to follow the base SetUp, because the scene helpers the tests call right after
  // rely on it.
  void SetUp() override {
    SaveFixture::SetUp();
    StartKit();
  }

  // A scene with a background, a character fading in, a two-line message, music, the past tint
  // and the battle overlay on with some of its lamps and the communication window.
  void BuildScene() {
    StoryAt(6);
    Image("bg.png", 16, 9);
    Image("riko.png", 4, 8);
    Image("comm.png", 4, 4);
    ASSERT_EQ(RegisterImage(1, "bg.png"), 0);
    ASSERT_EQ(RegisterImage(4, "riko.png"), 0);
    // Image 1 goes into display slot 1 as the background. Image 4 goes into slot 3 at 700,120,
    // still fading in.
    ASSERT_EQ(ShowOnStage(1, 1, 0, 0, kEntryKeepMode), 0);
    ASSERT_EQ(ShowOnStage(4, 3, 700, 120, kEntryFadeIn), 0);
    SetSlotBright(1, 255);
    // A brightness of 90 stands for a fade-in caught halfway. The load test expects 255 back, not
    // 90.
    SetSlotBright(3, 90);
    // The base 650,110 differs from the shown 700,120, so a load that mixed up orgx/orgy with x/y
    // would show.
    fixture::SetSlotBase(3, 650, 110);
    fixture::CountOnStage(1);
    ShowMessage("リコ", "三行目", "続きの行");
    StartMusic("./bgm/none.mp3", true);
    StartPastEffect();
    SetViewpoint(3);
    BattleOverlay o = usaArmer;
    o.SuppressionOn = 1;
    o.EcmOn = 1;
    o.CommOpen = 1;
    CopyTextField(o.CommImageName, "comm.png");
    o.EnemyFlag = 1;
    o.EnemyRotation = 45;
    o.EnemyCount = 3;
    o.Tags[4] = 9;
    // The second argument turns the overlay on, so its flags are stored. The off case is tested
    // separately.
    fixture::PutOverlay(o, true);
  }

  // Something else entirely: what a load must replace.
  static void OtherScene() {
    // Every part that BuildScene sets is set differently here. The click wait is cleared and a
    // blink wait held, so a load must restore ClickWait 1 and release WaitFlag.
    ClearDisplaySlots();
    fixture::EmptyImageRegistry();
    ShowMessage("誰か", "別の話");
    StopMusic();
    StopPastEffect();
    fixture::PutOverlay(BattleOverlay{}, false);
    JumpToScriptLine(1);
    ClearClickWait();
    HoldWait(WaitHolder::kBlink);
  }
};

TEST_F(SaveSlotTest, SaveThenLoadRestoresTheScene) {
  BuildScene();
  ASSERT_TRUE(SaveToSlot(100));
  EXPECT_EQ(SlotInt("line", "t_save", 100), 5);
  EXPECT_EQ(SlotText("SELECT Screen FROM t_save WHERE id = 100"), "./save/save100.png");
  EXPECT_EQ(ReadBytes("save/save100.png"), ReadBytes("save/kari.png")) << "the thumbnail";
  // From the range in the message, slot n owns rows (n-1)*20+1..n*20. Row 1983 is display slot 3,
  // which holds image 4.
  EXPECT_EQ(SlotInt("nodeId", "t_gvnode", 1983), 4) << "slot 100 owns rows 1981..2000";
  EXPECT_EQ(SlotInt("centerWhiteFlg", "t_save_detail", 100), -999) << "NULL without centre mode";
  EXPECT_EQ(QueryInt("Description", "SELECT currentLine FROM t_scenario"), 6)
      << "the read-through line";

  OtherScene();
  ASSERT_TRUE(LoadFromSlot(100));
  EXPECT_EQ(TheScriptBuffer.lineIndex, 6) << "the story goes on after the saved line";
  EXPECT_STREQ(TheScriptBuffer.nowScript, kScript);

  // Index 3 is the fourth registry entry, the one RegisterImage(4) filled.
  EXPECT_EQ(ImageRegistry[3].imageId, 4);
  EXPECT_STREQ(ImageRegistry[3].fileName, "riko.png");
  EXPECT_EQ(Slot(1).imageId, 1);
  EXPECT_EQ(Slot(3).imageId, 4);
  EXPECT_EQ(Slot(3).x, 700);
  EXPECT_EQ(Slot(3).mode, kSlotFadeIn);
  EXPECT_EQ(Slot(3).bright, 255) << "a slot that showed at all shows fully";
  // orgx and orgy are indexed from zero, so [2] belongs to display slot 3.
  EXPECT_EQ(orgx[2], 650);
  EXPECT_EQ(orgy[2], 110);
  EXPECT_EQ(OnStageCount, 1) << "the background does not count";

  EXPECT_STREQ(MessageState.shownSpeaker, "リコ");
  EXPECT_STREQ(MessageState.speakerName, "リコ");
  EXPECT_STREQ(MessageState.messageLines[0], "三行目");
  EXPECT_STREQ(MessageState.messageLines[1], "続きの行");
  // lastLine is zero-based, so 1 means the second message line. typingPos is that line's byte
  // length: the text is shown complete, not typed again.
  EXPECT_EQ(MessageState.lastLine, 1);
  EXPECT_EQ(MessageState.typingPos, static_cast<int>(std::strlen("続きの行")));
  ASSERT_NE(NewestBacklogEntry(), nullptr);
  EXPECT_STREQ(NewestBacklogEntry()->entryLines[1], "続きの行");

  EXPECT_STREQ(BgmName, "./bgm/none.mp3");
  EXPECT_TRUE(PastActive);
  EXPECT_EQ(ScreenEffect, 1);
  EXPECT_EQ(Viewpoint, 3);
  EXPECT_TRUE(OverlayActive);
  EXPECT_TRUE(usaArmer.SuppressionOn);
  EXPECT_TRUE(usaArmer.EcmOn);
  EXPECT_FALSE(usaArmer.HighFrationOn);
  EXPECT_TRUE(usaArmer.CommOpen);
  EXPECT_STREQ(usaArmer.CommImageName, "comm.png");
  EXPECT_EQ(usaArmer.EnemyRotation, 45);
  EXPECT_EQ(usaArmer.EnemyCount, 3);
  EXPECT_EQ(usaArmer.Tags[4], 9);
  EXPECT_EQ(ClickWait, 1);
  EXPECT_EQ(WaitFlag, 0);
}

TEST_F(SaveSlotTest, TextsWithQuotesAndSqlAreStoredAsTheyAre) {
  StoryAt(3);
  // Single quotes, an injected statement and double quotes are each saved and loaded in turn.
  const char* const texts[] = {"O'Brien", "it's '); DROP TABLE t_save; --", "\"q\" ''"};
  for (const char* text : texts) {
    ShowMessage(text, text);
    ASSERT_TRUE(SaveToSlot(7)) << text;
    OtherScene();
    ASSERT_TRUE(LoadFromSlot(7)) << text;
    // The expected speaker is the text cut to its first 20 bytes, while the message line must come
    // back whole.
    EXPECT_STREQ(MessageState.shownSpeaker, std::string(text).substr(0, 20).c_str());
    EXPECT_STREQ(MessageState.messageLines[0], text);
  }
  // t_save still has its 100 rows, so the DROP TABLE text never ran as SQL.
  EXPECT_EQ(QueryInt("Description", "SELECT count(*) FROM t_save"), 100);
}

TEST_F(SaveSlotTest, OverlayOffStoresNoFlagsButKeepsItsValues) {
  StoryAt(3);
  // SuppressionOn is set although the overlay is put in off. The flag sum below must still be 0,
  // while the plain values are kept.
  BattleOverlay off = usaArmer;
  off.SuppressionOn = 1;
  off.EnemyRotation = 12;
  off.ZoomRect = {1, 2, 3, 4};
  CopyTextField(off.ZoomTag, "pointed,1,2,3,4");
  fixture::PutOverlay(off, false);
  ASSERT_TRUE(SaveToSlot(2));
  EXPECT_EQ(QueryInt("Description",
                     "SELECT sp_flg + sb_flg + hf_flg + ecm_flg + arm_flg + "
                     "zw_flg + cw_flg + rad_flg + eum_flg + alartFlg FROM t_usa "
                     "WHERE sv_id = 2"),
            0);
  EXPECT_EQ(SlotInt("enm_rot", "t_usa", 2, "sv_id"), 12);
  EXPECT_EQ(SlotInt("zh", "t_usa", 2, "sv_id"), 4);
  EXPECT_EQ(SlotText("SELECT zoomTag FROM t_usa WHERE sv_id = 2"), "pointed,1,2,3,4");
}

TEST_F(SaveSlotTest, LongMusicNameIsSavedWhole) {
  StoryAt(3);
  // The name is 6 + 110 + 4 = 120 characters.
  const std::string name = "./bgm/" + std::string(110, 'm') + ".mp3";
  StartMusic(name.c_str(), true);
  ASSERT_TRUE(SaveToSlot(5));
  EXPECT_EQ(SlotText("SELECT BGM FROM t_save_detail WHERE id = 5"), name);
}

// Any failing row undoes the whole save: the slot keeps the save made before, its thumbnail is
// not replaced and its page record stays.
TEST_F(SaveSlotTest, AFailureAnywhereRollsTheWholeSaveBack) {
  // Each case breaks one write of the save. A trigger makes an update abort, and a deleted row
  // leaves an update with nothing to change.
  struct Case {
    const char* what;
    const char* sql;
  } const cases[] = {
      {"t_save", "CREATE TRIGGER f BEFORE UPDATE ON t_save BEGIN SELECT RAISE(ABORT, 'x'); END;"},
      {"t_save_detail",
       "CREATE TRIGGER f BEFORE UPDATE ON t_save_detail BEGIN SELECT RAISE(ABORT, 'x'); END;"},
      {"t_usa", "CREATE TRIGGER f BEFORE UPDATE ON t_usa BEGIN SELECT RAISE(ABORT, 'x'); END;"},
      {"t_gnode row 5",
       "CREATE TRIGGER f BEFORE UPDATE ON t_gnode WHEN NEW.id = 265 "
       "BEGIN SELECT RAISE(ABORT, 'x'); END;"},
      {"t_gvnode last row",
       "CREATE TRIGGER f BEFORE UPDATE ON t_gvnode WHEN NEW.id = 280 "
       "BEGIN SELECT RAISE(ABORT, 'x'); END;"},
      {"t_effect",
       "CREATE TRIGGER f BEFORE UPDATE ON t_effect BEGIN SELECT RAISE(ABORT, 'x'); END;"},
      {"t_scenario",
       "CREATE TRIGGER f BEFORE UPDATE ON t_scenario BEGIN SELECT RAISE(ABORT, 'x'); END;"},
      {"a missing t_gvnode row", "DELETE FROM t_gvnode WHERE id = 270;"},
      {"a missing t_effect row", "DELETE FROM t_effect WHERE svId = 14;"},
  };
  // Slot 14 owns rows 261..280. Row 265 is its fifth registry row and 280 its last display row.
  StoryAt(3);
  ShowMessage("カイ", "最初のセーブ");
  ASSERT_TRUE(SaveToSlot(14));
  const std::string firstPicture = ReadBytes("save/save14.png");
  // The screen picture changes after the first save, so a thumbnail replaced by the failed save
  // would no longer match firstPicture.
  Image("save/kari.png", 5, 5);  // the screen now looks different
  for (const Case& c : cases) {
    RunSql("Description", c.sql);
    JumpToScriptLine(7);
    ShowMessage("リコ", "二度目のセーブ");
    Image("riko.png", 4, 8);
    // RegisterImage(2) would write image data into row 262. Finding 0 there shows the row was
    // rolled back.
    RegisterImage(2, "riko.png");
    EXPECT_FALSE(SaveToSlot(14)) << c.what;
    EXPECT_EQ(SlotInt("line", "t_save", 14), 2) << c.what;
    EXPECT_EQ(SlotText("SELECT message FROM t_save_detail WHERE id = 14"), Utf8(u8"最初のセーブ"))
        << c.what;
    EXPECT_EQ(SlotInt("nodeId", "t_gnode", 262), 0) << c.what;
    EXPECT_EQ(QueryInt("Description", "SELECT currentLine FROM t_scenario"), 3) << c.what;
    EXPECT_EQ(ReadBytes("save/save14.png"), firstPicture) << c.what;
    EXPECT_EQ(PageSlots[3].line, 2) << c.what;
    EXPECT_STREQ(PageSlots[3].messageHead, "最初のセーブ") << c.what;
    // Put the database back for the next case.
    RunSql("Description", "DROP TRIGGER IF EXISTS f;");
    // OR IGNORE leaves rows that still exist untouched, so one statement restores whichever row a
    // case deleted.
    RunSql("Description",
           "INSERT OR IGNORE INTO t_gvnode VALUES (270, 14, 0, 0, 0, 0, 0, 0, 0, 0);"
           "INSERT OR IGNORE INTO t_effect VALUES (14, 0, 0, 0);");
  }
}

TEST_F(SaveSlotTest, WithoutTheDatabaseASaveFailsAndCreatesNothing) {
  StoryAt(3);
  // With the database file removed, the save must fail without creating it again or writing a
  // thumbnail.
  std::filesystem::remove("Description");
  EXPECT_FALSE(SaveToSlot(1));
  EXPECT_FALSE(std::filesystem::exists("Description"));
  EXPECT_FALSE(std::filesystem::exists("save/save1.png"));
  // Slot numbers past either end of the slots fail too.
  EXPECT_FALSE(SaveToSlot(101));
  EXPECT_FALSE(SaveToSlot(-3));
}

TEST_F(SaveSlotTest, ALoadThatCannotBeMadeKeepsTheScene) {
  StoryAt(3);
  ShowMessage("カイ", "ここまで");
  ASSERT_TRUE(SaveToSlot(9));
  // Slot 9 now names a script file that does not exist, and slot 8 loses its t_usa row.
  RunSql("Description",
         "UPDATE t_save SET scriptName = './script/gone.rvk5' WHERE id = 9;"
         "DELETE FROM t_usa WHERE sv_id = 8;");
  Image("bg.png", 16, 9);
  RegisterImage(1, "bg.png");
  ShowOnStage(1, 1, 0, 0, kEntryKeepMode);
  ShowMessage("リコ", "今の場面");
  JumpToScriptLine(4);
  // Two slots with broken rows and two numbers outside the slots. After each failed load the
  // message, stage, script and line must be the ones set just above.
  for (int slot : {8, 9, 0, 101}) {
    EXPECT_FALSE(LoadFromSlot(slot)) << slot;
    EXPECT_STREQ(MessageState.messageLines[0], "今の場面") << slot;
    EXPECT_EQ(Slot(1).imageId, 1) << slot;
    EXPECT_STREQ(TheScriptBuffer.nowScript, kScript) << slot;
    EXPECT_EQ(TheScriptBuffer.lineIndex, 4) << slot;
  }
}

// A stored line outside the script resumes within it, even at the ends of the number range.
TEST_F(SaveSlotTest, AStoredLineOutsideTheScriptResumesWithinIt) {
  StoryAt(3);
  ASSERT_TRUE(SaveToSlot(2));
  const struct {
    const char* line;
    int expected;
  } cases[] = {{"2147483647", static_cast<int>(TheScriptBuffer.lines.Stored())},
               {"-2147483648", 0},
               {"-2", 0},
               {"-1", 1}};  // the first line's own mark
  for (const auto& c : cases) {
    RunSql("Description", std::string("UPDATE t_save SET line = ") + c.line + " WHERE id = 2;");
    ASSERT_TRUE(LoadFromSlot(2)) << c.line;
    EXPECT_EQ(TheScriptBuffer.lineIndex, c.expected) << c.line;
  }
}

// Stage rows written by hand: ids and slots outside 1..20 are skipped, a slot that was leaving
// comes back empty, a shake comes back still, a fade-in starts again.
TEST_F(SaveSlotTest, StageRowsAreCheckedAndAnimationsSettle) {
  StoryAt(3);
  ASSERT_TRUE(SaveToSlot(1));
  Image("a.png", 4, 4);
  // Registry rows 1..8 get image ids 1..8, and row 9 gets 31, which no entry may take. Display
  // rows 5 and 7 name slots 21 and -1, and row 6 names image 25, so none of them fills a slot.
  RunSql("Description",
         "UPDATE t_gnode SET nodeId = id, graphName = 'a.png' WHERE id BETWEEN 1 AND 8;"
         "UPDATE t_gnode SET nodeId = 31 WHERE id = 9;"
         "UPDATE t_gvnode SET nodeId = 2, graphId = 2, bright = 0, mode = 3 WHERE id = 1;"
         "UPDATE t_gvnode SET nodeId = 3, graphId = 3, bright = 5, mode = 2 WHERE id = 2;"
         "UPDATE t_gvnode SET nodeId = 4, graphId = 4, bright = 5, mode = 9 WHERE id = 3;"
         "UPDATE t_gvnode SET nodeId = 5, graphId = 5, bright = 0, mode = 1 WHERE id = 4;"
         "UPDATE t_gvnode SET nodeId = 6, graphId = 21, bright = 5 WHERE id = 5;"
         "UPDATE t_gvnode SET nodeId = 25, graphId = 6, bright = 5 WHERE id = 6;"
         "UPDATE t_gvnode SET nodeId = 7, graphId = -1, bright = 5 WHERE id = 7;"
         "UPDATE t_gvnode SET nodeId = 8, graphId = 8, bright = 5, mode = 11 WHERE id = 8;");
  ASSERT_TRUE(LoadFromSlot(1));
  EXPECT_EQ(ImageRegistry[7].imageId, 8);
  for (const ImageRegistryEntry& entry : ImageRegistry) EXPECT_NE(entry.imageId, 31);
  EXPECT_EQ(Slot(2).imageId, 2);
  EXPECT_EQ(Slot(2).mode, kSlotStatic) << "a shake comes back still";
  EXPECT_EQ(Slot(3).slotNumber, 0) << "a fade-out has ended";
  EXPECT_EQ(Slot(4).slotNumber, 0) << "a fade-out has ended";
  EXPECT_EQ(Slot(5).mode, kSlotFadeIn);
  // The fade-in starts again from brightness 0, as stored.
  EXPECT_EQ(Slot(5).bright, 0);
  EXPECT_EQ(Slot(6).slotNumber, 0) << "image id 25 does not exist";
  EXPECT_EQ(Slot(8).mode, kSlotStatic) << "a zoom comes back still";
  EXPECT_EQ(Slot(8).bright, 255);
  // Only slots 2, 5 and 8 are filled after the checks above.
  EXPECT_EQ(OnStageCount, 3);
}

TEST_F(SaveSlotTest, MusicAndLastingEffectsOfTheSlot) {
  struct Case {
    const char* music;
    const char* flags;  // dash, past, blue
    const char* expectedName;
    int effect;
  } const cases[] = {
      {"", "0, 0, 0", "NULL", 0},
      {"NULL", "1, 0, 0", "NULL", 6},
      {"./bgm/x.mp3", "0, 1, 0", "./bgm/x.mp3", 1},
      {"./bgm/x.mp3", "1, 1, 1", "./bgm/x.mp3", 8},
  };
  StoryAt(3);
  ASSERT_TRUE(SaveToSlot(3));
  for (const Case& c : cases) {
    RunSql("Description", "UPDATE t_save_detail SET BGM = '" + std::string(c.music) +
                              "', Effect = 5 WHERE id = 3;"
                              "UPDATE t_effect SET (dash, past, blue) = (" +
                              c.flags + ") WHERE svId = 3;");
    // Other music is playing before each load, so the load must replace or stop it.
    StartMusic("./bgm/old.mp3", true);
    ASSERT_TRUE(LoadFromSlot(3));
    EXPECT_STREQ(BgmName, c.expectedName) << c.music;
    if (c.music[0] == '\0') {
      EXPECT_EQ(BgmHandle, -1);
    }
    EXPECT_EQ(ScreenEffect, c.effect) << c.flags << ": a saved blood flash is not restarted";
  }
}

}  // namespace

namespace {

// After a background change with a second token the registry is empty while the characters stay;
// the blurred background and the character both come back, the background blurred again.
TEST_F(SaveSlotTest, TheStageAfterABackgroundChangeComesBackAsShown) {
  StoryAt(3);
  Image("bg.png", 16, 9);
  Image("riko.png", 4, 8);
  ASSERT_EQ(RegisterImage(3, "riko.png"), 0);
  ASSERT_EQ(ShowOnStage(3, 4, 700, 120, kEntryFadeIn), 0);
  SetSlotBright(4, 255);
  // After this command the registry is empty, but the character in slot 4 stays on screen.
  ExecuteScriptLine("@@back,bg.png,pout");
  ASSERT_EQ(ImageRegistry[2].imageId, 0) << "the change empties the registry";
  SetSlotBright(1, 255);
  UpdateStage();
  ASSERT_TRUE(Slot(1).blurred);
  ASSERT_TRUE(SaveToSlot(4));
  // Slot 4 owns rows 61..80. Registry row 63 still stores image 3 although the registry was
  // emptied, and display row 61 stores slot 1's blurred fade-in.
  EXPECT_EQ(SlotInt("nodeId", "t_gnode", 63), 3);
  EXPECT_EQ(SlotInt("mode", "t_gvnode", 61), kSlotBlurFadeIn);

  ClearDisplaySlots();
  fixture::EmptyImageRegistry();
  ASSERT_TRUE(LoadFromSlot(4));
  EXPECT_EQ(Slot(4).imageId, 3);
  // A positive image handle shows the character's picture was loaded again from riko.png, not only
  // its id.
  EXPECT_GT(Slot(4).image, 0);
  EXPECT_EQ(Slot(4).x, 700);
  EXPECT_STREQ(Slot(4).fileName, "riko.png");
  EXPECT_EQ(Slot(1).mode, kSlotBlurFadeIn);
  UpdateStage();
  EXPECT_TRUE(Slot(1).blurred);
  EXPECT_EQ(Slot(1).bright, 255);
}

// The stored line is the last line run; the first line of a script is stored so that the slot
// still counts as filled, and every save goes on from the line after it.
TEST_F(SaveSlotTest, EveryLineFillsTheSlotAndLoadsToTheNextLine) {
  for (int lineIndex : {1, 2, 6}) {
    StoryAt(lineIndex);
    ShowMessage("カイ", "一行目");
    ASSERT_TRUE(SaveToSlot(2)) << lineIndex;
    EXPECT_NE(SlotInt("line", "t_save", 2), 0) << lineIndex;
    // On page 0, SlotHasData[1] belongs to slot 2.
    QuerySavePage(0);
    EXPECT_EQ(SlotHasData[1], 1) << lineIndex;
    JumpToScriptLine(7);
    ASSERT_TRUE(LoadFromSlot(2)) << lineIndex;
    EXPECT_EQ(TheScriptBuffer.lineIndex, lineIndex);
  }
}

TEST_F(SaveSlotTest, ASaveAtAPendingChoiceLoadsWithTheChoicePending) {
  WriteScript("script/choice.rvk5",
              {"@@message,前$emp$emp", "@@select,右へ@@right,左へ@@left", "@@label right",
               "@@message,右$emp$emp", "@@label left", "@@message,左$emp$emp"},
              {});
  ASSERT_EQ(LoadStoryScript("./script/choice.rvk5"), 0);
  // Running the select line makes the choice pending before the save, as a player would see it.
  ExecuteScriptLine(TheScriptBuffer.lines[1]);
  JumpToScriptLine(2);
  ASSERT_EQ(ChoicePending, 1);
  ShowMessage("mess", "前");
  ASSERT_TRUE(SaveToSlot(5));

  ClearChoice();
  JumpToScriptLine(6);
  ASSERT_TRUE(LoadFromSlot(5));
  EXPECT_EQ(ChoicePending, 1);
  EXPECT_EQ(ChoiceOverlayShown, 1);
  // Index 1 is the second option, "左へ".
  EXPECT_STREQ(ChoiceOverlayTexts[1], "左へ");
  EXPECT_EQ(TheScriptBuffer.lineIndex, 2);
  EXPECT_EQ(ClickWait, 0) << "the pick goes on with the story as before the save";

  // A save past the choice loads with none.
  ClearChoice();
  JumpToScriptLine(4);
  ASSERT_TRUE(SaveToSlot(5));
  ASSERT_TRUE(LoadFromSlot(5));
  EXPECT_EQ(ChoicePending, 0);
  EXPECT_EQ(ClickWait, 1);
}

// A slide comes back as it was saved, its still curtain (0 and 6) included; a direction no
// command can set ends the slide.
TEST_F(SaveSlotTest, TheSlideComesBackWithItsDirection) {
  Image("slide.png", 16, 9);
  StoryAt(3);
  const struct {
    int saved;
    int loaded;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 5}, {6, 6}, {7, 1}, {-1, 1}};
  for (const auto& c : cases) {
    StartSlideTransition("slide.png", 2, 5);
    ASSERT_TRUE(SaveToSlot(6));
    RunSql("Description",
           "UPDATE t_save_detail SET attack = " + std::to_string(c.saved) + " WHERE id = 6;");
    // The slide is ended before the load, so a restored direction and image can only come from the
    // slot.
    StartSlideTransition("", 1, 0);  // the slide ends before the load
    ASSERT_TRUE(LoadFromSlot(6)) << c.saved;
    EXPECT_EQ(SlideDirection, c.loaded) << c.saved;
    if (c.loaded != 1) {
      EXPECT_STREQ(EffectImage, "slide.png") << c.saved;
      EXPECT_GT(SlideImage, 0) << c.saved;
    }
  }
}

// Makes a 440 Hz tone of the given length with ffmpeg through the shell. It returns true only when
// the command exits with 0, so the test stops early where ffmpeg is missing.
bool MakeTone(const std::string& file, double seconds) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=" +
      std::to_string(seconds) + "' -c:a libvorbis '" + file + "'";
  return std::system(command.c_str()) == 0;
}

// The loaded music plays at its level although a fade of the music before it was running, and
// the load writes only its own trace lines.
TEST_F(SaveSlotTest, TheLoadedMusicPlaysThroughAFadeThatWasRunning) {
  ASSERT_TRUE(MakeTone("bgm/song.ogg", 2.0));
  StoryAt(3);
  StartMusic("./bgm/song.ogg", true);
  ASSERT_TRUE(SaveToSlot(8));
  StartMusic("./bgm/song.ogg", true);
  // The handle of the music that starts fading is kept, to check afterwards that the load stopped
  // it.
  const KitHandle fading = BgmHandle;
  StartMusicFade();
  for (int pass = 0; pass < 5; ++pass) StepMusicFade();
  ASSERT_EQ(BgmFading, 1);

  testing::internal::CaptureStdout();
  ASSERT_TRUE(LoadFromSlot(8));
  const std::string out = testing::internal::GetCapturedStdout();
  // The load must not print the usual start-music line. It prints its own line naming the loaded
  // music.
  EXPECT_EQ(out.find(Utf8(u8"をBGMとして流すよ")), std::string::npos) << out;
  EXPECT_NE(out.find(Utf8(u8"読み込んだBGM名は./bgm/song.oggだね")), std::string::npos) << out;
  EXPECT_EQ(BgmFading, 0);
  EXPECT_EQ(IsSoundPlaying(fading), -1) << "the fading music is gone";
  // Stepping the fade 200 times must leave the loaded music playing, since the load cleared
  // BgmFading.
  for (int pass = 0; pass < 200; ++pass) StepMusicFade();
  EXPECT_STREQ(BgmName, "./bgm/song.ogg");
  EXPECT_EQ(IsSoundPlaying(BgmHandle), 1);
}

// A thumbnail that cannot be written leaves the slot without a picture, never with an older
// save's: the old file goes, the row names none, and the trace says why.
TEST_F(SaveSlotTest, ASlotWhoseThumbnailFailedShowsNoPicture) {
  // Two ways the thumbnail cannot be written. The screen picture is removed, or save5.png becomes
  // a directory with a child, so no file can take its place.
  const struct {
    const char* what;
    void (*breakIt)();
  } cases[] = {
      {"no picture of the screen", [] { std::filesystem::remove("save/kari.png"); }},
      {"the thumbnail's place cannot be written",
       [] {
         std::filesystem::remove("save/save5.png");
         std::filesystem::create_directories("save/save5.png/taken");
       }},
  };
  for (const auto& c : cases) {
    // remove_all clears the directory the previous case left behind, so the first save can write
    // the thumbnail again.
    std::filesystem::remove_all("save/save5.png");
    Image("save/kari.png", 8, 8);
    StoryAt(3);
    ShowMessage("カイ", "絵のあるセーブ");
    ASSERT_TRUE(SaveToSlot(5)) << c.what;
    ASSERT_TRUE(std::filesystem::is_regular_file("save/save5.png")) << c.what;

    c.breakIt();
    ShowMessage("リコ", "絵のないセーブ");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SaveToSlot(5)) << c.what << ": the rows are stored all the same";
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(Utf8(u8"サムネイル./save/save5.pngを作れなかった")), std::string::npos)
        << c.what << out;
    EXPECT_FALSE(std::filesystem::is_regular_file("save/save5.png")) << c.what;
    EXPECT_EQ(SlotText("SELECT Screen FROM t_save WHERE id = 5"), "") << c.what;
    EXPECT_EQ(SlotText("SELECT message FROM t_save WHERE id = 5"), Utf8(u8"絵のないセーブ"))
        << c.what;
    // SlotThumbnails[4] belongs to slot 5. A value of 0 or below means no picture is loaded.
    EXPECT_LE(SlotThumbnails[4], 0) << c.what;

    QuerySavePage(0);
    EXPECT_EQ(SlotHasData[4], 1) << c.what;
    EXPECT_LE(SlotThumbnails[4], 0) << c.what << ": the page shows no picture";
  }
}

TEST_F(SaveSlotTest, TheHeaderTraceQuotesTextsAsSqlLiterals) {
  StoryAt(3);
  ShowMessage("O'Brien", "it's");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(SaveToSlot(7));
  const std::string out = testing::internal::GetCapturedStdout();
  // Each single quote is doubled in the trace. The stored line is 2 from StoryAt(3), and month and
  // day are 0 because no scene set them.
  EXPECT_NE(out.find("update t_save set name = 'O''Brien', message = 'it''s', month = 0, "
                     "day = 0, line = 2, scriptName = './script/test.rvk5', "
                     "Screen = './save/save7.png' where id = 7 \n"),
            std::string::npos)
      << out;
}

}  // namespace
