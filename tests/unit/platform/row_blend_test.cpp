// The kit's own blends must give the software renderer's bytes exactly: every source alpha,
// every whole-image alpha, every colour under every alpha, and rows of any width at any place.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/row_blend.h"
#include "platform/image.h"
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
        picture.pixels[y * 256 + x] =
            y << 24 | x << 16 | ((x + 85) & 0xFF) << 8 | ((x + 170) & 0xFF);
    return picture;
  }
};

TEST_F(ExactBlendTest, TheHeadlessRendererPassesTheCheck) {
  EXPECT_TRUE(kit::ExactBlendsHold());
  EXPECT_TRUE(kit::TintedBlendsHold());
}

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

// A copy prepared at a whole-image alpha and drawn gives the faded blend's bytes, every source
// alpha at every whole-image alpha, at widths that end anywhere in the eights and fours.
TEST_F(ExactBlendTest, FadedMatchesADrawnPreparedCopy) {
  SDL_Renderer* renderer = kit::Renderer();
  const Picture every = EveryColourAtEveryAlpha();
  for (const int width : {256, 1, 3, 5, 9, 13}) {
    Picture source{Pixels(static_cast<std::size_t>(width) * 256), width, 256};
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < width; ++x)
        source.pixels[y * width + x] = every.pixels[y * 256 + x * 19 % 256];
    Texture from(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                   width, 256));
    SDL_UpdateTexture(from.get(), nullptr, source.pixels.data(), width * 4);
    SDL_SetTextureBlendMode(from.get(), SDL_BLENDMODE_NONE);
    for (int alpha = 0; alpha < 256; alpha += width == 256 ? 1 : 37) {
      SCOPED_TRACE("width " + std::to_string(width) + " alpha " + std::to_string(alpha));
      Texture prepared(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, width, 256));
      SDL_Texture* previous = SDL_GetRenderTarget(renderer);
      SDL_SetRenderTarget(renderer, prepared.get());
      SDL_SetTextureAlphaMod(from.get(), static_cast<Uint8>(alpha));
      SDL_RenderCopy(renderer, from.get(), nullptr, nullptr);
      Pixels copy(source.pixels.size());
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, copy.data(), width * 4);
      SDL_SetRenderTarget(renderer, previous);
      const Picture under = Noise(width + 2, 256, static_cast<Uint32>(alpha));
      const auto [drawn, blended] = BothWays({copy, width, 256}, under, 1, 255);
      Pixels faded = under.pixels;
      for (int y = 0; y < 256; ++y)
        kit::BlendFadedRow(source.pixels.data() + y * width, faded.data() + y * (width + 2) + 1,
                           width, static_cast<Uint8>(alpha));
      ASSERT_EQ(drawn, faded);
    }
  }
}

