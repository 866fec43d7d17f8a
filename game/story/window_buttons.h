// The seven buttons of the message window and the viewpoints that choose their pictures.
#pragma once

#include <cstdint>

#include "game/core/core.h"
#include "platform/kit.h"

enum WindowButtonKind {
  kSaveButton,
  kLoadButton,
  kAutoButton,
  kSkipButton,
  kConfigButton,
  kLogButton,
  kReturnButton,
  kWindowButtonCount
};
enum WindowButtonImage { kButtonOff, kButtonOn, kButtonOver, kButtonOut };
// The image drawn this pass, by kind. Read-only: ShowWindowButton changes it.
extern const KitHandle (&ShownButtonImage)[kWindowButtonCount];
// Where each button is drawn and hit, by kind; the same in every viewpoint.
extern const DesignRect WindowButtonRects[kWindowButtonCount];

void LoadWindowButtons();
// Changes the viewpoint (core/viewpoint.h) with the skin and button pictures that go with it.
void SetViewpoint(int viewpoint);
// What the message window's buttons did in one pass.
struct WindowButtonsPass {
  bool acted;         // a click acted
  std::int32_t next;  // the ScreenState the click asks for; the story's own while it stays
};
WindowButtonsPass HandleWindowButtons();
// Shows the image of a button in the current viewpoint.
void ShowWindowButton(int kind, int image);
// The pointer stands on the button this pass: after the present, RestorePressedButton puts its
// state picture back.
void NotePointerOnButton(int kind);
// After every present: a hovered or pressed button shows its state image again.
void RestorePressedButton();

inline constexpr int kButtonImageCount = 4;  // Off, On, Over, Out
// Every button picture by viewpoint, kind and image. Viewpoints 0, 2 and 3 share the plain
// files; viewpoint 1 has the "2" pictures (Config and Log keep their plain ones).
extern const KitHandle (&WindowButtonSet)[kViewpointCount][kWindowButtonCount][kButtonImageCount];
extern const std::int32_t& HoveredButton;  // kind + 1 of the button pointed at this pass; 0 none
extern const std::uint8_t& ButtonHoverPending;  // RestorePressedButton has a picture to put back
// The button whose rectangle holds the back-buffer point, or -1 (the gaps between buttons and
// the space between Log and Return hit none).
int WindowButtonAt(int x, int y);
