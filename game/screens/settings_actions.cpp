// What the settings screen's controls do. Each pass the control under the pointer either acts
// (left button down) or shows its over image; an action applies its setting at once (back
// buffer and window mode, cursor, loudness, window opacity, text speed, font) and sets the input
// lock so that one press acts once. The row is stored only when the screen is left.
//
// Controls are hit inside their drawn rectangles, bounds included, each bound scaled by itself.
// Groups are tested in a fixed order and the first that holds the pointer decides, so the gaps
// inside a group do nothing while a press outside every group closes the font list.
#include <cstring>

#include "game/core/input_state.h"
#include "game/core/music.h"
#include "game/core/settings.h"
#include "game/core/text_field.h"
#include "game/scene_reset.h"
#include "game/screens/menu_input.h"
#include "game/screens/modal_screen.h"
#include "game/screens/screens.h"
#include "game/screens/settings_screen.h"
#include "game/story/message_window.h"

std::int32_t SavedBgmLevel = 0;
std::int32_t SavedSeLevel = 0;
std::int32_t SavedMasterLevel = 0;

namespace {

constexpr int kFullScreenLevel = 3;

bool PointerIn(int left, int top, int right, int bottom) {
  return PointInDesignRect(MenuMouseX, MenuMouseY, {left, top, right, bottom});
}
bool PointerAbove(int bottom) { return MenuMouseY <= DesignY(bottom); }
bool PointerBelow(int top) { return MenuMouseY >= DesignY(top); }
bool PointerBetween(int top, int bottom) { return PointerBelow(top) && PointerAbove(bottom); }

// The hit tests read the rectangles the screen draws. A column runs from the top of its first
// rectangle to the bottom of its last; a pointer in the column but between two of them (or
// beside a row that has no action) acts on nothing and is no miss either.
bool PointerInSpan(const DesignRect& first, const DesignRect& last) {
  return PointerIn(first.left, first.top, last.right, last.bottom);
}
bool PointerIn(const DesignRect& r) { return PointerInSpan(r, r); }
bool PointerAboveEndOf(const DesignRect& r) { return PointerAbove(r.bottom); }
bool PointerBelowStartOf(const DesignRect& r) { return PointerBelow(r.top); }
bool PointerInRowOf(const DesignRect& r) { return PointerBetween(r.top, r.bottom); }
bool PointerInColumnOf(const DesignRect& r) {
  return MenuMouseX >= DesignX(r.left) && MenuMouseX <= DesignX(r.right);
}
const DesignRect& Control(int control) { return ControlRect(control); }
// The whole bar, its first segment to its last.
DesignRect Bar(int bar) {
  const DesignRect first = SegmentRect(bar, 0);
  const DesignRect last = SegmentRect(bar, kBarSegments - 1);
  return {first.left, first.top, last.right, last.bottom};
}

void PlayClick() { StartSound(ClickSound, kPlayOnce, 1); }

// Every action ends so: the press acts once, and the lock holds until the button is up.
void CommonEnding() {
  LastActionTime = MillisecondClock();
  InputLock = 1;
}

// A press that reaches no control closes the font list.
void FallbackEnding() {
  if (!modal::LeftButtonDown()) return;
  FontListOpen = 0;
  CommonEnding();
}

void MarkHover(int hoverId) {
  MenuHoverPending = 1;
  MenuHoverId = hoverId;
}

void Hover(int control, int hoverId) {
  ShowControl(control, kImageOver);
  MarkHover(hoverId);
}

// ---- The bottom row: page tabs, return to title, game end ----

void PageTab(int page, int tab, int otherTab, int hoverId) {
  if (SettingsPage == page) return;
  if (!modal::LeftButtonDown()) {
    Hover(tab, hoverId);
    return;
  }
  ShowControl(tab, kImageOn);
  SettingsPage = page;
  ShowControl(otherTab, kImageOff);
  CommonEnding();
}

void ReturnToTitle() {
  if (!modal::LeftButtonDown()) {
    Hover(kReturnToTitle, kHoverReturnToTitle);
    return;
  }
  ShowControl(kReturnToTitle, kImageOn);
  ResetScene();
  ReleaseSeRing();
  SetColourScale(255, 255, 255);
  SetBlendState(0, 255);
  ScreenState = kTitleState;
  LeaveSettings = 1;
}

void GameEnd() {
  if (!modal::LeftButtonDown()) {
    Hover(kGameEnd, kHoverGameEnd);
    return;
  }
  ShowControl(kGameEnd, kImageOn);
  ScreenState = kQuitState;
  LeaveSettings = 1;
}

bool HandleBottomRow() {
  if (!PointerInSpan(Control(kGeneralTab), Control(kGameEnd))) return false;
  if (PointerInColumnOf(Control(kGeneralTab))) {
    PageTab(kGeneralPage, kGeneralTab, kTextTab, kHoverGeneralTab);
  } else if (PointerInColumnOf(Control(kTextTab))) {
    PageTab(kTextPage, kTextTab, kGeneralTab, kHoverTextTab);
  } else if (PointerInColumnOf(Control(kReturnToTitle))) {
    ReturnToTitle();
  } else if (PointerInColumnOf(Control(kGameEnd))) {
    GameEnd();
  }
  return true;
}

// ---- Window size ----

struct SizeChoice {
  int control, level, width, height, hoverId;
};
constexpr SizeChoice kSizeChoices[] = {
    {kSize1280, 1, 1280, 720, kHoverSize1280},
    {kSize960, 2, 960, 540, kHoverSize960},
    {kSizeFull, kFullScreenLevel, 0, 0, kHoverSizeFull},
};

void ShowSizeChoice(int level) {
  for (const SizeChoice& choice : kSizeChoices) {
    ShowControl(choice.control, choice.level == level ? kImageOn : kImageOff);
  }
}

void SwitchToWindow(const SizeChoice& choice) {
  const bool wasFullScreen = WindowSizeLevel == kFullScreenLevel;
  if (choice.level == 2) WriteProfileValue("WINDOW", "window_size", "2");
  ShowSizeChoice(choice.level);
  ApplyWindowSize(choice.level, choice.width, choice.height);
  if (wasFullScreen) {
    ChangeWindowMode(1);
    SelectTarget(kBackScreen);
    SetWindowTitle("Velquor ~Torrimel~ 体験版");
  }
}

// The screen's own size, the width cut to a multiple of 16 and the height to one of 9, each by
// itself; it lasts until the row is read again, which sets 1920x1080.
void SwitchToFullScreen() {
  ShowSizeChoice(kFullScreenLevel);
  int width = PrimaryScreenWidth() / 16 * 16;
  int height = PrimaryScreenHeight() / 9 * 9;
  if (width <= 0 || height <= 0) {
    width = 1920;
    height = 1080;
  }
  ApplyWindowSize(kFullScreenLevel, width, height);
  ChangeWindowMode(0);
  SelectTarget(kBackScreen);
}

void SizeButton(const SizeChoice& choice) {
  if (WindowSizeLevel == choice.level) return;
  if (!modal::LeftButtonDown()) {
    Hover(choice.control, choice.hoverId);
    return;
  }
  if (choice.level == kFullScreenLevel) {
    SwitchToFullScreen();
  } else {
    SwitchToWindow(choice);
  }
  ShowSystemCursor(CustomCursor ? 0 : 1);
  PlayClick();
  CommonEnding();
}

// ---- ON / OFF pairs: custom cursor, cursor auto-hide, skip read lines only ----

struct FlagChoice {
  int control, partner;
  SettingSwitch flag;
  bool value;
  int hoverId;
  bool hoverOnPress;  // the hover id is set on a press too
  bool showsCursor;
  const char* trace;
};
enum FlagChoiceIndex {
  kChooseCursorOn,
  kChooseCursorOff,
  kChooseAutoHideOn,
  kChooseAutoHideOff,
  kChooseSkipOn,
  kChooseSkipOff
};
const FlagChoice kFlagChoices[] = {
    {kCursorOn, kCursorOff, kCustomCursorSwitch, true, kHoverCursorOn, false, true,
     "マウスデザインを使う設定にしたはずなんだけど...\n"},
    {kCursorOff, kCursorOn, kCustomCursorSwitch, false, kHoverCursorOff, false, true,
     "マウスデザインを使わない設定にしたはずなんだけど...\n"},
    {kAutoHideOn, kAutoHideOff, kAutoHideSwitch, true, kHoverAutoHideOn, false, false, nullptr},
    {kAutoHideOff, kAutoHideOn, kAutoHideSwitch, false, kHoverAutoHideOff, false, false,
     nullptr},
    {kSkipOn, kSkipOff, kSkipReadOnlySwitch, true, kHoverSkipOn, true, false, nullptr},
    {kSkipOff, kSkipOn, kSkipReadOnlySwitch, false, kHoverSkipOff, true, false, nullptr},
};

void FlagButton(const FlagChoice& choice) {
  if (SwitchIsOn(choice.flag) == choice.value) return;
  const bool pressed = modal::LeftButtonDown();
  if (choice.hoverOnPress || !pressed) MarkHover(choice.hoverId);
  if (!pressed) {
    ShowControl(choice.control, kImageOver);
    return;
  }
  SetSwitch(choice.flag, choice.value);
  if (choice.showsCursor) ShowSystemCursor(choice.value ? 0 : 1);
  ShowControl(choice.control, kImageOn);
  ShowControl(choice.partner, kImageOff);
  if (choice.trace) Trace("%s", choice.trace);
  PlayClick();
  CommonEnding();
}

// ---- Text speed ----

struct SpeedChoice {
  int control, speed, hoverId;
};
constexpr SpeedChoice kSpeedChoices[] = {
    {kSpeed1, 1, kHoverSpeed1},
    {kSpeed2, 2, kHoverSpeed2},
    {kSpeed3, 3, kHoverSpeed3},
};

void SpeedButton(const SpeedChoice& choice) {
  if (TextSpeed == choice.speed) return;
  MarkHover(choice.hoverId);
  if (!modal::LeftButtonDown()) {
    ShowControl(choice.control, kImageOver);
    return;
  }
  for (const SpeedChoice& other : kSpeedChoices) {
    ShowControl(other.control, other.speed == choice.speed ? kImageOn : kImageOff);
  }
  SetTextSpeed(choice.speed);
  PlayClick();
  CommonEnding();
}

// ---- Volumes, their mute buttons, and the window opacity ----

struct SoundBar {
  int bar, muteControl, hoverId;
  SoundLevelKind level;
  std::int32_t* saved;
};
const SoundBar kSoundBars[] = {
    {kMusicBar, kMusicMute, kHoverMusicMute, kMusicLevel, &SavedBgmLevel},
    {kEffectBar, kEffectMute, kHoverEffectMute, kEffectLevel, &SavedSeLevel},
    {kMasterBar, kMasterMute, kHoverMasterMute, kMasterLevel, &SavedMasterLevel},
};

// Sets the bar's level and applies it to what sounds now (or to the message window); the click
// sound follows the effect and master levels.
void ApplyLevel(int bar, int level) {
  if (bar == kOpacityBar) {
    SetOpacityLevel(level);
    return;
  }
  SetSoundLevel(kSoundBars[bar].level, level);
  if (bar != kMusicBar) SetSoundLoudness(AppliedVolume(MasterLevel, SeVolume), ClickSound);
}

// A sounding level is muted and kept for un-muting; a muted one comes back to the kept level.
void MuteButton(const SoundBar& sound) {
  const bool pressed = modal::LeftButtonDown();
  if (SoundLevel(sound.level) != 0) {
    MarkHover(sound.hoverId);
    if (!pressed) {
      ShowControl(sound.muteControl, kImageOver);
      return;
    }
    *sound.saved = SoundLevel(sound.level);
    ApplyLevel(sound.bar, 0);
    ShowControl(sound.muteControl, kImageOn);
    ShowBarLevel(sound.bar, 0);
  } else {
    if (*sound.saved == 0 || !pressed) return;
    ApplyLevel(sound.bar, *sound.saved);
    ShowBarLevel(sound.bar, *sound.saved);
    ShowControl(sound.muteControl, kImageOver);
  }
  PlayClick();
  CommonEnding();
}

// The segment under the pointer becomes the level; a press in the gap after a segment takes
// the next one.
void BarPick(int bar) {
  if (!modal::LeftButtonDown()) return;
  if (bar != kOpacityBar && SoundLevel(kSoundBars[bar].level) == 0) {
    ShowControl(kSoundBars[bar].muteControl, kImageOff);
  }
  int distance = MenuMouseX - DesignX(SegmentRect(bar, 0).left);
  int picked = 0;
  for (int k = 1; k <= kBarSegments; ++k) {
    if (picked != 0) {
      ShowSegment(bar, k - 1, kImageOff);
      continue;
    }
    ShowSegment(bar, k - 1, kImageOn);
    if (distance <= DesignX(72)) {
      picked = k;
    } else {
      distance -= DesignX(78);
    }
  }
  if (picked != 0) ApplyLevel(bar, picked);
  CommonEnding();
}

// ---- Reset ----

// Reset is hit by its corner and its scaled size, which can differ by a pixel from its
// scaled right and bottom edges.
bool PointerOnReset() {
  const DesignRect& r = Control(kResetButton);
  const int left = DesignX(r.left);
  const int top = DesignY(r.top);
  return MenuMouseX >= left && MenuMouseX <= left + DesignX(r.right - r.left) &&
         MenuMouseY >= top && MenuMouseY <= top + DesignY(r.bottom - r.top);
}

void ResetButton() {
  if (!modal::LeftButtonDown()) {
    Hover(kResetButton, kHoverReset);
    return;
  }
  ResetSettings();
  ShowSettingStates();
  ShowControl(kResetButton, kImageOn);
  CommonEnding();
  MarkHover(kHoverReset);
  FontListOpen = 0;
}

// ---- Font ----

void ChooseFace(int row) {
  const char* face = FontListRowFace(row);
  if (face != nullptr) ChooseMessageFace(face);
  FontListOpen = 0;
  FallbackEnding();
}

void FontField() {
  if (!modal::LeftButtonDown()) {
    Hover(kFontField, kHoverFontField);
    return;
  }
  Trace("フォントの選択に入る予定だよ\n");
  FontListOpen = 1;
  InputLock = 1;
  LastActionTime = MillisecondClock();
  ShowControl(kFontField, kImageOn);
}

void FontListRows() {
  const DesignRect& field = Control(kFontField);
  const int height = field.bottom - field.top;
  for (int row = 0; row < kFontListRows; ++row) {
    const int top = field.top + height * row;
    if (PointerIn(field.left, top, field.right, top + height)) {
      if (modal::LeftButtonDown()) ChooseFace(row);
      return;
    }
  }
  FallbackEnding();
}

// ---- Pages ----

void HandleGeneralPage() {
  if (PointerInSpan(Control(kSize1280), Control(kFifthPairOn))) {
    if (PointerAboveEndOf(Control(kSize1280))) {
      SizeButton(kSizeChoices[0]);
    } else if (PointerInRowOf(Control(kCursorOn))) {
      FlagButton(kFlagChoices[kChooseCursorOn]);
    } else if (PointerInRowOf(Control(kAutoHideOn))) {
      FlagButton(kFlagChoices[kChooseAutoHideOn]);
    }
  } else if (PointerInSpan(Control(kSize960), Control(kFifthPairOff))) {
    if (PointerAboveEndOf(Control(kSize960))) {
      SizeButton(kSizeChoices[1]);
    } else if (PointerInRowOf(Control(kCursorOff))) {
      FlagButton(kFlagChoices[kChooseCursorOff]);
    } else if (PointerInRowOf(Control(kAutoHideOff))) {
      FlagButton(kFlagChoices[kChooseAutoHideOff]);
    }
  } else if (PointerIn(Control(kSizeFull))) {
    SizeButton(kSizeChoices[2]);
  } else if (PointerInSpan(Control(kMusicMute), Control(kMasterMute))) {
    if (PointerAboveEndOf(Control(kMusicMute))) {
      MuteButton(kSoundBars[kMusicBar]);
    } else if (PointerInRowOf(Control(kEffectMute))) {
      MuteButton(kSoundBars[kEffectBar]);
    } else if (PointerBelowStartOf(Control(kMasterMute))) {
      MuteButton(kSoundBars[kMasterBar]);
    } else {
      FallbackEnding();
    }
  } else if (PointerInSpan(Bar(kMusicBar), Bar(kMasterBar))) {
    if (PointerAboveEndOf(Bar(kMusicBar))) {
      BarPick(kMusicBar);
    } else if (PointerInRowOf(Bar(kEffectBar))) {
      BarPick(kEffectBar);
    } else if (PointerBelowStartOf(Bar(kMasterBar))) {
      BarPick(kMasterBar);
    } else {
      FallbackEnding();
    }
  } else if (PointerOnReset()) {
    ResetButton();
  } else {
    FallbackEnding();
  }
}

void HandleTextPage() {
  if (FontListOpen) {
    FontListRows();
  } else if (PointerIn(Control(kFontField))) {
    FontField();
  } else if (PointerInSpan(Control(kSkipOn), Control(kSpeed1))) {
    if (PointerAboveEndOf(Control(kSkipOn))) {
      FlagButton(kFlagChoices[kChooseSkipOn]);
    } else if (PointerBelowStartOf(Control(kSpeed1))) {
      SpeedButton(kSpeedChoices[0]);
    }
  } else if (PointerInSpan(Control(kSkipOff), Control(kSpeed2))) {
    if (PointerAboveEndOf(Control(kSkipOff))) {
      FlagButton(kFlagChoices[kChooseSkipOff]);
    } else if (PointerBelowStartOf(Control(kSpeed2))) {
      SpeedButton(kSpeedChoices[1]);
    }
  } else if (PointerIn(Control(kSpeed3))) {
    SpeedButton(kSpeedChoices[2]);
  } else if (PointerIn(Bar(kOpacityBar))) {
    BarPick(kOpacityBar);
  } else {
    FallbackEnding();
  }
}

}  // namespace

void HandleSettingsInput() {
  if (HandleBottomRow()) return;
  if (SettingsPage == kGeneralPage) {
    HandleGeneralPage();
  } else if (SettingsPage == kTextPage) {
    HandleTextPage();
  } else {
    FallbackEnding();
  }
}
