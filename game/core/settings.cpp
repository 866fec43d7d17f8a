// The player's settings: the row of t_parameter in "Description", the volumes derived from its
// levels, the back-buffer size, the frame wait and the four fonts made from its face name. The
// values are defined here and only this file changes them.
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

// The Settings record: the values of the row and what follows from them. Only this file writes
// it; others read the const views below.
struct SettingsRecord {
  std::uint8_t FullScreenFlag = 0;
  std::int32_t ScreenWidth = 1280;
  std::int32_t ScreenHeight = 720;
  double ScaleX = 0;
  double ScaleY = 0;
  std::int32_t FrameDelay = 30;
  std::int32_t BgmLevel = 5;
  std::int32_t BgmVolume = 127;
  std::int32_t SeLevel = 5;
  std::int32_t SeVolume = 127;
  std::int32_t MasterLevel = 10;
  std::int32_t WindowSizeLevel = 0;
  std::int32_t OpacityLevel = 5;
  std::int32_t WindowAlpha = 122;
  std::uint8_t CustomCursor = 0;
  std::uint8_t CursorAutoHide = 0;
  std::int32_t TextSpeed = 1;
  char FontName[64] = {};
  std::uint8_t SkipReadOnly = 0;
  float BgmFadeStep = 0.0f;
  KitHandle MessageFont = -1;
  KitHandle MessageEdgeFont = -1;
  KitHandle RubyFont = -1;
  KitHandle RubyEdgeFont = -1;
};
SettingsRecord Settings;

}  // namespace

const std::uint8_t& FullScreenFlag = Settings.FullScreenFlag;
const std::int32_t& ScreenWidth = Settings.ScreenWidth;
const std::int32_t& ScreenHeight = Settings.ScreenHeight;
const double& ScaleX = Settings.ScaleX;
const double& ScaleY = Settings.ScaleY;
const std::int32_t& FrameDelay = Settings.FrameDelay;
const std::int32_t& BgmLevel = Settings.BgmLevel;
const std::int32_t& BgmVolume = Settings.BgmVolume;
const std::int32_t& SeLevel = Settings.SeLevel;
const std::int32_t& SeVolume = Settings.SeVolume;
const std::int32_t& MasterLevel = Settings.MasterLevel;
const std::int32_t& WindowSizeLevel = Settings.WindowSizeLevel;
const std::int32_t& OpacityLevel = Settings.OpacityLevel;
const std::int32_t& WindowAlpha = Settings.WindowAlpha;
const std::uint8_t& CustomCursor = Settings.CustomCursor;
const std::uint8_t& CursorAutoHide = Settings.CursorAutoHide;
const std::int32_t& TextSpeed = Settings.TextSpeed;
const char (&FontName)[64] = Settings.FontName;
const std::uint8_t& SkipReadOnly = Settings.SkipReadOnly;
const float& BgmFadeStep = Settings.BgmFadeStep;
const KitHandle& MessageFont = Settings.MessageFont;
const KitHandle& MessageEdgeFont = Settings.MessageEdgeFont;
const KitHandle& RubyFont = Settings.RubyFont;
const KitHandle& RubyEdgeFont = Settings.RubyEdgeFont;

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
  if (Settings.FullScreenFlag) return 3;
  return Settings.ScreenWidth == 960 ? 2 : 1;
}

// The sizes of the window size levels 1..3 (level 3 as the row read sets it).
struct WindowSize {
  int width, height;
};
constexpr WindowSize kWindowSizes[] = {{1280, 720}, {960, 540}, {1920, 1080}};

void ApplyWindowSizeLevel(int level) {
  if (level < 1 || level > 3) return;
  const WindowSize& size = kWindowSizes[level - 1];
  ApplyWindowSize(level, size.width, size.height);
}

void ReadFontName(const char* utf8) {
  char converted[sizeof Settings.FontName * 4];
  if (!utf8 ||
      ConvertCodePage(utf8, kCodePageUtf8, converted, sizeof converted, kCodePageShiftJis) < 0) {
    converted[0] = '\0';
  }
  CopyTextField(Settings.FontName, converted);
}

