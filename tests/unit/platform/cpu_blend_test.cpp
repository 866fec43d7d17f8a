// A large image drawn at a new alpha in every pass is composed on the CPU; its pixels must be
// those of the renderer's own alpha blend, wherever it lands and however it is clipped.
#include <string>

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
          EXPECT_COLOUR_NEAR(PixelAt(frame.get(), sx, sy),
                             (Rgba{Blended(source.r, kUnder.r, a), Blended(source.g, kUnder.g, a),
                                   Blended(source.b, kUnder.b, a)}),
                             2);
        }
      }
    }
  }
}

}  // namespace
