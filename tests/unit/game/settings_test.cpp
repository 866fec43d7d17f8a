// The settings row: what a read makes of each column, the volume rule, the defaults and the
// store, on a real "Description" file.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "game/core/game_state.h"
#include "game/core/music.h"
#include "game/core/settings.h"
#include "unit/game/work_dir.h"

namespace {

// Reads a row after setting the columns of the SET clause on a default row.
void ReadRow(const std::string& assignments) {
  // Both statements go in one call: the first writes the default columns back, so each case sees
  // only its own SET clause and never one left by an earlier case.
  RunSql("Description",
         "UPDATE t_parameter SET dgm_vol = 5, se_vol = 5, main_vol = 10, "
         "window_size = 1, window_pct = 5, mouse_design = 1, mouse_auto = 0, "
         "speed = 2, font = '', skip = 0;"
         "UPDATE t_parameter SET " +
             assignments + ";");
  // LoadSettings prints traces; the capture is read and dropped so that only the checks report.
  testing::internal::CaptureStdout();
  LoadSettings();
  testing::internal::GetCapturedStdout();
}

// One table case: assignments is the SET clause, before sets game state the read may have to keep
// and may be null, and check runs after the read.
struct RowCase {
  std::string assignments;
  std::function<void()> before;
  std::function<void()> check;
};

// The cases share one database and the game's globals and run in order, so a case that expects a
// value kept sets it in before rather than relying on the case above.
TEST(SettingsRow, Table) {
  WorkDir dir;
  // The values follow the columns ReadRow names, dgm_vol first and skip tenth, then two further
  // columns.
  MakeSettingsRow("5, 5, 10, 1, 5, 1, 0, 2, '', 0, 0, ''");
  const RowCase cases[] = {
      {"window_pct = 11", nullptr,
       [] {
         // 11 is past the top level 10, and the level reads as 5; the alpha is then 255 * 5 / 10 =
         // 127.5, truncated to 127.
         EXPECT_EQ(OpacityLevel, 5);
         EXPECT_EQ(WindowAlpha, 127);
       }},
      {"window_pct = -1", nullptr, [] { EXPECT_EQ(OpacityLevel, 5); }},
      {"window_pct = 10", nullptr, [] { EXPECT_EQ(WindowAlpha, 255); }},
      {"window_pct = 0", nullptr, [] { EXPECT_EQ(WindowAlpha, 0); }},
      {"speed = 4", [] { SetFrameDelay(30); },
       [] {
         EXPECT_EQ(FrameDelay, 30) << "an unknown speed keeps the wait";
         // The text speed still changes: 4 comes out as 3, the highest speed, and the most
         // negative int below comes out as 1.
         EXPECT_EQ(TextSpeed, 3);
       }},
      {"speed = -2147483648", [] { SetFrameDelay(10); },
       [] {
         EXPECT_EQ(FrameDelay, 10);
         EXPECT_EQ(TextSpeed, 1);
       }},
      {"speed = 1", nullptr, [] { EXPECT_EQ(FrameDelay, 5); }},
      {"speed = 3", nullptr, [] { EXPECT_EQ(FrameDelay, 30); }},
      {"speed = 2", nullptr,
       [] {
         // Speeds 1, 2 and 3 give frame waits of 5, 10 and 30; only a speed among these moves the
         // wait.
         EXPECT_EQ(FrameDelay, 10);
         EXPECT_EQ(TextSpeed, 2);
       }},
      {"mouse_design = 2, mouse_auto = 1, skip = 1", nullptr,
       [] {
         EXPECT_EQ(CustomCursor, 0) << "only 1 means on";
         EXPECT_EQ(CursorAutoHide, 1);
         EXPECT_EQ(SkipReadOnly, 1);
       }},
      // A window size read while in full screen sets the window's back buffer, not the mode.
      {"window_size = 2", [] { RecordWindowSize(3, 0, 0); },
       [] {
         // Size 2 is 960 x 540; the scales are the width over 1920, so 960 / 1920 = 0.5.
         EXPECT_EQ(ScreenWidth, 960);
         EXPECT_EQ(ScreenHeight, 540);
         EXPECT_DOUBLE_EQ(ScaleX, 0.5);
         EXPECT_EQ(FullScreenFlag, 0);
       }},
      {"window_size = 3", nullptr,
       [] {
         EXPECT_EQ(ScreenWidth, 1920);
         EXPECT_EQ(FullScreenFlag, 1);
         EXPECT_DOUBLE_EQ(ScaleY, 1.0);
       }},
      // An unknown size changes no size; the field names the size in force.
      {"window_size = 9", [] { RecordWindowSize(1, 1280, 720); },
       [] {
         EXPECT_EQ(WindowSizeLevel, 1);
         EXPECT_EQ(ScreenWidth, 1280);
       }},
      {"window_size = -2147483648", [] { RecordWindowSize(2, 960, 540); },
       [] {
         EXPECT_EQ(WindowSizeLevel, 2);
         EXPECT_EQ(ScreenWidth, 960);
       }},
      {"window_size = 0", [] { RecordWindowSize(3, 1920, 1080); },
       [] {
         // 0 lies outside sizes 1 to 3, as 9 does, so the full-screen size recorded before stays.
         EXPECT_EQ(WindowSizeLevel, 3);
         EXPECT_EQ(FullScreenFlag, 1);
       }},
      {"dgm_vol = 11, se_vol = 0, main_vol = 7", nullptr,
       [] {
         EXPECT_EQ(BgmVolume, 255) << "a level above 10 is read as 10";
         EXPECT_EQ(SeVolume, 0);
         EXPECT_EQ(MasterLevel, 7);
       }},
      {Utf8(u8"font = 'ＭＳ ゴシック'"), nullptr, [] { EXPECT_STREQ(FontName, "ＭＳ ゴシック"); }},
      {"dgm_vol = NULL, window_pct = NULL, speed = NULL, font = NULL", [] { SetFrameDelay(10); },
       [] {
         // Each NULL reads as 0 or empty: BGM level 0 and alpha 0, and speed 0 matches no known
         // speed, so the wait set before stays.
         EXPECT_EQ(BgmLevel, 0);
         EXPECT_EQ(WindowAlpha, 0);
         EXPECT_EQ(FrameDelay, 10);
         EXPECT_STREQ(FontName, "");
       }},
      {"dgm_vol = 99999999999, se_vol = -99999999999, main_vol = 2147483647", nullptr,
       [] {
         // Values beyond the int range are clamped to 0 or 10 rather than wrapped, and SE level 0
         // gives volume 0.
         EXPECT_EQ(BgmLevel, 10);
         EXPECT_EQ(SeLevel, 0);
         EXPECT_EQ(MasterLevel, 10);
         EXPECT_EQ(SeVolume, 0);
       }},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.assignments);
    if (c.before) c.before();
    ReadRow(c.assignments);
    c.check();
  }
}

