// The game's process-wide records: start-up values, the screen state and the story flags. One
// instance each, on the main thread. The settings (sizes, volumes, speed, fonts) belong to
// core/settings, which this header brings in so that every screen can read them.
#pragma once

#include <cstdint>

#include "game/core/settings.h"
#include "game/core/story_wait.h"  // WaitFlag, held and released there
#include "platform/kit.h"

// ---- Start-up (values the program starts with) ----
extern std::int32_t StartupMode;  // 20 ask, 1 full screen chosen, 0 window chosen
extern std::intptr_t InstanceMutex;
extern KitHandle CursorImage;
extern KitHandle ChimeSound;
extern std::int32_t VirtualScreenW;
extern std::int32_t VirtualScreenH;

// ---- Main loop ----
// The screen the main loop runs, a ScreenStateValue. Read-only: a screen changes it through
// ShowScreen, and most screens answer their next state to the main loop instead.
extern const std::int32_t& ScreenState;
void ShowScreen(std::int32_t state);
enum ScreenStateValue : std::int32_t {
  kTitleState = 0,
  kStoryState = 1,
  kBacklogState = 2,
  kSaveState = 4,
  kLoadState = 5,
  kSettingsState = 6,
  kCgGalleryState = 7,
  kMusicRoomState = 9,
  kEndMovieState = 11,
  kTitleExitState = 20,  // the title's Exit asks before the game ends
  kQuitState = 9999,
};
// Set while a screen takes no input: on opening, and after a press until every key and button
// is up again, so that one press acts once.
extern const std::uint8_t& InputLock;
void LockInput();
void UnlockInput();
extern std::int32_t ReturnScreen;
extern unsigned char KeyStates[256];  // by DirectInput scan code

// ---- Story flags ----
extern std::int32_t ClickWait;
extern std::uint8_t SkipActive;
extern std::uint8_t CtrlSkip;
extern std::uint8_t AutoActive;
extern std::uint8_t WindowHidden;
extern std::uint8_t ReturnedToTitle;
extern std::uint8_t ReplayActive;
