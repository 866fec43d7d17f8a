// The message window's seven buttons (Save, Load, Auto, Skip, Config, Log, Return) and the
// window's viewpoint, which picks the skin and the button pictures.
//
// A button shows its Off picture, or On while its mode runs (Auto, Skip) or its screen is open
// (Save, Load). The story pass sets the Over or On picture of the button under the pointer for
// one pass; after the frame is presented RestorePressedButton puts the state picture back, and
// the next pass sets it again while the pointer stays.
#include <cstdio>

#include "game/core/core.h"
#include "game/story/backlog.h"
#include "game/story/message_window.h"
#include "game/story/window_buttons.h"

namespace {
KitHandle buttonSet[kViewpointCount][kWindowButtonCount][kButtonImageCount];
KitHandle shownButtonImage[kWindowButtonCount] = {-1, -1, -1, -1, -1, -1, -1};
std::int32_t hoveredButton = 0;
std::uint8_t buttonHoverPending = 0;
}  // namespace

const KitHandle (&WindowButtonSet)[kViewpointCount][kWindowButtonCount][kButtonImageCount] =
    buttonSet;
const KitHandle (&ShownButtonImage)[kWindowButtonCount] = shownButtonImage;
const std::int32_t& HoveredButton = hoveredButton;
const std::uint8_t& ButtonHoverPending = buttonHoverPending;
const DesignRect WindowButtonRects[kWindowButtonCount] = {
    {1460, 844, 1646, 884},  // Save
    {1460, 900, 1646, 940},  // Load
    {1460, 956, 1646, 996},  // Auto
    {1691, 844, 1877, 884},  // Skip
    {1691, 900, 1877, 940},  // Config
    {1691, 956, 1778, 996},  // Log
    {1790, 956, 1877, 996},  // Return
};

namespace {

struct ButtonPictures {
  const char* fileStem;
  bool hasEdgedSet;  // Config and Log keep their plain pictures in viewpoint 1
};

constexpr ButtonPictures kButtons[kWindowButtonCount] = {
    {"Save", true},    {"Load", true}, {"Auto", true},   {"Skip", true},
    {"Config", false}, {"Log", false}, {"Return", true},
};
constexpr const char* kImageNames[kButtonImageCount] = {"Off", "On", "Over", "Out"};
// The order the pictures are opened in.
constexpr WindowButtonKind kLoadOrder[kWindowButtonCount] = {
    kSkipButton, kLoadButton, kSaveButton, kAutoButton, kConfigButton, kLogButton, kReturnButton};

bool buttonPicturesLoaded = false;

KitHandle OpenButtonPicture(const ButtonPictures& button, int image, bool edged) {
  char path[64];
  std::snprintf(path, sizeof path, "./01/%s_%s%s.png", button.fileStem, kImageNames[image],
                edged ? "2" : "");
  return OpenImage(path);
}

// Each file is opened once; the viewpoints that use the same file share its handle.
void LoadButtonPictures() {
  for (WindowButtonKind kind : kLoadOrder) {
    const ButtonPictures& button = kButtons[kind];
    for (int image = 0; image < kButtonImageCount; ++image) {
      const KitHandle plain = OpenButtonPicture(button, image, false);
      const KitHandle edged = button.hasEdgedSet ? OpenButtonPicture(button, image, true) : plain;
      for (int viewpoint = 0; viewpoint < kViewpointCount; ++viewpoint)
        buttonSet[viewpoint][kind][image] = viewpoint == 1 ? edged : plain;
    }
  }
}

// The picture a button shows while nothing points at it.
int StateImage(int kind) {
  if (kind == kSkipButton) return SkipActive ? kButtonOn : kButtonOff;
  if (kind == kAutoButton) return AutoActive ? kButtonOn : kButtonOff;
  return kButtonOff;
}

void PickStateImages() {
  for (int kind = 0; kind < kWindowButtonCount; ++kind) ShowWindowButton(kind, StateImage(kind));
}

// Save and Load stay pressed while their screen runs; Auto and Skip stay On while they run.
bool KeepsItsPicture(int kind) {
  return (kind == kSaveButton && ScreenState == kSaveState) ||
         (kind == kLoadButton && ScreenState == kLoadState) ||
         (kind == kAutoButton && AutoActive) || (kind == kSkipButton && SkipActive);
}

constexpr WindowButtonsPass kActed{true, kStoryState};
constexpr WindowButtonsPass kNotActed{false, kStoryState};

WindowButtonsPass OpenScreenFromButton(int kind, int state) {
  LockInput();
  ShowWindowButton(kind, kButtonOn);
  SetReturnScreen(ScreenState);
  return {true, state};
}

WindowButtonsPass OpenBacklogFromButton() {
  LockInput();
  ShowWindowButton(kLogButton, kButtonOn);
  SetReturnScreen(ScreenState);
  NoteAction();
  if (NewestBacklogEntry() == nullptr) {
    Trace("logが空みたいだ\n");
    return kActed;
  }
  KeepCentreModesForBacklog();
  return {true, OpenBacklogView() ? kBacklogState : kStoryState};
}

// With skip-read-only on, skipping neither starts nor stops on a line not read before.
bool SkipRefused() { return SkipReadOnly && TheScriptBuffer.lineIndex > ReadThroughLine; }

WindowButtonsPass ToggleSkip() {
  if (SkipRefused()) {
    ShowWindowButton(kSkipButton, kButtonOver);
    return kNotActed;
  }
  SwitchSkip();
  ShowWindowButton(kSkipButton, SkipActive ? kButtonOn : kButtonOver);
  LockInput();
  NoteAction();
  return kActed;
}

WindowButtonsPass ToggleAuto() {
  LockInput();
  SwitchAuto();
  ShowWindowButton(kAutoButton, AutoActive ? kButtonOn : kButtonOver);
  return kActed;
}

// The title state sets the input lock itself, so Return leaves it alone.
WindowButtonsPass ReturnToTitle() {
  ShowWindowButton(kReturnButton, kButtonOn);
  RequestReturnToTitle();
  return {true, kTitleState};
}

WindowButtonsPass ClickButton(int kind) {
  switch (kind) {
    case kSaveButton:
      return OpenScreenFromButton(kind, kSaveState);
    case kLoadButton:
      return OpenScreenFromButton(kind, kLoadState);
    case kConfigButton:
      return OpenScreenFromButton(kind, kSettingsState);
    case kAutoButton:
      return ToggleAuto();
    case kSkipButton:
      return ToggleSkip();
    case kLogButton:
      return OpenBacklogFromButton();
    case kReturnButton:
      return ReturnToTitle();
    default:
      return kNotActed;
  }
}

}  // namespace

