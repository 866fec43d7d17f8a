// Drawing rules, checked on the pixels of captured frames (headless, software renderer).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

#include "tests/unit/platform/kit_fixture.h"

namespace {

using kit_test::KitTest;
using kit_test::LoadPng;
using kit_test::PixelAt;
using kit_test::Rgba;

constexpr Rgba kBlack{0, 0, 0};
constexpr Rgba kWhite{255, 255, 255};
constexpr Rgba kRed{255, 0, 0};
constexpr Rgba kGreen{0, 255, 0};
constexpr Rgba kBlue{0, 0, 255};

// Draws on the fixture's headless back screen. The capture and clip tests below show it is
// 320x240.
class DrawTest : public KitTest {
 protected:
  // A 40x20 image, red on its left half and green on its right.
  KitHandle TwoHalves() {
    // The red/green boundary at x = 20 shows which way a scaled, turned or mirrored draw placed
    // the image.
    kit_test::WritePng(Path("halves.png"), 40, 20,
                       [](int x, int) { return x < 20 ? kRed : kGreen; });
    return OpenImage("./halves.png");
  }
};

// mode follows the case names: 0 opaque, 1 alpha, 2 additive, 3 subtractive. parameter is the
// strength, clamped to 0..255. transparent says whether the image's own alpha is used.
struct BlendCase {
  const char* name;
  Rgba under;
  Rgba image;
  int mode;
  int parameter;
  int transparent;
  Rgba expected;
};

// A 20x20 image drawn at (10, 10) covers (20, 20), and (5, 5) must keep the fill. For "alpha at
// half", red is 200·128/255 ≈ 100 and blue is 200·127/255 ≈ 100. For "subtractive at half", red is
// 150 − 100·128/255 ≈ 100 and green is 60 − 40·128/255 ≈ 40.
TEST_F(DrawTest, BlendModesComposeImageOverTarget) {
  const BlendCase cases[] = {
      {"opaque ignores the parameter", {0, 0, 255}, {255, 0, 0}, 0, 0, 1, {255, 0, 0}},
      {"opaque keeps the image's own alpha", {0, 0, 200}, {200, 0, 0, 128}, 0, 0, 1, {100, 0, 100}},
      {"opaque without transparency copies", {0, 0, 200}, {200, 0, 0, 128}, 0, 0, 0, {200, 0, 0}},
      {"alpha at half", {0, 0, 200}, {200, 0, 0}, 1, 128, 1, {100, 0, 100}},
      {"alpha zero leaves the target", {0, 0, 200}, {200, 0, 0}, 1, 0, 1, {0, 0, 200}},
      {"additive", {50, 50, 50}, {100, 0, 0}, 2, 255, 1, {150, 50, 50}},
      {"additive at half", {50, 50, 50}, {100, 0, 0}, 2, 128, 1, {100, 50, 50}},
      {"additive saturates", {200, 0, 0}, {100, 0, 0}, 2, 255, 1, {255, 0, 0}},
      {"subtractive", {150, 60, 60}, {100, 0, 0}, 3, 255, 1, {50, 60, 60}},
      {"subtractive at half", {150, 60, 60}, {100, 40, 0}, 3, 128, 1, {100, 40, 60}},
      {"subtractive stops at black", {50, 60, 60}, {100, 100, 0}, 3, 255, 1, {0, 0, 60}},
      {"subtractive weighs by the image's alpha",
       {150, 60, 60},
       {100, 0, 0, 128},
       3,
       255,
       1,
       {100, 60, 60}},
      {"parameter above 255 is 255", {0, 0, 200}, {200, 0, 0}, 1, 300, 1, {200, 0, 0}},
      {"parameter below 0 is 0", {0, 0, 200}, {200, 0, 0}, 1, -40, 1, {0, 0, 200}},
  };
  int index = 0;
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A distinct file for each case, so that no case opens another case's image.
    const KitHandle image = SolidImage(20, 20, c.image, "case" + std::to_string(index++) + ".png");
    ASSERT_GT(image, 0);
    Fill(c.under);
    ASSERT_EQ(SetBlendState(c.mode, c.parameter), 0);
    BlitImage(10, 10, image, c.transparent);
    const kit_test::Surface frame = Frame();
    EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 20, 20), c.expected, 2);
    EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 5, 5), c.under, 0);
  }
}

TEST_F(DrawTest, BlendModesApplyToBoxes) {
  Fill({150, 60, 60});
  SetBlendState(3, 255);
  PaintBox(0, 0, 50, 50, PackColour(100, 100, 0), 1);
  SetBlendState(2, 255);
  PaintBox(50, 0, 100, 50, PackColour(50, 0, 0), 1);
  SetBlendState(1, 128);
  PaintBox(100, 0, 150, 50, PackColour(0, 0, 0), 1);
  const kit_test::Surface frame = Frame();
  // Subtractive: 150−100 = 50 and 60−100 stops at 0. Additive: 150+50 = 200. Black at alpha 128
  // leaves 150·127/255 ≈ 75 and 60·127/255 ≈ 30.
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 25, 25), (Rgba{50, 0, 60}), 2);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 75, 25), (Rgba{200, 60, 60}), 2);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 125, 25), (Rgba{75, 30, 30}), 2);
}

