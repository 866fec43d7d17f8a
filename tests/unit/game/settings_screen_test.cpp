// The settings screen: what its controls show when it opens, what each page draws, the font
// list's starting place, and its loop: the ways out, which of them store the row in
// "Description", and what the fields hold afterwards.
#include <cstring>
#include <string>

#include "game/core/music.h"
#include "game/core/script_buffer.h"
#include "game/core/settings.h"
#include "game/story/backlog.h"
#include "tests/unit/game/settings_fixture.h"

namespace {

class SettingsScreen : public SettingsFixture {
 protected:
  // Runs one visit of the screen in state 6, opened from the story, with the input events.
  int Run(const std::string& row, const std::string& input) {
    GuardLoop(300);
    WriteSettingsImages();
    MakeSettingsRow(row);
    StartKit(1920, 1080, input);
    LoadSettings();  // as the start-up has read the row
    ScreenState = 6;
    ReturnScreen = 1;
    testing::internal::CaptureStdout();
    const int next = RunSettingsScreen();
    output_ = testing::internal::GetCapturedStdout();
    return next;
  }

  bool Said(const char8_t* text) const { return OutputHas(output_, text); }
  static int Stored(const char* column) {
    return QueryInt("Description", std::string("SELECT ") + column + " FROM t_parameter");
  }

