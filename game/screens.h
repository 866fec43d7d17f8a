// The screens that run their own loops: title, settings, save, load, CG gallery, music room.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// Each answers the next ScreenState.
int RunTitleScreen();
int RunSettingsScreen();
int RunLoadScreen();   // 1 after a choice (ChosenLoadSlot holds id - 1), else ReturnScreen
int RunCgGallery();
int RunMusicRoom();
// The save screen sets ScreenState itself when it ends.
void RunSaveScreen();

extern std::int32_t ChosenLoadSlot;  // id - 1 of the slot chosen on the load screen; 200 none
extern KitHandle ClickSound;         // the settings screen's click, loaded at start-up

// Writes the back screen as just presented to the next free "./saved_screen/SS_0<n>.png".
void TakeScreenshot();

// ---- Title screen ----
inline constexpr int kTitleButtonCount = 5;  // Start, Load, Settings, Extras, Exit
inline constexpr int kTitleNoFocus = 5;
// The button last hovered or reached with the keys, 0..4; kTitleNoFocus when the title opens.
extern std::int32_t TitleFocus;
// Where the focus keys put the pointer for button index: its centre, in back-buffer pixels.
void TitleFocusPoint(int index, int* x, int* y);
// The title button whose rectangle holds the back-buffer point, or -1 (between the rows too).
int TitleButtonAt(int x, int y);
