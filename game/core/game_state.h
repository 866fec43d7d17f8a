// The game's process-wide records: start-up values, the screen state, the settings, the fonts
// and the story flags. One instance each; every screen reads and writes them on the main thread.
#pragma once

#include <cstdint>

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

// Reads the settings row and applies it: the back-buffer size for a stored window size, the
// volumes, the frame wait and the four fonts. 0 when the row was read. When "Description" cannot
// be read every setting keeps its value.
int LoadSettings();
// Makes the message and ruby fonts (plain and edged) of FontName again.
void MakeFonts();
inline constexpr int kRubyFontSize = 14;
// The row callback of the settings query; answers 0 so the query goes on.
int OnSettingsRow(void* context, int columnCount, char** values, char** columnNames);
// Writes the settings to the row in one transaction, tracing the step and a failed commit;
// false when they were not stored.
bool StoreSettings();
// Sets SeVolume from a level (held within 0..255) and applies it to the effect sounds; the
// caller stores SeLevel itself.
void SetSeLevel(int level);
// Applies a master level to the music and the effect sounds; the caller stores MasterLevel.
void ApplyMasterVolume(int level);
// Puts back the default settings (nothing is stored).
void ResetSettings();

// trunc(level x 25.5): the 0..255 value of a 0..10 level (volumes and the window opacity).
int VolumeOfLevel(int level);
// trunc((masterLevel x 0.1) x volume): the loudness a sound is played at.
int AppliedVolume(int masterLevel, int volume);
// The frame wait of a text speed (1, 2, 3 give 5, 10, 30 ms); otherwise for any other speed.
int FrameDelayOfSpeed(int speed, int otherwise);
// ScaleX and ScaleY from the back-buffer size.
void UpdateScaleFactors();

// ---- Program ----
int GameMain();      // the whole run; 0 after a normal end or Cancel, -1 when it cannot run
void InitAfterKit();  // the set-up once the kit has started
void RunMainLoop();   // until the window closes, Escape in the story or the game ends
// The frame of one pass for the ScreenState its step left: drawn in its fixed order, presented,
// then the save thumbnail, a pending screenshot and the pressed button's image.
void ComposeFrame();

// ---- Story flags ----
extern std::int32_t ClickWait;
extern std::uint8_t WaitFlag;
extern std::uint8_t SkipActive;
extern std::uint8_t CtrlSkip;
extern std::uint8_t AutoActive;
extern std::uint8_t WindowHidden;
extern std::uint8_t ReturnedToTitle;
extern std::uint8_t ReplayActive;

// ---- Story screen (the story pass) ----
extern std::int32_t LastActionTime;   // MillisecondClock of the last story-screen action
extern std::int32_t MouseX;           // back-buffer pixels, as read at the start of the pass
extern std::int32_t MouseY;
extern std::uint8_t CursorShown;
extern std::uint8_t CursorAboveWindow;
extern std::uint8_t ScreenshotPending;
// The pointer lies in the top-left strip (x <= 1280, y <= 72 back-buffer pixels, unsigned, so a
// pointer left of or above the window is outside), where a click never advances the story.
bool PointerInTopLeftStrip();
// One pass of the story screen (ScreenState 1), before the frame.
void RunStoryPass();
// The cursor's visibility; first step of the story and backlog passes.
void UpdateCursorVisibility();