// Modes outside 0..3 return -1. The refused mode 7 leaves the earlier alpha at 128 in force, so
// red over black comes out at 128.
TEST_F(DrawTest, UnknownBlendModeIsRefusedAndTheStateKept) {
  SetBlendState(1, 128);
  EXPECT_EQ(SetBlendState(4, 255), -1);
  EXPECT_EQ(SetBlendState(-1, 255), -1);
  const KitHandle red = SolidImage(20, 20, kRed);
  Fill(kBlack);
  SetBlendState(1, 128);
  SetBlendState(7, 0);
  BlitImage(0, 0, red, 1);
  EXPECT_COLOUR_NEAR(PixelAt(Frame().get(), 10, 10), (Rgba{128, 0, 0}), 2);
}

// The battle overlay's start-up: a white circle subtracted from a picture on a render image
// with alpha leaves a hole through which the back screen shows.
TEST_F(DrawTest, SubtractingFromRenderImageCutsAHole) {
  kit_test::WritePng(Path("circle.png"), 100, 100, [](int x, int y) {
    const bool inside = (x - 50) * (x - 50) + (y - 50) * (y - 50) < 30 * 30;
    return inside ? kWhite : Rgba{0, 0, 0, 0};
  });
  const KitHandle circle = OpenBlendImage("./circle.png");
  const KitHandle canvas = CreateRenderImage(100, 100, 1);
  ASSERT_GT(circle, 0);
  ASSERT_GT(canvas, 0);
  ASSERT_EQ(SelectTarget(canvas), 0);
  SetBlendState(0, 0);
  PaintBox(0, 0, 100, 100, PackColour(255, 0, 0), 1);
  // The check at the centre shows subtracting white from a render image with alpha removes its
  // alpha too, so the blue back screen shows through the hole. The red corner shows the area
  // outside the circle kept its alpha.
  SetBlendState(3, 255);
  BlitImageStretched(0, 0, 100, 100, circle, 1);
  ASSERT_EQ(SelectTarget(kBackScreen), 0);
  Fill(kBlue);
  SetBlendState(1, 255);
  BlitImage(0, 0, canvas, 1);
  const kit_test::Surface frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 50, 50), kBlue, 2);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 5, 5), kRed, 2);
}

TEST_F(DrawTest, ColourScaleTintsImagesAndBoxesAndIsClamped) {
  const KitHandle white = SolidImage(20, 20, kWhite);
  Fill(kBlack);
  // The scale multiplies each channel: white times (255, 128, 0) gives (255, 128, 0), for boxes as
  // for images.
  ASSERT_EQ(SetColourScale(255, 128, 0), 0);
  BlitImage(0, 0, white, 1);
  PaintBox(40, 0, 60, 20, PackColour(255, 255, 255), 1);
  // 300 is clamped to 255 and -5 to 0, as the third swatch's (255, 0, 128) shows.
  SetColourScale(300, -5, 128);
  BlitImage(80, 0, white, 1);
  SetColourScale(255, 255, 255);
  const kit_test::Surface frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 10, 10), (Rgba{255, 128, 0}), 1);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 50, 10), (Rgba{255, 128, 0}), 1);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 90, 10), (Rgba{255, 0, 128}), 1);
}

TEST_F(DrawTest, EmptyClipRectangleDrawsNothing) {
  const KitHandle white = SolidImage(320, 240, kWhite);
  // Zero width, zero height, left past right, and a rectangle wholly off the 320x240 target: under
  // each, every drawing call must leave the target black.
  const int emptyClips[][4] = {
      {10, 10, 10, 200}, {10, 10, 200, 10}, {50, 50, 20, 80}, {400, 300, 500, 400}};
  for (const auto& clip : emptyClips) {
    SCOPED_TRACE(testing::Message()
                 << clip[0] << "," << clip[1] << "," << clip[2] << "," << clip[3]);
    Fill(kBlack);
    ASSERT_EQ(SetClipRect(clip[0], clip[1], clip[2], clip[3]), 0);
    SetBlendState(0, 0);
    BlitImage(0, 0, white, 1);
    BlitImageStretched(0, 0, 320, 240, white, 1);
    PaintBox(0, 0, 320, 240, PackColour(255, 255, 255), 1);
    PaintCircle(100, 100, 50, PackColour(255, 255, 255), 1, 1);
    PaintImageArc(160, 120, 0, 100, white);
    ResetClipRect();
    const kit_test::Surface frame = Frame();
    EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 100, 100), kBlack, 0);
    EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 15, 15), kBlack, 0);
  }
}

