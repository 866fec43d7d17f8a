// What the settings screen's controls do when pressed and when hovered: volumes and their mute
// buttons, window size, the ON/OFF pairs, text speed, opacity, reset, the font list and the
// bottom row, and the gaps between controls.
#include <cmath>
#include <string>

#include "game/core/core_fixture.h"
#include "game/core/music.h"
#include "game/core/screen_switch.h"
#include "game/core/settings.h"
#include "game/story/backlog.h"
#include "tests/unit/game/settings_fixture.h"

namespace {

// Adds two ways to open the screen to the fixture. OpenPressed holds the left button down from the
// first pump, so each HandleSettingsInput call counts as a press. OpenHovering leaves the button
// up, so a control under the pointer is only hovered.
class SettingsActions : public SettingsFixture {
 protected:
  void OpenPressed(const std::string& row = kPlainRow) { Open(row, true); }
  void OpenHovering(const std::string& row = kPlainRow) { Open(row, false); }

  // Runs the action and returns everything it printed to standard output. Only a lambda without
  // captures converts to this function pointer.
  std::string Traced(void (*action)()) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
  }
};

// ---- Bars ----

struct BarCase {
  // The settings row to open with, in the column order listed above kPlainRow.
  const char* row;
  // The pixel position is in back-buffer pixels and is passed to fixture::PointAt unscaled. The
  // bar field indexes the levels array in the test, and level is the value that bar must end at.
  int page, pixelX, pixelY, bar, level;
};
class SettingsBars : public SettingsActions, public testing::WithParamInterface<BarCase> {};

// A press picks the segment under the pointer; the 6 px gap after a segment picks the next one.
// Positions are back-buffer pixels: at 1280x720 every bound is truncated by itself.
TEST_P(SettingsBars, PressPicksTheSegmentUnderThePointer) {
  const BarCase& c = GetParam();
  OpenPressed(c.row);
  // The opacity bar sits on page 2, so every case first shows its own page before pointing.
  ShowSettingsPage(c.page);
  // This is the global fixture::PointAt, not the fixture's own PointAt, so no ScaleX/ScaleY
  // scaling is applied to the case's numbers.
  fixture::PointAt(c.pixelX, c.pixelY);
  HandleSettingsInput();
  // c.bar indexes this array, so the order must follow the values of the bar constants.
  const int levels[kSettingsBarCount] = {BgmLevel, SeLevel, MasterLevel, OpacityLevel};
  EXPECT_EQ(levels[c.bar], c.level);
  // Lit counts the segments showing their on image, so the drawn bar must agree with the stored
  // level.
  EXPECT_EQ(Lit(c.bar), c.level);
  // A press takes the input lock, and a hover leaves it at 0.
  EXPECT_EQ(InputLock, 1);
}
// At 1920x1080 the first segment starts at 1029 with a pitch of 78. 1101 is still segment 1, and
// 1102 falls in the gap, so it gives level 2. 1803 is the last pixel of segment 10 (1029 + 78 × 9
// + 72). 1029 + 312 + 10 lands in segment 5. At 1280x720, 734 = 686 + 48 ends segment 1 and 735
// gives 2, while 1202 = 686 + 52 × 9 + 48 is the end of segment 10.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsBars,
    testing::Values(
        BarCase{kPlainRow, 1, 1029, 313, kMusicBar, 1},
        BarCase{kPlainRow, 1, 1101, 298, kMusicBar, 1},
        BarCase{kPlainRow, 1, 1102, 328, kMusicBar, 2},  // the gap after segment 1
        BarCase{kPlainRow, 1, 1803, 313, kMusicBar, 10},
        BarCase{kPlainRow, 1, 1029 + 78 * 4 + 10, 475, kEffectBar, 5},
        BarCase{kPlainRow, 1, 1029 + 78 * 6, 637, kMasterBar, 7},
        BarCase{kPlainRow, 2, 117 + 78 * 3 + 5, 638, kOpacityBar, 4},
        // 1280x720: the bar starts at 686, a segment is 48 wide, the pitch 52.
        BarCase{"5, 5, 10, 1, 5, 1, 0, 2, 'FaceA', 0, 0, ''", 1, 734, 208, kMusicBar, 1},
        BarCase{"5, 5, 10, 1, 5, 1, 0, 2, 'FaceA', 0, 0, ''", 1, 735, 208, kMusicBar, 2},
        BarCase{"5, 5, 10, 1, 5, 1, 0, 2, 'FaceA', 0, 0, ''", 1, 1202, 208, kMusicBar, 10}),
    [](const testing::TestParamInfo<BarCase>& tested) {
      // Names the case after its pixel position, which differs in every case, since test names
      // must be unique.
      return "X" + std::to_string(tested.param.pixelX) + "Y" + std::to_string(tested.param.pixelY);
    });

