// A frame the same as the one shown is neither composed nor presented again, and the picture is
// what composing it would have made (headless, software renderer).
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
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

// A frame that differs from the one shown in a few draws is composed only where they reach, and
// the picture is byte for byte the one a whole composition of the same draws makes: each frame of
// a run of changing frames (text typed a character at a time, a sprite moving, a fade, blends
// that add and subtract, a clip, copies the renderer scales or turns) at odd back-buffer sizes is
// presented composed in part, then drawn again and composed whole, and the two compared.
class PartialCompositionTest : public KitTest {
 protected:
  void BeforeStart() override { SetBackBufferMode(kSizes[0].w, kSizes[0].h, 32, 60); }

  struct Size {
    int w, h;
  };
  static constexpr Size kSizes[] = {{317, 239}, {500, 281}, {211, 377}};

  void Load() {
    kit_test::WritePng(Path("back.png"), 640, 360, [](int x, int y) {
      return Rgba{x * 255 / 640, y * 255 / 360, (x ^ y) & 0xFF};
    });
    kit_test::WritePng(Path("sprite.png"), 76, 100, [](int x, int y) {
      const int edge = std::min(std::min(x, 75 - x), std::min(y, 99 - y));
      return Rgba{200, (x * 3) & 0xFF, (y * 5) & 0xFF, std::min(255, edge * 20)};
    });
    back_ = OpenImage("./back.png");
    sprite_ = OpenImage("./sprite.png");
    render_ = CreateRenderImage(40, 30, 1);
    SelectTarget(render_);
    Fill(kGreen);
    SetBlendState(0, 0);
    BlitImage(-20, -30, sprite_, 1);  // a picture whose samples show where they come from
    SelectTarget(kBackScreen);
    font_ = CreateFontToHandle("", 20, -1, 3, -1, 2, 0, -1);
    ASSERT_GT(back_, 0);
    ASSERT_GT(sprite_, 0);
    ASSERT_GT(font_, 0);
  }

  // The scene of one step: each step changes one of eight draws in turn.
  void DrawScene(int step, int w, int h) {
    const auto changes = [step](int which) { return (step + 7 - which) / 8; };  // which: 0..7
    ClearTarget(0);
    SetBlendState(1, 255);
    BlitImageStretched(0, 0, w, h, back_, 1);
    SetBlendState(1, 110 + changes(0) % 4 * 40);  // a fade
    BlitImageStretched(w / 5, h / 7, w / 5 + 57, h / 7 + 75, sprite_, 1);
    SetBlendState(0, 0);
    const int moved = changes(1) % 9;
    BlitImageStretched(w - 70 - moved, 20, w - 31 - moved, 71, sprite_, 1);
    BlitImagePivoted(w / 2, h / 2, 30, 40, 0.6, changes(2) % 2 * 0.4, sprite_, 1, 0);
    BlitImageStretched(3, h - 40, 3 + 47 + changes(3) % 13, h - 3, render_, 1);
    SetBlendState(1, 80);
    BlitImageStretched(w / 8, h / 3, w * 5 / 8, h * 5 / 6, render_, 1);  // under the changes
    SetBlendState(2, 90);
    PaintBox(10 + changes(4) % 7, 10, 60, 40, PackColour(60, 20, 90), 1);
    SetBlendState(3, 120);
    PaintCircle(w - 40, h - 40, 15 + changes(5) % 4, PackColour(200, 100, 50), 1, 1);
    SetBlendState(1, 255);
    SetClipRect(0, h / 2, w - 20, h);
    static const char kLine[] = "The message types itself one character at a time.";
    const std::string typed(kLine, std::min<std::size_t>(sizeof kLine - 1, changes(7) + 1));
    DrawTextScaled(8, h - 60, 1.0, 1.0, typed.c_str(), PackColour(255, 255, 255), font_,
                   PackColour(0, 0, 0));
    ResetClipRect();
    SetBlendState(0, 0);
    BlitImageStretched(20, 40, 170, 70, sprite_, 1);  // a button, far wider than a pointer
    const int pointer = 60 + changes(6) % 5 * 7;      // moving over its lower edge
    BlitImageStretched(pointer, 64, pointer + 10, 70, sprite_, 1);
    if (step % 17 == 5) PaintBox(0, 0, w, h, PackColour(10, 10, 10), 0);  // reaches every edge
  }

  void ExpectSameBytes(SDL_Surface* part, SDL_Surface* whole, const std::string& what) {
    ASSERT_NE(part, nullptr);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(part->w, whole->w);
    int differing = 0;
    for (int y = 0; y < part->h; ++y)
      for (int x = 0; x < part->w; ++x)
        differing += kit_test::PixelRef(part, x, y) != kit_test::PixelRef(whole, x, y);
    EXPECT_EQ(differing, 0) << what;
  }

  KitHandle back_ = -1, sprite_ = -1, render_ = -1, font_ = -1;
};

TEST_F(PartialCompositionTest, EveryFrameComposedInPartIsTheWholeComposition) {
  Load();
  for (const Size& size : kSizes) {
    ASSERT_EQ(SetBackBufferMode(size.w, size.h, 32, 60), 0);
    const long partsBefore = kit::FramesComposedInPart();
    for (int step = 0; step < 60; ++step) {
      const std::string what =
          std::to_string(size.w) + "x" + std::to_string(size.h) + ", step " + std::to_string(step);
      DrawScene(step, size.w, size.h);
      kit_test::Surface part = Frame();
      SDL_Event exposed{};
      exposed.type = SDL_WINDOWEVENT;
      exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
      kit::DispatchEvent(exposed);  // the next frame is composed whole
      DrawScene(step, size.w, size.h);
      kit_test::Surface whole = Frame();
      ExpectSameBytes(part.get(), whole.get(), what);
    }
    EXPECT_GT(kit::FramesComposedInPart() - partsBefore, 15) << "a part of many frames";
  }
}

// Typing into a still scene composes about the character's rectangle, not the screen.
TEST_F(PartialCompositionTest, TypingComposesTheLineNotTheScreen) {
  Load();
  const int w = kSizes[0].w, h = kSizes[0].h;
  const auto typing = [&](int characters) {
    ClearTarget(0);
    SetBlendState(1, 255);
    BlitImageStretched(0, 0, w, h, back_, 1);
    const std::string typed = std::string("typed text").substr(0, characters);
    DrawTextScaled(8, h - 60, 1.0, 1.0, typed.c_str(), PackColour(255, 255, 255), font_,
                   PackColour(0, 0, 0));
  };
  for (int first = 0; first < 2; ++first) {  // the first draw of an image waits for its pixels
    typing(1);
    Frame();
  }
  for (int characters = 2; characters <= 10; ++characters) {
    const long parts = kit::FramesComposedInPart();
    typing(characters);
    Frame();
    EXPECT_EQ(kit::FramesComposedInPart(), parts + 1);
    const SDL_Rect area = kit::ComposedArea();
    EXPECT_GE(area.y, h - 62);
    EXPECT_LE(area.w * area.h, w * h / 8) << characters;
  }
  const long parts = kit::FramesComposedInPart(), composed = kit::FramesComposed();
  typing(10);
  Frame();
  EXPECT_EQ(kit::FramesComposed(), composed) << "the same frame again is not composed";
  EXPECT_EQ(kit::FramesComposedInPart(), parts);
}