TEST_F(DrawTest, PartialClipLimitsDrawsAndStaysUntilReset) {
  const KitHandle white = SolidImage(320, 240, kWhite);
  Fill(kBlack);
  SetClipRect(10, 20, 30, 40);
  BlitImage(0, 0, white, 1);
  kit_test::Surface frame = Frame();
  // The clip is left, top, right, bottom, with right and bottom excluded: (29, 39) is drawn, while
  // x = 30 and y = 40 are not.
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 10, 20), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 29, 39), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 30, 30), kBlack, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 20, 40), kBlack, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 9, 25), kBlack, 0);

  // Sticky across frames until reset.
  ClearTarget(0);
  BlitImage(0, 0, white, 1);
  frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 15, 25), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 100, 100), kBlack, 0);
  ResetClipRect();

  // A clip larger than the target is cut to the target and does not fail.
  SetClipRect(-100, -100, 5000, 5000);  // larger than the target: all of it
  BlitImage(0, 0, white, 1);
  EXPECT_COLOUR_NEAR(PixelAt(Frame().get(), 300, 200), kWhite, 0);
}

// A clip belongs to the target it was set on: a larger render image is painted whole after the
// back screen's clip, and the back screen is whole again after the render image's clip.
TEST_F(DrawTest, SelectingTargetDropsTheClip) {
  Fill(kBlack);
  SetClipRect(0, 0, 320, 240);
  // 640x480, larger than the back screen, so a clip left over from the back screen would have cut
  // this box.
  const KitHandle canvas = CreateRenderImage(640, 480, 0);
  ASSERT_EQ(SelectTarget(canvas), 0);
  PaintBox(0, 0, 640, 480, PackColour(0, 255, 0), 1);
  SetClipRect(0, 0, 10, 10);
  ASSERT_EQ(SelectTarget(kBackScreen), 0);
  BlitImage(-320, -240, canvas, 1);  // the canvas's bottom-right quarter
  kit_test::Surface frame = Frame();
  // Green at both corners of the 320x240 quarter shows that neither clip applied.
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 0, 0), kGreen, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 319, 239), kGreen, 0);

  SetClipRect(0, 0, 10, 10);
  SelectTarget(kBackScreen);  // the same target again: whole
  PaintBox(0, 0, 320, 240, PackColour(255, 0, 0), 1);
  EXPECT_COLOUR_NEAR(PixelAt(Frame().get(), 300, 200), kRed, 0);
}

TEST_F(DrawTest, StretchedBlitScalesAndMirrorsWithReversedCorners) {
  kit_test::WritePng(Path("quad.png"), 2, 2, [](int x, int y) {
    const Rgba colours[] = {kRed, kGreen, kBlue, kWhite};
    return colours[y * 2 + x];
  });
  const KitHandle quad = OpenImage("./quad.png");
  // Under sampling mode 0 these checks expect the exact block colours with no blending between
  // neighbours.
  SetSamplingMode(0);
  Fill(kBlack);
  BlitImageStretched(0, 0, 100, 100, quad, 1);
  // x runs from 200 back to 100, so the image fills 100..200 mirrored, and y stays 0..100, which
  // leaves (150, 150) black.
  BlitImageStretched(200, 0, 100, 100, quad, 1);  // mirrored left to right
  const kit_test::Surface frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 25, 25), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 75, 25), kGreen, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 25, 75), kBlue, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 75, 75), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 125, 25), kGreen, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 175, 25), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 150, 150), kBlack, 0);
}

TEST_F(DrawTest, PivotedBlitPlacesThePivotThenScalesAndTurnsClockwise) {
  const KitHandle halves = TwoHalves();
  SetSamplingMode(0);

  Fill(kBlack);
  // The arguments are position, pivot in the image, scale, angle in radians, handle, transparency
  // and mirror. With the pivot at (0, 0) and scale 2, the 40x20 image covers x 50..129 and y
  // 60..99.
  BlitImagePivoted(50, 60, 0, 0, 2.0, 0.0, halves, 1, 0);  // 80x40 from (50, 60)
  kit_test::Surface frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 52, 62), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 127, 97), kGreen, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 48, 62), kBlack, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 131, 62), kBlack, 0);

  // A quarter turn about the centre: the left (red) half ends on top.
  Fill(kBlack);
  // Turned about its centre (20, 10), the image stands 40 tall over y 80..119 and 20 wide over x
  // 90..109. That leaves (85, 100) and (100, 125) outside it.
  BlitImagePivoted(100, 100, 20, 10, 1.0, M_PI / 2, halves, 1, 0);
  frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 100, 85), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 100, 115), kGreen, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 85, 100), kBlack, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 100, 125), kBlack, 0);

  // Mirrored, the pivot pixel (red, 10 from the left) still lands on the position.
  Fill(kBlack);
  // Mirrored about the pivot, image column x lands at 100 + 10 − x. Red (0..19) spans 91..110 and
  // green spans 71..90, so (112, 100) is past the image.
  BlitImagePivoted(100, 100, 10, 10, 1.0, 0.0, halves, 1, 1);
  frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 100, 100), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 108, 100), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 75, 100), kGreen, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 112, 100), kBlack, 0);
}