TEST_F(SettingsActions, BarLevelsApplyTheirVolumes) {
  // main_vol is 7 here, so the printed volumes are scaled by 0.7.
  OpenPressed("5, 5, 7, 3, 5, 1, 0, 2, 'FaceA', 0, 0, ''");
  // Capture starts after opening, so the output holds only what the two presses print.
  testing::internal::CaptureStdout();
  // PointAtSegment takes a zero-based segment, so segment 5 sets level 6.
  PointAtSegment(kMusicBar, 5);
  HandleSettingsInput();
  PointAtSegment(kEffectBar, 9);
  HandleSettingsInput();
  const std::string out = testing::internal::GetCapturedStdout();
  // 6 × 255 / 10 = 153: the level scaled to 255, before the master factor.
  EXPECT_EQ(BgmVolume, 153);
  EXPECT_TRUE(OutputHas(out, u8"BGMのレベルを6 音量を107に変えたよ"));  // trunc(0.7 x 153)
  EXPECT_EQ(SeLevel, 10);
  EXPECT_EQ(SeVolume, 255);
  // 0.7 × 255 = 178.5, truncated to 178.
  EXPECT_TRUE(OutputHas(out, u8"SEのレベルを10 音量を178に変えたよ"));
  ShowSettingsPage(kTextPage);
  PointAtSegment(kOpacityBar, 3);
  HandleSettingsInput();
  // Segment 3 gives level 4, and the alpha is 4 × 255 / 10 = 102.
  EXPECT_EQ(OpacityLevel, 4);
  EXPECT_EQ(WindowAlpha, 102);
}

TEST_F(SettingsActions, HoveringABarChangesNothing) {
  OpenHovering();
  PointAtSegment(kMusicBar, 8);
  HandleSettingsInput();
  // The row's level of 5 is unchanged. Hovering a segment also starts no hover pass.
  EXPECT_EQ(BgmLevel, 5);
  EXPECT_EQ(Lit(kMusicBar), 5);
  EXPECT_EQ(InputLock, 0);
  EXPECT_EQ(MenuHoverPending, 0);
}

// ---- Mute buttons ----

TEST_F(SettingsActions, MuteKeepsTheLevelThatTheBarsDoNotTouch) {
  // dgm_vol is 7, so muting must save 7.
  OpenPressed("7, 5, 10, 3, 5, 1, 0, 2, 'FaceA', 0, 0, ''");
  ActOn(kMusicMute);
  EXPECT_EQ(BgmLevel, 0);
  EXPECT_EQ(BgmVolume, 0);
  EXPECT_EQ(SavedBgmLevel, 7);
  EXPECT_EQ(Showing(kMusicMute), kImageOn);
  EXPECT_EQ(Lit(kMusicBar), 0);
  EXPECT_EQ(MenuHoverId, kHoverMusicMute);  // set on a press too: the state image comes back

  // Segment 2 sets level 3. Leaving zero turns the mute button off, but the bar never writes
  // SavedBgmLevel.
  PointAtSegment(kMusicBar, 2);
  HandleSettingsInput();
  EXPECT_EQ(BgmLevel, 3);
  EXPECT_EQ(Showing(kMusicMute), kImageOff);
  EXPECT_EQ(SavedBgmLevel, 7);

  // Muting again saves the current level, replacing the earlier 7.
  ActOn(kMusicMute);
  EXPECT_EQ(SavedBgmLevel, 3);
  ActOn(kMusicMute);  // un-mute
  EXPECT_EQ(BgmLevel, 3);
  // 3 × 255 / 10 = 76.5, truncated to 76.
  EXPECT_EQ(BgmVolume, 76);
  EXPECT_EQ(Lit(kMusicBar), 3);
  // After un-muting the button shows its over image rather than off, because a press sets the
  // hover too.
  EXPECT_EQ(Showing(kMusicMute), kImageOver);
}

