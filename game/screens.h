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