TEST(SettingsRow, MissingDatabaseKeepsValuesAndIsNotCreated) {
  WorkDir dir;
  // A level other than the default lets the check below show that the failed read left it as it
  // was.
  SetSoundLevel(kMasterLevel, 3);
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadSettings(), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"ごめんね失敗したみたいだ\n"));
  EXPECT_TRUE(OutputHas(out, u8"失敗……？そんなはずは……\n"));
  EXPECT_TRUE(OutputHas(out, u8"開けたら〆る……だね\n"));
  EXPECT_EQ(MasterLevel, 3);
  EXPECT_FALSE(std::filesystem::exists("Description"));
}

TEST(SettingsRow, ReadTraces) {
  WorkDir dir;
  MakeSettingsRow("5, 5, 10, 1, 5, 1, 0, 2, 'Face', 0, 0, ''");
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadSettings(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"実験は成功だね\n"));
  EXPECT_TRUE(OutputHas(
      out, u8"設定を読み込んでおいたよ\n読み込んだフォント名はFaceだけどあってるかな？\n"));
  EXPECT_TRUE(OutputHas(out, u8"開けたら〆る……だね\n"));
}

TEST(Volumes, LevelsAndMasterFactor) {
  const int volumes[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  // Each level's volume is 255 * level / 10 truncated, so odd levels lose a half: level 3 is 76.5,
  // read as 76.
  for (int level = 0; level <= 10; ++level) EXPECT_EQ(VolumeOfLevel(level), volumes[level]);
  // AppliedVolume scales a volume by the master level over 10 and truncates: 127 * 7 / 10 = 88.9
  // gives 88, and 102 * 3 / 10 = 30.6 gives 30.
  EXPECT_EQ(AppliedVolume(7, 127), 88);
  EXPECT_EQ(AppliedVolume(7, 153), 107);
  EXPECT_EQ(AppliedVolume(0, 255), 0);
  EXPECT_EQ(AppliedVolume(10, 255), 255);
  EXPECT_EQ(AppliedVolume(3, 102), 30);
}

TEST(Volumes, SeLevelClampsAndMasterAppliesToBoth) {
  SetSoundLevel(kMasterLevel, 7);
  testing::internal::CaptureStdout();
  // Level 11 is clamped to volume 255, and the trace shows that volume after master 7: 255 * 7 /
  // 10 = 178.5, printed as 178.
  SetSeLevel(11);
  EXPECT_EQ(SeVolume, 255);
  SetSeLevel(-2);
  EXPECT_EQ(SeVolume, 0);
  EXPECT_EQ(SeLevel, 5) << "the caller stores the level";
  SetSeLevel(6);  // 153
  // ApplyMasterVolume then scales both stored volumes: BGM 127 * 7 / 10 = 88 and SE 153 * 7 / 10 =
  // 107, as the traces below check.
  ASSERT_EQ(BgmVolume, 127);
  ApplyMasterVolume(7);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"SEのレベルを11 音量を178に変えたよ\n"));
  EXPECT_TRUE(OutputHas(out, u8"SEのレベルを-2 音量を0に変えたよ\n"));
  EXPECT_TRUE(OutputHas(out, u8"BGMの音量を88に変えたよ\n"));
  EXPECT_TRUE(OutputHas(out, u8"SEの音量を107に変えたよ\n"));
  EXPECT_EQ(MasterLevel, 7) << "the caller stores the master level";
}

