// The kit's own blends must give the software renderer's bytes exactly: every source alpha,
// every whole-image alpha, every colour under every alpha, and rows of any width at any place.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/exact_blend.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

using Pixels = std::vector<Uint32>;

struct Picture {
  Pixels pixels;
  int width, height;
};

struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using Texture = std::unique_ptr<SDL_Texture, TextureDeleter>;

class ExactBlendTest : public kit_test::KitTest {
 protected:
  // The target after the source is drawn over it at (left, 0) at that alpha: by the renderer,
  // and by the kit's rows.
  std::pair<Pixels, Pixels> BothWays(const Picture& source, const Picture& under, int left,
                                     Uint8 alpha) {
    SDL_Renderer* renderer = kit::Renderer();
    Texture from(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                   source.width, source.height));
    Texture onto(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   under.width, under.height));
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_UpdateTexture(from.get(), nullptr, source.pixels.data(), source.width * 4);
    SDL_UpdateTexture(onto.get(), nullptr, under.pixels.data(), under.width * 4);
    SDL_SetTextureBlendMode(from.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(from.get(), alpha);
    SDL_SetRenderTarget(renderer, onto.get());
    SDL_RenderSetClipRect(renderer, nullptr);
    const SDL_Rect placed{left, 0, source.width, source.height};
    SDL_RenderCopy(renderer, from.get(), nullptr, &placed);
    Pixels drawn(under.pixels.size());
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, drawn.data(),
                         under.width * 4);
    SDL_SetRenderTarget(renderer, previous);
    Pixels blended = under.pixels;
    for (int y = 0; y < source.height; ++y)
      kit::BlendLikeRendererRow(source.pixels.data() + y * source.width,
                                blended.data() + y * under.width + left, source.width, alpha);
    return {drawn, blended};
  }

  static Picture Noise(int width, int height, Uint32 seed) {
    Picture picture{Pixels(static_cast<std::size_t>(width) * height), width, height};
    for (Uint32& pixel : picture.pixels) {
      seed = seed * 1664525u + 1013904223u;
      pixel = seed;
    }
    return picture;
  }

  // Row y has source alpha y; column x has colour x in every channel, turned a little per channel.
  static Picture EveryColourAtEveryAlpha() {
    Picture picture{Pixels(256 * 256), 256, 256};
    for (Uint32 y = 0; y < 256; ++y)
      for (Uint32 x = 0; x < 256; ++x)
        picture.pixels[y * 256 + x] = y << 24 | x << 16 | ((x + 85) & 0xFF) << 8 | ((x + 170) & 0xFF);
    return picture;
  }
};

TEST_F(ExactBlendTest, TheHeadlessRendererPassesTheCheck) { EXPECT_TRUE(kit::ExactBlendsHold()); }

// Every source colour and alpha over every target value, with the image's own alpha.
TEST_F(ExactBlendTest, OwnAlphaMatchesOverEveryTargetValue) {
  const Picture source = EveryColourAtEveryAlpha();
  for (Uint32 under = 0; under < 256; ++under) {
    Picture target{Pixels(256 * 256, under * 0x01010101u), 256, 256};
    const auto [drawn, blended] = BothWays(source, target, 0, 255);
    ASSERT_EQ(drawn, blended) << "target value " << under;
  }
}

// Every whole-image alpha over every source colour and alpha, onto varied targets.
TEST_F(ExactBlendTest, EveryWholeImageAlphaMatches) {
  const Picture source = EveryColourAtEveryAlpha();
  for (int alpha = 0; alpha < 255; ++alpha) {
    const auto [drawn, blended] =
        BothWays(source, Noise(256, 256, static_cast<Uint32>(alpha)), 0, static_cast<Uint8>(alpha));
    ASSERT_EQ(drawn, blended) << "alpha " << alpha;
  }
}

// Rows shorter than the four pixels blended at once, and longer ones ending anywhere.
TEST_F(ExactBlendTest, AnyWidthAtAnyPlaceMatches) {
  for (int width = 1; width <= 11; ++width) {
    for (int left = 0; left < 4; ++left) {
      for (const int alpha : {255, 200, 1, 128}) {
        SCOPED_TRACE("width " + std::to_string(width) + " left " + std::to_string(left) +
                     " alpha " + std::to_string(alpha));
        const auto [drawn, blended] =
            BothWays(Noise(width, 3, static_cast<Uint32>(width * 31 + left)),
                     Noise(width + 5, 3, 7u), left, static_cast<Uint8>(alpha));
        EXPECT_EQ(drawn, blended);
      }
    }
  }
}

}  // namespace
