// What the settings screen's controls do. Each pass the control under the pointer either acts
// (left button down) or shows its over image; an action applies its setting at once (back
// buffer and window mode, cursor, loudness, window opacity, text speed, font) and sets the input
// lock so that one press acts once. The row is stored only when the screen is left.
//
// Controls are hit inside their drawn rectangles, bounds included, each bound scaled by itself.
// Groups are tested in a fixed order and the first that holds the pointer decides, so the gaps
// inside a group do nothing while a press outside every group closes the font list.
#include <vector>

#include "game/core/core.h"
#include "game/screens/hit_table.h"
#include "game/screens/menu_input.h"
#include "game/screens/modal_screen.h"
#include "game/screens/screens.h"
#include "game/screens/settings_screen.h"
#include "game/story/story.h"

namespace {
std::int32_t savedBgmLevel = 0;
std::int32_t savedSeLevel = 0;
std::int32_t savedMasterLevel = 0;
}  // namespace

const std::int32_t& SavedBgmLevel = savedBgmLevel;
const std::int32_t& SavedSeLevel = savedSeLevel;
const std::int32_t& SavedMasterLevel = savedMasterLevel;

namespace {

constexpr int kFullScreenLevel = 3;

bool PointerIn(int left, int top, int right, int bottom) {
  return PointInDesignRect(MenuMouseX, MenuMouseY, {left, top, right, bottom});
}
const DesignRect& Control(int control) { return ControlRect(control); }
// From the top left of the first rectangle to the bottom right of the last.
DesignRect Span(const DesignRect& first, const DesignRect& last) {
  return {first.left, first.top, last.right, last.bottom};
}
// The whole bar, its first segment to its last.
DesignRect Bar(int bar) { return Span(SegmentRect(bar, 0), SegmentRect(bar, kBarSegments - 1)); }

void PlayClick() { StartSound(ClickSound, kPlayOnce, 1); }

// Every action ends so: the press acts once, and the lock holds until the button is up.
void CommonEnding() {
  NoteAction();
  LockInput();
}

// A press that reaches no control closes the font list.
void FallbackEnding() {
  if (!modal::LeftButtonDown()) return;
  CloseFontList();
  CommonEnding();
}

void Hover(int control, int hoverId) {
  ShowControl(control, kImageOver);
  MarkMenuHover(hoverId);
}

// ---- The bottom row: page tabs, return to title, game end ----

void PageTab(int page, int tab, int otherTab, int hoverId) {
  if (SettingsPage == page) return;
  if (!modal::LeftButtonDown()) {
    Hover(tab, hoverId);
    return;
  }
  ShowControl(tab, kImageOn);
  ShowSettingsPage(page);
  ShowControl(otherTab, kImageOff);
  CommonEnding();
}

void ReturnToTitle() {
  if (!modal::LeftButtonDown()) {
    Hover(kReturnToTitle, kHoverReturnToTitle);
    return;
  }
  ShowControl(kReturnToTitle, kImageOn);
  RequestReturnToTitle();
  LeaveSettingsFor(kTitleState);
}

void GameEnd() {
  if (!modal::LeftButtonDown()) {
    Hover(kGameEnd, kHoverGameEnd);
    return;
  }
  ShowControl(kGameEnd, kImageOn);
  LeaveSettingsFor(kQuitState);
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
  SetWindowedSize(choice.width, choice.height);  // also for Alt+Enter from a later full screen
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
    {kAutoHideOff, kAutoHideOn, kAutoHideSwitch, false, kHoverAutoHideOff, false, false, nullptr},
    {kSkipOn, kSkipOff, kSkipReadOnlySwitch, true, kHoverSkipOn, true, false, nullptr},
    {kSkipOff, kSkipOn, kSkipReadOnlySwitch, false, kHoverSkipOff, true, false, nullptr},
};

void FlagButton(const FlagChoice& choice) {
  if (SwitchIsOn(choice.flag) == choice.value) return;
  const bool pressed = modal::LeftButtonDown();
  if (choice.hoverOnPress || !pressed) MarkMenuHover(choice.hoverId);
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
  MarkMenuHover(choice.hoverId);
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
    {kMusicBar, kMusicMute, kHoverMusicMute, kMusicLevel, &savedBgmLevel},
    {kEffectBar, kEffectMute, kHoverEffectMute, kEffectLevel, &savedSeLevel},
    {kMasterBar, kMasterMute, kHoverMasterMute, kMasterLevel, &savedMasterLevel},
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
    MarkMenuHover(sound.hoverId);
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

void ResetButton() {
  if (!modal::LeftButtonDown()) {
    Hover(kResetButton, kHoverReset);
    return;
  }
  ResetSettings();
  ShowSettingStates();
  ShowControl(kResetButton, kImageOn);
  CommonEnding();
  MarkMenuHover(kHoverReset);
  CloseFontList();
}

// ---- Font ----

void ChooseFace(int row) {
  const char* face = FontListRowFace(row);
  if (face != nullptr) ChooseMessageFace(face);
  CloseFontList();
  FallbackEnding();
}

void FontField() {
  if (!modal::LeftButtonDown()) {
    Hover(kFontField, kHoverFontField);
    return;
  }
  Trace("フォントの選択に入る予定だよ\n");
  OpenFontList();
  LockInput();
  NoteAction();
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

// ---- The hit tables ----

// On both pages, also while the font list is open.
const std::vector<HitGroup>& BottomRow() {
  static const std::vector<HitGroup> table = {
      {Span(Control(kGeneralTab), Control(kGameEnd)),
       kColumns,
       {{Control(kGeneralTab),
         [] { PageTab(kGeneralPage, kGeneralTab, kTextTab, kHoverGeneralTab); }},
        {Control(kTextTab), [] { PageTab(kTextPage, kTextTab, kGeneralTab, kHoverTextTab); }},
        {Control(kReturnToTitle), ReturnToTitle},
        {Control(kGameEnd), GameEnd}}},
  };
  return table;
}

const std::vector<HitGroup>& GeneralPage() {
  static const std::vector<HitGroup> table = {
      {Span(Control(kSize1280), Control(kFifthPairOn)),
       kRows,
       {{Control(kSize1280), [] { SizeButton(kSizeChoices[0]); }},
        {Control(kCursorOn), [] { FlagButton(kFlagChoices[kChooseCursorOn]); }},
        {Control(kAutoHideOn), [] { FlagButton(kFlagChoices[kChooseAutoHideOn]); }}}},
      {Span(Control(kSize960), Control(kFifthPairOff)),
       kRows,
       {{Control(kSize960), [] { SizeButton(kSizeChoices[1]); }},
        {Control(kCursorOff), [] { FlagButton(kFlagChoices[kChooseCursorOff]); }},
        {Control(kAutoHideOff), [] { FlagButton(kFlagChoices[kChooseAutoHideOff]); }}}},
      {Control(kSizeFull), kWholeSpan, {{Control(kSizeFull), [] { SizeButton(kSizeChoices[2]); }}}},
      {Span(Control(kMusicMute), Control(kMasterMute)),
       kRows,
       {{Control(kMusicMute), [] { MuteButton(kSoundBars[kMusicBar]); }},
        {Control(kEffectMute), [] { MuteButton(kSoundBars[kEffectBar]); }},
        {Control(kMasterMute), [] { MuteButton(kSoundBars[kMasterBar]); }}},
       FallbackEnding},
      {Span(Bar(kMusicBar), Bar(kMasterBar)),
       kRows,
       {{Bar(kMusicBar), [] { BarPick(kMusicBar); }},
        {Bar(kEffectBar), [] { BarPick(kEffectBar); }},
        {Bar(kMasterBar), [] { BarPick(kMasterBar); }}},
       FallbackEnding},
      {Control(kResetButton),
       kWholeSpan,
       {{Control(kResetButton), ResetButton}},
       nullptr,
       kByCornerAndSize},
  };
  return table;
}

// With the font list closed; while it is open only its rows take a press.
const std::vector<HitGroup>& TextPage() {
  static const std::vector<HitGroup> table = {
      {Control(kFontField), kWholeSpan, {{Control(kFontField), FontField}}},
      {Span(Control(kSkipOn), Control(kSpeed1)),
       kRows,
       {{Control(kSkipOn), [] { FlagButton(kFlagChoices[kChooseSkipOn]); }},
        {Control(kSpeed1), [] { SpeedButton(kSpeedChoices[0]); }}}},
      {Span(Control(kSkipOff), Control(kSpeed2)),
       kRows,
       {{Control(kSkipOff), [] { FlagButton(kFlagChoices[kChooseSkipOff]); }},
        {Control(kSpeed2), [] { SpeedButton(kSpeedChoices[1]); }}}},
      {Control(kSpeed3), kWholeSpan, {{Control(kSpeed3), [] { SpeedButton(kSpeedChoices[2]); }}}},
      {Bar(kOpacityBar), kWholeSpan, {{Bar(kOpacityBar), [] { BarPick(kOpacityBar); }}}},
  };
  return table;
}

}  // namespace

void HandleSettingsInput() {
  if (WalkHitTable(BottomRow())) return;
  if (SettingsPage == kTextPage && FontListOpen) {
    FontListRows();
    return;
  }
  const bool hit = (SettingsPage == kGeneralPage && WalkHitTable(GeneralPage())) ||
                   (SettingsPage == kTextPage && WalkHitTable(TextPage()));
  if (!hit) FallbackEnding();
}
