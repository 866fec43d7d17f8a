// The game's process-wide records: start-up values, the screen state, the settings, the fonts
// and the story flags. One instance each; every screen reads and writes them on the main thread.
#pragma once

#include <cstdint>

#include "game/core/story_wait.h"  // WaitFlag, held and released there
#include "platform/kit.h"

// ---- Start-up (values the program starts with) ----
extern std::int32_t StartupMode;      // 20 ask, 1 full screen chosen, 0 window chosen
extern std::uint8_t FullScreenFlag;
extern std::int32_t ScreenWidth;      // back-buffer size: 1280x720 at start
extern std::int32_t ScreenHeight;
extern double ScaleX;                 // ScreenWidth / 1920
extern double ScaleY;                 // ScreenHeight / 1080
extern std::intptr_t InstanceMutex;
extern KitHandle CursorImage;
extern KitHandle ChimeSound;
extern std::int32_t VirtualScreenW;
extern std::int32_t VirtualScreenH;

// ---- Main loop ----
extern std::int32_t ScreenState;      // a ScreenStateValue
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
extern std::uint8_t InputLock;
extern std::int32_t FrameDelay;       // ms per pass
extern std::int32_t ReturnScreen;
extern unsigned char KeyStates[256];  // by DirectInput scan code

// ---- Settings row (t_parameter) ----
extern std::int32_t BgmLevel;
extern std::int32_t BgmVolume;
extern std::int32_t SeLevel;
extern std::int32_t SeVolume;
extern std::int32_t MasterLevel;
extern std::int32_t WindowSizeLevel;
extern std::int32_t OpacityLevel;
extern std::int32_t WindowAlpha;
extern std::uint8_t CustomCursor;
extern std::uint8_t CursorAutoHide;
extern std::int32_t TextSpeed;
extern char FontName[64];             // CP932
extern std::uint8_t SkipReadOnly;
extern float BgmFadeStep;

extern KitHandle MessageFont;
extern KitHandle MessageEdgeFont;
extern KitHandle RubyFont;
extern KitHandle RubyEdgeFont;

// ---- Story flags ----
extern std::int32_t ClickWait;
extern std::uint8_t SkipActive;
extern std::uint8_t CtrlSkip;
extern std::uint8_t AutoActive;
extern std::uint8_t WindowHidden;
extern std::uint8_t ReturnedToTitle;
extern std::uint8_t ReplayActive;
