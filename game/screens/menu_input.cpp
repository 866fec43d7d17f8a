// The input and image state shared by the settings, save and load screens.
#include "game/screens/menu_input.h"

#include <cstring>

unsigned char MenuKeys[256] = {};
std::int32_t MenuMouseX = 0;
std::int32_t MenuMouseY = 0;
std::int32_t MenuHoverId = 0;
std::uint8_t MenuHoverPending = 0;
KitHandle ExitButtonImages[kMenuImageCount] = {};
KitHandle ShownExitImage = 0;
KitHandle MenuBackground = 0;
KitHandle ClickSound = -1;

void ResetMenuInput() {
  std::memset(MenuKeys, 0, sizeof MenuKeys);
  MenuHoverId = 0;
  MenuHoverPending = 0;
}

void ReadMenuInput() {
  ReadMousePosition(&MenuMouseX, &MenuMouseY);
  ReadAllKeys(MenuKeys);
}

void LoadMenuImageOnce(KitHandle& image, const char* path) {
  int width = 0;
  int height = 0;
  if (image > 0 && QueryImageSize(image, &width, &height) == 0) return;
  image = OpenImage(path);
}

void LoadExitButtonImages() {
  LoadMenuImageOnce(ExitButtonImages[kMenuOff], "./02/exit_off.png");
  LoadMenuImageOnce(ExitButtonImages[kMenuOn], "./02/exit_on.png");
  LoadMenuImageOnce(ExitButtonImages[kMenuOver], "./02/exit_over.png");
  ShownExitImage = ExitButtonImages[kMenuOff];
}