// A copy prepared at a whole-image alpha and drawn with its colours scaled (a layer fading in
// from dark) gives the tinted blend's bytes: every colour at every source alpha, onto noise, at
// widths that end anywhere in the eights and fours.
TEST_F(ExactBlendTest, TintedMatchesADrawnTintedPreparedCopy) {
  SDL_Renderer* renderer = kit::Renderer();
  const Picture every = EveryColourAtEveryAlpha();
  struct Case {
    int width;
    Uint32 tint;
  };
  const Case cases[] = {{256, 0x000000}, {256, 0x808080}, {256, 0xFEFEFE}, {256, 0x20C0FF},
                        {13, 0x646464},  {7, 0xFF00FF},   {1, 0x0A0A0A}};
  for (const Case& c : cases) {
    Picture source{Pixels(static_cast<std::size_t>(c.width) * 256), c.width, 256};
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < c.width; ++x)
        source.pixels[y * c.width + x] = every.pixels[y * 256 + x * 19 % 256];
    Texture from(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                   c.width, 256));
    Texture prepared(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       c.width, 256));
    Texture onto(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   c.width + 2, 256));
    SDL_UpdateTexture(from.get(), nullptr, source.pixels.data(), c.width * 4);
    SDL_SetTextureBlendMode(from.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureBlendMode(prepared.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(prepared.get(), c.tint >> 16 & 0xFF, c.tint >> 8 & 0xFF, c.tint & 0xFF);
    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    for (int alpha = 0; alpha < 256; alpha += c.width == 256 ? 5 : 37) {
      SCOPED_TRACE("width " + std::to_string(c.width) + " tint " + std::to_string(c.tint) +
                   " alpha " + std::to_string(alpha));
      SDL_SetRenderTarget(renderer, prepared.get());
      SDL_SetTextureAlphaMod(from.get(), static_cast<Uint8>(alpha));
      SDL_RenderCopy(renderer, from.get(), nullptr, nullptr);
      const Picture under = Noise(c.width + 2, 256, static_cast<Uint32>(alpha + c.tint));
      SDL_SetRenderTarget(renderer, onto.get());
      SDL_UpdateTexture(onto.get(), nullptr, under.pixels.data(), (c.width + 2) * 4);
      const SDL_Rect placed{1, 0, c.width, 256};
      SDL_RenderCopy(renderer, prepared.get(), nullptr, &placed);
      Pixels drawn(under.pixels.size());
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, drawn.data(),
                           (c.width + 2) * 4);
      SDL_SetRenderTarget(renderer, previous);
      Pixels tinted = under.pixels;
      for (int y = 0; y < 256; ++y)
        kit::BlendTintedFadedRow(source.pixels.data() + y * c.width,
                                 tinted.data() + y * (c.width + 2) + 1, c.width,
                                 static_cast<Uint8>(alpha), c.tint);
      ASSERT_EQ(drawn, tinted);
    }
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

// A render image drawn onto the back screen, whether the kit blends it itself or not, leaves the
// bytes the renderer leaves, wherever it lands and however it is clipped.
class DrawnLikeRendererTest : public ExactBlendTest {
 protected:
  void BeforeStart() override { SetBackBufferMode(640, 480, 32, 60); }
};

struct Placement {
  const char* name;
  int x, y;
  bool clipped;  // to (0, 0)-(480, 480)
};

// Puts the picture into the back screen, wherever the back screen's pixels live.
void PutOnBackScreen(SDL_Renderer* renderer, const Picture& picture) {
  Texture pixels(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                   picture.width, picture.height));
  ASSERT_EQ(SDL_UpdateTexture(pixels.get(), nullptr, picture.pixels.data(), picture.width * 4), 0);
  SDL_SetTextureBlendMode(pixels.get(), SDL_BLENDMODE_NONE);
  SDL_SetRenderTarget(renderer, kit::BackScreen());
  SDL_RenderSetClipRect(renderer, nullptr);
  ASSERT_EQ(SDL_RenderCopy(renderer, pixels.get(), nullptr, nullptr), 0);
}

TEST_F(DrawnLikeRendererTest, LargeCopiesLeaveTheRenderersBytes) {
  const Placement placements[] = {
      {"inside", 20, 40, false},
      {"reaching past the right and bottom", 100, 100, false},
      {"reaching past the left and top, clipped", -100, -60, true},
  };
  const KitHandle image = CreateRenderImage(600, 400, 1);
  ASSERT_GT(image, 0);
  const Picture layer = Noise(600, 400, 11u), under = Noise(640, 480, 5u);
  SDL_Renderer* renderer = kit::Renderer();
  SDL_Texture* layerTexture = kit::ImageTexture(image);
  ASSERT_EQ(SDL_UpdateTexture(layerTexture, nullptr, layer.pixels.data(), 600 * 4), 0);
  for (const Placement& p : placements) {
    for (const int alpha : {255, 200, 90}) {
      SCOPED_TRACE(std::string(p.name) + ", alpha " + std::to_string(alpha));
      // Drawn twice: a layer whose alpha changes between draws is blended a way of its own,
      // and the second draw is one at a steady alpha.
      for (int draw = 0; draw < 2; ++draw) {
        PutOnBackScreen(renderer, under);
        if (p.clipped) SetClipRect(0, 0, 480, 480);
        SetBlendState(1, alpha);
        ASSERT_EQ(BlitImage(p.x, p.y, image, 1), 0);
        ResetClipRect();
      }
      Pixels kit(under.pixels.size()), reference(under.pixels.size());
      SDL_SetRenderTarget(renderer, kit::BackScreen());
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, kit.data(), 640 * 4);

      // The same draw straight through the renderer.
      Texture onto(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     640, 480));
      SDL_UpdateTexture(onto.get(), nullptr, under.pixels.data(), 640 * 4);
      SDL_SetRenderTarget(renderer, onto.get());
      const SDL_Rect clip{0, 0, 480, 480}, placed{p.x, p.y, 600, 400};
      SDL_RenderSetClipRect(renderer, p.clipped ? &clip : nullptr);
      SDL_SetTextureBlendMode(layerTexture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureAlphaMod(layerTexture, static_cast<Uint8>(alpha));
      SDL_RenderCopy(renderer, layerTexture, nullptr, &placed);
      SDL_SetTextureAlphaMod(layerTexture, 255);
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, reference.data(), 640 * 4);
      SDL_SetRenderTarget(renderer, kit::BackScreen());
      EXPECT_EQ(kit, reference);
    }
  }
}

}  // namespace
