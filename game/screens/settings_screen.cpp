// The settings screen, the modal loop of ScreenState 6: a general page (window size, cursor,
// volumes, reset) and a text page (skip, text speed, window opacity, font), with the page tabs,
// return to title, game end and the exit button along the bottom.
//
// The settings change live as the player clicks (settings_actions.cpp). Leaving by the exit
// button or a right click stores them in t_parameter; Escape or closing the window leaves them
// in force without storing; return to title and game end store nothing and read the row back.
#include "game/screens/settings_screen.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "game/core/core.h"
#include "game/screens/menu_input.h"
#include "game/screens/modal_screen.h"
#include "game/screens/screens.h"
#include "game/story/story.h"

namespace {
// Which page is shown. It is set back to the general page both when the screen opens and when it
// is left normally.
std::int32_t settingsPage = kGeneralPage;
// kStayInSettings keeps the loop in RunSettingsScreen running. Any other value ends it once the
// current frame has been presented: kBackToCaller comes from the right button or the exit button,
// and kTitleState or kQuitState come through LeaveSettingsFor.
std::int32_t leaveSettings = kStayInSettings;
// While nonzero on the text page, the font rows are drawn and only they take a press, instead of
// the current face.
std::uint8_t fontListOpen = 0;
// Filled by TakeFontFaces, which zeroes the whole array first, so rows past fontListCount hold
// empty strings.
char fontList[kFontListCapacity][kFontNameSize];
std::int32_t fontListCount = 0;
// The image handle each control is drawn with this frame, indexed like kControls. ShowControl only
// records a handle here; DrawSettingsScreen blits it.
KitHandle settingsShown[kSettingsControlCount];
// One handle per segment of each bar, set through ShowSegment and ShowBarLevel.
KitHandle segmentShown[kSettingsBarCount][kBarSegments];
}  // namespace

// Read-only views for other files; every write goes through the functions defined below.
const std::int32_t& SettingsPage = settingsPage;
const std::int32_t& LeaveSettings = leaveSettings;
const std::uint8_t& FontListOpen = fontListOpen;
const char (&FontList)[kFontListCapacity][kFontNameSize] = fontList;
const std::int32_t& FontListCount = fontListCount;
const KitHandle (&SettingsShown)[kSettingsControlCount] = settingsShown;
const KitHandle (&SegmentShown)[kSettingsBarCount][kBarSegments] = segmentShown;

