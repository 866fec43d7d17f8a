// The settings screen: what its controls show when it opens, what each page draws, the font
// list's starting place, and its loop: the ways out, which of them store the row in
// "Description", and what the fields hold afterwards.
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/core_fixture.h"
#include "game/core/music.h"
#include "game/core/screen_switch.h"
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
    ShowScreen(6);
    SetReturnScreen(1);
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
  // A window size outside the choices leaves those buttons as they were (the row read keeps the
  // speed within the choices).
  RecordWindowSize(7, 0, 0);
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
  ShowSettingsPage(kTextPage);
  CloseFontList();
  DrawSettingsScreen();
  std::vector<std::string> journal = TakeJournal();
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched"), 1 + 6 + 10 + 4 + 1);
  EXPECT_EQ(CountDraws(journal, "PaintBox"), 0);
  OpenFontList();
  DrawSettingsScreen();
  journal = TakeJournal();
  EXPECT_EQ(CountDraws(journal, "PaintBox", "fill=1"), 4);  // three rows and the thumb
  EXPECT_EQ(CountDraws(journal, "PaintBox", "fill=0"), 1);  // the track
}

// The order each page draws in, read from the draw journal as the corners of its images and
// the places of its texts: a page's controls, its bars segment by segment, then the reset button
// or the font field and the font name, then the bottom row and the exit button. The general
// page's background is also the shared menu background.
TEST_F(SettingsScreen, EachPageDrawsInItsOrderOverTheGeneralBackground) {
  using Corners = std::vector<std::string>;
  const auto segments = [](std::initializer_list<int> tops) {
    Corners corners;
    const int left = tops.size() == 1 ? 117 : 1029;
    for (int i = 0; i < 10; ++i)
      for (int top : tops)
        corners.push_back(std::to_string(left + 78 * i) + " " + std::to_string(top));
    return corners;
  };
  const Corners bottomRow = {"485 952", "730 952", "975 952", "1220 952", "852 1043"};
  const struct {
    int page;
    Corners before, bars, after;
    bool backgroundIsMenuBackground;
  } cases[] = {
      {kGeneralPage,
       {"0 0", "113 182", "383 182", "652 182", "113 347", "383 347", "113 509", "383 509",
        "113 671", "383 671", "113 829", "383 829", "986 298", "986 460", "986 622"},
       segments({298, 460, 622}),
       {"1290 829"},
       true},
      {kTextPage,
       {"0 0", "113 232", "383 232", "113 425", "383 425", "652 425"},
       segments({623}),
       {"113 807", "text 133 832"},
       false},
  };
  Open(kPlainRow, false);
  CloseFontList();
  for (const auto& c : cases) {
    TakeJournal();
    ShowSettingsPage(c.page);
    DrawSettingsScreen();
    Corners drawn;
    std::string background;
    for (const std::string& line : TakeJournal()) {
      std::istringstream fields(line);
      std::string frame, operation, x, y, x2, y2, image;
      fields >> frame >> operation >> x >> y >> x2 >> y2 >> image;
      if (operation == "BlitImageStretched") {
        drawn.push_back(x + " " + y);
        if (background.empty()) background = image;
      } else if (operation == "DrawTexture") {
        drawn.push_back("text " + std::to_string(std::stoi(x)) + " " +
                        std::to_string(std::stoi(y)));
      }
    }
    Corners expected = c.before;
    for (const Corners* part : {&c.bars, &c.after, &bottomRow})
      expected.insert(expected.end(), part->begin(), part->end());
    EXPECT_EQ(drawn, expected) << "page " << c.page;
    EXPECT_EQ(background == "image=" + std::to_string(MenuBackground), c.backgroundIsMenuBackground)
        << "page " << c.page << ": " << background << ", menu background " << MenuBackground;
  }
  EXPECT_GT(MenuBackground, 0);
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
  fixture::HoldKey(0x01, true);
  EXPECT_EQ(Run(kPlainRow, std::string(kChangeMusicAndSpeed) + "f14 key press Escape\n"), 1);
  EXPECT_EQ(BgmLevel, 3);
  EXPECT_EQ(TextSpeed, 3);
  EXPECT_EQ(Stored("dgm_vol"), 5);
  EXPECT_EQ(Stored("speed"), 2);
  EXPECT_FALSE(Said(u8"設定値を保存だね"));
  EXPECT_FALSE(Said(u8"やあ、ただいま"));
}

// A change kept for the session by Escape is dropped at the next opening, where the player sees
// it: the controls show the stored row, which is in force again, and a keep stores what they
// showed (never the session's music level 3 and cursor off drawn over a stored 5 and on).
TEST_F(SettingsScreen, AReopeningShowsTheStoredRowInForceAndAKeepStoresWhatItShowed) {
  constexpr const char* kMusicThreeCursorOff =
      "f2 mouse move 1215 313\nf3 mouse click left\n"
      "f6 mouse move 504 383\nf7 mouse click left\n";
  EXPECT_EQ(Run(kPlainRow, std::string(kMusicThreeCursorOff) + "f10 key press Escape\n"
                                                               "f20 mouse move 960 1060\n"
                                                               "f21 mouse click left\n"),
            1);
  ASSERT_TRUE(Said(u8"BGMのレベルを3 音量を76に変えたよ"));
  ASSERT_TRUE(Said(u8"マウスデザインを使わない設定にしたはずなんだけど"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunSettingsScreen(), 1);  // the second visit leaves by its exit button
  output_ = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(Said(u8"設定値を保存だね、任せて"));
  // Shown when the exit was pressed:
  EXPECT_EQ(Lit(kMusicBar), 5);
  EXPECT_EQ(Showing(kCursorOn), kImageOn);
  EXPECT_EQ(Showing(kCursorOff), kImageOff);
  // In force:
  EXPECT_EQ(BgmLevel, 5);
  EXPECT_EQ(CustomCursor, 1);
  // Stored:
  EXPECT_EQ(Stored("dgm_vol"), 5);
  EXPECT_EQ(Stored("mouse_design"), 1);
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