TEST_F(DrawTest, BadImageHandlesDrawNothing) {
  Fill(kBlack);
  // 0 counts as bad too, which is why the tests elsewhere require handles greater than 0.
  for (KitHandle bad : {-1, 0, 9999}) {
    EXPECT_EQ(BlitImage(0, 0, bad, 1), -1);
    EXPECT_EQ(BlitImageStretched(0, 0, 10, 10, bad, 1), -1);
    EXPECT_EQ(BlitImagePivoted(0, 0, 0, 0, 1.0, 0.0, bad, 1, 0), -1);
    EXPECT_EQ(PaintImageArc(0, 0, 0, 100, bad), -1);
    EXPECT_EQ(SelectTarget(bad), -1);
  }
  EXPECT_COLOUR_NEAR(PixelAt(Frame().get(), 5, 5), kBlack, 0);
}

// start and end are percent of a full turn, measured clockwise from twelve o'clock.
struct ArcCase {
  double start, end;
  std::vector<std::pair<int, int>> lit, dark;  // offsets from the centre
};

TEST_F(DrawTest, ImageArcShowsTheSectorClockwiseFromTwelve) {
  const KitHandle white = SolidImage(100, 100, kWhite);
  // The arc cuts the 100x100 image square, not a disc: (−45, −45) is lit in a corner, and (0, 55)
  // is dark only because it lies past the image's half-size of 50. An empty span (30..30) and a
  // reversed one (60..40) light nothing.
  const ArcCase cases[] = {
      {0, 25, {{20, -20}, {2, -45}}, {{-20, -20}, {20, 20}, {-20, 20}}},
      {25, 50, {{20, 20}}, {{20, -20}, {-20, 20}, {-20, -20}}},
      {50, 100, {{-20, 20}, {-20, -20}, {-45, -45}}, {{20, -20}, {20, 20}}},
      {0, 100, {{20, -20}, {20, 20}, {-20, 20}, {-45, -45}}, {{0, 55}}},
      {10, 20, {{24, -18}}, {{9, -28}, {29, -5}}},  // 15 % lit; 5 % and 24 % not
      {30, 30, {}, {{20, 20}, {20, -20}}},
      {60, 40, {}, {{-20, 20}, {20, 20}}},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    Fill(kBlack);
    SetBlendState(1, 255);
    PaintImageArc(160, 120, c.start, c.end, white);
    const kit_test::Surface frame = Frame();
    for (auto [dx, dy] : c.lit)
      EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 160 + dx, 120 + dy), kWhite, 1);
    for (auto [dx, dy] : c.dark)
      EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 160 + dx, 120 + dy), kBlack, 1);
  }
}

// The circle wipe's way: a disc as large as the screen's diagonal, on a render image far larger
// than the screen, shown from twelve o'clock to six.
TEST_F(DrawTest, ImageArcOfAnImageLargerThanTheScreen) {
  const int radius = 400;  // the diagonal of 320x240
  // 820x820, with 10 pixels of margin around the disc, far larger than the 320x240 screen.
  const KitHandle disc = CreateRenderImage(2 * (radius + 10), 2 * (radius + 10), 1);
  SelectTarget(disc);
  SetBlendState(0, 0);
  PaintCircle(radius + 10, radius + 10, radius, PackColour(10, 10, 10), 1, 1);
  SelectTarget(kBackScreen);
  Fill(kWhite);
  SetBlendState(1, 255);
  // 0..50 is the right half. (161, 230) sits just right of the six o'clock line and (158, 10) just
  // left of twelve.
  PaintImageArc(160, 120, 0, 50, disc);
  const kit_test::Surface frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 300, 10), (Rgba{10, 10, 10}), 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 161, 230), (Rgba{10, 10, 10}), 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 158, 10), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 5, 200), kWhite, 0);
}

TEST_F(DrawTest, ImageArcFollowsClipAndBlend) {
  const KitHandle white = SolidImage(100, 100, kWhite);
  Fill(kBlack);
  // The clip leaves only the right half; there, alpha 128 over black gives grey 128.
  SetClipRect(160, 0, 320, 240);
  SetBlendState(1, 128);
  PaintImageArc(160, 120, 0, 100, white);
  const kit_test::Surface frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 180, 100), (Rgba{128, 128, 128}), 2);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 140, 100), kBlack, 0);
}

TEST_F(DrawTest, CirclesFillOrDrawARingOfTheThickness) {
  Fill(kBlack);
  const ColourValue white = PackColour(255, 255, 255);
  // The arguments after the colour are fill and thickness. (50, 40) is at distance 10 and drawn;
  // (58, 58) is at about 11.3 and not.
  PaintCircle(50, 50, 10, white, 1, 1);
  // A ring 3 thick: distances 10, 9 and 8 (y 40..42) are white, and 7 (y 43) and the centre are
  // not.
  PaintCircle(150, 50, 10, white, 0, 3);
  // Fill 0 draws an outline whose right edge is x 229, one left of the excluded 230.
  PaintBox(200, 10, 230, 40, white, 0);
  const kit_test::Surface frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 50, 50), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 50, 40), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 50, 39), kBlack, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 58, 58), kBlack, 0);  // outside the radius
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 150, 50), kBlack, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 150, 40), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 150, 42), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 150, 43), kBlack, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 200, 10), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 229, 25), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 215, 25), kBlack, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 230, 25), kBlack, 0);
}

