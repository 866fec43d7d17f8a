// The software renderer's present into a window: only what changed is scaled and sent, and the
// window always shows the whole new picture, as a scale of the whole back screen would.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shown_picture.h"
#include "platform/still_frame.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

using kit_test::KitTest;

// A window on SDL's offscreen driver: not headless, so the present draws into the window's own
// pixels as it does on an X server.
class WindowPresentTest : public KitTest {
 protected:
  void BeforeStart() override {
    unsetenv("VELQUOR_HEADLESS");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    ASSERT_EQ(EnableWindowResize(1, 1), 0);
  }
  void TearDown() override {
    KitTest::TearDown();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
  }

  void Resize(int width, int height) {
    SDL_SetWindowSize(kit::Window(), width, height);
    ASSERT_EQ(PumpMessages(), 0);
  }

  // The window's pixels against a scale of the whole back screen into a window of its size,
  // drawn afresh: black bars, the picture where the kit maps the back buffer.
  void ExpectWindowShowsWholeFrame(const std::string& step) {
    SCOPED_TRACE(step);
    SDL_Surface* window = SDL_GetWindowSurface(kit::Window());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(kit::TakesScreenPixels(*window));
    SDL_Surface* screen = kit::TargetInMemory();
    ASSERT_NE(screen, nullptr);
    double left = 0, top = 0, right = 0, bottom = 0;
    kit::BackBufferToWindow(0, 0, &left, &top);
    kit::BackBufferToWindow(screen->w, screen->h, &right, &bottom);
    const SDL_Rect picture{static_cast<int>(left), static_cast<int>(top),
                           static_cast<int>(right - left), static_cast<int>(bottom - top)};
    kit_test::Surface expected(
        SDL_CreateRGBSurfaceWithFormat(0, window->w, window->h, 32, window->format->format));
    SDL_FillRect(expected.get(), nullptr, 0);
    kit::WindowScale scale;
    scale.Place(screen->w, screen->h, picture);
    scale.Draw(static_cast<const Uint32*>(screen->pixels), screen->pitch,
               {0, 0, screen->w, screen->h}, *expected);
    int differing = 0;
    for (int y = 0; y < window->h; ++y)
      for (int x = 0; x < window->w; ++x)
        if ((kit_test::PixelRef(window, x, y) & 0xFFFFFF) !=
            (kit_test::PixelRef(expected.get(), x, y) & 0xFFFFFF))
          ++differing;
    EXPECT_EQ(differing, 0);
    // The scale itself: the picture's corners show the back screen's, the bars are black.
    EXPECT_EQ(kit_test::PixelRef(window, picture.x, picture.y) & 0xFFFFFF,
              kit_test::PixelRef(screen, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(
        kit_test::PixelRef(window, picture.x + picture.w - 1, picture.y + picture.h - 1) & 0xFFFFFF,
        kit_test::PixelRef(screen, screen->w - 1, screen->h - 1) & 0xFFFFFF);
    if (picture.x > 0) {
      EXPECT_EQ(kit_test::PixelRef(window, 0, window->h / 2) & 0xFFFFFF, 0u);
    }
  }

  void Box(int x, int y, int w, int h, kit_test::Rgba colour) {
    SetBlendState(0, 0);
    PaintBox(x, y, x + w, y + h, PackColour(colour.r, colour.g, colour.b), 1);
  }
};

// Frames that change a glyph's worth, a few separate places, nothing, and everything, into
// windows of other sizes (larger, smaller, another aspect), each followed by a look at every
// window pixel.
TEST_F(WindowPresentTest, TheWindowAlwaysShowsTheWholeNewPicture) {
  struct Step {
    const char* name;
    std::vector<SDL_Rect> boxes;  // each filled with a colour of its own
  };
  const std::vector<Step> steps = {
      {"a glyph", {{101, 57, 7, 11}}},
      {"three places far apart", {{0, 0, 3, 2}, {160, 120, 1, 1}, {317, 238, 3, 2}}},
      {"nothing new", {}},
      {"rows with a gap, the lower further left", {{60, 30, 200, 4}, {20, 39, 20, 3}}},
      {"everything", {{0, 0, 320, 240}}},
  };
  for (const auto& [width, height] : {std::pair{640, 480}, {500, 310}, {200, 170}, {320, 240}}) {
    Resize(width, height);
    int shade = 0;
    for (const Step& step : steps) {
      for (const SDL_Rect& box : step.boxes) {
        shade = (shade + 37) % 256;
        Box(box.x, box.y, box.w, box.h, {shade, 255 - shade, (shade * 7) % 256});
      }
      ASSERT_EQ(PresentFrame(), 0);
      ExpectWindowShowsWholeFrame(std::to_string(width) + "x" + std::to_string(height) + ", " +
                                  step.name);
    }
  }
  // The picture moves in a window of the same size (no longer scaled): it is drawn whole there.
  Resize(640, 480);
  ASSERT_EQ(PresentFrame(), 0);
  ASSERT_EQ(EnableWindowResize(1, 0), 0);
  Box(5, 5, 2, 2, kit_test::kRed);
  ASSERT_EQ(PresentFrame(), 0);
  ExpectWindowShowsWholeFrame("640x480, unscaled");
}

// Frames that begin with a clear and differ from the last in a small box are composed in part, and
// only that part is compared and sent: the window still shows the whole new picture.
TEST_F(WindowPresentTest, FramesComposedInPartShowTheWholeNewPicture) {
  const long partsBefore = kit::FramesComposedInPart();
  for (const auto& [width, height] : {std::pair{500, 310}, {200, 170}, {641, 479}}) {
    Resize(width, height);
    for (int step = 0; step < 12; ++step) {
      ClearTarget(0);
      Box(0, 0, 320, 240, {40, 80, 120});
      Box(30, 200, 8 + 7 * step, 12, kit_test::kRed);  // a line of text typed a glyph a frame
      Box(100 + step % 3, 50, 5, 5, kit_test::kGreen);
      ASSERT_EQ(PresentFrame(), 0);
      ExpectWindowShowsWholeFrame(std::to_string(width) + "x" + std::to_string(height) + ", step " +
                                  std::to_string(step));
    }
  }
  EXPECT_GT(kit::FramesComposedInPart() - partsBefore, 20);
}

// Finding what changed: the rectangles cover every changed pixel, and the picture kept is the new
// frame to the byte.
TEST(ShownPictureTest, ChangesCoverEveryChangedPixelAndTheKeptPictureFollows) {
  constexpr int kWidth = 300, kHeight = 200;
  std::vector<Uint32> frame(kWidth * kHeight, 0xFF000000u);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), kWidth, kHeight, 32,
                                                            kWidth * 4, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  std::vector<Uint32> shown;
  const std::vector<SDL_Rect> first = kit::TakeChanges(*surface, {0, 0, kWidth, kHeight}, shown);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].w * first[0].h, kWidth * kHeight);  // nothing kept yet: the whole frame
  EXPECT_TRUE(kit::TakeChanges(*surface, {0, 0, kWidth, kHeight}, shown).empty());
  const std::vector<std::pair<int, int>> changed = {{0, 0},    {299, 0},   {150, 60}, {12, 63},
                                                    {10, 120}, {299, 199}, {0, 199},  {64, 100}};
  for (const auto& [x, y] : changed) frame[y * kWidth + x] ^= 0x00123456u;
  const std::vector<SDL_Rect> rects = kit::TakeChanges(*surface, {0, 0, kWidth, kHeight}, shown);
  for (const auto& [x, y] : changed) {
    bool covered = false;
    for (const SDL_Rect& rect : rects)
      covered =
          covered || (x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h);
    EXPECT_TRUE(covered) << x << "," << y;
  }
  for (std::size_t i = 1; i < rects.size(); ++i)
    EXPECT_GE(rects[i].y, rects[i - 1].y + rects[i - 1].h);
  EXPECT_EQ(shown, frame);
  EXPECT_TRUE(kit::TakeChanges(*surface, {0, 0, kWidth, kHeight}, shown).empty());
  SDL_FreeSurface(surface);
}

