// The settings screen's controls: their images, rectangles and the images they show, shared by
// the screen's loop and drawing (settings_screen.cpp) and its actions (settings_actions.cpp).
//
// Every control has an off, an on and an over image and one shown image. A pass sets the over
// (or on) image of the control under the pointer, the frame is drawn, and AnimateSettingsButtons
// puts the control's state image back after it.
#pragma once

#include <cstdint>

#include "game/core/core.h"
#include "platform/kit.h"

enum SettingsPageNumber : std::int32_t { kGeneralPage = 1, kTextPage = 2 };
enum ControlImage { kImageOff = 0, kImageOn = 1, kImageOver = 2 };

// The controls, but the exit button (its images are shared with the save and load screens) and
// the bar segments.
enum SettingsControl {
  kSize1280,
  kSize960,
  kSizeFull,
  kCursorOn,
  kCursorOff,
  kAutoHideOn,
  kAutoHideOff,
  kFourthPairOn,
  kFourthPairOff,
  kFifthPairOn,
  kFifthPairOff,
  kMusicMute,
  kEffectMute,
  kMasterMute,
  kResetButton,
  kSkipOn,
  kSkipOff,
  kSpeed1,
  kSpeed2,
  kSpeed3,
  kFontField,
  kGeneralTab,
  kTextTab,
  kReturnToTitle,
  kGameEnd,
  kSettingsControlCount
};

// The four bars of ten segments: three volumes on the general page, the window opacity on the
// text page.
enum SettingsBar { kMusicBar, kEffectBar, kMasterBar, kOpacityBar, kSettingsBarCount };
inline constexpr int kBarSegments = 10;

// Hover ids, by which AnimateSettingsButtons knows what to put back.
enum SettingsHoverId {
  kHoverExit = 21,
  kHoverSize1280 = 31,
  kHoverSize960 = 32,
  kHoverSizeFull = 33,
  kHoverCursorOn = 34,
  kHoverCursorOff = 35,
  kHoverAutoHideOn = 36,
  kHoverAutoHideOff = 37,
  kHoverGeneralTab = 38,
  kHoverTextTab = 39,
  kHoverMusicMute = 41,
  kHoverEffectMute = 42,
  kHoverMasterMute = 43,
  kHoverSkipOn = 44,
  kHoverSkipOff = 45,
  kHoverSpeed1 = 46,
  kHoverSpeed2 = 47,
  kHoverSpeed3 = 48,
  kHoverReturnToTitle = 49,
  kHoverGameEnd = 50,
  kHoverFontField = 51,
  kHoverReset = 52,
};

inline constexpr int kFontListCapacity = 40;
inline constexpr int kFontNameSize = 64;
inline constexpr int kFontListRows = 3;

// The screen's own state, read-only here; its actions change it through the verbs below.
extern const std::int32_t& SettingsPage;  // a SettingsPageNumber
// The screen is left at the end of this pass unless this is kStayInSettings: for the screen
// that opened it (kBackToCaller), or for the title or the game's end, which the screen answers
// to the main loop.
inline constexpr std::int32_t kStayInSettings = -1;
inline constexpr std::int32_t kBackToCaller = -2;
extern const std::int32_t& LeaveSettings;
extern const std::uint8_t& FontListOpen;  // kept from one opening of the screen to the next
extern const char (&FontList)[kFontListCapacity][kFontNameSize];  // CP932 face names
extern const std::int32_t& FontListCount;
// The levels the mute buttons took away, given back by un-muting.
extern const std::int32_t& SavedBgmLevel;
extern const std::int32_t& SavedSeLevel;
extern const std::int32_t& SavedMasterLevel;

// The image each control and bar segment shows; ShowControl and ShowSegment change them.
extern const KitHandle (&SettingsShown)[kSettingsControlCount];
extern const KitHandle (&SegmentShown)[kSettingsBarCount][kBarSegments];

const DesignRect& ControlRect(int control);
DesignRect SegmentRect(int bar, int segment);
// The control's off, on or over image, and the same of a bar segment.
KitHandle ControlImage(int control, int image);
KitHandle SegmentImage(int image);
// Sets the control's shown image to its off, on or over image.
void ShowControl(int control, int image);
void ShowSegment(int bar, int segment, int image);
// The bar lit up to the level: segments below it on, the others off.
void ShowBarLevel(int bar, int level);
// The controls that mirror a setting show it: the bars, the mute buttons, the cursor, auto-hide
// and skip pairs and the speed buttons (a speed outside 1..3 leaves them as they were).
void ShowSettingStates();
// The faces listed (up to 40 are kept) become the font list, its slider placed so that the list
// opens on the face in use where it is listed.
void TakeFontFaces(const char (*faces)[kFontNameSize], int count);
// The face of font-list row 0..2 as the slider stands, or nullptr past the listed faces.
const char* FontListRowFace(int row);
// A page tab was chosen: the page shows from this pass on.
void ShowSettingsPage(std::int32_t page);
void OpenFontList();
void CloseFontList();
// Return to title or game end: the screen is left at the end of this pass and answers the state
// to the main loop.
void LeaveSettingsFor(std::int32_t state);