namespace {

// Page value for the bottom-row controls. DrawSettingsScreen draws them on whichever page is
// shown.
constexpr int kBothPages = 0;

// Several controls share one set, for example every ON button uses kSetOn, so a set names images,
// not controls.
enum ImageSet {
  kSetSize1,
  kSetSize2,
  kSetSize3,
  kSetOn,
  kSetOff,
  kSetSegment,
  kSetGeneralTab,
  kSetTextTab,
  kSetMute,
  kSetSpeed1,
  kSetSpeed2,
  kSetSpeed3,
  kSetReturnToTitle,
  kSetGameEnd,
  kSetFontField,
  kSetReset,
  kImageSetCount
};

// One row per ImageSet in enum order. The three columns follow the file names: off, on, over.
constexpr const char* kImagePaths[kImageSetCount][3] = {
    {"./02/Size1_off.png", "./02/Size1_on.png", "./02/Size1_over.png"},
    {"./02/Size2_off.png", "./02/Size2_on.png", "./02/Size2_over.png"},
    {"./02/Size3_off.png", "./02/Size3_on.png", "./02/Size3_over.png"},
    {"./02/gS_ON_off.png", "./02/gS_ON_on.png", "./02/gS_ON_over.png"},
    {"./02/gS_OFF_off.png", "./02/gS_OFF_on.png", "./02/gS_OFF_over.png"},
    {"./02/voL_off.png", "./02/voL_on.png", "./02/voL_over.png"},
    {"./02/pG_off.png", "./02/pG_on.png", "./02/pG_over.png"},
    {"./02/pT_off.png", "./02/pT_on.png", "./02/pT_over.png"},
    {"./02/vol_off_off.png", "./02/vol_off_on.png", "./02/vol_off_over.png"},
    {"./02/T_Speed1_off.png", "./02/T_Speed1_on.png", "./02/T_Speed1_over.png"},
    {"./02/T_Speed2_off.png", "./02/T_Speed2_on.png", "./02/T_Speed2_over.png"},
    {"./02/T_Speed3_off.png", "./02/T_Speed3_on.png", "./02/T_Speed3_over.png"},
    {"./02/ReturnToTitileOff.png", "./02/ReturnToTitileOn.png", "./02/ReturnToTitileOver.png"},
    {"./02/GameEndOff.png", "./02/GameEndOn.png", "./02/GameEndOver.png"},
    {"./02/fontFieldOff.png", "./02/fontFieldOn.png", "./02/fontFieldOver.png"},
    {"./02/init_off.png", "./02/init_on.png", "./02/init_over.png"},
};
constexpr const char* kBackgroundPaths[2] = {"./02/bg_g.jpg", "./02/bg_t.jpg"};

struct ControlSpec {
  int imageSet;
  int page;  // a SettingsPageNumber, or kBothPages
  DesignRect rect;
  bool afterBars = false;  // drawn after its page's bars rather than before them
};

// Indexed by the control numbers (kSize1280 and the rest), so the order of the rows must match
// them. Rectangles are in 1920x1080 design units, the same space the background is stretched from.
constexpr ControlSpec kControls[kSettingsControlCount] = {
    {kSetSize1, kGeneralPage, {113, 182, 355, 254}},
    {kSetSize2, kGeneralPage, {383, 182, 625, 254}},
    {kSetSize3, kGeneralPage, {652, 182, 894, 254}},
    {kSetOn, kGeneralPage, {113, 347, 355, 419}},
    {kSetOff, kGeneralPage, {383, 347, 625, 419}},
    {kSetOn, kGeneralPage, {113, 509, 355, 581}},
    {kSetOff, kGeneralPage, {383, 509, 625, 581}},
    {kSetOn, kGeneralPage, {113, 671, 355, 743}},
    {kSetOff, kGeneralPage, {383, 671, 625, 743}},
    {kSetOn, kGeneralPage, {113, 829, 355, 901}},
    {kSetOff, kGeneralPage, {383, 829, 625, 901}},
    {kSetMute, kGeneralPage, {986, 298, 1018, 330}},
    {kSetMute, kGeneralPage, {986, 460, 1018, 492}},
    {kSetMute, kGeneralPage, {986, 622, 1018, 654}},
    {kSetReset, kGeneralPage, {1290, 829, 1532, 901}, true},
    {kSetOn, kTextPage, {113, 232, 355, 304}},
    {kSetOff, kTextPage, {383, 232, 625, 304}},
    {kSetSpeed1, kTextPage, {113, 425, 355, 497}},
    {kSetSpeed2, kTextPage, {383, 425, 625, 497}},
    {kSetSpeed3, kTextPage, {652, 425, 894, 497}},
    {kSetFontField, kTextPage, {113, 807, 647, 879}, true},
    {kSetGeneralTab, kBothPages, {485, 952, 700, 1027}},
    {kSetTextTab, kBothPages, {730, 952, 945, 1027}},
    {kSetReturnToTitle, kBothPages, {975, 952, 1190, 1027}},
    {kSetGameEnd, kBothPages, {1220, 952, 1435, 1027}},
};
// Hit-tested by PointerOnExit and drawn with ShownExitImage. It is not in kControls, so the hover
// table never restores it; AnimateSettingsButtons resets it by hand.
constexpr DesignRect kExitRect{852, 1043, 1067, 1080};

struct BarSpec {
  int left, top, bottom, page;
};
// Left edge, top and bottom of each bar's first segment; the other segments follow to the right.
// The order matches the levels array in ShowSettingStates: music, effects, master, opacity.
constexpr BarSpec kBars[kSettingsBarCount] = {
    {1029, 298, 328, kGeneralPage},
    {1029, 460, 490, kGeneralPage},
    {1029, 622, 652, kGeneralPage},
    {117, 623, 653, kTextPage},
};
// Segment k starts 78k units right of the bar's left edge and is 72 wide, leaving a 6-unit gap.
// For example, segment 2 of the first bar spans 1185 to 1257.
constexpr int kSegmentPitch = 78;
constexpr int kSegmentWidth = 72;

// The font list: three rows under the font field, scrolled by the shared slider.
constexpr int kFontRowLeft = 113;
constexpr int kFontRowRight = 575;
// Row r spans 807+72r to 879+72r, so three rows reach 1023, where the slider ends. Text sits 20
// units right of and 25 units below each row's corner.
constexpr int kFontRowTop = 807;
constexpr int kFontRowHeight = 72;
constexpr int kFontTextX = 133;
constexpr int kFontTextY = 832;
constexpr int kSliderX = 575;
constexpr int kSliderWidth = 72;
constexpr int kSliderTop = 807;
constexpr int kSliderBottom = 1023;

// The images are loaded at the first opening and kept for the later ones.
KitHandle SettingsImages[kImageSetCount][3];
// Stay -1 until the first LoadImageSets.
KitHandle PageBackgrounds[2] = {-1, -1};
bool settingsImagesLoaded = false;

// The flag is set before the opens, so the images and backgrounds are opened once for the
// program's life. The exit button images are requested on every opening.
void LoadImageSets() {
  if (!settingsImagesLoaded) {
    settingsImagesLoaded = true;
    for (int set = 0; set < kImageSetCount; ++set) {
      for (int image = 0; image < 3; ++image) {
        SettingsImages[set][image] = OpenImage(kImagePaths[set][image]);
      }
    }
    for (int page = 0; page < 2; ++page) PageBackgrounds[page] = OpenImage(kBackgroundPaths[page]);
  }
  LoadExitButtonImages();  // shared with the save and load screens
}

// Exactly one of the two controls shows on.
void ShowPair(int onControl, int offControl, bool flag) {
  ShowControl(onControl, flag ? kImageOn : kImageOff);
  ShowControl(offControl, flag ? kImageOff : kImageOn);
}

// Full screen wins over the stored level. A windowed level other than 1 or 2 leaves all three
// images as they were.
void ShowSizeButtons() {
  if (FullScreenFlag) {
    ShowControl(kSize1280, kImageOff);
    ShowControl(kSize960, kImageOff);
    ShowControl(kSizeFull, kImageOn);
  } else if (WindowSizeLevel == 1 || WindowSizeLevel == 2) {
    ShowControl(kSize1280, WindowSizeLevel == 1 ? kImageOn : kImageOff);
    ShowControl(kSize960, WindowSizeLevel == 2 ? kImageOn : kImageOff);
    ShowControl(kSizeFull, kImageOff);
  }
}

// The faces the kit lists, taken into the font list.
void ListFontFacesIntoSlider() {
  // A zeroed local buffer; TakeFontFaces copies whatever count the kit reports into the shared
  // list.
  char faces[kFontListCapacity][kFontNameSize] = {};
  const int count = ListFontFaces(faces, kFontListCapacity, 1);
  TakeFontFaces(faces, count);
}

// Called once with afterBars false and once with true, so controls marked afterBars (reset, font
// field) are drawn over the bars.
void DrawControlsOfPage(int page, bool afterBars) {
  for (int control = 0; control < kSettingsControlCount; ++control) {
    if (kControls[control].page == page && kControls[control].afterBars == afterBars)
      BlitDesignRect(kControls[control].rect, settingsShown[control]);
  }
}

void DrawBarsOfPage(int page) {
  for (int segment = 0; segment < kBarSegments; ++segment) {
    for (int bar = 0; bar < kSettingsBarCount; ++bar) {
      if (kBars[bar].page == page)
        BlitDesignRect(SegmentRect(bar, segment), segmentShown[bar][segment]);
    }
  }
}

// The boxes are painted under blend state 1 and the text under blend state 0. Rows with no face
// get a box but no text.
void DrawFontList() {
  const ColourValue white = PackColour(255, 255, 255);
  SetBlendState(1, 66);
  for (int row = 0; row < kFontListRows; ++row) {
    const int top = kFontRowTop + kFontRowHeight * row;
    PaintBox(DesignX(kFontRowLeft), DesignY(top), DesignX(kFontRowRight),
             DesignY(top + kFontRowHeight), white, 1);
  }
  SetBlendState(0, 66);
  for (int row = 0; row < kFontListRows; ++row) {
    const char* face = FontListRowFace(row);
    if (face == nullptr) continue;
    DrawTextScaled(DesignX(kFontTextX), DesignY(kFontTextY + kFontRowHeight * row), ScaleX, ScaleY,
                   face, white, MessageEdgeFont, 0);
  }
  // Drawn last, so it sits over the rows at the right edge.
  DrawBacklogScrollbar();
}

void DrawFontChoice() {
  if (FontListOpen) {
    DrawFontList();
  } else {
    DrawTextScaled(DesignX(kFontTextX), DesignY(kFontTextY), ScaleX, ScaleY, FontName,
                   PackColour(255, 255, 255), MessageEdgeFont, 0);
  }
}

// Bounds are inclusive. The corner is scaled as a position and the width and height as sizes, for
// example 852 and 215 across.
bool PointerOnExit() {
  const int left = DesignX(kExitRect.left);
  const int top = DesignY(kExitRect.top);
  return MenuMouseX >= left && MenuMouseX <= left + DesignX(kExitRect.right - kExitRect.left) &&
         MenuMouseY >= top && MenuMouseY <= top + DesignY(kExitRect.bottom - kExitRect.top);
}

// The right button and the exit button leave; anything else goes to the controls.
void TakeInput() {
  // The right button wins over everything, even a press on the exit button.
  const int buttons = ReadMouseButtons();
  if (buttons & kRightButton) {
    leaveSettings = kBackToCaller;
  } else if (PointerOnExit()) {
    // Enter counts only while the pointer is on the exit button.
    if (MenuKeys[kScanEnter] == 1 || (buttons & kLeftButton)) {
      ShowExitButton(kMenuOn);
      LockInput();
      leaveSettings = kBackToCaller;
    } else {
      ShowExitButton(kMenuOver);
      MarkMenuHover(kHoverExit);
    }
  } else {
    HandleSettingsInput();
  }
}

// Escape or the end of the program: what the screen changed stays in force, unstored.
int LeaveWithoutStoring(int returnTo) {
  // Returns straight to the caller. The page, the font-list state and the stored row are left as
  // they are.
  ClearTarget(0);
  return returnTo;
}

int LeaveNormally(int returnTo) {
  ClearTarget(0);
  // Return to title and game end store nothing.
  const bool leavingTheStory = LeaveSettings == kTitleState || LeaveSettings == kQuitState;
  if (!leavingTheStory) StoreSettings();
  settingsPage = kGeneralPage;
  LockInput();
  // After return to title or game end this drops what the screen changed.
  LoadSettings();
  SleepPumping(600);
  NoteAction();
  ShowSystemCursor(CustomCursor ? 0 : 1);
  Trace("やあ、ただいま\n");
  // Title or quit goes out as the next state; otherwise control returns to the screen that opened
  // settings.
  return leavingTheStory ? LeaveSettings : returnTo;
}

// What a hovered control shows once the pointer has moved on: a choice shows on while its setting
// holds and off otherwise; a button shows off unless its state holds, then it keeps its image;
// the page tabs and reset always show off.
enum AfterHover { kOnWhileHeld, kKeptWhileHeld, kAlwaysOff };
// Maps a hover id to the control that showed its over image and the rule that picks that control's
// image once hover ends.
struct HoverRestore {
  int hoverId;
  int control;
  AfterHover after;
  bool (*held)();
};
// Used by the entries that always go back to off.
constexpr bool Never() { return false; }
constexpr HoverRestore kHoverControls[] = {
    {kHoverSize1280, kSize1280, kOnWhileHeld, [] { return WindowSizeLevel == 1; }},
    {kHoverSize960, kSize960, kOnWhileHeld, [] { return WindowSizeLevel == 2; }},
    {kHoverSizeFull, kSizeFull, kOnWhileHeld, [] { return FullScreenFlag != 0; }},
    {kHoverCursorOn, kCursorOn, kOnWhileHeld, [] { return CustomCursor != 0; }},
    {kHoverCursorOff, kCursorOff, kOnWhileHeld, [] { return CustomCursor == 0; }},
    {kHoverAutoHideOn, kAutoHideOn, kOnWhileHeld, [] { return CursorAutoHide != 0; }},
    {kHoverAutoHideOff, kAutoHideOff, kOnWhileHeld, [] { return CursorAutoHide == 0; }},
    {kHoverGeneralTab, kGeneralTab, kAlwaysOff, Never},
    {kHoverTextTab, kTextTab, kAlwaysOff, Never},
    {kHoverMusicMute, kMusicMute, kOnWhileHeld, [] { return BgmLevel == 0; }},
    {kHoverEffectMute, kEffectMute, kOnWhileHeld, [] { return SeLevel == 0; }},
    {kHoverMasterMute, kMasterMute, kOnWhileHeld, [] { return MasterLevel == 0; }},
    {kHoverSkipOn, kSkipOn, kKeptWhileHeld, [] { return SkipReadOnly != 0; }},
    {kHoverSkipOff, kSkipOff, kKeptWhileHeld, [] { return SkipReadOnly == 0; }},
    {kHoverSpeed1, kSpeed1, kKeptWhileHeld, [] { return TextSpeed == 1; }},
    {kHoverSpeed2, kSpeed2, kKeptWhileHeld, [] { return TextSpeed == 2; }},
    {kHoverSpeed3, kSpeed3, kKeptWhileHeld, [] { return TextSpeed == 3; }},
    {kHoverReturnToTitle, kReturnToTitle, kKeptWhileHeld,
     [] { return LeaveSettings == kTitleState; }},
    {kHoverGameEnd, kGameEnd, kKeptWhileHeld, [] { return LeaveSettings == kQuitState; }},
    {kHoverFontField, kFontField, kKeptWhileHeld, [] { return FontListOpen != 0; }},
    {kHoverReset, kResetButton, kAlwaysOff, Never},
};

// The image a hovered control shows once the pointer has moved on; -1 leaves it as it is.
int StateImageAfterHover(const HoverRestore& entry) {
  // For example, Speed2 hovered while TextSpeed is 2 returns -1 and keeps its on image; with
  // TextSpeed 3 it returns kImageOff.
  const bool held = entry.held();
  switch (entry.after) {
    case kOnWhileHeld:
      return held ? kImageOn : kImageOff;
    case kKeptWhileHeld:
      return held ? -1 : kImageOff;
    default:
      return kImageOff;
  }
}

}  // namespace

