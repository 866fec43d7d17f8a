// Two picture transitions of the story screen.
//
// The slide: a picture is laid over the whole stage under a black curtain that slides off in one
// of four directions within a given time; the picture then stays until the slide is ended.
//
// The circle wipe: a dark disc sweeps clockwise from twelve o'clock like a clock hand until the
// screen is covered, the next background is put in place under it, and its trailing edge sweeps
// on until the screen is uncovered again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/core/core.h"
#include "game/scene/screen_effects.h"
#include "game/scene/stage.h"
#include "game/scene/transitions.h"

namespace {
std::int32_t slideDirection = 1;
std::uint8_t circleWipeActive = 0;
}  // namespace

const std::int32_t& SlideDirection = slideDirection;
const std::uint8_t& CircleWipeActive = circleWipeActive;

KitHandle SlideImage = -1;
KitHandle CurtainImage = -1;  // asked for before the kit starts, which cannot load it
double SlidePasses = 0.0;
std::int32_t SlideCount = 0;
double SlideOffsetX = 0.0;
double SlideOffsetY = 0.0;
std::int32_t SlideStartTime = 0;
std::uint8_t SlideFinished = 0;
char EffectImage[kEffectImageSize] = {};

std::uint8_t CircleOpening = 0;
double CircleStart = 0.0;
double CircleEnd = 0.0;
KitHandle CircleImage = -1;
char CircleNextBackground[kCircleNextBackgroundSize] = {};

namespace {

enum SlideDirectionValue {
  kSlideNone = 1,
  kSlideLeft = 2,
  kSlideRight = 3,
  kSlideUp = 4,
  kSlideDown = 5
};
constexpr int kWipeEnd = 100;  // percent
constexpr int kBackgroundId = 1;
constexpr int kBackgroundSlot = 1;

// The radius the wipe's disc was painted with; the disc is painted again only for a new size.
int CircleRadius = 0;

// Passes in which the curtain travels a whole screen; 0 when the picture shows at once.
double PassesForTime(int time) {
  if (time <= 0) return 0.0;
  const std::int64_t tenths = static_cast<std::int64_t>(time) * 100;
  return static_cast<double>(FrameDelay > 0 ? tenths / FrameDelay : tenths);
}

// The curtain's offset after n passes. Scaled before dividing, so it is a whole screen exactly
// when n reaches SlidePasses.
double CurtainTravel(double screenSide, int n) { return screenSide * n / SlidePasses; }

void MoveCurtain(double width, double height) {
  if (SlidePasses <= 0.0) return;
  switch (slideDirection) {
    case kSlideLeft:
      if (SlideOffsetX < width) SlideOffsetX = -CurtainTravel(width, SlideCount);
      break;
    case kSlideRight:
      if (SlideOffsetX < width) SlideOffsetX = CurtainTravel(width, SlideCount);
      break;
    case kSlideUp:
      if (SlideOffsetY < height) SlideOffsetY = -CurtainTravel(height, SlideCount);
      break;
    case kSlideDown:
      if (SlideOffsetY < height) SlideOffsetY = CurtainTravel(height, SlideCount);
      break;
    default:
      break;  // any other direction: the curtain stays where it is
  }
}

// A curtain that has slid off keeps its offset but is no longer drawn.
void DrawCurtain(double width, double height) {
  if (SlidePasses <= 0.0) return;
  const double x = SlideOffsetX;
  const double y = SlideOffsetY;
  if (x >= width || x + width <= 0 || y >= height || y + height <= 0) return;
  BlitImageStretched(TruncToInt(x), TruncToInt(y), TruncToInt(width + x), TruncToInt(height + y),
                     CurtainImage, 0);
}

bool MeansNoBackground(const char* fileName) {
  return !fileName || std::strncmp(fileName, "null", std::strlen(fileName)) == 0;
}

// The dark disc the wipe shows, big enough to cover the screen from its centre.
void PrepareCircleImage() {
  const double width = ScreenWidth;
  const double height = ScreenHeight;
  const int radius = TruncToInt(std::sqrt(width * width + height * height));
  if (CircleImage > 0 && radius == CircleRadius) return;
  if (CircleImage > 0) ReleaseHandle(CircleImage);
  const int side = 2 * (radius + 10);
  CircleImage = CreateRenderImage(side, side, 1);
  CircleRadius = radius;
  if (SelectTarget(CircleImage) != 0) return;
  SetBlendState(0, 255);
  PaintCircle(radius + 10, radius + 10, radius, PackColour(10, 10, 10), 1, 1);
  SelectTarget(kBackScreen);
}

void SwapBackgroundUnderCover() {
  if (FieldEquals(CircleNextBackground, "null")) return;
  RegisterImage(kBackgroundId, CircleNextBackground);
  ShowOnStage(kBackgroundId, kBackgroundSlot, 0, 0, kEntryFadeIn);
}

}  // namespace

