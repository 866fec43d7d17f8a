// A large image drawn at a new alpha in every pass is composed on the CPU; its pixels must be
// those of the renderer's own alpha blend, wherever it lands and however it is clipped, and the
// same as when its alpha stops changing.
#include <cstring>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/software_compositing.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

using kit_test::KitTest;
using kit_test::PixelAt;
using kit_test::Rgba;

constexpr Rgba kUnder{0, 0, 200};

// Blocks of 20 pixels, each with its own colour and alpha, so that a misplaced or mirrored
// pixel shows.
Rgba Block(int bx, int by) {
  return Rgba{bx * 12 % 256, by * 20 % 256, (bx + by) * 9 % 256, (bx * 3 + by * 5) % 4 * 85};
}

int Blended(int source, int under, int alpha) {
  return (source * alpha + under * (255 - alpha) + 127) / 255;
}

class PulsingBlendTest : public KitTest {
 protected:
  void BeforeStart() override { SetBackBufferMode(640, 480, 32, 60); }
};

struct PulseCase {
  const char* name;
  int imageWidth, imageHeight;  // drawn stretched to 600x400 when smaller
  int x, y;
  bool clipped;  // to the left three quarters of the screen
};

TEST_F(PulsingBlendTest, EachPassMatchesTheRenderersBlend) {
  const PulseCase cases[] = {
      {"unscaled, inside", 600, 400, 20, 40, false},
      {"unscaled, reaching past the right and bottom", 600, 400, 100, 100, false},
      {"unscaled, reaching past the left and top, clipped", 600, 400, -100, -60, true},
      {"stretched twice its size", 300, 200, 20, 40, false},
  };
  int index = 0;
  for (const PulseCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int scale = 600 / c.imageWidth;
    const std::string name = "pulse" + std::to_string(index++) + ".png";
    kit_test::WritePng(Path(name), c.imageWidth, c.imageHeight,
                       [&](int x, int y) { return Block(x * scale / 20, y * scale / 20); });
    const KitHandle image = OpenImage(("./" + name).c_str());
    ASSERT_GT(image, 0);
    for (const int alpha : {90, 160, 220, 40}) {
      SCOPED_TRACE(alpha);
      Fill(kUnder);
      if (c.clipped) SetClipRect(0, 0, 480, 480);
      SetBlendState(1, alpha);
      ASSERT_EQ(BlitImageStretched(c.x, c.y, c.x + 600, c.y + 400, image, 1), 0);
      ResetClipRect();
      const kit_test::Surface frame = Frame();
      for (int by = 0; by < 20; by += 3) {
        for (int bx = 0; bx < 30; bx += 4) {
          const int sx = c.x + bx * 20 + 10, sy = c.y + by * 20 + 10;
          if (sx < 0 || sy < 0 || sx >= 640 || sy >= 480) continue;
          SCOPED_TRACE("block " + std::to_string(bx) + "," + std::to_string(by));
          const Rgba source = Block(bx, by);
          const int a = (c.clipped && sx >= 480) ? 0 : (source.a * alpha + 127) / 255;
          // The renderer rounds the scaled alpha and each product down: up to three levels
          // below the blend worked in exact fractions.
          EXPECT_COLOUR_NEAR(PixelAt(frame.get(), sx, sy),
                             (Rgba{Blended(source.r, kUnder.r, a), Blended(source.g, kUnder.g, a),
                                   Blended(source.b, kUnder.b, a)}),
                             3);
        }
      }
    }
  }
}

// The pulsing layer's pixels are read once and kept between passes; pixels put into the image
// later must be the ones blended from then on.
TEST_F(PulsingBlendTest, NewPixelsOfThePulsingImageShowInTheNextPass) {
  const Rgba first{250, 0, 0, 255}, second{0, 250, 0, 255};
  kit_test::WritePng(Path("layer.png"), 600, 400, [&](int, int) { return first; });
  kit_test::WritePng(Path("other.png"), 600, 400, [&](int, int) { return second; });
  const KitHandle layer = OpenImage("./layer.png");
  const KitHandle other = OpenImage("./other.png");
  ASSERT_GT(layer, 0);
  ASSERT_GT(other, 0);
  const auto pass = [&](int alpha) {
    Fill(kUnder);
    SetBlendState(1, alpha);
    EXPECT_EQ(BlitImageStretched(0, 0, 600, 400, layer, 1), 0);
    return PixelAt(Frame().get(), 300, 200);
  };
  pass(100);
  EXPECT_COLOUR_NEAR(
      pass(120), (Rgba{Blended(first.r, kUnder.r, 120), 0, Blended(first.b, kUnder.b, 120)}), 2);
  ASSERT_EQ(FilterImageInto(other, layer, 1, 8, 0), 0);  // no blur: other's pixels as they are
  EXPECT_COLOUR_NEAR(
      pass(140), (Rgba{0, Blended(second.g, kUnder.g, 140), Blended(second.b, kUnder.b, 140)}), 2);
}