TEST_F(SettingsActions, EffectAndMasterMuteSilenceAndComeBack) {
  // se_vol is 4 and main_vol is 8, the values the mutes must bring back.
  OpenPressed("5, 4, 8, 3, 5, 1, 0, 2, 'FaceA', 0, 0, ''");
  ActOn(kEffectMute);
  EXPECT_EQ(SeLevel, 0);
  EXPECT_EQ(SeVolume, 0);
  ActOn(kEffectMute);
  EXPECT_EQ(SeLevel, 4);
  // 4 × 255 / 10 = 102.
  EXPECT_EQ(SeVolume, 102);
  EXPECT_EQ(Lit(kEffectBar), 4);

  // The master mute reapplies both channels, so both print a volume of 0.
  const std::string out = Traced([] { ActOn(kMasterMute); });
  EXPECT_EQ(MasterLevel, 0);
  EXPECT_EQ(SavedMasterLevel, 8);
  EXPECT_TRUE(OutputHas(out, u8"BGMの音量を0に変えたよ"));
  EXPECT_TRUE(OutputHas(out, u8"SEの音量を0に変えたよ"));
  ActOn(kMasterMute);
  EXPECT_EQ(MasterLevel, 8);
  EXPECT_EQ(Lit(kMasterBar), 8);
}

TEST_F(SettingsActions, MuteAtZeroWithNothingSavedDoesNothing) {
  // se_vol is 0, so the effect mute already shows on when the screen opens, with no level saved.
  OpenPressed("5, 0, 10, 3, 5, 1, 0, 2, 'FaceA', 0, 0, ''");
  EXPECT_EQ(Showing(kEffectMute), kImageOn);
  ActOn(kEffectMute);
  EXPECT_EQ(SeLevel, 0);
  // With no saved level the press neither takes the lock nor starts a hover pass.
  EXPECT_EQ(InputLock, 0);
  EXPECT_EQ(Showing(kEffectMute), kImageOn);
  EXPECT_EQ(MenuHoverPending, 0);
}

// ---- Window size ----

struct SizeCase {
  // fromLevel is the row's window_size, control is the button pressed, and the remaining fields
  // are what the press must leave.
  int fromLevel, control, level, width, height, fullScreen;
};
class SettingsSizes : public SettingsActions, public testing::WithParamInterface<SizeCase> {};

TEST_P(SettingsSizes, SizeButtonsChangeTheBackBufferAndTheFactors) {
  const SizeCase& c = GetParam();
  // Pretends the screen is 1366x768 for the full-screen choice. Cut to multiples of 16 and 9 this
  // gives 85 × 16 = 1360 and 85 × 9 = 765.
  setenv("VELQUOR_VIRTUAL_SCREEN", "1366x768", 1);
  OpenPressed("5, 5, 10, " + std::to_string(c.fromLevel) + ", 5, 1, 0, 2, 'FaceA', 0, 0, ''");
  ActOn(c.control);
  // Unset right after the press so later tests see the normal screen.
  unsetenv("VELQUOR_VIRTUAL_SCREEN");
  EXPECT_EQ(WindowSizeLevel, c.level);
  EXPECT_EQ(ScreenWidth, c.width);
  EXPECT_EQ(ScreenHeight, c.height);
  // Factors are the back buffer over the 1920x1080 design size, for example 960 / 1920 = 0.5.
  EXPECT_DOUBLE_EQ(ScaleX, c.width / 1920.0);
  EXPECT_DOUBLE_EQ(ScaleY, c.height / 1080.0);
  EXPECT_EQ(FullScreenFlag, c.fullScreen);
  EXPECT_EQ(InputLock, 1);
  // Exactly one size button, the pressed one, shows on.
  for (int control : {kSize1280, kSize960, kSizeFull}) {
    EXPECT_EQ(Showing(control), control == c.control ? kImageOn : kImageOff) << control;
  }
}
INSTANTIATE_TEST_SUITE_P(Settings, SettingsSizes,
                         testing::Values(SizeCase{1, kSize960, 2, 960, 540, 0},
                                         SizeCase{2, kSize1280, 1, 1280, 720, 0},
                                         SizeCase{3, kSize1280, 1, 1280, 720, 0},
                                         // The screen's own size, cut to multiples of 16 and 9.
                                         SizeCase{1, kSizeFull, 3, 1360, 765, 1}),
                         [](const testing::TestParamInfo<SizeCase>& tested) {
                           // Names like Level1To3 are unique because no two cases share both
                           // levels.
                           return "Level" + std::to_string(tested.param.fromLevel) + "To" +
                                  std::to_string(tested.param.level);
                         });

