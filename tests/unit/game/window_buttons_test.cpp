/*
 * Checks the seven buttons of the message window: their hit areas at two screen sizes, what a
 * click on each does to the screen state, the auto and skip modes and the input lock, which
 * picture each shows after a screen closes, and which skin and picture set each viewpoint picks.
 * The fixture writes every button picture as a 2x2 file. A test starts the kit with the left
 * button held or not, after which the message window is set up on screen 1 with input unlocked. It
 * then points at a button's centre and calls HandleWindowButtons once per pass.
 */
#include <string>

#include "game/core/core_fixture.h"
#include "game/core/input_state.h"
#include "game/core/screen_switch.h"
#include "game/core/script_buffer.h"
#include "game/screens/screens.h"
#include "game/story/backlog.h"
#include "game/story/message_window.h"
#include "game/story/window_buttons.h"
#include "tests/unit/game/story_fixture.h"

namespace {

// Indexed by button kind; used to build picture file names and to label failures.
constexpr const char* kKinds[kWindowButtonCount] = {"Save",   "Load", "Auto",  "Skip",
                                                    "Config", "Log",  "Return"};
// The suffixes of each button's four picture files.
constexpr const char* kImages[kButtonImageCount] = {"Off", "On", "Over", "Out"};

class WindowButtonsTest : public StoryFixture {
 protected:
  // Every button picture as a tiny file, the "2" set only where the game has one.
  void SetUp() override {
    for (const char* kind : kKinds) {
      for (const char* image : kImages) {
        // For example ./01/Save_Off.png and, for the second set, ./01/Save_Off2.png.
        Image(std::string("./01/") + kind + "_" + image + ".png", 2, 2);
        // Config and Log get no "2" pictures; the viewpoint test below shows both sets sharing
        // them.
        if (std::string(kind) != "Config" && std::string(kind) != "Log")
          Image(std::string("./01/") + kind + "_" + image + "2.png", 2, 2);
      }
    }
  }

  // Starts the kit with the left button held from the first pump on, or not at all.
  void StartWithLeftButton(bool held) {
    // A button held from frame 0 makes every HandleWindowButtons call see a press.
    StartKit(1920, 1080, held ? "f0 mouse down left\n" : "");
    // One pump lets the kit take in the scripted input before the window is set up.
    PumpMessages();
    InitMessageWindow();
    ShowScreen(1);
    UnlockInput();
  }

  static void PointAt(int kind) {
    // Centres in 1920x1080 coordinates, one row per kind in the order of kKinds.
    static constexpr int kCentres[kWindowButtonCount][2] = {
        {1553, 864}, {1553, 920}, {1553, 976}, {1784, 864}, {1784, 920}, {1734, 976}, {1833, 976}};
    fixture::PointAt(kCentres[kind][0], kCentres[kind][1]);
  }

