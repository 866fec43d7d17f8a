// What the settings, save and load screens share inside their loops: the keys and the pointer as
// read once per pass, the control whose over image is put back after the frame, the exit button
// at the bottom of all three, the screen's background and the settings screen's click.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// The three images of a menu control.
enum MenuImage { kMenuOff = 0, kMenuOn = 1, kMenuOver = 2, kMenuImageCount = 3 };

extern unsigned char MenuKeys[256];  // by scan code, 1 = down; 1 Escape, 28 Enter
extern std::int32_t MenuMouseX;      // back-buffer pixels; negative above the client area
extern std::int32_t MenuMouseY;
// The control whose shown image is put back after the frame (its meaning is the screen's);
// MenuHoverPending is 1 while there is one.
extern std::int32_t MenuHoverId;
extern std::uint8_t MenuHoverPending;
extern KitHandle ExitButtonImages[kMenuImageCount];  // "./02/exit_off|on|over.png"
extern KitHandle ShownExitImage;
extern KitHandle MenuBackground;  // the background of the screen open now
extern KitHandle ClickSound;      // the settings screen's click, loaded at start-up

// A screen opens: no key or hover of an earlier screen carries over, so an Escape that closed
// one screen does not close the next.
void ResetMenuInput();
// Reads the pointer and the keys for this pass.
void ReadMenuInput();
// The exit button's images, loaded once and kept; ShownExitImage shows the off image.
void LoadExitButtonImages();
// Loads an image unless the handle already names a live one.
void LoadMenuImageOnce(KitHandle& image, const char* path);
