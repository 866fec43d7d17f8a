#include "game/core/game_state.h"

std::int32_t StartupMode = 20;
std::uint8_t FullScreenFlag = 0;
std::int32_t ScreenWidth = 1280;
std::int32_t ScreenHeight = 720;
double ScaleX = 0;
double ScaleY = 0;
std::intptr_t InstanceMutex = 0;
KitHandle CursorImage = 0;
KitHandle ChimeSound = -1;
std::int32_t VirtualScreenW = 0;
std::int32_t VirtualScreenH = 0;

std::int32_t ScreenState = 0;
std::uint8_t InputLock = 1;
std::int32_t FrameDelay = 30;
std::int32_t ReturnScreen = 0;
unsigned char KeyStates[256] = {};

std::int32_t BgmLevel = 5;
std::int32_t BgmVolume = 127;
std::int32_t SeLevel = 5;
std::int32_t SeVolume = 127;
std::int32_t MasterLevel = 10;
std::int32_t WindowSizeLevel = 0;
std::int32_t OpacityLevel = 5;
std::int32_t WindowAlpha = 122;
std::uint8_t CustomCursor = 0;
std::uint8_t CursorAutoHide = 0;
std::int32_t TextSpeed = 1;
char FontName[64] = {};
std::uint8_t SkipReadOnly = 0;
float BgmFadeStep = 0.0f;

KitHandle MessageFont = -1;
KitHandle MessageEdgeFont = -1;
KitHandle RubyFont = -1;
KitHandle RubyEdgeFont = -1;

std::int32_t ClickWait = 0;
std::uint8_t SkipActive = 0;
std::uint8_t CtrlSkip = 0;
std::uint8_t AutoActive = 0;
std::uint8_t WindowHidden = 0;
std::uint8_t ReturnedToTitle = 0;
std::uint8_t ReplayActive = 0;
