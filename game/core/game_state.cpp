#include "game/core/game_state.h"

std::int32_t StartupMode = 20;
std::intptr_t InstanceMutex = 0;
KitHandle CursorImage = 0;
KitHandle ChimeSound = -1;
std::int32_t VirtualScreenW = 0;
std::int32_t VirtualScreenH = 0;

namespace {
std::int32_t shownScreen = 0;
std::uint8_t inputLocked = 1;
}  // namespace

const std::int32_t& ScreenState = shownScreen;
const std::uint8_t& InputLock = inputLocked;

void ShowScreen(std::int32_t state) { shownScreen = state; }
void LockInput() { inputLocked = 1; }
void UnlockInput() { inputLocked = 0; }
std::int32_t ReturnScreen = 0;
unsigned char KeyStates[256] = {};

std::int32_t ClickWait = 0;
std::uint8_t SkipActive = 0;
std::uint8_t CtrlSkip = 0;
std::uint8_t AutoActive = 0;
std::uint8_t WindowHidden = 0;
std::uint8_t ReturnedToTitle = 0;
std::uint8_t ReplayActive = 0;
