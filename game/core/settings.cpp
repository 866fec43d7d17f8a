// The player's settings: the row of t_parameter in "Description", the volumes derived from its
// levels, and the four fonts made from its face name.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "game/core/database.h"
#include "game/core/design_space.h"
#include "game/core/game_state.h"
#include "game/core/music.h"
#include "game/core/settings.h"
#include "game/core/text_field.h"

namespace {

// Column positions of the settings query (the store names the same columns in the same order).
enum SettingsColumn {
  kColumnBgm = 0,
  kColumnSe,
  kColumnMaster,
  kColumnWindowSize,
  kColumnWindowPct,
  kColumnMouseDesign,
  kColumnMouseAuto,
  kColumnSpeed,
  kColumnFont,
  kColumnSkip,
  kColumnCount = 12,
};

constexpr char kSelectSettings[] =
    "SELECT  dgm_vol, se_vol, main_vol, window_size, window_pct, mouse_design, mouse_auto, "
    "speed, font, skip, check_flg, right_flg  FROM t_parameter ";
constexpr char kUpdateSettings[] =
    "UPDATE t_parameter SET  dgm_vol = ?, se_vol = ?, main_vol = ?, window_size = ?, "
    "window_pct = ?, mouse_design = ?, mouse_auto = ?, speed = ?, font = ?, skip = ?, "
    "check_flg = ?, right_flg = ?  ";

// A column as a number the way atoi reads it; NULL reads as 0 and a number too large for 32
// bits as the nearest 32-bit value.
int ColumnNumber(char** values, int column) {
  const char* text = values[column];
  if (!text) return 0;
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// A level outside 0..10 (a hostile or damaged row) is taken as the nearest end, so the
// volumes stay on the kit's scale and the next store writes a sane row.
int LevelColumn(char** values, int column, const char* name) {
  const int value = ColumnNumber(values, column);
  const int level = std::clamp(value, 0, 10);
  if (level != value) Trace("設定の%s %d は範囲外だから%dにするね\n", name, value, level);
  return level;
}

// The window size level that names the back buffer in force: a row whose size is unknown
// changes no size, and the field then says what is shown.
int LevelOfSizeInForce() {
  if (FullScreenFlag) return 3;
  return ScreenWidth == 960 ? 2 : 1;
}


void SetBackBufferSize(int width, int height) {
  ScreenWidth = width;
  ScreenHeight = height;
  SetBackBufferMode(width, height, 32, 60);
}

void ApplyWindowSizeLevel(int level) {
  switch (level) {
    case 1:
      SetBackBufferSize(1280, 720);
      FullScreenFlag = 0;
      break;
    case 2:
      SetBackBufferSize(960, 540);
      FullScreenFlag = 0;
      break;
    case 3:
      FullScreenFlag = 1;
      SetBackBufferSize(1920, 1080);
      break;
    default:
      return;
  }
  UpdateScaleFactors();
}

void ReadFontName(const char* utf8) {
  char converted[sizeof FontName * 4];
  if (!utf8 || ConvertCodePage(utf8, kCodePageUtf8, converted, sizeof converted,
                               kCodePageShiftJis) < 0) {
    converted[0] = '\0';
  }
  CopyTextField(FontName, converted);
}


void BindSettings(PreparedStatement& statement, const char* utf8Font) {
  const int numbers[] = {BgmLevel, SeLevel, MasterLevel, WindowSizeLevel, OpacityLevel,
                         CustomCursor ? 1 : 0, CursorAutoHide ? 1 : 0, TextSpeed};
  int parameter = 1;
  for (const int number : numbers) statement.BindInt64(parameter++, number);
  statement.BindText(9, utf8Font);
  statement.BindInt64(10, SkipReadOnly ? 1 : 0);
  statement.BindInt64(11, 0);
  // Nothing reads right_flg back; it keeps the face name as the store has always written it.
  statement.BindText(12, utf8Font);
}

}  // namespace

void MakeFonts() {
  ReleaseHandle(MessageFont);
  ReleaseHandle(MessageEdgeFont);
  ReleaseHandle(RubyFont);
  ReleaseHandle(RubyEdgeFont);
  MessageFont = CreateFontToHandle(FontName, 28, -1, 2, -1, -1, 0, -1);
  MessageEdgeFont = CreateFontToHandle(FontName, 28, -1, 3, -1, -1, 0, -1);
  // Ruby is half the message text's size, so it reads at the text's own scale in every style.
  RubyFont = CreateFontToHandle(FontName, kRubyFontSize, -1, 2, -1, -1, 0, -1);
  RubyEdgeFont = CreateFontToHandle(FontName, kRubyFontSize, -1, 3, -1, -1, 0, -1);
  SetFontLetterSpacing(1, RubyEdgeFont);
  SetFontLetterSpacing(1, RubyFont);
}

int VolumeOfLevel(int level) { return TruncToInt(level * 25.5); }

int AppliedVolume(int masterLevel, int volume) {
  return TruncToInt((masterLevel * 0.1) * volume);
}

int FrameDelayOfSpeed(int speed, int otherwise) {
  switch (speed) {
    case 1:
      return 5;
    case 2:
      return 10;
    case 3:
      return 30;
    default:
      return otherwise;
  }
}

void UpdateScaleFactors() {
  ScaleX = static_cast<double>(ScreenWidth) / 1920;
  ScaleY = static_cast<double>(ScreenHeight) / 1080;
}

int OnSettingsRow(void*, int columnCount, char** values, char**) {
  if (columnCount < kColumnCount || !values) return 0;
  MasterLevel = LevelColumn(values, kColumnMaster, "main_vol");
  BgmLevel = LevelColumn(values, kColumnBgm, "dgm_vol");
  BgmVolume = VolumeOfLevel(BgmLevel);
  SeLevel = LevelColumn(values, kColumnSe, "se_vol");
  SeVolume = VolumeOfLevel(SeLevel);
  WindowSizeLevel = ColumnNumber(values, kColumnWindowSize);
  ApplyWindowSizeLevel(WindowSizeLevel);
  if (WindowSizeLevel < 1 || WindowSizeLevel > 3) WindowSizeLevel = LevelOfSizeInForce();
  OpacityLevel = ColumnNumber(values, kColumnWindowPct);
  if (OpacityLevel < 0 || OpacityLevel > 10) OpacityLevel = 5;
  WindowAlpha = VolumeOfLevel(OpacityLevel);
  CustomCursor = ColumnNumber(values, kColumnMouseDesign) == 1;
  CursorAutoHide = ColumnNumber(values, kColumnMouseAuto) == 1;
  TextSpeed = ColumnNumber(values, kColumnSpeed);
  FrameDelay = FrameDelayOfSpeed(TextSpeed, FrameDelay);
  // An unknown speed keeps the frame wait in force; the field takes the nearest speed.
  TextSpeed = std::clamp(TextSpeed, 1, 3);
  ReadFontName(values[kColumnFont]);
  Trace("読み込んだフォント名は%sだけどあってるかな？\n", FontName);
  MakeFonts();
  Trace("font width is %d % d\n", MeasureFormattedText(MessageEdgeFont, "漣"), 16);
  SkipReadOnly = ColumnNumber(values, kColumnSkip) == 1;
  return 0;
}

int LoadSettings() {
  GameDatabase connection(kDescriptionFile);
  if (!connection.IsOpen()) {
    // A file that could not be opened is closed all the same, and that close succeeds.
    Trace("ごめんね失敗したみたいだ\n");
    Trace("失敗……？そんなはずは……\n");
    Trace("開けたら〆る……だね\n");
    return -1;
  }
  Trace("実験は成功だね\n");
  const int rc = connection.Run(kSelectSettings, OnSettingsRow);
  if (rc != kDatabaseOk) {
    Trace("失敗……？そんなはずは……\n");
  } else {
    Trace("設定を読み込んでおいたよ\n読み込んだフォント名は%sだけどあってるかな？\n", FontName);
  }
  if (connection.Close()) Trace("開けたら〆る……だね\n");
  return rc == kDatabaseOk ? 0 : -1;
}

bool StoreSettings() {
  char utf8Font[sizeof FontName * 3 + 1];
  if (ConvertCodePage(FontName, kCodePageShiftJis, utf8Font, sizeof utf8Font, kCodePageUtf8) <
      0) {
    utf8Font[0] = '\0';
  }
  GameDatabase connection(kDescriptionFile);
  if (!connection.IsOpen()) {
    // Nothing to begin or commit: the traces tell as they do when the statement fails.
    Trace("ごめんね失敗したみたいEXTREME\n");
    Trace("あれ、完了できない？ %d\n", kDatabaseCantOpen);
    return false;
  }
  // The row is written inside a transaction; a failed step is still followed by the commit,
  // which then has nothing of it to keep.
  connection.Run("BEGIN");
  bool stored = false;
  {
    PreparedStatement statement(connection, kUpdateSettings);
    BindSettings(statement, utf8Font);
    stored = statement.Ready() && statement.Step() == kDatabaseDone;
  }
  Trace(stored ? "設定値を保存だね、任せて \n" : "ごめんね失敗したみたいEXTREME\n");
  const int committed = connection.Run("COMMIT");
  if (committed != kDatabaseOk) Trace("あれ、完了できない？ %d\n", committed);
  connection.Close();  // an uncommitted row is rolled back here
  return stored && committed == kDatabaseOk;
}

void SetSeLevel(int level) {
  int volume = VolumeOfLevel(level);
  if (volume < 0) volume = 0;
  if (volume > 255) volume = 255;
  SeVolume = volume;
  const int applied = AppliedVolume(MasterLevel, volume);
  for (const KitHandle sound : SeRing) SetSoundLoudness(applied, sound);
  Trace("SEのレベルを%d 音量を%dに変えたよ\n", level, applied);
}

void ApplyMasterVolume(int level) {
  const int music = AppliedVolume(level, BgmVolume);
  SetSoundLoudness(music, BgmHandle);
  Trace("BGMの音量を%dに変えたよ\n", music);
  const int effects = AppliedVolume(level, SeVolume);
  for (const KitHandle sound : SeRing) SetSoundLoudness(effects, sound);
  Trace("SEの音量を%dに変えたよ\n", effects);
}

void ResetSettings() {
  Trace("設定値の初期化だね。頑張って思い出してみるよ\n");
  MasterLevel = 10;
  BgmLevel = 5;
  BgmVolume = 127;
  SeLevel = 5;
  SeVolume = 127;
  OpacityLevel = 10;
  WindowAlpha = 255;
  CustomCursor = 1;
  ShowSystemCursor(0);
  CursorAutoHide = 0;
  TextSpeed = 2;
  FrameDelay = 10;
  BgmFadeStep = static_cast<float>(BgmVolume / 15.0f);
  SkipReadOnly = 0;
}