TEST(Settings, ResetPutsBackTheDefaults) {
  // Every setting is moved off its default first, so each check below sees what the reset wrote.
  for (SoundLevelKind kind : {kMasterLevel, kMusicLevel, kEffectLevel}) SetSoundLevel(kind, 1);
  SetOpacityLevel(1);
  SetSwitch(kCustomCursorSwitch, false);
  SetSwitch(kAutoHideSwitch, true);
  SetTextSpeed(3);
  SetSwitch(kSkipReadOnlySwitch, true);
  RecordWindowSize(2, 0, 0);
  testing::internal::CaptureStdout();
  ResetSettings();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(MasterLevel, 10);
  EXPECT_EQ(BgmLevel, 5);
  EXPECT_EQ(BgmVolume, 127);
  EXPECT_EQ(SeLevel, 5);
  EXPECT_EQ(SeVolume, 127);
  EXPECT_EQ(OpacityLevel, 10);
  EXPECT_EQ(WindowAlpha, 255);
  EXPECT_EQ(CustomCursor, 1);
  EXPECT_EQ(CursorAutoHide, 0);
  EXPECT_EQ(TextSpeed, 2);
  EXPECT_EQ(FrameDelay, 10);
  EXPECT_FLOAT_EQ(BgmFadeStep, 127 / 15.0f);
  EXPECT_EQ(SkipReadOnly, 0);
  EXPECT_EQ(WindowSizeLevel, 2) << "the window size is not a setting the reset touches";
}

// A hostile row read and stored again comes back within the ranges, whatever it held.
TEST(Settings, AHostileRowIsStoredBackSane) {
  WorkDir dir;
  MakeSettingsRow(
      "-2147483648, 2147483647, 99999999999, -2147483648, 2147483647, 1, 0, "
      "2147483647, '', 0, 0, ''");
  // The row's window_size is an unknown size, so the size recorded here, 1, is what the store
  // writes back.
  RecordWindowSize(1, 1280, 720);
  testing::internal::CaptureStdout();
  ASSERT_EQ(LoadSettings(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"設定のdgm_vol -2147483648 は範囲外だから0にするね"));
  ASSERT_TRUE(StoreSettings());
  // Stored back: dgm_vol clamped to 0, se_vol and main_vol to 10, window_pct back to 5 and speed
  // to 3.
  EXPECT_EQ(QueryInt("Description",
                     "SELECT COUNT(*) FROM t_parameter WHERE dgm_vol = 0 AND "
                     "se_vol = 10 AND main_vol = 10 AND window_size = 1 AND "
                     "window_pct = 5 AND speed = 3"),
            1);
}