void BindSettings(PreparedStatement& statement, const char* utf8Font) {
  const int numbers[] = {Settings.BgmLevel,
                         Settings.SeLevel,
                         Settings.MasterLevel,
                         Settings.WindowSizeLevel,
                         Settings.OpacityLevel,
                         Settings.CustomCursor ? 1 : 0,
                         Settings.CursorAutoHide ? 1 : 0,
                         Settings.TextSpeed};
  int parameter = 1;
  for (const int number : numbers) statement.BindInt64(parameter++, number);
  statement.BindText(9, utf8Font);
  statement.BindInt64(10, Settings.SkipReadOnly ? 1 : 0);
  statement.BindInt64(11, 0);
  // Nothing reads right_flg back; it keeps the face name as the store has always written it.
  statement.BindText(12, utf8Font);
}

}  // namespace

void MakeFonts() {
  ReleaseHandle(Settings.MessageFont);
  ReleaseHandle(Settings.MessageEdgeFont);
  ReleaseHandle(Settings.RubyFont);
  ReleaseHandle(Settings.RubyEdgeFont);
  Settings.MessageFont = CreateFontToHandle(Settings.FontName, 28, -1, 2, -1, -1, 0, -1);
  Settings.MessageEdgeFont = CreateFontToHandle(Settings.FontName, 28, -1, 3, -1, -1, 0, -1);
  // Ruby is half the message text's size, so it reads at the text's own scale in every style.
  Settings.RubyFont = CreateFontToHandle(Settings.FontName, kRubyFontSize, -1, 2, -1, -1, 0, -1);
  Settings.RubyEdgeFont =
      CreateFontToHandle(Settings.FontName, kRubyFontSize, -1, 3, -1, -1, 0, -1);
  SetFontLetterSpacing(1, Settings.RubyEdgeFont);
  SetFontLetterSpacing(1, Settings.RubyFont);
}

int VolumeOfLevel(int level) { return TruncToInt(level * 25.5); }

int AppliedVolume(int masterLevel, int volume) { return TruncToInt((masterLevel * 0.1) * volume); }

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
  Settings.ScaleX = static_cast<double>(Settings.ScreenWidth) / 1920;
  Settings.ScaleY = static_cast<double>(Settings.ScreenHeight) / 1080;
}

int OnSettingsRow(void*, int columnCount, char** values, char**) {
  if (columnCount < kColumnCount || !values) return 0;
  Settings.MasterLevel = LevelColumn(values, kColumnMaster, "main_vol");
  Settings.BgmLevel = LevelColumn(values, kColumnBgm, "dgm_vol");
  Settings.BgmVolume = VolumeOfLevel(Settings.BgmLevel);
  Settings.SeLevel = LevelColumn(values, kColumnSe, "se_vol");
  Settings.SeVolume = VolumeOfLevel(Settings.SeLevel);
  Settings.WindowSizeLevel = ColumnNumber(values, kColumnWindowSize);
  ApplyWindowSizeLevel(Settings.WindowSizeLevel);
  if (Settings.WindowSizeLevel < 1 || Settings.WindowSizeLevel > 3)
    Settings.WindowSizeLevel = LevelOfSizeInForce();
  Settings.OpacityLevel = ColumnNumber(values, kColumnWindowPct);
  if (Settings.OpacityLevel < 0 || Settings.OpacityLevel > 10) Settings.OpacityLevel = 5;
  Settings.WindowAlpha = VolumeOfLevel(Settings.OpacityLevel);
  Settings.CustomCursor = ColumnNumber(values, kColumnMouseDesign) == 1;
  Settings.CursorAutoHide = ColumnNumber(values, kColumnMouseAuto) == 1;
  Settings.TextSpeed = ColumnNumber(values, kColumnSpeed);
  Settings.FrameDelay = FrameDelayOfSpeed(Settings.TextSpeed, Settings.FrameDelay);
  // An unknown speed keeps the frame wait in force; the field takes the nearest speed.
  Settings.TextSpeed = std::clamp(Settings.TextSpeed, 1, 3);
  ReadFontName(values[kColumnFont]);
  Trace("読み込んだフォント名は%sだけどあってるかな？\n", Settings.FontName);
  MakeFonts();
  Trace("font width is %d % d\n", MeasureFormattedText(Settings.MessageEdgeFont, "漣"), 16);
  Settings.SkipReadOnly = ColumnNumber(values, kColumnSkip) == 1;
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
    Trace("設定を読み込んでおいたよ\n読み込んだフォント名は%sだけどあってるかな？\n",
          Settings.FontName);
  }
  if (connection.Close()) Trace("開けたら〆る……だね\n");
  return rc == kDatabaseOk ? 0 : -1;
}