void ShowWindowButton(int kind, int image) {
  if (kind < 0 || kind >= kWindowButtonCount || image < 0 || image >= kButtonImageCount) return;
  shownButtonImage[kind] = buttonSet[Viewpoint][kind][image];
}

void LoadWindowButtons() {
  if (!buttonPicturesLoaded) {
    LoadButtonPictures();
    buttonPicturesLoaded = true;
  }
  PickStateImages();
}

void SetViewpoint(int viewpoint) {
  if (!ChangeViewpoint(viewpoint)) return;
  PickStateImages();
  // The battle view draws no frame and keeps the skin of the viewpoint before it.
  if (viewpoint != 3) ShowWindowSkin(viewpoint);
}

int WindowButtonAt(int x, int y) {
  for (int kind = 0; kind < kWindowButtonCount; ++kind) {
    if (PointInDesignRect(x, y, WindowButtonRects[kind])) return kind;
  }
  return -1;
}

WindowButtonsPass HandleWindowButtons() {
  const int kind = WindowButtonAt(MouseX, MouseY);
  if (kind < 0) return kNotActed;
  NotePointerOnButton(kind);
  const bool click = (ReadMouseButtons() & kLeftButton) != 0 && !InputLock;
  if (click) return ClickButton(kind);
  const bool running = (kind == kAutoButton && AutoActive) || (kind == kSkipButton && SkipActive);
  if (!running) ShowWindowButton(kind, kButtonOver);
  return kNotActed;
}

void NotePointerOnButton(int kind) {
  hoveredButton = kind + 1;
  buttonHoverPending = 1;
}

void RestorePressedButton() {
  if (!buttonHoverPending) return;
  const int kind = hoveredButton - 1;
  if (kind >= 0 && !KeepsItsPicture(kind)) ShowWindowButton(kind, kButtonOff);
  hoveredButton = 0;
  buttonHoverPending = 0;
}
