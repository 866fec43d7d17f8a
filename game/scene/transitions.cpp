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
KitHandle slideImage = -1;
KitHandle curtainImage = -1;  // asked for before the kit starts, which cannot load it
double slidePasses = 0.0;
std::int32_t slideCount = 0;
double slideOffsetX = 0.0;
double slideOffsetY = 0.0;
std::int32_t slideStartTime = 0;
std::uint8_t slideFinished = 0;
char effectImage[kEffectImageSize] = {};

std::uint8_t circleWipeActive = 0;
std::uint8_t circleOpening = 0;
double circleStart = 0.0;
double circleEnd = 0.0;
KitHandle circleImage = -1;
char circleNextBackground[kCircleNextBackgroundSize] = {};
}  // namespace

const std::int32_t& SlideDirection = slideDirection;
const KitHandle& SlideImage = slideImage;
const KitHandle& CurtainImage = curtainImage;
const double& SlidePasses = slidePasses;
const std::int32_t& SlideCount = slideCount;
const double& SlideOffsetX = slideOffsetX;
const double& SlideOffsetY = slideOffsetY;
const std::int32_t& SlideStartTime = slideStartTime;
const std::uint8_t& SlideFinished = slideFinished;
const char (&EffectImage)[kEffectImageSize] = effectImage;
const std::uint8_t& CircleWipeActive = circleWipeActive;
const std::uint8_t& CircleOpening = circleOpening;
const double& CircleStart = circleStart;
const double& CircleEnd = circleEnd;
const KitHandle& CircleImage = circleImage;
const char (&CircleNextBackground)[kCircleNextBackgroundSize] = circleNextBackground;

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
// when n reaches slidePasses.
double CurtainTravel(double screenSide, int n) { return screenSide * n / slidePasses; }

void MoveCurtain(double width, double height) {
  if (slidePasses <= 0.0) return;
  switch (slideDirection) {
    case kSlideLeft:
      if (slideOffsetX < width) slideOffsetX = -CurtainTravel(width, slideCount);
      break;
    case kSlideRight:
      if (slideOffsetX < width) slideOffsetX = CurtainTravel(width, slideCount);
      break;
    case kSlideUp:
      if (slideOffsetY < height) slideOffsetY = -CurtainTravel(height, slideCount);
      break;
    case kSlideDown:
      if (slideOffsetY < height) slideOffsetY = CurtainTravel(height, slideCount);
      break;
    default:
      break;  // any other direction: the curtain stays where it is
  }
}

// A curtain that has slid off keeps its offset but is no longer drawn.
void DrawCurtain(double width, double height) {
  if (slidePasses <= 0.0) return;
  const double x = slideOffsetX;
  const double y = slideOffsetY;
  if (x >= width || x + width <= 0 || y >= height || y + height <= 0) return;
  BlitImageStretched(TruncToInt(x), TruncToInt(y), TruncToInt(width + x), TruncToInt(height + y),
                     curtainImage, 0);
}

bool MeansNoBackground(const char* fileName) {
  return !fileName || std::strncmp(fileName, "null", std::strlen(fileName)) == 0;
}

// The dark disc the wipe shows, big enough to cover the screen from its centre.
void PrepareCircleImage() {
  const double width = ScreenWidth;
  const double height = ScreenHeight;
  const int radius = TruncToInt(std::sqrt(width * width + height * height));
  if (circleImage > 0 && radius == CircleRadius) return;
  if (circleImage > 0) ReleaseHandle(circleImage);
  const int side = 2 * (radius + 10);
  circleImage = CreateRenderImage(side, side, 1);
  CircleRadius = radius;
  if (SelectTarget(circleImage) != 0) return;
  SetBlendState(0, 255);
  PaintCircle(radius + 10, radius + 10, radius, PackColour(10, 10, 10), 1, 1);
  SelectTarget(kBackScreen);
}

void SwapBackgroundUnderCover() {
  if (FieldEquals(circleNextBackground, "null")) return;
  RegisterImage(kBackgroundId, circleNextBackground);
  ShowOnStage(kBackgroundId, kBackgroundSlot, 0, 0, kEntryFadeIn);
}

}  // namespace

void StartSlideTransition(const char* fileName, int direction, int time) {
  slideCount = 0;
  slideFinished = 0;
  slideStartTime = MillisecondClock();
  slideOffsetX = 0.0;
  slideOffsetY = 0.0;
  if (curtainImage <= 0) curtainImage = OpenImage("./back/black.jpg");
  if (direction != kSlideNone) slidePasses = PassesForTime(time);
  // The previous picture is never shown again; an ended slide loads none.
  if (slideImage > 0) ReleaseHandle(slideImage);
  slideImage = direction == kSlideNone ? -1 : OpenImage(fileName ? fileName : "");
  CopyTextField(effectImage, fileName ? fileName : "");
  slideDirection = direction;
}

void StopSlideTransition() { slideDirection = kSlideNone; }

void NoteTintShown() { CopyTextField(effectImage, "null"); }

void DrawSlideTransition() {
  const double width = kDesignWidth * ScaleX;
  const double height = kDesignHeight * ScaleY;
  MoveCurtain(width, height);
  SetBlendState(0, 255);
  BlitImageStretched(0, 0, TruncToInt(width), TruncToInt(height), slideImage, 0);
  DrawCurtain(width, height);
  slideCount += 1;
  if (width - slideOffsetX <= 0 && !slideFinished) {
    slideFinished = 1;
    Trace("\nwait time: %d finish time: %d\n", FrameDelay, MillisecondClock() - slideStartTime);
  }
}

void StartCircleWipe(const char* fileName) {
  circleWipeActive = 1;
  CopyTextField(circleNextBackground, MeansNoBackground(fileName) ? "null" : fileName);
  circleOpening = 0;
  circleStart = 0.0;
  circleEnd = 0.0;
  PrepareCircleImage();
  HoldWait(WaitHolder::kWipe);
  if (ScreenEffect == kEffectNone) StartScreenEffect(kEffectCircleWipe);
}

void SettleTransitions() {
  if (slideDirection != kSlideNone && slidePasses > 0.0) {
    slideCount = std::max(slideCount, static_cast<std::int32_t>(std::ceil(slidePasses)));
  }
  if (!circleWipeActive) return;
  if (!circleOpening) SwapBackgroundUnderCover();
  circleOpening = 1;
  circleEnd = kWipeEnd;
  circleStart = kWipeEnd - 1;
  circleWipeActive = 0;
  ReleaseOwnWait(WaitHolder::kWipe);
  if (ScreenEffect == kEffectCircleWipe) ClearScreenEffect();
  ReleaseCircleImage();
}

void StepCircleWipe() {
  if (!circleOpening) {
    circleEnd += 1;
    if (circleEnd >= kWipeEnd) {
      circleEnd = kWipeEnd;
      circleOpening = 1;
      SwapBackgroundUnderCover();
    }
  } else {
    circleStart += 1;
    if (circleStart >= kWipeEnd) {
      circleStart = kWipeEnd - 1;
      circleWipeActive = 0;
      ReleaseEveryWait();  // the one wait flag, whoever set it
    }
  }
  PaintImageArc(ScreenWidth / 2, ScreenHeight / 2, circleStart, circleEnd, circleImage);
  if (!circleWipeActive) ReleaseCircleImage();
}

// The disc is larger than the screen; it is painted again by the next wipe.
void ReleaseCircleImage() {
  if (circleImage > 0) ReleaseHandle(circleImage);
  circleImage = -1;
}

void StopCircleWipe() {
  circleWipeActive = 0;
  ReleaseCircleImage();
}