const DesignRect& ControlRect(int control) { return kControls[control].rect; }

// Bar 3, segment 0 gives {117, 623, 189, 653}.
DesignRect SegmentRect(int bar, int segment) {
  const BarSpec& spec = kBars[bar];
  const int left = spec.left + kSegmentPitch * segment;
  return {left, spec.top, left + kSegmentWidth, spec.bottom};
}

// image selects the off, on or over column of the control's set.
KitHandle ControlImage(int control, int image) {
  return SettingsImages[kControls[control].imageSet][image];
}

KitHandle SegmentImage(int image) { return SettingsImages[kSetSegment][image]; }

void ShowControl(int control, int image) { settingsShown[control] = ControlImage(control, image); }

void ShowSegment(int bar, int segment, int image) {
  segmentShown[bar][segment] = SegmentImage(image);
}

// Level n lights the first n segments. Level 0 turns them all off, and any level at or above
// kBarSegments lights them all.
void ShowBarLevel(int bar, int level) {
  for (int segment = 0; segment < kBarSegments; ++segment) {
    ShowSegment(bar, segment, segment < level ? kImageOn : kImageOff);
  }
}

// The size buttons are left out and set by ShowSizeButtons. A text speed outside 1 to 3 leaves the
// speed images unchanged.
void ShowSettingStates() {
  ShowPair(kCursorOn, kCursorOff, CustomCursor != 0);
  ShowPair(kAutoHideOn, kAutoHideOff, CursorAutoHide != 0);
  ShowPair(kSkipOn, kSkipOff, SkipReadOnly != 0);
  const int levels[kSettingsBarCount] = {BgmLevel, SeLevel, MasterLevel, OpacityLevel};
  for (int bar = 0; bar < kSettingsBarCount; ++bar) ShowBarLevel(bar, levels[bar]);
  ShowControl(kMusicMute, BgmLevel == 0 ? kImageOn : kImageOff);
  ShowControl(kEffectMute, SeLevel == 0 ? kImageOn : kImageOff);
  ShowControl(kMasterMute, MasterLevel == 0 ? kImageOn : kImageOff);
  if (TextSpeed >= 1 && TextSpeed <= 3) {
    ShowControl(kSpeed1, TextSpeed == 1 ? kImageOn : kImageOff);
    ShowControl(kSpeed2, TextSpeed == 2 ? kImageOn : kImageOff);
    ShowControl(kSpeed3, TextSpeed == 3 ? kImageOn : kImageOff);
  }
}

