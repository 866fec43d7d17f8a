// The effects' tests: the story fixture's headless kit, with the frame composed as the main loop
// composes it, the effect and overlay pictures written as small PNG files, and pixels read back
// from the presented frame.
#pragma once

#include <SDL_image.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/core/screen_switch.h"
#include "game/program.h"
#include "tests/unit/game/story_fixture.h"

struct Rgb {
  int r, g, b;
};

class EffectsFixture : public StoryFixture {
 protected:
  void StartEffects(int width = 1920, int height = 1080) {
    StartKit(width, height);
    SetFrameDelay(10);
    ShowScreen(1);
  }

  // One pass of the main loop's frame (the story state's step is not run).
  static void Pass() { ComposeFrame(); }
  static void Passes(int count) {
    for (int i = 0; i < count; ++i) Pass();
  }

  // A solid background in slot 1, fully shown.
  static void SolidBackground(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    png_fixture::WriteSolidPng("./back/solid.png", 64, 36, r, g, b);
    ASSERT_EQ(RegisterImage(1, "./back/solid.png"), 0);
    ASSERT_EQ(ShowOnStage(1, 1, 0, 0, kEntryKeepMode), 0);
    ShowSlotAtOnce(1);
  }

  // Every picture of the battle overlay, small and opaque.
  static void WriteOverlayImages() {
    for (const char* path : {"./06/cutIn_boot.png",
                             "./06/centerMess.png",
                             "./06/circleGraph.png",
                             "./06/battleUI_normalMode.png",
                             "06/messageWindow3.png",
                             "./06/armorBattery_100per.png",
                             "./06/CartridgeBattery_100per.png",
                             "./06/stndbyMode_off.png",
                             "./06/stndbyMode_on.png",
                             "./06/suppressionMode_off.png",
                             "./06/suppressionMode_on.png",
                             "./06/highFmode_off.png",
                             "./06/highFmode_on.png",
                             "./06/raderEoff.png",
                             "./06/raderEon.png",
                             "./06/ECM_off.png",
                             "./06/ECM_on.png",
                             "./06/comWin.png",
                             "./06/zoomWindow.png",
                             "./06/alert_danger.png",
                             "./back/whiteCircle2.png",
                             "./back/blasckFilter.png"}) {
      png_fixture::WriteSolidPng(path, 8, 8, 30, 200, 220);
    }
  }

  // A white disc filling a transparent square.
  static void WriteDiscPng(const std::string& path, int size) {
    std::vector<std::uint8_t> raw;
    const double centre = size / 2.0;
    for (int y = 0; y < size; ++y) {
      raw.push_back(0);
      for (int x = 0; x < size; ++x) {
        const bool inside = std::hypot(x + 0.5 - centre, y + 0.5 - centre) <= centre;
        const std::uint8_t a = inside ? 255 : 0;
        raw.insert(raw.end(), {255, 255, 255, a});
      }
    }
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    png_fixture::PutBig32(header, static_cast<std::uint32_t>(size));
    png_fixture::PutBig32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    png_fixture::PutChunk(png, "IHDR", header);
    png_fixture::PutChunk(png, "IDAT", png_fixture::StoredZlib(raw));
    png_fixture::PutChunk(png, "IEND", {});
    WriteBytes(path, std::string(png.begin(), png.end()));
  }

  // A pixel of the frame presented last.
  static Rgb PixelAt(int x, int y) {
    EXPECT_EQ(CaptureTargetToPng(0, 0, ScreenWidth, ScreenHeight, "frame.png", -1), 0);
    SDL_Surface* loaded = IMG_Load("frame.png");
    if (!loaded) return {-1, -1, -1};
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    const auto* at =
        static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch + x * 3;
    const Rgb pixel{at[0], at[1], at[2]};
    SDL_FreeSurface(surface);
    return pixel;
  }

  // The channel value of a source drawn with alpha over a target.
  static int Blend(int target, int source, int alpha) {
    return (source * alpha + target * (255 - alpha)) / 255;
  }

  static bool Near(const Rgb& pixel, const Rgb& expected, int tolerance = 3) {
    return std::abs(pixel.r - expected.r) <= tolerance &&
           std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
  }

  static bool IsLoaded(KitHandle image) {
    int w = 0, h = 0;
    return QueryImageSize(image, &w, &h) != -1;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& pixel) {
  return out << "(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ")";
}
