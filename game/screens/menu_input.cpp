// The input and image state shared by the settings, save and load screens.
#include "game/screens/menu_input.h"

#include "game/core/input_state.h"

// These names alias the pass input state, so the menus read whatever ReadPassInput last wrote.
const unsigned char (&MenuKeys)[256] = KeyStates;
const std::int32_t& MenuMouseX = MouseX;
const std::int32_t& MenuMouseY = MouseY;
namespace {
KitHandle exitButtonImages[kMenuImageCount] = {};
std::int32_t hoverId = 0;
std::uint8_t hoverPending = 0;
// The exit image stays 0 until LoadExitButtonImages shows its off image.
KitHandle shownExitImage = 0;
KitHandle menuBackground = 0;
// The click sound stays -1 until LoadClickSound opens it.
KitHandle clickSound = -1;
}  // namespace

const std::int32_t& MenuHoverId = hoverId;
const std::uint8_t& MenuHoverPending = hoverPending;
const KitHandle (&ExitButtonImages)[kMenuImageCount] = exitButtonImages;
const KitHandle& ShownExitImage = shownExitImage;
const KitHandle& MenuBackground = menuBackground;
const KitHandle& ClickSound = clickSound;

// The id and the pending flag are set together, so after the frame the named control is put back.
void MarkMenuHover(std::int32_t id) {
  hoverId = id;
  hoverPending = 1;
}

void ClearMenuHover() {
  hoverId = 0;
  hoverPending = 0;
}

void ShowExitButton(MenuImage image) { shownExitImage = exitButtonImages[image]; }
void ShowMenuBackground(KitHandle background) { menuBackground = background; }
void LoadClickSound() { clickSound = OpenSound("./se/サプレッション.mp3", 3, -1); }

void ResetMenuInput() {
  ForgetPassKeys();
  ClearMenuHover();
}

void ReadMenuInput() { ReadPassInput(); }

void LoadMenuImageOnce(KitHandle& image, const char* path) {
  int width = 0;
  int height = 0;
  // A positive handle whose size can still be read is kept. Any other handle, including 0 or -1,
  // is replaced by a fresh open of the path.
  if (image > 0 && QueryImageSize(image, &width, &height) == 0) return;
  image = OpenImage(path);
}

void LoadExitButtonImages() {
  LoadMenuImageOnce(exitButtonImages[kMenuOff], "./02/exit_off.png");
  LoadMenuImageOnce(exitButtonImages[kMenuOn], "./02/exit_on.png");
  LoadMenuImageOnce(exitButtonImages[kMenuOver], "./02/exit_over.png");
  ShowExitButton(kMenuOff);
}