void ShowSettingsPage(std::int32_t page) { settingsPage = page; }
void OpenFontList() { fontListOpen = 1; }
void CloseFontList() { fontListOpen = 0; }

void LeaveSettingsFor(std::int32_t state) { leaveSettings = state; }

// The count is clamped into the list's capacity. The last entry equal to FontName sets the slider
// start to count-i-2, raised to 1 when below 3: for 10 faces, a match at 2 gives 6, and a match at
// 8 gives 1.
void TakeFontFaces(const char (*faces)[kFontNameSize], int count) {
  std::memset(fontList, 0, sizeof fontList);
  fontListCount = std::clamp(count, 0, kFontListCapacity);
  int start = 0;
  for (int i = 0; i < fontListCount; ++i) {
    std::memcpy(fontList[i], faces[i], kFontNameSize);
    if (std::strncmp(FontName, fontList[i], kFontNameSize) == 0) {
      start = fontListCount - i - 2;
      if (start < 3) start = 1;
    }
    Trace("%d : %s\n", i, fontList[i]);
  }
  // Three rows show at once, so count-2 divisions, with at least 1.
  const int divisions = fontListCount - 2 > 0 ? fontListCount - 2 : 1;
  if (!FullScreenFlag) Trace("ここからしばらくは僕はサポートから離れるよ\n");
  PlaceSlider(kSliderX, kSliderWidth, kSliderTop, kSliderBottom, divisions, start);
  TraceSlider();
}