// A layer blended at a new alpha in a pass and at the same alpha in the next is drawn two ways
// (without and with a copy prepared at that alpha); the picture must not change between them,
// or a fade that stops would step by a level as it ends.
TEST_F(PulsingBlendTest, AFadeThatStopsKeepsItsLastPicture) {
  // A loaded image unscaled and stretched to twice its size (drawn from prepared copies at a
  // steady alpha), and a render image (drawn straight).
  for (const int side : {600, 300, 0}) {
    SCOPED_TRACE(side);
    const std::string name = "fade" + std::to_string(side) + ".png";
    const int scale = side == 0 ? 1 : 600 / side;
    kit_test::WritePng(Path(name), 600 / scale, 400 / scale,
                       [&](int x, int y) { return Block(x * scale / 20 + y, y * scale / 20 + x); });
    KitHandle image = OpenImage(("./" + name).c_str());
    ASSERT_GT(image, 0);
    if (side == 0) {
      const KitHandle render = CreateRenderImage(600, 400, 1);
      ASSERT_GT(render, 0);
      SelectTarget(render);
      SetBlendState(0, 0);
      ASSERT_EQ(BlitImage(0, 0, image, 1), 0);
      SelectTarget(kBackScreen);
      image = render;
    }
    const auto pass = [&](int alpha) {
      Fill(kUnder);
      SetBlendState(1, alpha);
      EXPECT_EQ(BlitImageStretched(20, 40, 620, 440, image, 1), 0);
      return Frame();
    };
    for (const int alpha : {90, 120, 121, 200, 254}) {
      SCOPED_TRACE(alpha);
      pass(alpha - 30);
      const kit_test::Surface moving = pass(alpha), still = pass(alpha);
      ASSERT_EQ(moving->h, still->h);
      for (int y = 0; y < moving->h; ++y)
        ASSERT_EQ(std::memcmp(static_cast<Uint8*>(moving->pixels) + y * moving->pitch,
                              static_cast<Uint8*>(still->pixels) + y * still->pitch,
                              static_cast<std::size_t>(moving->w) * moving->format->BytesPerPixel),
                  0)
            << "row " << y;
    }
  }
}

// A texture that goes is forgotten with the alpha it was last drawn at: another made later at the
// same address is a new image, first drawn at its own alpha, not a pulse of the old one.
TEST_F(PulsingBlendTest, ATextureThatGoesLeavesNoAlphaBehind) {
  kit_test::WritePng(Path("layer.png"), 600, 400, [](int, int) { return Rgba{250, 0, 0, 255}; });
  const KitHandle image = OpenImage("./layer.png");
  SDL_Texture* texture = kit::ImageTexture(image);
  ASSERT_NE(texture, nullptr);
  EXPECT_FALSE(kit::AlphaChanged(texture, 100)) << "first seen";
  EXPECT_TRUE(kit::AlphaChanged(texture, 120));
  kit::ForgetDrawnAlpha(texture);  // as when the texture is destroyed
  EXPECT_FALSE(kit::AlphaChanged(texture, 140)) << "a new texture at that address";
  EXPECT_FALSE(kit::AlphaChanged(texture, 140));
}

// However many other images a frame draws between two draws of a pulsing layer, the layer is
// known for one: taken for a new image, it would be prepared anew at every alpha.
TEST_F(PulsingBlendTest, APulsingLayerIsKnownAmongManyImages) {
  std::vector<KitHandle> others;
  for (int i = 0; i < 40; ++i) others.push_back(CreateRenderImage(8, 8, 1));
  SDL_Texture* layer = kit::ImageTexture(CreateRenderImage(8, 8, 1));
  EXPECT_FALSE(kit::AlphaChanged(layer, 100));
  for (const KitHandle other : others) kit::AlphaChanged(kit::ImageTexture(other), 255);
  EXPECT_TRUE(kit::AlphaChanged(layer, 110));
}

}  // namespace