  // Picks from the set of the current viewpoint.
  static KitHandle Picture(int kind, int image) { return WindowButtonSet[Viewpoint][kind][image]; }
  static bool Shows(int kind, int image) { return ShownButtonImage[kind] == Picture(kind, image); }
};

// ---- Hit areas ----

TEST(WindowButtonHits, RectanglesAndGapsAtTwoSizes) {
  struct Case {
    // kind is the button expected at (x, y) for that back buffer size, or -1 for none.
    int width, height, x, y, kind;
  } cases[] = {
      // 1920x1080: the corners of each button, then the gaps around them.
      {1920, 1080, 1460, 844, kSaveButton},
      {1920, 1080, 1646, 884, kSaveButton},
      {1920, 1080, 1460, 900, kLoadButton},
      {1920, 1080, 1646, 940, kLoadButton},
      {1920, 1080, 1460, 996, kAutoButton},
      {1920, 1080, 1691, 844, kSkipButton},
      {1920, 1080, 1877, 940, kConfigButton},
      {1920, 1080, 1778, 956, kLogButton},
      {1920, 1080, 1790, 996, kReturnButton},
      {1920, 1080, 1877, 996, kReturnButton},
      {1920, 1080, 1500, 885, -1},
      {1920, 1080, 1500, 899, -1},  // between rows
      {1920, 1080, 1500, 950, -1},
      {1920, 1080, 1647, 870, -1},  // right of the left column
      {1920, 1080, 1690, 870, -1},
      {1920, 1080, 1784, 976, -1},  // between Log and Return
      {1920, 1080, 1789, 976, -1},
      {1920, 1080, 1500, 843, -1},  // above the rows
      {1920, 1080, 1500, 997, -1},
      {1920, 1080, 1459, 870, -1},
      // 1280x720: every bound scaled by 2/3 and truncated.
      {1280, 720, 973, 562, kSaveButton},
      {1280, 720, 1097, 589, kSaveButton},
      {1280, 720, 973, 600, kLoadButton},
      {1280, 720, 973, 664, kAutoButton},
      {1280, 720, 1127, 562, kSkipButton},
      {1280, 720, 1251, 626, kConfigButton},
      {1280, 720, 1185, 637, kLogButton},
      {1280, 720, 1193, 637, kReturnButton},
      {1280, 720, 1000, 590, -1},
      {1280, 720, 1000, 599, -1},
      {1280, 720, 1189, 650, -1},
      {1280, 720, 972, 570, -1},
      {1280, 720, 1098, 570, -1},
      {1280, 720, 1000, 561, -1},
      {1280, 720, 1000, 665, -1},
  };
  for (const Case& c : cases) {
    NoteBackBufferSize(c.width, c.height);
    EXPECT_EQ(WindowButtonAt(c.x, c.y), c.kind) << c.width << " at " << c.x << "," << c.y;
  }
}

// ---- Clicks ----

TEST_F(WindowButtonsTest, ClicksOpenScreensAndToggleModes) {
  struct Case {
    int kind;
    std::uint8_t autoBefore, skipBefore;
    int next, image;
    std::uint8_t autoAfter, skipAfter;
  } cases[] = {
      {kSaveButton, 0, 0, 4, kButtonOn, 0, 0},   {kLoadButton, 0, 0, 5, kButtonOn, 0, 0},
      {kConfigButton, 0, 0, 6, kButtonOn, 0, 0}, {kAutoButton, 0, 0, 1, kButtonOn, 1, 0},
      {kAutoButton, 1, 0, 1, kButtonOver, 0, 0}, {kSkipButton, 0, 0, 1, kButtonOn, 0, 1},
      {kSkipButton, 0, 1, 1, kButtonOver, 0, 0},
  };
  StartWithLeftButton(true);
  for (const Case& c : cases) {
    // Each case starts from the story screen, return screen 0 and unlocked input, since the
    // previous click changed all three.
    ShowScreen(1);
    SetReturnScreen(0);
    UnlockInput();
    c.autoBefore ? StartAuto() : EndAuto();
    c.skipBefore ? StartSkip() : EndSkip();
    PointAt(c.kind);
    const WindowButtonsPass pass = HandleWindowButtons();
    EXPECT_TRUE(pass.acted) << kKinds[c.kind];
    EXPECT_EQ(pass.next, c.next) << kKinds[c.kind];
    EXPECT_EQ(ScreenState, 1) << kKinds[c.kind];  // the main loop shows the answer
    // Opening a screen records the story screen (1) to return to; Auto and Skip stay on the story
    // screen (next is 1) and leave ReturnScreen at 0.
    EXPECT_EQ(ReturnScreen, c.next == 1 ? 0 : 1) << kKinds[c.kind];
    EXPECT_EQ(InputLock, 1) << kKinds[c.kind];
    EXPECT_TRUE(Shows(c.kind, c.image)) << kKinds[c.kind];
    EXPECT_EQ(AutoActive, c.autoAfter) << kKinds[c.kind];
    EXPECT_EQ(SkipActive, c.skipAfter) << kKinds[c.kind];
    // HoveredButton holds the kind plus one, so Save (kind 0) gives 1.
    EXPECT_EQ(HoveredButton, c.kind + 1);
    // Restores the pressed picture before the next case points elsewhere.
    RestorePressedButton();
  }
}

TEST_F(WindowButtonsTest, HeldButtonTogglesSkipOnceAndHoverShowsOver) {
  StartWithLeftButton(true);
  PointAt(kSkipButton);
  EXPECT_TRUE(HandleWindowButtons().acted);
  EXPECT_EQ(SkipActive, 1);
  // The lock the click set keeps the held button from toggling again; Skip keeps On.
  EXPECT_FALSE(HandleWindowButtons().acted);
  EXPECT_EQ(SkipActive, 1);
  EXPECT_TRUE(Shows(kSkipButton, kButtonOn));
  PointAt(kConfigButton);
  const WindowButtonsPass hover = HandleWindowButtons();
  EXPECT_FALSE(hover.acted);
  // Hovering without acting keeps the story screen, and the button shows Over.
  EXPECT_EQ(hover.next, 1);
  EXPECT_TRUE(Shows(kConfigButton, kButtonOver));
}

TEST_F(WindowButtonsTest, SkipIsRefusedOnAnUnreadLineWhileSkipReadOnly) {
  StartWithLeftButton(true);
  SetSwitch(kSkipReadOnlySwitch, true);
  SetReadThroughLine(10);
  PointAt(kSkipButton);
  struct Case {
    int lineIndex;
    bool acted;
    std::uint8_t skipAfter;
    int image;
  } cases[] = {{11, false, 0, kButtonOver}, {10, true, 1, kButtonOn}};
  for (const Case& c : cases) {
    JumpToScriptLine(c.lineIndex);
    // Skip is turned off and input unlocked before each case, so only the line decides.
    EndSkip();
    UnlockInput();
    EXPECT_EQ(HandleWindowButtons().acted, c.acted) << c.lineIndex;
    EXPECT_EQ(SkipActive, c.skipAfter) << c.lineIndex;
    EXPECT_TRUE(Shows(kSkipButton, c.image)) << c.lineIndex;
  }
}

TEST_F(WindowButtonsTest, LogOpensTheBacklogOnlyWithAnEntry) {
  StartWithLeftButton(true);
  PointAt(kLogButton);
  testing::internal::CaptureStdout();
  // With an empty backlog the Log button prints a notice and counts as acted, but stays on the
  // story screen.
  const WindowButtonsPass empty = HandleWindowButtons();
  EXPECT_TRUE(OutputHas(testing::internal::GetCapturedStdout(), u8"logが空みたいだ"));
  EXPECT_TRUE(empty.acted);
  EXPECT_EQ(empty.next, 1);
  EXPECT_EQ(BacklogOpen, 0);

  const char lines[kMessageLines][kMessageLineSize] = {"A", "", ""};
  AppendBacklog("", lines, 1, 1);
  // Sets both centre modes to 1 so that opening the log can be seen copying them into the saved
  // modes.
  RestoreCentreModes(1, 1);
  UnlockInput();
  const WindowButtonsPass opened = HandleWindowButtons();
  EXPECT_TRUE(opened.acted);
  EXPECT_EQ(opened.next, 2);
  EXPECT_EQ(BacklogOpen, 1);
  EXPECT_EQ(ReturnScreen, 1);
  EXPECT_EQ(SavedCentreMode, 1);
  EXPECT_EQ(SavedWhiteCentreMode, 1);
  EXPECT_TRUE(Shows(kLogButton, kButtonOn));
}

TEST_F(WindowButtonsTest, ReturnResetsTheSceneForTheTitle) {
  StartWithLeftButton(true);
  StartAuto();
  PointAt(kReturnButton);
  const WindowButtonsPass pass = HandleWindowButtons();
  EXPECT_TRUE(pass.acted);
  // Return leads to the title: the title is shown, auto is turned off and the input lock is left
  // for the title state.
  EXPECT_EQ(pass.next, 0);
  EXPECT_EQ(ScreenState, 0);  // the scene reset shows the title itself
  EXPECT_EQ(ReturnScreen, 1);
  EXPECT_EQ(ReturnedToTitle, 1);
  EXPECT_EQ(AutoActive, 0);
  EXPECT_EQ(InputLock, 0);  // the title state sets it
  // Every slot of the sound ring is released or empty.
  for (KitHandle sound : SeRing) EXPECT_LE(sound, 0);
}

// ---- Restoring and viewpoints ----

TEST_F(WindowButtonsTest, RestoreKeepsThePicturesOfRunningModesAndOpenScreens) {
  StartWithLeftButton(false);
  struct Case {
    int kind, state;
    std::uint8_t autoActive, skipActive;
    int image;
  } cases[] = {
      {kSaveButton, 4, 0, 0, kButtonOver},  {kSaveButton, 1, 0, 0, kButtonOff},
      {kLoadButton, 5, 0, 0, kButtonOver},  {kAutoButton, 1, 1, 0, kButtonOver},
      {kAutoButton, 1, 0, 0, kButtonOff},   {kSkipButton, 1, 0, 1, kButtonOver},
      {kReturnButton, 1, 0, 0, kButtonOff},
  };
  for (const Case& c : cases) {
    ShowScreen(c.state);
    c.autoActive ? StartAuto() : EndAuto();
    c.skipActive ? StartSkip() : EndSkip();
    ShowWindowButton(c.kind, kButtonOver);
    // Marks a restore as pending for this button; the restore then clears ButtonHoverPending.
    NotePointerOnButton(c.kind);
    RestorePressedButton();
    EXPECT_TRUE(Shows(c.kind, c.image)) << kKinds[c.kind] << " in state " << c.state;
    EXPECT_EQ(ButtonHoverPending, 0);
  }
  // Nothing pending: the picture stays.
  ShowWindowButton(kSaveButton, kButtonOver);
  ShowScreen(1);
  RestorePressedButton();
  EXPECT_TRUE(Shows(kSaveButton, kButtonOver));
}

TEST_F(WindowButtonsTest, ViewpointsPickSkinsAndButtonSets) {
  StartWithLeftButton(false);
  StartSkip();
  SetViewpoint(1);
  EXPECT_EQ(ShownWindowSkin, WindowSkins[1]);
  EXPECT_TRUE(Shows(kSkipButton, kButtonOn));
  // The edged set has its own Skip pictures but shares Config and Log with the plain set.
  const auto& plain = WindowButtonSet[0];
  const auto& edged = WindowButtonSet[1];
  EXPECT_NE(edged[kSkipButton][kButtonOff], plain[kSkipButton][kButtonOff]);
  EXPECT_EQ(edged[kConfigButton][kButtonOff], plain[kConfigButton][kButtonOff]);
  // The edged set has its own Out picture for Skip, loaded as a valid handle.
  EXPECT_GT(WindowButtonSet[1][kSkipButton][kButtonOut], 0);

  SetViewpoint(3);  // the battle view keeps the skin before it and uses the plain pictures
  EXPECT_EQ(Viewpoint, 3);
  EXPECT_EQ(ShownWindowSkin, WindowSkins[1]);
  // In viewpoint 3 Skip still shows On, now taken from the plain set 0.
  EXPECT_EQ(ShownButtonImage[kSkipButton], WindowButtonSet[0][kSkipButton][kButtonOn]);

  SetViewpoint(4);  // outside the window's viewpoints: nothing changes
  SetViewpoint(-1);
  EXPECT_EQ(Viewpoint, 3);
  SetViewpoint(2);
  EXPECT_EQ(ShownWindowSkin, WindowSkins[2]);
}

TEST_F(WindowButtonsTest, PicturesAreLoadedOnceAcrossWindowResets) {
  StartWithLeftButton(false);
  const KitHandle first = WindowButtonSet[0][kSaveButton][kButtonOff];
  InitMessageWindow();
  // Resetting the window and loading the buttons again keeps the same handles rather than loading
  // the pictures anew.
  LoadWindowButtons();
  EXPECT_EQ(WindowButtonSet[0][kSaveButton][kButtonOff], first);
}

}  // namespace