// Row 0 is face divNum-position. For example, divNum 8 and position 6 put face 2 on top. Rows or
// indexes outside the list give null.
const char* FontListRowFace(int row) {
  const int index = slider.divNum - slider.position + row;
  if (row < 0 || row >= kFontListRows || index < 0 || index >= fontListCount) return nullptr;
  return fontList[index];
}

void LoadSettingsImages() {
  // Reset first, so a leave value from the last visit cannot end this one at once.
  leaveSettings = kStayInSettings;
  LoadImageSets();
  settingsPage = kGeneralPage;
  ShowSizeButtons();
  ShowSettingStates();
  // The fourth and fifth ON/OFF pairs always open with both showing off.
  ShowPair(kFourthPairOn, kFourthPairOff, false);
  ShowPair(kFifthPairOn, kFifthPairOff, false);
  for (int control : {kResetButton, kFontField, kTextTab, kReturnToTitle, kGameEnd}) {
    ShowControl(control, kImageOff);
  }
  ShowControl(kGeneralTab, kImageOn);
  ShowExitButton(kMenuOff);
  // The screen draws its backgrounds by page; the shared menu background names the general one.
  ShowMenuBackground(PageBackgrounds[kGeneralPage - 1]);
}

// Order matters: background, lower controls, bars, upper controls, then the font text over the
// field, the bottom row and the exit button.
void DrawSettingsScreen() {
  if (SettingsPage == kGeneralPage || SettingsPage == kTextPage) {
    BlitImageStretched(0, 0, DesignX(1920), DesignY(1080), PageBackgrounds[SettingsPage - 1], 1);
  }
  DrawControlsOfPage(SettingsPage, false);
  DrawBarsOfPage(SettingsPage);
  DrawControlsOfPage(SettingsPage, true);
  if (SettingsPage == kTextPage) DrawFontChoice();
  DrawControlsOfPage(kBothPages, false);
  BlitDesignRect(kExitRect, ShownExitImage);
}