TEST_F(SettingsActions, FullScreenSizeLastsUntilTheRowIsReadAgain) {
  setenv("VELQUOR_VIRTUAL_SCREEN", "1366x768", 1);
  OpenPressed("5, 5, 10, 1, 5, 1, 0, 2, 'FaceA', 0, 0, ''");
  ActOn(kSizeFull);
  unsetenv("VELQUOR_VIRTUAL_SCREEN");
  ASSERT_EQ(ScreenWidth, 1360);
  // Stores window_size 3, as the query below confirms.
  ASSERT_TRUE(StoreSettings());
  LoadSettings();
  // Reading the row again gives 1920x1080 rather than the 1360x765 computed by the press.
  EXPECT_EQ(ScreenWidth, 1920);
  EXPECT_EQ(ScreenHeight, 1080);
  EXPECT_EQ(QueryInt("Description", "SELECT window_size FROM t_parameter"), 3);
}

TEST_F(SettingsActions, TheCurrentSizeTakesNoPressAndShowsNoHover) {
  // window_size 1 makes 1280x720 the current size.
  OpenPressed("5, 5, 10, 1, 5, 1, 0, 2, 'FaceA', 0, 0, ''");
  ActOn(kSize1280);
  EXPECT_EQ(InputLock, 0);
  EXPECT_EQ(Showing(kSize1280), kImageOn);
  EXPECT_EQ(ScreenWidth, 1280);
}

// ---- ON / OFF pairs ----

struct FlagCase {
  const char* row;
  // partner is the other button of the pair, which must turn off.
  int page, control, partner;
  // Points at the global flag, so one case type covers the cursor, auto-hide and skip flags.
  const std::uint8_t* flag;
  // hoverIdOnPress is what a press leaves in MenuHoverId: 0 for the cursor pairs and the button's
  // hover id for the skip pair.
  int after, hoverIdOnPress;
};
class SettingsFlags : public SettingsActions, public testing::WithParamInterface<FlagCase> {};

TEST_P(SettingsFlags, PressSetsTheFlagAndLightsTheButton) {
  const FlagCase& c = GetParam();
  OpenPressed(c.row);
  ShowSettingsPage(c.page);
  ActOn(c.control);
  EXPECT_EQ(*c.flag, c.after);
  EXPECT_EQ(Showing(c.control), kImageOn);
  EXPECT_EQ(Showing(c.partner), kImageOff);
  EXPECT_EQ(InputLock, 1);
  // Each case picks a button that differs from the row's value, so the press is a real change.
  EXPECT_EQ(MenuHoverId, c.hoverIdOnPress);
  // Pressed again while it shows the state: nothing at all.
  UnlockInput();
  // The lock was cleared just before, so a lock still at 0 proves the second press was ignored.
  ActOn(c.control);
  EXPECT_EQ(InputLock, 0);
}
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsFlags,
    testing::Values(FlagCase{"5, 5, 10, 3, 5, 0, 0, 2, 'FaceA', 0, 0, ''", 1, kCursorOn, kCursorOff,
                             &CustomCursor, 1, 0},
                    FlagCase{kPlainRow, 1, kCursorOff, kCursorOn, &CustomCursor, 0, 0},
                    FlagCase{kPlainRow, 1, kAutoHideOn, kAutoHideOff, &CursorAutoHide, 1, 0},
                    FlagCase{"5, 5, 10, 3, 5, 1, 1, 2, 'FaceA', 0, 0, ''", 1, kAutoHideOff,
                             kAutoHideOn, &CursorAutoHide, 0, 0},
                    FlagCase{kPlainRow, 2, kSkipOn, kSkipOff, &SkipReadOnly, 1, kHoverSkipOn},
                    FlagCase{"5, 5, 10, 3, 5, 1, 0, 2, 'FaceA', 1, 0, ''", 2, kSkipOff, kSkipOn,
                             &SkipReadOnly, 0, kHoverSkipOff}),
    [](const testing::TestParamInfo<FlagCase>& tested) {
      // Controls differ in every case, so the names stay unique.
      return "Control" + std::to_string(tested.param.control);
    });