  std::string output_;
};

// Clicks: the music bar's third segment, the text page tab, the third speed.
constexpr const char* kChangeMusicAndSpeed =
    "f2 mouse move 1215 313\nf3 mouse click left\n"
    "f6 mouse move 837 990\nf7 mouse click left\n"
    "f10 mouse move 773 461\nf11 mouse click left\n";

// ---- Opening ----

TEST_F(SettingsScreen, ControlsOpenShowingTheStoredSettings) {
  Open("3, 0, 10, 2, 7, 1, 0, 3, 'FaceA', 1, 0, ''", false);
  struct Expected {
    int control, image;
  } expected[] = {
      {kSize1280, kImageOff},    {kSize960, kImageOn},       {kSizeFull, kImageOff},
      {kCursorOn, kImageOn},     {kCursorOff, kImageOff},    {kAutoHideOn, kImageOff},
      {kAutoHideOff, kImageOn},  {kFourthPairOn, kImageOff}, {kFourthPairOff, kImageOn},
      {kFifthPairOn, kImageOff}, {kFifthPairOff, kImageOn},  {kMusicMute, kImageOff},
      {kEffectMute, kImageOn},   {kMasterMute, kImageOff},   {kResetButton, kImageOff},
      {kSkipOn, kImageOn},       {kSkipOff, kImageOff},      {kSpeed1, kImageOff},
      {kSpeed2, kImageOff},      {kSpeed3, kImageOn},        {kFontField, kImageOff},
      {kGeneralTab, kImageOn},   {kTextTab, kImageOff},      {kReturnToTitle, kImageOff},
      {kGameEnd, kImageOff},
  };
  for (const Expected& e : expected) EXPECT_EQ(Showing(e.control), e.image) << e.control;
  EXPECT_EQ(Lit(kMusicBar), 3);
  EXPECT_EQ(Lit(kEffectBar), 0);
  EXPECT_EQ(Lit(kMasterBar), 10);
  EXPECT_EQ(Lit(kOpacityBar), 7);
  EXPECT_EQ(SettingsPage, kGeneralPage);
  EXPECT_GT(ShownExitImage, 0);
  EXPECT_EQ(ShownExitImage, ExitButtonImages[kMenuOff]);
}

TEST_F(SettingsScreen, FullScreenLightsItsButtonAndOddValuesKeepWhatTheButtonsShowed) {
  Open("5, 5, 10, 3, 5, 1, 0, 1, 'FaceA', 0, 0, ''", false);
  EXPECT_EQ(Showing(kSizeFull), kImageOn);
  EXPECT_EQ(Showing(kSize1280), kImageOff);
  EXPECT_EQ(Showing(kSpeed1), kImageOn);
  const KitHandle firstImage = ControlImage(kSpeed1, kImageOn);
  // A window size or speed outside the choices leaves those buttons as they were.
  FullScreenFlag = 0;
  WindowSizeLevel = 7;
  TextSpeed = 9;
  LoadSettingsImages();
  EXPECT_EQ(Showing(kSizeFull), kImageOn);
  EXPECT_EQ(Showing(kSpeed1), kImageOn);
  EXPECT_EQ(ControlImage(kSpeed1, kImageOn), firstImage);  // loaded once, kept
}

TEST_F(SettingsScreen, EachPageDrawsItsOwnControlsAndTheOpenFontList) {
  Open(kPlainRow, false);
  TakeJournal();
  DrawSettingsScreen();
  // Background, 15 controls, 30 segments, the bottom row's 4 and the exit button.
  EXPECT_EQ(CountDraws(TakeJournal(), "BlitImageStretched"), 1 + 15 + 30 + 4 + 1);
  SettingsPage = kTextPage;
  FontListOpen = 0;
  DrawSettingsScreen();
  std::vector<std::string> journal = TakeJournal();
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched"), 1 + 6 + 10 + 4 + 1);
  EXPECT_EQ(CountDraws(journal, "PaintBox"), 0);
  FontListOpen = 1;
  DrawSettingsScreen();
  journal = TakeJournal();
  EXPECT_EQ(CountDraws(journal, "PaintBox", "fill=1"), 4);  // three rows and the thumb
  EXPECT_EQ(CountDraws(journal, "PaintBox", "fill=0"), 1);  // the track
}

TEST_F(SettingsScreen, FontListOpensOnTheFaceInUse) {
  char faces[40][64] = {};
  const int count = ListFontFaces(faces, 40, 1);
  if (count < 5) GTEST_SKIP() << "fewer than five Japanese faces installed";
  // The face fourth from the end: the list opens on the last three faces.
  Run("5, 5, 10, 3, 5, 1, 0, 2, '" + std::string(faces[count - 4]) + "', 0, 0, ''",
      "f1 key press Escape\n");
  EXPECT_EQ(FontListCount, count);
  EXPECT_EQ(slider.divNum, count - 2);
  EXPECT_EQ(slider.position, 1);
  EXPECT_EQ(slider.height, 216 / (count - 2));
  EXPECT_STREQ(FontListRowFace(0), faces[count - 3]);
  EXPECT_STREQ(FontListRowFace(2), faces[count - 1]);
}

// ---- Leaving ----

TEST_F(SettingsScreen, ExitStoresTheRowAndReadsItBack) {
  EXPECT_EQ(Run(kPlainRow, std::string(kChangeMusicAndSpeed) +
                               "f14 mouse move 960 1060\nf15 mouse click left\n"),
            1);
  EXPECT_EQ(Stored("dgm_vol"), 3);
  EXPECT_EQ(Stored("speed"), 3);
  EXPECT_EQ(Stored("se_vol"), 5);
  EXPECT_EQ(BgmLevel, 3);
  EXPECT_EQ(FrameDelay, 30);
  EXPECT_TRUE(Said(u8"BGMのレベルを3 音量を76に変えたよ"));
  EXPECT_TRUE(Said(u8"設定値を保存だね、任せて"));
  EXPECT_TRUE(Said(u8"やあ、ただいま"));
  EXPECT_EQ(SettingsPage, kGeneralPage);
  EXPECT_EQ(InputLock, 1);
}

TEST_F(SettingsScreen, RightClickLeavesAndStoresLikeExit) {
  EXPECT_EQ(Run(kPlainRow, "f2 mouse move 1215 313\nf3 mouse click left\nf6 mouse click right\n"),
            1);
  EXPECT_EQ(Stored("dgm_vol"), 3);
  EXPECT_TRUE(Said(u8"設定値を保存だね、任せて"));
}

// The Escape that closed an earlier screen is forgotten: this one runs until its own Escape,
// which leaves the changes in force without storing them.
TEST_F(SettingsScreen, EscapeLeavesTheChangesUnstoredAndAnOldEscapeDoesNotCloseIt) {
  MenuKeys[0x01] = 1;
  EXPECT_EQ(Run(kPlainRow, std::string(kChangeMusicAndSpeed) + "f14 key press Escape\n"), 1);
  EXPECT_EQ(BgmLevel, 3);
  EXPECT_EQ(TextSpeed, 3);
  EXPECT_EQ(Stored("dgm_vol"), 5);
  EXPECT_EQ(Stored("speed"), 2);
  EXPECT_FALSE(Said(u8"設定値を保存だね"));
  EXPECT_FALSE(Said(u8"やあ、ただいま"));
}

TEST_F(SettingsScreen, ReturnToTitleDropsTheChangesAndGameEndQuits) {
  EXPECT_EQ(Run(kPlainRow, std::string(kChangeMusicAndSpeed) +
                               "f14 mouse move 1082 990\nf15 mouse click left\n"),
            0);
  EXPECT_EQ(Stored("dgm_vol"), 5);
  EXPECT_EQ(BgmLevel, 5);  // read back from the row
  EXPECT_EQ(TextSpeed, 2);
  EXPECT_FALSE(Said(u8"設定値を保存だね"));
  EXPECT_TRUE(Said(u8"やあ、ただいま"));
}

TEST_F(SettingsScreen, GameEndQuitsWithoutStoring) {
  EXPECT_EQ(Run(kPlainRow,
                "f2 mouse move 1215 313\nf3 mouse click left\n"
                "f6 mouse move 1327 990\nf7 mouse click left\n"),
            9999);
  EXPECT_EQ(Stored("dgm_vol"), 5);
  EXPECT_FALSE(Said(u8"設定値を保存だね"));
}

TEST_F(SettingsScreen, ClosingTheWindowLeavesWithoutStoring) {
  EXPECT_EQ(Run(kPlainRow, "f2 mouse move 1215 313\nf3 mouse click left\nf6 window close\n"), 1);
  EXPECT_EQ(BgmLevel, 3);
  EXPECT_EQ(Stored("dgm_vol"), 5);
}

}  // namespace