void StartSlideTransition(const char* fileName, int direction, int time) {
  SlideCount = 0;
  SlideFinished = 0;
  SlideStartTime = MillisecondClock();
  SlideOffsetX = 0.0;
  SlideOffsetY = 0.0;
  if (CurtainImage <= 0) CurtainImage = OpenImage("./back/black.jpg");
  if (direction != kSlideNone) SlidePasses = PassesForTime(time);
  // The previous picture is never shown again; an ended slide loads none.
  if (SlideImage > 0) ReleaseHandle(SlideImage);
  SlideImage = direction == kSlideNone ? -1 : OpenImage(fileName ? fileName : "");
  CopyTextField(EffectImage, fileName ? fileName : "");
  slideDirection = direction;
}

void StopSlideTransition() { slideDirection = kSlideNone; }

void DrawSlideTransition() {
  const double width = kDesignWidth * ScaleX;
  const double height = kDesignHeight * ScaleY;
  MoveCurtain(width, height);
  SetBlendState(0, 255);
  BlitImageStretched(0, 0, TruncToInt(width), TruncToInt(height), SlideImage, 0);
  DrawCurtain(width, height);
  SlideCount += 1;
  if (width - SlideOffsetX <= 0 && !SlideFinished) {
    SlideFinished = 1;
    Trace("\nwait time: %d finish time: %d\n", FrameDelay, MillisecondClock() - SlideStartTime);
  }
}

void StartCircleWipe(const char* fileName) {
  circleWipeActive = 1;
  CopyTextField(CircleNextBackground, MeansNoBackground(fileName) ? "null" : fileName);
  CircleOpening = 0;
  CircleStart = 0.0;
  CircleEnd = 0.0;
  PrepareCircleImage();
  HoldWait(WaitHolder::kWipe);
  if (ScreenEffect == kEffectNone) StartScreenEffect(kEffectCircleWipe);
}

void SettleTransitions() {
  if (slideDirection != kSlideNone && SlidePasses > 0.0) {
    SlideCount = std::max(SlideCount, static_cast<std::int32_t>(std::ceil(SlidePasses)));
  }
  if (!circleWipeActive) return;
  if (!CircleOpening) SwapBackgroundUnderCover();
  CircleOpening = 1;
  CircleEnd = kWipeEnd;
  CircleStart = kWipeEnd - 1;
  circleWipeActive = 0;
  ReleaseOwnWait(WaitHolder::kWipe);
  if (ScreenEffect == kEffectCircleWipe) ClearScreenEffect();
  ReleaseCircleImage();
}

void StepCircleWipe() {
  if (!CircleOpening) {
    CircleEnd += 1;
    if (CircleEnd >= kWipeEnd) {
      CircleEnd = kWipeEnd;
      CircleOpening = 1;
      SwapBackgroundUnderCover();
    }
  } else {
    CircleStart += 1;
    if (CircleStart >= kWipeEnd) {
      CircleStart = kWipeEnd - 1;
      circleWipeActive = 0;
      ReleaseEveryWait();  // the one wait flag, whoever set it
    }
  }
  PaintImageArc(ScreenWidth / 2, ScreenHeight / 2, CircleStart, CircleEnd, CircleImage);
  if (!circleWipeActive) ReleaseCircleImage();
}

// The disc is larger than the screen; it is painted again by the next wipe.
void ReleaseCircleImage() {
  if (CircleImage > 0) ReleaseHandle(CircleImage);
  CircleImage = -1;
}

void StopCircleWipe() {
  circleWipeActive = 0;
  ReleaseCircleImage();
}