TEST_F(DrawTest, RenderImageCollectsDrawsUntilBlitted) {
  const KitHandle canvas = CreateRenderImage(50, 50, 1);
  ASSERT_GT(canvas, 0);
  Fill(kBlue);
  SelectTarget(canvas);
  PaintBox(0, 0, 25, 50, PackColour(255, 0, 0), 1);
  SelectTarget(kBackScreen);
  kit_test::Surface frame = Frame();
  // Drawing into the render image leaves the back screen untouched until the image is blitted.
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 10, 10), kBlue, 0);

  BlitImage(0, 0, canvas, 1);  // the right half of the canvas is still transparent
  frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 10, 10), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 40, 10), kBlue, 0);

  // Released while selected: drawing goes to the back screen again.
  SelectTarget(canvas);
  // Releasing the selected target sends drawing back to the back screen, as the green box shows.
  ReleaseHandle(canvas);
  PaintBox(0, 0, 10, 10, PackColour(0, 255, 0), 1);
  EXPECT_COLOUR_NEAR(PixelAt(Frame().get(), 5, 5), kGreen, 0);
}

TEST_F(DrawTest, CaptureWritesAnEightBitRgbPngOfTheRectangle) {
  Fill(kBlack);
  PaintBox(10, 20, 11, 21, PackColour(255, 0, 0), 1);
  ASSERT_EQ(PresentFrame(), 0);
  // The rectangle (10, 20) to (40, 40) excludes its right and bottom, so the PNG must be 30x20.
  ASSERT_EQ(CaptureTargetToPng(10, 20, 40, 40, "cap.png", -1), 0);
  std::ifstream file(Path("cap.png"), std::ios::binary);
  // 29 bytes: an 8-byte signature, a 4-byte chunk length, "IHDR", width, height, and then depth
  // (byte 24), colour type (byte 25) and three more bytes.
  std::vector<unsigned char> header(29);
  file.read(reinterpret_cast<char*>(header.data()), 29);
  ASSERT_TRUE(file);
  const auto big = [&](int at) {
    // PNG stores integers big-endian.
    return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
  };
  EXPECT_EQ(std::string(header.begin() + 12, header.begin() + 16), "IHDR");
  EXPECT_EQ(big(16), 30);    // width
  EXPECT_EQ(big(20), 20);    // height
  EXPECT_EQ(header[24], 8);  // bits per channel
  EXPECT_EQ(header[25], 2);  // RGB, no alpha
  const kit_test::Surface capture = LoadPng(Path("cap.png"));
  EXPECT_COLOUR_NEAR(PixelAt(capture.get(), 0, 0), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(capture.get(), 1, 0), kBlack, 0);
  // Nothing but the file itself is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory_))
    ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(DrawTest, CaptureRectangleIsCutToTheScreen) {
  ASSERT_EQ(PresentFrame(), 0);
  // On the 320x240 screen, 300..400 by 200..300 is cut to 20x40.
  ASSERT_EQ(CaptureTargetToPng(300, 200, 400, 300, "edge.png", -1), 0);
  const kit_test::Surface edge = LoadPng(Path("edge.png"));
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->w, 20);
  EXPECT_EQ(edge->h, 40);
  // A rectangle wholly off the screen and a path into a missing folder both fail, and the first
  // leaves no file behind.
  EXPECT_EQ(CaptureTargetToPng(400, 300, 500, 400, "outside.png", -1), -1);
  EXPECT_EQ(CaptureTargetToPng(0, 0, 10, 10, "./missing/folder.png", -1), -1);
  EXPECT_FALSE(std::filesystem::exists(Path("outside.png")));
}

TEST_F(DrawTest, CaptureShowsTheFrameAsPresented) {
  Fill(kRed);
  ASSERT_EQ(PresentFrame(), 0);
  // The capture reads the frame last presented: red, not the green drawn after it.
  ClearTarget(0);  // the next frame has begun
  Fill(kGreen);
  ASSERT_EQ(CaptureTargetToPng(0, 0, 10, 10, "a.png", -1), 0);
  EXPECT_COLOUR_NEAR(PixelAt(LoadPng(Path("a.png")).get(), 5, 5), kRed, 0);

  ASSERT_EQ(PresentFrame(), 0);
  PaintBox(0, 0, 5, 5, PackColour(0, 0, 255), 1);  // drawn over the presented frame, no clear
  ASSERT_EQ(CaptureTargetToPng(0, 0, 10, 10, "b.png", -1), 0);
  const kit_test::Surface b = LoadPng(Path("b.png"));
  // The capture holds the presented green, while the back screen carries the blue box drawn after
  // it.
  EXPECT_COLOUR_NEAR(PixelAt(b.get(), 2, 2), kGreen, 0);
  // The back screen itself kept the new drawing.
  EXPECT_COLOUR_NEAR(PixelAt(Frame().get(), 2, 2), kBlue, 0);
}

