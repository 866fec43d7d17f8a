// What the settings, save and load screens share inside their loops: the keys and the pointer as
// read once per pass, the control whose over image is put back after the frame, the exit button
// at the bottom of all three, the screen's background and the settings screen's click.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// The three images of a menu control.
enum MenuImage { kMenuOff = 0, kMenuOn = 1, kMenuOver = 2, kMenuImageCount = 3 };

// The pass's keys and pointer (core/input_state) as the menus name them. Read-only: ReadMenuInput
// runs the input step.
extern const unsigned char (&MenuKeys)[256];  // by scan code, 1 = down; 1 Escape, 28 Enter
extern const std::int32_t& MenuMouseX;        // back-buffer pixels; negative above the client area
extern const std::int32_t& MenuMouseY;
// The control whose shown image is put back after the frame (its meaning is the screen's);
// MenuHoverPending is 1 while there is one. Read-only: MarkMenuHover and ClearMenuHover.
extern const std::int32_t& MenuHoverId;
extern const std::uint8_t& MenuHoverPending;

// Read-only, changed by the verbs below: the exit button's images ("./02/exit_off|on|over.png")
// and the one shown, the background of the screen open now, and the settings screen's click,
// loaded at start-up.
extern const KitHandle (&ExitButtonImages)[kMenuImageCount];
extern const KitHandle& ShownExitImage;
extern const KitHandle& MenuBackground;
extern const KitHandle& ClickSound;

// A screen opens: no key or hover of an earlier screen carries over, so an Escape that closed
// one screen does not close the next.
void ResetMenuInput();
// The input step of a menu's pass: reads the pointer and the keys for this pass.
void ReadMenuInput();
// The exit button's images, loaded once and kept; ShownExitImage shows the off image.
void LoadExitButtonImages();
// Loads an image unless the handle already names a live one.
void LoadMenuImageOnce(KitHandle& image, const char* path);

// The control's over or on image shows this pass and is put back after the frame.
void MarkMenuHover(std::int32_t hoverId);
// The hovered control was put back (or the screen opens): no control is pending.
void ClearMenuHover();
// The exit button shows its off, on or over image.
void ShowExitButton(MenuImage image);
// The screen that opens names its background.
void ShowMenuBackground(KitHandle background);
// At start-up: the settings screen's click.
void LoadClickSound();
