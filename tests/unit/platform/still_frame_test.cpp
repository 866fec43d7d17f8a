// A frame the same as the one shown is neither composed nor presented again, and the picture is
// what composing it would have made (headless, software renderer).
#include <SDL.h>

#include <cstdlib>
#include <functional>

#include "platform/still_frame.h"
#include "platform/window.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

using kit_test::kBlack;
using kit_test::kGreen;
using kit_test::KitTest;
using kit_test::kRed;
using kit_test::PixelAt;
using kit_test::Rgba;

class StillFrameTest : public KitTest {
 public:  // the table of changes below reaches into the scene
  void SetUp() override {
    KitTest::SetUp();
    image_ = SolidImage(40, 20, kRed);
    render_ = CreateRenderImage(40, 20, 0);
    PaintInto(render_, kRed);
  }

  void PaintInto(KitHandle target, Rgba colour) {
    SelectTarget(target);
    Fill(colour);
    SelectTarget(kBackScreen);
  }

  // The scene every pass draws: a clear, the image on the left, the render image on the right.
  void DrawScene() {
    ClearTarget(0);
    BlitImage(0, 0, image_, 1);
    BlitImage(100, 0, render_, 1);
  }

  // Presents one frame and answers how many frames were composed for it (0 or 1).
  long Composed(const std::function<void()>& draw, kit_test::Surface* picture = nullptr) {
    const long before = kit::FramesComposed();
    draw();
    kit_test::Surface frame = Frame();
    if (picture != nullptr) *picture = std::move(frame);
    return kit::FramesComposed() - before;
  }

  KitHandle image_ = -1;
  KitHandle render_ = -1;
};

TEST_F(StillFrameTest, ARepeatedFrameIsNotComposedAndShowsTheSamePicture) {
  EXPECT_EQ(Composed([&] { DrawScene(); }), 1);
  kit_test::Surface still;
  EXPECT_EQ(Composed([&] { DrawScene(); }, &still), 0);
  EXPECT_EQ(Composed([&] { DrawScene(); }), 0);
  EXPECT_COLOUR_NEAR(PixelAt(still.get(), 5, 5), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(still.get(), 105, 5), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(still.get(), 60, 5), kBlack, 0);

  kit_test::Surface moved;
  EXPECT_EQ(Composed(
                [&] {
                  ClearTarget(0);
                  BlitImage(50, 0, image_, 1);
                },
                &moved),
            1);
  EXPECT_COLOUR_NEAR(PixelAt(moved.get(), 55, 5), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(moved.get(), 5, 5), kBlack, 0);
}

struct ChangeCase {
  const char* name;
  std::function<void(StillFrameTest&)> change;  // between two frames that draw the same
};

TEST_F(StillFrameTest, AnyChangeOfWhatAFrameDrawsOrReadsComposesIt) {
  const ChangeCase cases[] = {
      {"the render image drawn on", [](StillFrameTest& t) { t.PaintInto(t.render_, kGreen); }},
      {"the blend state", [](StillFrameTest&) { SetBlendState(1, 128); }},
      {"the colour scale", [](StillFrameTest&) { SetColourScale(255, 128, 255); }},
      {"the clip", [](StillFrameTest&) { SetClipRect(0, 0, 10, 10); }},
      {"the window exposed",
       [](StillFrameTest&) {
         SDL_Event event{};
         event.type = SDL_WINDOWEVENT;
         event.window.event = SDL_WINDOWEVENT_EXPOSED;
         kit::DispatchEvent(event);
       }},
  };
  for (const ChangeCase& test : cases) {
    SCOPED_TRACE(test.name);
    Composed([&] { DrawScene(); });
    test.change(*this);
    EXPECT_EQ(Composed([&] { DrawScene(); }), 1);
    SetBlendState(0, 0);
    SetColourScale(255, 255, 255);
    ResetClipRect();
  }
}

TEST_F(StillFrameTest, DrawsWaitingOnAnImageRunBeforeItChangesOrGoes) {
  Composed([&] { DrawScene(); });
  kit_test::Surface picture;
  EXPECT_EQ(Composed(
                [&] {
                  DrawScene();
                  PaintInto(render_, kGreen);
                  BlitImage(200, 0, render_, 1);
                },
                &picture),
            1);
  EXPECT_COLOUR_NEAR(PixelAt(picture.get(), 105, 5), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(picture.get(), 205, 5), kGreen, 0);

  PaintInto(render_, kRed);
  Composed([&] { DrawScene(); });
  EXPECT_EQ(Composed(
                [&] {
                  DrawScene();
                  ReleaseHandle(image_);
                },
                &picture),
            1);
  EXPECT_COLOUR_NEAR(PixelAt(picture.get(), 5, 5), kRed, 0);
}

TEST_F(StillFrameTest, AFrameThatBuildsOnThePreviousOneIsAlwaysComposed) {
  const auto brighten = [] {
    SetBlendState(2, 255);
    PaintBox(0, 0, 10, 10, PackColour(40, 40, 40), 1);
    SetBlendState(0, 0);
  };
  Composed([&] { ClearTarget(0); });
  kit_test::Surface first, second;
  EXPECT_EQ(Composed(brighten, &first), 1);
  EXPECT_EQ(Composed(brighten, &second), 1);
  EXPECT_COLOUR_NEAR(PixelAt(first.get(), 5, 5), (Rgba{40, 40, 40}), 0);
  EXPECT_COLOUR_NEAR(PixelAt(second.get(), 5, 5), (Rgba{80, 80, 80}), 0);
}

class ComposeEveryFrameTest : public StillFrameTest {
 protected:
  void BeforeStart() override { setenv("VELQUOR_COMPOSE_EVERY_FRAME", "1", 1); }
  void TearDown() override {
    StillFrameTest::TearDown();
    unsetenv("VELQUOR_COMPOSE_EVERY_FRAME");
  }
};

TEST_F(ComposeEveryFrameTest, TheSettingComposesEveryFrame) {
  Composed([&] { DrawScene(); });
  EXPECT_EQ(Composed([&] { DrawScene(); }), 1);
}

}  // namespace