TEST(Settings, StoreWritesEveryRowAndReadsBack) {
  WorkDir dir;
  MakeSettingsRow("5, 5, 10, 1, 5, 1, 0, 2, '', 0, 7, ''");
  // Doubling the row lets the count of 2 below show that the store updates every row, not just the
  // first.
  RunSql("Description", "INSERT INTO t_parameter SELECT * FROM t_parameter;");
  SetSoundLevel(kMusicLevel, 3);
  SetSoundLevel(kEffectLevel, 4);
  SetSoundLevel(kMasterLevel, 6);
  RecordWindowSize(2, 0, 0);
  SetOpacityLevel(8);
  SetSwitch(kCustomCursorSwitch, false);
  SetSwitch(kAutoHideSwitch, true);
  SetTextSpeed(3);
  SetSwitch(kSkipReadOnlySwitch, true);
  ChooseMessageFace("ＭＳ ゴシック");
  ASSERT_TRUE(StoreSettings());
  // Besides the settings set above, the store writes check_flg as 0 and the same text to font and
  // right_flg.
  EXPECT_EQ(QueryInt("Description",
                     "SELECT COUNT(*) FROM t_parameter WHERE dgm_vol = 3 AND "
                     "se_vol = 4 AND main_vol = 6 AND window_size = 2 AND "
                     "window_pct = 8 AND mouse_design = 0 AND mouse_auto = 1 "
                     "AND speed = 3 AND skip = 1 AND check_flg = 0 AND "
                     "font = right_flg AND font = '\xEF\xBC\xAD\xEF\xBC\xB3 "
                     "\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF'"),
            2);
  ChooseMessageFace("");
  testing::internal::CaptureStdout();
  LoadSettings();
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(FontName, "ＭＳ ゴシック");
  EXPECT_EQ(FrameDelay, 30);
}

TEST(Settings, StoreWithoutDatabaseFailsAndCreatesNothing) {
  WorkDir dir;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(StoreSettings());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"ごめんね失敗したみたいEXTREME\n"));
  EXPECT_TRUE(OutputHas(out, u8"あれ、完了できない？ "));
  EXPECT_FALSE(std::filesystem::exists("Description"));
}

// The row is written inside a transaction: while another connection is reading, the update
// itself succeeds and the commit is what fails, with its trace, and the row stays as it was.
TEST(Settings, StoreCommitsAndTracesACommitThatFails) {
  WorkDir dir;
  MakeSettingsRow("5, 5, 10, 1, 5, 1, 0, 2, '', 0, 0, ''");
  SetSoundLevel(kMusicLevel, 9);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open("Description", &reader), SQLITE_OK);
  sqlite3_stmt* reading = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT * FROM t_parameter", -1, &reading, nullptr),
            SQLITE_OK);
  // Stepping once leaves the query open, so the reader still holds the database while
  // StoreSettings runs.
  ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(StoreSettings());
  const std::string out = testing::internal::GetCapturedStdout();
  sqlite3_finalize(reading);
  sqlite3_close(reader);
  // The store's step trace must come before the failed-commit trace: the update itself ran and
  // only the commit failed.
  const std::size_t stepped = out.find(Utf8(u8"設定値を保存だね、任せて \n"));
  ASSERT_NE(stepped, std::string::npos) << out;
  EXPECT_LT(stepped, out.find(Utf8(u8"あれ、完了できない？ 5\n")));
  // The failed commit took the update with it: dgm_vol is still 5, not 9.
  EXPECT_EQ(QueryInt("Description", "SELECT dgm_vol FROM t_parameter"), 5);

  testing::internal::CaptureStdout();
  // With the reader closed, the same store commits with no failure trace and writes level 9.
  EXPECT_TRUE(StoreSettings());
  EXPECT_FALSE(OutputHas(testing::internal::GetCapturedStdout(), u8"完了できない"));
  EXPECT_EQ(QueryInt("Description", "SELECT dgm_vol FROM t_parameter"), 9);
}

}  // namespace
