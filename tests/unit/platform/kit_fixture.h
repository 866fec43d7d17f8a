// Shared by the kit's tests: a started headless kit in a temporary working directory, picture
// fixtures written as PNG files, and frames read back through CaptureTargetToPng.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/kit.h"
#include "platform/window.h"
#include "tests/support/scratch_folder.h"

namespace kit_test {

struct Rgba {
  int r, g, b, a = 255;
};

inline constexpr Rgba kBlack{0, 0, 0};
inline constexpr Rgba kRed{255, 0, 0};
inline constexpr Rgba kGreen{0, 255, 0};

inline std::uint32_t Argb(const Rgba& c) {
  return static_cast<std::uint32_t>(c.a) << 24 | static_cast<std::uint32_t>(c.r) << 16 |
         static_cast<std::uint32_t>(c.g) << 8 | static_cast<std::uint32_t>(c.b);
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

inline Surface NewSurface(int width, int height) {
  return Surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
}

inline std::uint32_t& PixelRef(SDL_Surface* surface, int x, int y) {
  return reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(surface->pixels) +
                                          y * surface->pitch)[x];
}

inline Rgba PixelAt(SDL_Surface* surface, int x, int y) {
  const std::uint32_t p = PixelRef(surface, x, y);
  return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
          static_cast<int>(p & 0xFF), static_cast<int>(p >> 24)};
}

// Writes a PNG whose pixels come from a function of (x, y).
inline void WritePng(const std::string& path, int width, int height,
                     const std::function<Rgba(int, int)>& colourAt) {
  Surface surface = NewSurface(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) PixelRef(surface.get(), x, y) = Argb(colourAt(x, y));
  ASSERT_EQ(IMG_SavePNG(surface.get(), path.c_str()), 0) << SDL_GetError();
}

inline void WriteSolidPng(const std::string& path, int width, int height, Rgba colour) {
  WritePng(path, width, height, [&](int, int) { return colour; });
}

inline Surface LoadPng(const std::string& path) {
  Surface loaded(IMG_Load(path.c_str()));
  if (loaded == nullptr) return nullptr;
  return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)    \
  do {                                                     \
    const ::kit_test::Rgba a_ = (actual), e_ = (expected); \
    EXPECT_NEAR(a_.r, e_.r, tolerance) << "red";           \
    EXPECT_NEAR(a_.g, e_.g, tolerance) << "green";         \
    EXPECT_NEAR(a_.b, e_.b, tolerance) << "blue";          \
  } while (0)

// A headless kit started in a fresh temporary directory, which is the working directory.
class KitTest : public testing::Test {
 protected:
  // Runs before StartupKit: kit settings and environment of a test.
  virtual void BeforeStart() {}

  void SetUp() override {
    ASSERT_TRUE(scratch_.Ready());
    directory_ = scratch_.Path();
    setenv("VELQUOR_HEADLESS", "1", 1);
    setenv("VELQUOR_VIRTUAL_CLOCK", "1", 1);
    SetBackBufferMode(320, 240, 32, 60);
    BeforeStart();
    ASSERT_EQ(StartupKit(), 0);
    ASSERT_EQ(SelectTarget(kBackScreen), 0);
  }

  void TearDown() override { ShutdownKit(); }

  std::string Path(const std::string& name) const { return (directory_ / name).string(); }

  // An image file in the working directory, opened through the kit.
  KitHandle SolidImage(int width, int height, Rgba colour, const std::string& name = "solid.png") {
    WriteSolidPng(Path(name), width, height, colour);
    return OpenImage(("./" + name).c_str());
  }

  // Presents the back screen and reads the presented frame back.
  Surface Frame() {
    EXPECT_EQ(PresentFrame(), 0);
    int width = 0, height = 0;
    kit::BackBufferSize(&width, &height);
    EXPECT_EQ(CaptureTargetToPng(0, 0, width, height, "frame.png", -1), 0);
    return LoadPng(Path("frame.png"));
  }

  void Fill(Rgba colour) {
    SetBlendState(0, 0);
    PaintBox(0, 0, 4096, 4096, PackColour(colour.r, colour.g, colour.b), 1);
  }

  test_support::ScratchWorkingFolder scratch_{"kit"};
  std::filesystem::path directory_;
};

}  // namespace kit_test