bool StoreSettings() {
  char utf8Font[sizeof Settings.FontName * 3 + 1];
  if (ConvertCodePage(Settings.FontName, kCodePageShiftJis, utf8Font, sizeof utf8Font,
                      kCodePageUtf8) < 0) {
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
  Settings.SeVolume = volume;
  const int applied = AppliedVolume(Settings.MasterLevel, volume);
  for (const KitHandle sound : SeRing) SetSoundLoudness(applied, sound);
  Trace("SEのレベルを%d 音量を%dに変えたよ\n", level, applied);
}

void ApplyMasterVolume(int level) {
  const int music = AppliedVolume(level, Settings.BgmVolume);
  SetSoundLoudness(music, BgmHandle);
  Trace("BGMの音量を%dに変えたよ\n", music);
  const int effects = AppliedVolume(level, Settings.SeVolume);
  for (const KitHandle sound : SeRing) SetSoundLoudness(effects, sound);
  Trace("SEの音量を%dに変えたよ\n", effects);
}

void ResetSettings() {
  Trace("設定値の初期化だね。頑張って思い出してみるよ\n");
  Settings.MasterLevel = 10;
  Settings.BgmLevel = 5;
  Settings.BgmVolume = 127;
  Settings.SeLevel = 5;
  Settings.SeVolume = 127;
  Settings.OpacityLevel = 10;
  Settings.WindowAlpha = 255;
  Settings.CustomCursor = 1;
  ShowSystemCursor(0);
  Settings.CursorAutoHide = 0;
  SetTextSpeed(2);
  Settings.SkipReadOnly = 0;
}

// ---- Fonts ----

namespace {

void MakeMessageFonts(int size) {
  ReleaseHandle(Settings.MessageFont);
  ReleaseHandle(Settings.MessageEdgeFont);
  Settings.MessageFont = CreateFontToHandle(Settings.FontName, size, 5, 2, -1, -1, 0, -1);
  Settings.MessageEdgeFont = CreateFontToHandle(Settings.FontName, size, 5, 3, -1, -1, 0, -1);
}

}  // namespace

// Both message fonts follow the face's size, since the message window draws with both.
void ChooseMessageFace(const char* face) {
  CopyTextField(Settings.FontName, face);
  MakeMessageFonts(28);
  const int width = MeasureFormattedText(Settings.MessageEdgeFont, "漣");
  if (width > 30) {
    const int size = 840 / width;
    Trace("test font width is %d\n", size);
    MakeMessageFonts(size);
  }
}

// ---- Volumes ----

namespace {

void ApplyMusicLevel(int level) {
  Settings.BgmVolume = std::clamp(VolumeOfLevel(level), 0, 255);
  const int loudness = AppliedVolume(Settings.MasterLevel, Settings.BgmVolume);
  SetSoundLoudness(loudness, BgmHandle);
  Trace("BGMのレベルを%d 音量を%dに変えたよ\n", level, loudness);
}

// Each level, what applies it, and what a volume key traces when it can go no further.
struct SoundLevelEntry {
  std::int32_t* level;
  void (*apply)(int level);
  const char* lowest;
  const char* highest;
};
const SoundLevelEntry kSoundLevels[] = {
    {&Settings.BgmLevel, ApplyMusicLevel, "ごめんね、BGM音量はこれより下げられないかな・・・\n",
     "ごめんね、BGM音量はこれより上げられないや・・・\n"},
    {&Settings.SeLevel, SetSeLevel, "ごめんね、SE音量はこれより下げられないかな・・・\n",
     "ごめんね、SE音量はこれより上げられないかな・・・\n"},
    {&Settings.MasterLevel, ApplyMasterVolume, nullptr, nullptr},
};

}  // namespace

void SetSoundLevel(SoundLevelKind kind, int level) {
  const SoundLevelEntry& entry = kSoundLevels[kind];
  *entry.level = level;
  entry.apply(level);
}

bool StepSoundLevel(SoundLevelKind kind, int step) {
  const SoundLevelEntry& entry = kSoundLevels[kind];
  const int level = *entry.level;
  if (step < 0 ? level <= 0 : level >= 10) {
    const char* refusal = step < 0 ? entry.lowest : entry.highest;
    if (refusal) Trace("%s", refusal);
    return false;
  }
  SetSoundLevel(kind, level + step);
  return true;
}

int SoundLevel(SoundLevelKind kind) { return *kSoundLevels[kind].level; }

void RestoreMusicVolume() { Settings.BgmVolume = static_cast<int>(Settings.BgmLevel * 25.5); }

// ---- Text speed, frame wait and the music fade's step ----

namespace {

// The music fade's step over the passes of a divisor, at the master level.
float FadeStepAtMaster(float divisor) {
  return static_cast<float>(static_cast<double>(Settings.BgmVolume / divisor) *
                            (Settings.MasterLevel * 0.1));
}

}  // namespace

void SetTextSpeed(int speed) {
  static constexpr float kFadeDivisors[] = {150.0f, 15.0f, 5.0f};
  if (speed < 1 || speed > 3) return;
  Settings.BgmFadeStep = static_cast<float>(Settings.BgmVolume) / kFadeDivisors[speed - 1];
  Settings.TextSpeed = speed;
  Settings.FrameDelay = FrameDelayOfSpeed(speed, Settings.FrameDelay);
}

void ApplySkipPace() {
  Settings.FrameDelay = 5;
  Settings.BgmFadeStep = FadeStepAtMaster(150.0f);
}

void RestoreTextSpeedPace() {
  if (Settings.TextSpeed < 1 || Settings.TextSpeed > 3) return;
  Settings.FrameDelay = FrameDelayOfSpeed(Settings.TextSpeed, Settings.FrameDelay);
  Settings.BgmFadeStep = FadeStepAtMaster(Settings.TextSpeed == 3 ? 50.0f : 150.0f);
}

void ApplyStartupFadeStep() {
  const int passes = Settings.FrameDelay > 0 ? 1500 / Settings.FrameDelay : 0;
  Settings.BgmFadeStep =
      passes > 0 ? Settings.BgmVolume / static_cast<float>(passes) : Settings.BgmVolume / 150.0f;
}

void SetFrameDelay(int delay) { Settings.FrameDelay = delay; }

// ---- Window ----

void RecordWindowSize(int level, int width, int height) {
  Settings.WindowSizeLevel = level;
  Settings.FullScreenFlag = level == 3 ? 1 : 0;
  if (width > 0 && height > 0) {
    Settings.ScreenWidth = width;
    Settings.ScreenHeight = height;
  }
}

void ApplyWindowSize(int level, int width, int height) {
  RecordWindowSize(level, width, height);
  SetBackBufferMode(width, height, 32, 60);
  UpdateScaleFactors();
}

void NoteBackBufferSize(int width, int height) {
  Settings.ScreenWidth = width;
  Settings.ScreenHeight = height;
  UpdateScaleFactors();
}

void SetOpacityLevel(int level) {
  if (level < 0 || level > 10) {
    Settings.OpacityLevel = 5;
    Settings.WindowAlpha = 127;
    return;
  }
  Settings.OpacityLevel = level;
  Settings.WindowAlpha = static_cast<int>(level * 25.5);
}

// ---- Switches ----

namespace {

constexpr std::uint8_t* kSwitches[] = {&Settings.CustomCursor, &Settings.CursorAutoHide,
                                       &Settings.SkipReadOnly};

}  // namespace

void SetSwitch(SettingSwitch which, bool on) { *kSwitches[which] = on ? 1 : 0; }
bool SwitchIsOn(SettingSwitch which) { return *kSwitches[which] != 0; }
