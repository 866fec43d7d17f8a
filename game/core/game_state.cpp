/*
 * Holds the start-up values, the screen state and the story flags as file-local variables. Each is
 * published through a const reference, so other files can read them at will but change them only
 * through the verbs here. Flags are stored as 0 or 1 bytes, and the Switch verbs toggle them with
 * a logical not. ClearClickWaitUnlessHeld is the only verb that looks outside this file, reading
 * WaitFlag and the live pointer position.
 */
#include "game/core/game_state.h"

#include "game/core/input_state.h"
#include "game/core/screen_switch.h"

namespace {
std::intptr_t instanceMutex = 0;
KitHandle cursorImage = 0;
KitHandle chimeSound = -1;
std::int32_t virtualScreenW = 0;
std::int32_t virtualScreenH = 0;
}  // namespace

// The references are bound to the variables themselves, so every reader sees each change at once.
const std::intptr_t& InstanceMutex = instanceMutex;
const KitHandle& CursorImage = cursorImage;
const KitHandle& ChimeSound = chimeSound;
const std::int32_t& VirtualScreenW = virtualScreenW;
const std::int32_t& VirtualScreenH = virtualScreenH;

void RecordInstanceMutex(std::intptr_t mutex) { instanceMutex = mutex; }

void ReleaseInstanceMutex() {
  // Zero means nothing was recorded or the mutex was already released, so a repeated call returns
  // here.
  if (instanceMutex == 0) return;
  ReleaseNamedMutex(instanceMutex);
  instanceMutex = 0;
}

void RecordCursorImage(KitHandle image) { cursorImage = image; }
void RecordChimeSound(KitHandle sound) { chimeSound = sound; }

void RecordVirtualScreen(std::int32_t width, std::int32_t height) {
  virtualScreenW = width;
  virtualScreenH = height;
}

namespace {
std::int32_t shownScreen = 0;
// Input starts locked, so the first screen takes no input until something unlocks it.
std::uint8_t inputLocked = 1;
std::int32_t returnScreen = 0;
}  // namespace

const std::int32_t& ScreenState = shownScreen;
const std::uint8_t& InputLock = inputLocked;
const std::int32_t& ReturnScreen = returnScreen;

void ShowScreen(std::int32_t state) { shownScreen = state; }
void LockInput() { inputLocked = 1; }
void UnlockInput() { inputLocked = 0; }
void SetReturnScreen(std::int32_t state) { returnScreen = state; }

namespace {
std::int32_t clickWait = 0;
std::uint8_t skipActive = 0;
std::uint8_t ctrlSkip = 0;
std::uint8_t autoActive = 0;
std::uint8_t windowHidden = 0;
std::uint8_t returnedToTitle = 0;
std::uint8_t replayActive = 0;
}  // namespace

const std::int32_t& ClickWait = clickWait;
const std::uint8_t& SkipActive = skipActive;
const std::uint8_t& CtrlSkip = ctrlSkip;
const std::uint8_t& AutoActive = autoActive;
const std::uint8_t& WindowHidden = windowHidden;
const std::uint8_t& ReturnedToTitle = returnedToTitle;
const std::uint8_t& ReplayActive = replayActive;

void SetClickWait() { clickWait = 1; }
void ClearClickWait() { clickWait = 0; }
void ClearClickWaitUnlessHeld() {
  // The strip test reads the mouse afresh rather than using the pass's MouseX and MouseY.
  if (!WaitFlag && !PointerInTopLeftStrip()) clickWait = 0;
}

void StartSkip() { skipActive = 1; }
void EndSkip() { skipActive = 0; }
void SwitchSkip() { skipActive = !skipActive; }

// A Ctrl skip also sets skipActive, so anything reading SkipActive sees it as a skip.
void StartCtrlSkip() {
  skipActive = 1;
  ctrlSkip = 1;
}

// This clears skipActive as well, which also ends a skip that was started by the button.
void EndCtrlSkip() {
  skipActive = 0;
  ctrlSkip = 0;
}

void StartAuto() { autoActive = 1; }
void EndAuto() { autoActive = 0; }
void SwitchAuto() { autoActive = !autoActive; }

// This clears both flags but leaves CtrlSkip as it is.
void EndSkipAndAuto() {
  skipActive = 0;
  autoActive = 0;
}

void HideWindow() { windowHidden = 1; }
void UnhideWindow() { windowHidden = 0; }
void SwitchWindowHidden() { windowHidden = !windowHidden; }

void MarkReturnedToTitle() { returnedToTitle = 1; }
void ClearReturnedToTitle() { returnedToTitle = 0; }
void StartReplay() { replayActive = 1; }
void EndReplay() { replayActive = 0; }