// Runs after a frame has been presented with an over image. It puts the hovered control back to
// its state image and clears the hover, so a control still under the pointer shows over again only
// when TakeInput marks it on the next pass.
void AnimateSettingsButtons() {
  if (MenuHoverId == kHoverExit) ShowExitButton(kMenuOff);
  for (const HoverRestore& entry : kHoverControls) {
    if (entry.hoverId != MenuHoverId) continue;
    const int image = StateImageAfterHover(entry);
    if (image >= 0) ShowControl(entry.control, image);
  }
  ClearMenuHover();
}

int RunSettingsScreen() {
  // Read before anything else, because every leave returns it.
  const int returnTo = ReturnScreen;
  // The stored row is in force again from here, so the controls show it: a change an Escape
  // kept for the session is dropped where the player sees it, and a keep stores what was shown.
  LoadSettings();
  LoadSettingsImages();
  LockInput();
  ResetMenuInput();
  // The face list is read afresh on each opening, and the slider is placed from the current
  // FontName.
  ListFontFacesIntoSlider();
  if (PumpMessages() != 0) return LeaveWithoutStoring(returnTo);
  modal::SystemCursorAbove cursor;
  for (;;) {
    // Checked before this pass's input is read.
    if (MenuKeys[kScanEscape] == 1) return LeaveWithoutStoring(returnTo);
    ClearTarget(0);
    ReadMenuInput();
    cursor.Follow(MenuMouseY);
    HandleBacklogScrollbar();
    // While locked, no control acts until the buttons are up, so one press acts once.
    if (InputLock) {
      modal::ReleaseLockWhenUp(MenuKeys);
    } else {
      TakeInput();
    }
    DrawSettingsScreen();
    modal::DrawCustomCursor(MenuMouseX, MenuMouseY, cursor);
    Sleep(FrameDelay);
    PresentFrame();
    // After PresentFrame, so the over image is seen for a frame before it is restored.
    if (MenuHoverPending) AnimateSettingsButtons();
    // Checked after drawing, so the pressed image of the button that set it is shown first.
    if (LeaveSettings != kStayInSettings) return LeaveNormally(returnTo);
    if (PumpMessages() != 0) return LeaveWithoutStoring(returnTo);
  }
}