TEST_F(DrawTest, CaptureLeavesTheSelectedTargetAlone) {
  const KitHandle canvas = CreateRenderImage(50, 50, 0);
  SelectTarget(canvas);
  // Capturing with a render image selected keeps it selected, so the box below lands in the canvas
  // and shows only once the canvas is blitted.
  ASSERT_EQ(CaptureTargetToPng(0, 0, 10, 10, "c.png", -1), 0);
  PaintBox(0, 0, 50, 50, PackColour(255, 0, 0), 1);
  SelectTarget(kBackScreen);
  Fill(kBlack);
  kit_test::Surface frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 5, 5), kBlack, 0);
  BlitImage(0, 0, canvas, 0);
  frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 5, 5), kRed, 0);
}

// One frame with every drawing operation, kept in the build folder for a person to look at.
TEST_F(DrawTest, GalleryFrameForAPersonToLookAt) {
  kit_test::WritePng(Path("gradient.png"), 320, 240, [](int x, int y) {
    return Rgba{x * 255 / 319, y * 255 / 239, 128};
  });
  kit_test::WritePng(Path("disc.png"), 64, 64, [](int x, int y) {
    const int d = (x - 32) * (x - 32) + (y - 32) * (y - 32);
    return d < 30 * 30 ? Rgba{255, 255, 255, 255 - d * 255 / 900} : Rgba{0, 0, 0, 0};
  });
  const KitHandle gradient = OpenImage("./gradient.png");
  const KitHandle disc = OpenImage("./disc.png");
  const KitHandle halves = TwoHalves();
  SetSamplingMode(1);
  ClearTarget(0);
  SetBlendState(0, 0);
  BlitImageStretched(0, 0, 320, 240, gradient, 0);
  SetBlendState(1, 200);
  PaintBox(10, 170, 310, 230, PackColour(20, 20, 40), 1);
  SetBlendState(1, 255);
  BlitImage(10, 10, disc, 1);
  SetBlendState(2, 255);
  BlitImage(80, 10, disc, 1);
  SetBlendState(3, 255);
  BlitImage(150, 10, disc, 1);
  SetBlendState(1, 255);
  BlitImagePivoted(260, 40, 20, 10, 1.5, 0.5, halves, 1, 0);
  SetColourScale(255, 128, 64);
  BlitImageStretched(10, 90, 90, 160, disc, 1);
  SetColourScale(255, 255, 255);
  PaintCircle(130, 125, 30, PackColour(255, 255, 0), 1, 1);
  PaintCircle(200, 125, 30, PackColour(0, 255, 255), 0, 4);
  PaintBox(240, 95, 300, 155, PackColour(255, 255, 255), 0);
  PaintImageArc(270, 125, 10, 65, disc);
  SetClipRect(20, 180, 160, 220);
  BlitImageStretched(0, 170, 320, 240, halves, 1);
  ResetClipRect();
  const KitHandle sub = CutSubImage(0, 0, 160, 120, gradient);
  FilterImageInto(sub, sub, 1, 16, 400);
  BlitImageStretched(170, 180, 300, 225, sub, 0);
  char line[128];
  // The line reaches DrawTextScaled in CP932, so the UTF-8 literal is converted first.
  ConvertCodePage("縁取りの文字 Edged text", kCodePageUtf8, line, sizeof line, kCodePageShiftJis);
  const KitHandle font = CreateFontToHandle(nullptr, 16, -1, 3, 128, 2, 0, -1);
  SetBlendState(0, 0);
  DrawTextScaled(12, 66, 1.0, 1.0, line, PackColour(255, 255, 255), font, PackColour(0, 0, 0));
  ASSERT_EQ(PresentFrame(), 0);
  // Written under the build directory named by VELQUOR_BINARY_DIR, not the scratch folder, so the
  // file is kept after the test.
  const std::string file = std::string(VELQUOR_BINARY_DIR) + "/kit_gallery.png";
  ASSERT_EQ(CaptureTargetToPng(0, 0, 320, 240, file.c_str(), -1), 0);
  EXPECT_TRUE(std::filesystem::exists(file));
}

