// Screen effects, the battle overlay, the slide transition and the circle wipe.
#pragma once

#include <cstdint>

// The effect in progress (0 none, 1 past, 2 overlay start-up, 4 circle wipe, 5 blood, 6 run,
// 7 shooting, 8 blue) and the lasting effect flags.
extern std::int32_t ScreenEffect;
extern std::uint8_t PastActive;
extern std::uint8_t BlueActive;
extern std::uint8_t RunActive;
extern std::uint8_t CircleWipeActive;
extern std::uint8_t OverlayActive;

// 1 none, 2..5 the direction in which the slide's curtain moves.
extern std::int32_t SlideDirection;
// time in tenths of a second; an empty file name and direction 1 end the slide.
void StartSlideTransition(const char* fileName, int direction, int time);

// The slide transition's frame while it runs (SlideDirection is not 1).
void DrawSlideTransition();
// True while a lasting effect (past, blue, run, circle wipe, overlay) is on.
bool IsEffectActive();
// The screen effects and the battle overlay of this pass.
void DrawScreenEffects();

void LoadBattleOverlayImages();
void ResetBattleOverlay();
// True once the battle overlay's main monitor has opened (the window buttons show from then on).
bool IsBattleMonitorStarted();