// ---- Text speed ----

struct SpeedCase {
  // Each case starts from a speed other than the one pressed.
  int fromSpeed, control, speed, frameDelay;
  float fadeStep;
};
class SettingsSpeeds : public SettingsActions, public testing::WithParamInterface<SpeedCase> {};

TEST_P(SettingsSpeeds, SpeedSetsTheFrameWaitAndTheFadeStep) {
  const SpeedCase& c = GetParam();
  OpenPressed("5, 5, 10, 3, 5, 1, 0, " + std::to_string(c.fromSpeed) + ", 'FaceA', 0, 0, ''");
  ShowSettingsPage(kTextPage);
  ActOn(c.control);
  EXPECT_EQ(TextSpeed, c.speed);
  EXPECT_EQ(FrameDelay, c.frameDelay);
  // The float comparison allows for rounding in values such as 127 / 150.
  EXPECT_FLOAT_EQ(BgmFadeStep, c.fadeStep);
  for (int control : {kSpeed1, kSpeed2, kSpeed3}) {
    EXPECT_EQ(Showing(control), control == c.control ? kImageOn : kImageOff);
  }
  AnimateSettingsButtons();  // the chosen speed keeps its on image after the frame
  EXPECT_EQ(Showing(c.control), kImageOn);
}
INSTANTIATE_TEST_SUITE_P(Settings, SettingsSpeeds,
                         testing::Values(SpeedCase{2, kSpeed1, 1, 5, 127 / 150.0f},
                                         SpeedCase{1, kSpeed2, 2, 10, 127 / 15.0f},
                                         SpeedCase{1, kSpeed3, 3, 30, 127 / 5.0f}),
                         [](const testing::TestParamInfo<SpeedCase>& tested) {
                           return "Speed" + std::to_string(tested.param.speed);
                         });

// ---- Reset ----

TEST_F(SettingsActions, ResetPutsBackTheDefaultsAndTheirImages) {
  // Every stored value differs from its default except opacity: volumes 2, 3 and 4, window size 2,
  // cursor off, auto-hide on, speed 3, skip on.
  OpenPressed("2, 3, 4, 2, 3, 0, 1, 3, 'FaceA', 1, 0, ''");
  // Opened so the test can check that reset closes the list.
  OpenFontList();
  ActOn(kResetButton);
  EXPECT_EQ(MasterLevel, 10);
  EXPECT_EQ(BgmLevel, 5);
  EXPECT_EQ(SeLevel, 5);
  EXPECT_EQ(OpacityLevel, 10);
  EXPECT_EQ(TextSpeed, 2);
  EXPECT_EQ(FrameDelay, 10);
  EXPECT_EQ(CustomCursor, 1);
  EXPECT_EQ(CursorAutoHide, 0);
  EXPECT_EQ(SkipReadOnly, 0);
  EXPECT_EQ(WindowSizeLevel, 2);  // untouched
  EXPECT_EQ(Lit(kMusicBar), 5);
  EXPECT_EQ(Lit(kEffectBar), 5);
  EXPECT_EQ(Lit(kMasterBar), 10);
  EXPECT_EQ(Lit(kOpacityBar), 10);
  for (int control : {kMusicMute, kEffectMute, kMasterMute, kCursorOff, kAutoHideOn, kSkipOn,
                      kSpeed1, kSpeed3, kSize1280, kSizeFull}) {
    EXPECT_EQ(Showing(control), kImageOff) << control;
  }
  for (int control : {kCursorOn, kAutoHideOff, kSkipOff, kSpeed2, kSize960, kResetButton}) {
    EXPECT_EQ(Showing(control), kImageOn) << control;
  }
  EXPECT_EQ(FontListOpen, 0);
  // Reset sets its hover id on a press, so after the frame the reset button falls back to off.
  EXPECT_EQ(MenuHoverId, kHoverReset);
  AnimateSettingsButtons();
  EXPECT_EQ(Showing(kResetButton), kImageOff);
}