// The software renderer draws an image that comes again at the same size and alpha from a copy
// prepared for it; that copy must look like the image drawn directly.
TEST_F(DrawTest, RepeatedDrawsLookLikeTheFirst) {
  kit_test::WritePng(Path("soft.png"), 40, 30, [](int x, int y) {
    // The alpha rises from 60 to 255 across the image, so translucent pixels are tested as well as
    // opaque ones.
    return Rgba{x * 6, y * 8, 200, std::min(255, 60 + x * 5)};
  });
  const KitHandle soft = OpenImage("./soft.png");
  struct Case {
    int width, height, mode, parameter;
  } cases[] = {
      {40, 30, 1, 128}, {80, 60, 1, 255}, {20, 15, 1, 200}, {80, 60, 2, 100}, {60, 45, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << "x" << c.height << " mode " << c.mode << "," << c.parameter);
    std::vector<kit_test::Surface> frames;
    for (int pass = 0; pass < 3; ++pass) {
      Fill({30, 60, 90});
      SetBlendState(c.mode, c.parameter);
      BlitImageStretched(10, 10, 10 + c.width, 10 + c.height, soft, 1);
      frames.push_back(Frame());
    }
    for (int pass = 1; pass < 3; ++pass)
      for (auto [x, y] :
           {std::pair{11, 11}, {10 + c.width / 2, 10 + c.height / 2}, {8 + c.width, 8 + c.height}})
        EXPECT_COLOUR_NEAR(PixelAt(frames[pass].get(), x, y), PixelAt(frames[0].get(), x, y), 1);
  }
}

// The same copy drawn in consecutive frames gives the same bytes, whether the image is drawn
// itself (its first draw at a size and alpha) or from the copy prepared for it afterwards: at
// any size, alpha, sampling and place, with its own alpha or opaque.
TEST_F(DrawTest, RepeatedDrawsGiveTheFirstDrawsBytes) {
  kit_test::WritePng(Path("own.png"), 37, 23, [](int x, int y) {
    return Rgba{(x * 41 + y * 7) % 256, (x * 13 + y * 29) % 256, (x * y * 3 + 90) % 256,
                (x * 17 + y * 53) % 256};
  });
  kit_test::WritePng(Path("flat.png"), 37, 23, [](int x, int y) {
    return Rgba{(x * 19 + y * 3) % 256, (x * 7 + y * 37) % 256, (x + y * 11) % 256};
  });
  const KitHandle images[] = {OpenImage("./own.png"), OpenImage("./flat.png")};
  struct Place {
    int x, y, width, height;
  } places[] = {{10, 10, 80, 50},   {12, 9, 57, 41},    {30, 20, 23, 17},    {5, 7, 37, 23},
                {-9, 200, 111, 70}, {250, -13, 95, 31}, {-40, -30, 400, 300}};
  int frame = 0;
  for (const int sampling : {0, 1}) {
    SetSamplingMode(sampling);
    for (const KitHandle image : images) {
      for (const Place& p : places) {
        for (const int alpha : {255, 200, 128, 3}) {
          SCOPED_TRACE(testing::Message()
                       << "image " << image << " sampling " << sampling << " at " << p.x << ","
                       << p.y << " " << p.width << "x" << p.height << " alpha " << alpha);
          std::vector<kit_test::Surface> frames;
          for (int pass = 0; pass < 2; ++pass) {
            Fill({30, 60, 90});
            // A corner pixel that differs in every frame, so that no frame is left as it was.
            PaintBox(0, 0, 1, 1, PackColour(++frame % 256, 0, 0), 1);
            SetBlendState(1, alpha);
            BlitImageStretched(p.x, p.y, p.x + p.width, p.y + p.height, image, 1);
            frames.push_back(Frame());
          }
          // The corner pixel was made to differ between the two passes; it is zeroed after capture
          // so that only the image's pixels are compared. The Uint32 store relies on 32-bit
          // pixels.
          for (kit_test::Surface& shown : frames) static_cast<Uint32*>(shown->pixels)[0] = 0;
          const auto bytes = [](const kit_test::Surface& shown) {
            const auto* start = static_cast<const unsigned char*>(shown->pixels);
            // pitch·h covers the whole buffer, including any row padding.
            return std::vector<unsigned char>(start, start + shown->pitch * shown->h);
          };
          EXPECT_TRUE(bytes(frames[0]) == bytes(frames[1]));
        }
      }
    }
  }
}

// The copy prepared for a scaled or translucent image is made in the middle of a draw; the draw
// that makes it still keeps to the clip.
TEST_F(DrawTest, PreparingACopyKeepsTheClip) {
  const KitHandle red = SolidImage(20, 10, kRed);
  for (const int alpha : {255, 150}) {
    for (int pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(testing::Message() << "alpha " << alpha << " pass " << pass);
      Fill(kBlack);
      SetClipRect(0, 0, 50, 240);
      SetBlendState(1, alpha);
      // The 20x10 image stretched to 100x50 would reach x 110. With the clip at 50, (30, 30) must
      // be red and (80, 30) black in each of the three passes.
      BlitImageStretched(10, 10, 110, 60, red, 1);
      ResetClipRect();
      const kit_test::Surface frame = Frame();
      EXPECT_GT(PixelAt(frame.get(), 30, 30).r, 100);
      EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 80, 30), kBlack, 0);
    }
  }
}

