// The screens that run their own loops: title, settings, save, load, CG gallery, music room.
#pragma once

#include <cstdint>

#include "game/menu_input.h"
#include "platform/kit.h"

// Each answers the next ScreenState.
int RunTitleScreen();
int RunSettingsScreen();
int RunLoadScreen();   // 1 after a choice (ChosenLoadSlot holds id - 1), else ReturnScreen
int RunCgGallery();
int RunMusicRoom();
// The save screen sets ScreenState itself when it ends (always the story).
void RunSaveScreen();

extern std::int32_t ChosenLoadSlot;  // id - 1 of the slot chosen on the load screen; 200 none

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

// ---- Save and load screens ----
extern std::int32_t CurrentSavePage;  // 1..10; page 1 whenever a screen opens
extern std::uint8_t LoadSlotChosen;   // the load screen ended by a choice
// The images of the screen ScreenState names (4 save, 5 load), each loaded once; page 1.
void LoadSaveLoadImages();
// The whole screen but the cursor.
void DrawSaveSlots();
// Hover and click of one pass (only while InputLock is clear).
void HandleSaveInput();
void HandleLoadInput();
// After the frame: the control named by MenuHoverId shows its off image again.
void AnimateSaveLoadButtons();
// The slot index 0..9 under a back-buffer point, or -1; the same for the page tabs (0..9) and
// the exit button.
int SaveSlotAt(int x, int y);
int PageTabAt(int x, int y);
bool ExitButtonAt(int x, int y);
