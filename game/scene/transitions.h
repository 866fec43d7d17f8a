// The slide transition and the circle wipe.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// Read-only: the verbs below change them.
// 1 none, 2 the curtain slides left, 3 right, 4 up, 5 down.
extern const std::int32_t& SlideDirection;
extern const KitHandle& SlideImage;
extern const KitHandle& CurtainImage;
extern const double& SlidePasses;  // passes in which the curtain travels a screen; 0: no curtain
extern const std::int32_t& SlideCount;
extern const double& SlideOffsetX;  // the curtain's offset (px)
extern const double& SlideOffsetY;
extern const std::int32_t& SlideStartTime;
extern const std::uint8_t& SlideFinished;
inline constexpr int kEffectImageSize = 52;
extern const char (
    &EffectImage)[kEffectImageSize];  // the slide's picture; "null" while a tint shows

// Shows the picture under a black curtain that slides off in the direction within time tenths
// of a second (0 or less: the picture at once). An empty name and direction 1 end the slide.
void StartSlideTransition(const char* fileName, int direction, int time);
// One pass of the slide (while SlideDirection is not 1), right after the stage.
void DrawSlideTransition();
// Stops drawing the slide at once (its picture is kept until the next slide).
void StopSlideTransition();
// A tint was drawn over the screen: the slide's picture name reads "null" from then on, so a
// save keeps no slide picture under it.
void NoteTintShown();

inline constexpr int kCircleNextBackgroundSize = 200;
extern const std::uint8_t& CircleWipeActive;  // a wipe runs (set by StartCircleWipe until its end)
extern const std::uint8_t& CircleOpening;
extern const double& CircleStart;  // the covered sector, in percent clockwise from twelve
extern const double& CircleEnd;
extern const KitHandle& CircleImage;
extern const char (&CircleNextBackground)[kCircleNextBackgroundSize];

// A dark disc sweeps over the screen in 100 passes, the next background ("null": none) is put
// in place under it, and it sweeps off in 100 more. The story waits meanwhile.
void StartCircleWipe(const char* fileName);
// Puts a sliding curtain off the screen and ends a circle wipe (its background swapped in) at
// once, without drawing.
void SettleTransitions();
// One pass of the wipe (part of DrawScreenEffects while CircleWipeActive is set); its last pass
// releases the disc.
void StepCircleWipe();
void ReleaseCircleImage();
// Ends a circle wipe where it is, without swapping its background in, and releases the disc.
void StopCircleWipe();