TEST_F(DrawTest, BlurredImageIsDrawnBlurredAfterRepeatedDraws) {
  kit_test::WritePng(Path("edge.png"), 20, 10, [](int x, int) { return x < 10 ? kBlack : kWhite; });
  const KitHandle edge = OpenImage("./edge.png");
  SetSamplingMode(0);
  for (int pass = 0; pass < 3; ++pass) {
    Fill(kBlack);
    BlitImageStretched(0, 0, 40, 20, edge, 1);
    // Stretched twice, screen x 19 comes from source column 9, the last black one next to the
    // white half.
    EXPECT_COLOUR_NEAR(PixelAt(Frame().get(), 19, 5), kBlack, 0);
  }
  // The image is filtered in place after three draws. Its next draw must show the blur, so (19, 5)
  // picks up red from the white side.
  ASSERT_EQ(FilterImageInto(edge, edge, 1, 16, 300), 0);
  Fill(kBlack);
  BlitImageStretched(0, 0, 40, 20, edge, 1);
  EXPECT_GT(PixelAt(Frame().get(), 19, 5).r, 40);
}

// Coordinates from scripts can be anything: far-off values are cut to the target, never wrapped.
TEST_F(DrawTest, ExtremeCoordinatesNeitherWrapNorCrash) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const KitHandle red = SolidImage(10, 10, kRed);
  Fill(kBlack);
  // Full-int-range corners for every call: each must be cut to the 320x240 target.
  SetClipRect(kMin, kMin, kMax, kMax);
  PaintBox(kMin, kMin, kMax, kMax, PackColour(0, 0, 255), 1);
  BlitImageStretched(kMin, kMin, kMax, kMax, red, 1);
  // x runs from kMax back to kMax−1: a mirrored draw one pixel wide, far off the target.
  BlitImageStretched(kMax, 0, kMax - 1, 10, red, 1);
  PaintCircle(kMax, kMin, 65536, PackColour(255, 255, 255), 0, 3);
  BlitImagePivoted(kMax, kMin, kMax, kMin, 1e300, 1e300, red, 1, 1);
  PaintImageArc(kMin, kMax, -1e300, 1e300, red);
  ResetClipRect();
  ASSERT_EQ(PresentFrame(), 0);
  // The full-range capture is cut to the 320x240 screen.
  ASSERT_EQ(CaptureTargetToPng(kMin, kMin, kMax, kMax, "all.png", -1), 0);
  const kit_test::Surface all = LoadPng(Path("all.png"));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->w, 320);
  EXPECT_EQ(all->h, 240);
  // An origin near INT_MAX and the full int range are refused with -1. A rectangle starting just
  // outside the 10x10 image still yields a handle.
  EXPECT_EQ(CutSubImage(kMax - 5, 0, 100, 100, red), -1);
  EXPECT_EQ(CutSubImage(kMin, kMin, kMax, kMax, red), -1);
  EXPECT_GT(CutSubImage(-5, -5, 10, 10, red), 0);
}

// Copies reaching far past the target, as the battle overlay's growing circle does, show the
// right part of the image (mirrored or not) and cost no more than the part that shows.
TEST_F(DrawTest, StretchedFarPastTheTargetShowsTheRightPart) {
  kit_test::WritePng(Path("quad.png"), 2, 2, [](int x, int y) {
    const Rgba colours[] = {kRed, kGreen, kBlue, kWhite};
    return colours[y * 2 + x];
  });
  const KitHandle quad = OpenImage("./quad.png");
  SetSamplingMode(0);
  Fill(kBlack);
  // Each of the four source pixels becomes 320x240, so the quadrants meet at the screen centre
  // (160, 120); (157, 117) and (163, 123) test that boundary.
  BlitImageStretched(-160, -120, 480, 360, quad, 1);
  kit_test::Surface frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 80, 60), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 240, 60), kGreen, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 80, 180), kBlue, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 240, 180), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 157, 117), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 163, 123), kWhite, 0);

  BlitImageStretched(480, 360, -160, -120, quad, 1);  // mirrored both ways
  frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 80, 60), kWhite, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 240, 180), kRed, 0);

  // Hundreds of thousands of pixels wide: only the middle of the circle shows, as a hole.
  kit_test::WritePng(Path("circle.png"), 100, 100, [](int x, int y) {
    return (x - 50) * (x - 50) + (y - 50) * (y - 50) < 30 * 30 ? kWhite : Rgba{0, 0, 0, 0};
  });
  const KitHandle circle = OpenBlendImage("./circle.png");
  const KitHandle canvas = CreateRenderImage(320, 240, 1);
  SelectTarget(canvas);
  SetBlendState(0, 0);
  PaintBox(0, 0, 320, 240, PackColour(255, 0, 0), 1);
  SetBlendState(3, 255);
  // The scale is about 2003 screen pixels per source pixel. The circle's centre lands at −100000 +
  // 50·2003.2 ≈ 160 and its radius at about 60000, so the whole canvas lies inside the white disc,
  // is subtracted away, and shows blue at both corners.
  BlitImageStretched(-100000, -100000, 100320, 100240, circle, 1);
  SelectTarget(kBackScreen);
  Fill(kBlue);
  SetBlendState(1, 255);
  BlitImage(0, 0, canvas, 1);
  frame = Frame();
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 0, 0), kBlue, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 319, 239), kBlue, 0);
}

}  // namespace
