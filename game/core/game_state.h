// The game's process-wide records: start-up values, the screen state and the story flags. One
// instance each, on the main thread. The settings (sizes, volumes, speed, fonts) belong to
// core/settings, which this header brings in so that every screen can read them.
#pragma once

#include <cstdint>

#include "game/core/input_state.h"  // KeyStates, the pass's keys
#include "game/core/settings.h"
#include "game/core/story_wait.h"  // WaitFlag, held and released there
#include "platform/kit.h"

// ---- Start-up (values the program starts with) ----
// Read-only: the start-up records each value as it finds it.
extern const std::intptr_t& InstanceMutex;
extern const KitHandle& CursorImage;
extern const KitHandle& ChimeSound;
extern const std::int32_t& VirtualScreenW;
extern const std::int32_t& VirtualScreenH;
void RecordInstanceMutex(std::intptr_t mutex);
// Releases the one-instance mutex once; a second call does nothing.
void ReleaseInstanceMutex();
void RecordCursorImage(KitHandle image);
void RecordChimeSound(KitHandle sound);
void RecordVirtualScreen(std::int32_t width, std::int32_t height);

// ---- Main loop ----
// The screen the main loop runs, a ScreenStateValue. Read-only: every screen answers its next
// state to the main loop, which alone shows it (core/screen_switch.h).
extern const std::int32_t& ScreenState;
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
// The screen a menu returns to. Read-only: set through SetReturnScreen.
extern const std::int32_t& ReturnScreen;
void SetReturnScreen(std::int32_t state);

// ---- Story flags ----
// Read-only: the story, the screens and the saves change them through the verbs below.
extern const std::int32_t& ClickWait;
extern const std::uint8_t& SkipActive;
extern const std::uint8_t& CtrlSkip;  // the skip is held by Ctrl and ends when it is let go
extern const std::uint8_t& AutoActive;
extern const std::uint8_t& WindowHidden;
extern const std::uint8_t& ReturnedToTitle;
extern const std::uint8_t& ReplayActive;

// The shown message or a command waits for a click.
void SetClickWait();
void ClearClickWait();
// The click wait ends unless a wait holds the story or the pointer lies in the top-left strip,
// where a click never advances.
void ClearClickWaitUnlessHeld();

void StartSkip();
void EndSkip();
void SwitchSkip();     // the Skip button
void StartCtrlSkip();  // Ctrl held: skip until it is let go
void EndCtrlSkip();    // Ctrl let go: the skip it started ends
void StartAuto();
void EndAuto();
void SwitchAuto();      // the Auto button and the A key
void EndSkipAndAuto();  // the title starts without either
void HideWindow();
void UnhideWindow();
void SwitchWindowHidden();  // the right button

// The story went back to the title: the title's Start resumes from the resume record.
void MarkReturnedToTitle();
void ClearReturnedToTitle();
// A resume replays the script up to the record's line.
void StartReplay();
void EndReplay();