// ---- Font ----

class SettingsFonts : public SettingsActions {
 protected:
  // Five faces listed, the slider on the last rows.
  static void ListFaces(int count, int position) {
    // Rows of kFontNameSize, the fixed width TakeFontFaces reads.
    const char faces[][kFontNameSize] = {"FaceA", "FaceB", "FaceC", "FaceD", "FaceE"};
    TakeFontFaces(faces, count);
    // The division count is count − 2, kept at least 1, so two faces still give the slider one
    // division.
    PlaceSlider(575, 72, 807, 1023, count - 2 > 0 ? count - 2 : 1, position);
  }
};

TEST_F(SettingsFonts, FieldOpensTheListAndARowChoosesItsFaceAndRemakesBothFonts) {
  OpenPressed();
  ShowSettingsPage(kTextPage);
  ActOn(kFontField);
  EXPECT_EQ(FontListOpen, 1);
  EXPECT_EQ(InputLock, 1);
  EXPECT_EQ(Showing(kFontField), kImageOn);

  ListFaces(5, 1);  // rows show entries 2, 3, 4
  const KitHandle oldFont = MessageFont, oldEdge = MessageEdgeFont;
  // Row 1 shows entry 3 of the list, which is FaceD.
  Act(300, 915);  // row 1
  EXPECT_STREQ(FontName, "FaceD");
  EXPECT_NE(MessageFont, oldFont);
  EXPECT_NE(MessageEdgeFont, oldEdge);
  EXPECT_GT(MessageEdgeFont, 0);
  // A measurement of -1 with the old edge handle shows it was released.
  EXPECT_EQ(MeasureFormattedText(oldEdge, "x"), -1);  // released
  EXPECT_EQ(FontListOpen, 0);
}

TEST_F(SettingsFonts, RowsPastTheListedFacesChooseNothing) {
  OpenPressed();
  ShowSettingsPage(kTextPage);
  OpenFontList();
  ListFaces(2, 1);  // rows show entries 0, 1 and nothing
  EXPECT_STREQ(FontListRowFace(1), "FaceB");
  EXPECT_EQ(FontListRowFace(2), nullptr);
  const KitHandle font = MessageFont;
  // The third row is empty here, so the current face and font stay, yet the press still closes the
  // list and takes the lock.
  Act(300, 990);
  EXPECT_STREQ(FontName, "FaceA");
  EXPECT_EQ(MessageFont, font);
  EXPECT_EQ(FontListOpen, 0);
  EXPECT_EQ(InputLock, 1);
}

TEST_F(SettingsFonts, WithTheListOpenTheBottomRowComesFirstAndOtherPressesCloseIt) {
  OpenPressed();
  ShowSettingsPage(kTextPage);
  OpenFontList();
  ListFaces(5, 1);
  // The bottom row is tested before the list rows, so the tab switches pages and the list stays
  // open.
  Act(600, 990);  // the third row where it overlaps the general page tab
  EXPECT_EQ(SettingsPage, kGeneralPage);
  EXPECT_EQ(FontListOpen, 1);
  EXPECT_STREQ(FontName, "FaceA");
  // Clears the lock left by the tab press so the next press can act.
  UnlockInput();
  ShowSettingsPage(kTextPage);
  Act(773, 461);  // speed 3: not tested while the list is open
  EXPECT_EQ(TextSpeed, 2);
  EXPECT_EQ(FontListOpen, 0);
}

// ---- Bottom row ----

TEST_F(SettingsActions, PageTabsSwitchPagesAndTheCurrentOneDoesNothing) {
  OpenPressed();
  // The screen opens on the general page, so its own tab takes no press.
  ActOn(kGeneralTab);
  EXPECT_EQ(InputLock, 0);
  ActOn(kTextTab);
  EXPECT_EQ(SettingsPage, kTextPage);
  EXPECT_EQ(Showing(kTextTab), kImageOn);
  EXPECT_EQ(Showing(kGeneralTab), kImageOff);
  EXPECT_EQ(InputLock, 1);
}