// A picture twice as wide as the back buffer (written in pairs) for changes with odd edges, in a
// window that holds it and windows that cut it on either side (odd first and last columns): each
// window pixel takes the back-buffer pixel under its middle, and nothing outside the picture's part
// of the change is written.
TEST(ShownPictureTest, ADoubledPictureTakesThePixelUnderEachWindowPixelsMiddle) {
  constexpr int kWidth = 37, kHeight = 23;
  std::vector<Uint32> source(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i)
    source[i] = 0xFF000000u | static_cast<Uint32>(i * 7919);
  const std::vector<SDL_Rect> changes = {{0, 0, kWidth, kHeight}, {3, 4, 5, 6}, {36, 22, 1, 1}};
  for (const SDL_Rect picture :
       {SDL_Rect{3, 2, 2 * kWidth, 2 * kHeight}, SDL_Rect{-3, -1, 2 * kWidth, 2 * kHeight},
        SDL_Rect{10, 7, 2 * kWidth, 2 * kHeight}}) {
    for (const SDL_Rect& change : changes) {
      kit_test::Surface window(
          SDL_CreateRGBSurfaceWithFormat(0, 81, 50, 32, SDL_PIXELFORMAT_ARGB8888));
      ASSERT_NE(window, nullptr);
      SDL_FillRect(window.get(), nullptr, 0);
      kit::WindowScale scale;
      scale.Place(kWidth, kHeight, picture);
      scale.Draw(source.data(), kWidth * 4, change, *window);
      for (int y = 0; y < window->h; ++y) {
        for (int x = 0; x < window->w; ++x) {
          const int sx = (2 * (x - picture.x) + 1) * kWidth / (2 * picture.w);
          const int sy = (2 * (y - picture.y) + 1) * kHeight / (2 * picture.h);
          const bool inside = x >= picture.x && y >= picture.y && x < picture.x + picture.w &&
                              y < picture.y + picture.h && sx >= change.x &&
                              sx < change.x + change.w && sy >= change.y &&
                              sy < change.y + change.h;
          ASSERT_EQ(kit_test::PixelRef(window.get(), x, y), inside ? source[sy * kWidth + sx] : 0u)
              << "picture " << picture.w << "x" << picture.h << ", change at " << change.x << ","
              << change.y << ": window pixel " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