TEST_F(SettingsActions, ReturnToTitleClearsTheSceneAndGameEndAsksToQuit) {
  OpenPressed();
  // Fills two slots of the sound-effect ring so the test can see that returning to the title
  // empties every slot.
  fixture::HoldInSeRing(0, OpenSound("./se/none.ogg", 3, -1));
  fixture::HoldInSeRing(3, 77);
  ActOn(kReturnToTitle);
  EXPECT_EQ(ScreenState, 0);  // the scene reset's title
  EXPECT_EQ(LeaveSettings, kTitleState);
  EXPECT_EQ(Showing(kReturnToTitle), kImageOn);
  for (KitHandle sound : SeRing) EXPECT_EQ(sound, -1);

  // Shows the settings screen again and reloads its images, as a new opening would, before Game
  // End is pressed.
  ShowScreen(6);
  LoadSettingsImages();  // opened again
  ActOn(kGameEnd);
  EXPECT_EQ(ScreenState, 6);  // the screen answers its end; the main loop runs it
  EXPECT_EQ(LeaveSettings, kQuitState);
}

// ---- Gaps and hovering ----

TEST_F(SettingsActions, GapsBetweenGroupsCloseTheFontListAndGapsInsideAGroupDoNothing) {
  OpenPressed();
  OpenFontList();
  // Within a group a gap neither takes the lock nor closes the list.
  Act(200, 300);  // between two rows of the left column
  EXPECT_EQ(InputLock, 0);
  EXPECT_EQ(FontListOpen, 1);
  Act(1205, 975);  // between return to title and game end
  EXPECT_EQ(InputLock, 0);
  // This gap closes the list and takes the lock.
  Act(640, 220);  // between the 960x540 and full-screen buttons
  EXPECT_EQ(InputLock, 1);
  EXPECT_EQ(FontListOpen, 0);
  UnlockInput();
  OpenFontList();
  Act(1000, 400);  // the mute column between two buttons
  EXPECT_EQ(FontListOpen, 0);
}

struct HoverCase {
  const char* row;
  // hoverId is the id the hover must set, and after is the image the control shows once the frame
  // has run.
  int page, control, hoverId, after;
};
class SettingsHover : public SettingsActions, public testing::WithParamInterface<HoverCase> {};

// The pointer on a control shows its over image for the pass; after the frame the control shows
// its state again.
TEST_P(SettingsHover, OverImageForThePassThenTheStateImage) {
  const HoverCase& c = GetParam();
  // The first case uses window_size 1 so that the 960x540 button is not the current size. Every
  // other control hovered here is off in its row, so each falls back to off.
  OpenHovering(c.row);
  ShowSettingsPage(c.page);
  ActOn(c.control);
  EXPECT_EQ(Showing(c.control), kImageOver);
  EXPECT_EQ(MenuHoverId, c.hoverId);
  EXPECT_EQ(MenuHoverPending, 1);
  EXPECT_EQ(InputLock, 0);
  AnimateSettingsButtons();
  EXPECT_EQ(Showing(c.control), c.after);
  EXPECT_EQ(MenuHoverPending, 0);
  EXPECT_EQ(MenuHoverId, 0);
}
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsHover,
    testing::Values(HoverCase{"5, 5, 10, 1, 5, 1, 0, 2, 'FaceA', 0, 0, ''", 1, kSize960,
                              kHoverSize960, kImageOff},
                    HoverCase{kPlainRow, 1, kCursorOff, kHoverCursorOff, kImageOff},
                    HoverCase{kPlainRow, 1, kAutoHideOn, kHoverAutoHideOn, kImageOff},
                    HoverCase{kPlainRow, 1, kMusicMute, kHoverMusicMute, kImageOff},
                    HoverCase{kPlainRow, 1, kTextTab, kHoverTextTab, kImageOff},
                    HoverCase{kPlainRow, 1, kReturnToTitle, kHoverReturnToTitle, kImageOff},
                    HoverCase{kPlainRow, 2, kSkipOn, kHoverSkipOn, kImageOff},
                    HoverCase{kPlainRow, 2, kSpeed3, kHoverSpeed3, kImageOff},
                    HoverCase{kPlainRow, 2, kFontField, kHoverFontField, kImageOff}),
    [](const testing::TestParamInfo<HoverCase>& tested) {
      // Controls differ in every case, so the names stay unique.
      return "Control" + std::to_string(tested.param.control);
    });

}  // namespace
