// The story screen the kit benchmarks compose: a full-screen background, three large character
// sprites with alpha, the 1920x320 message window at alpha 200, three lines of edged Japanese text
// and the seven window buttons, each picture scaled from the 1920x1080 design space as the game
// does. The pictures are written into a scratch folder the benchmark runs in.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/scratch_run.h"
#include "platform/kit.h"

namespace story_frame {

namespace fs = std::filesystem;

struct Picture {
  const char* name;
  int width, height;
  bool soft;  // an alpha edge, as character sprites and the window have
};

inline const Picture kPictures[] = {
    {"back.png", 1920, 1080, false}, {"chara1.png", 760, 1000, true},
    {"chara2.png", 760, 1000, true}, {"chara3.png", 760, 1000, true},
    {"window.png", 1920, 320, true}, {"button.png", 186, 40, false},
};

struct Frame {
  KitHandle back = -1, sprites[3] = {-1, -1, -1}, window = -1, button = -1, font = -1;
};

// The pictures and font opened, and the scratch folder they are written in: one of each for the
// benchmark program that includes this.
struct Story {
  Frame frame;
  fs::path folder;
};
inline Story& TheStory() {
  static Story story;
  return story;
}

// Pictures with some texture to them, so nothing is a flat fill.
inline void WritePicture(const Picture& picture) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(surface->pixels) +
                                          y * surface->pitch);
    for (int x = 0; x < picture.width; ++x) {
      Uint32 alpha = 255;
      if (picture.soft) {
        const int edge =
            std::min(std::min(x, picture.width - 1 - x), std::min(y, picture.height - 1 - y));
        alpha = edge >= 64 ? 255 : static_cast<Uint32>(edge * 4);
      }
      row[x] = alpha << 24 | static_cast<Uint32>(x * 255 / picture.width) << 16 |
               static_cast<Uint32>(y * 255 / picture.height) << 8 | ((x ^ y) & 0xFF);
    }
  }
  IMG_SavePNG(surface, (TheStory().folder / picture.name).c_str());
  SDL_FreeSurface(surface);
}

inline bool Prepare() {
  fs::path& folder = TheStory().folder;
  folder = scratch_run::EnterNewFolder("frame");
  if (folder.empty()) return false;
  for (const Picture& picture : kPictures) WritePicture(picture);
  EnableKitLog(0);
  SetBackBufferMode(1920, 1080, 32, 60);
  if (StartupKit() != 0) return false;
  SetSamplingMode(1);
  SelectTarget(kBackScreen);
  Frame& frame = TheStory().frame;
  frame.back = OpenImage("./back.png");
  for (int i = 0; i < 3; ++i)
    frame.sprites[i] = OpenImage(("./chara" + std::to_string(i + 1) + ".png").c_str());
  frame.window = OpenImage("./window.png");
  frame.button = OpenImage("./button.png");
  frame.font =
      CreateFontToHandle("ＭＳ ゴシック", 28, -1, 3, 128, 2, 0, -1);  // edged, anti-aliased
  return frame.back > 0 && frame.window > 0 && frame.button > 0 && frame.font > 0;
}

inline const char* const kLines[3] = {
    "「こんな夜更けに、どうしてここへ？」と彼女は小さく笑った。",
    "窓の外では、雨がまだ静かに降り続いている。",
    "机の上の古い地図を、ソフトな光が照らしていた。",
};

// Design-space rectangle scaled to the back buffer, as the game scales every rectangle.
inline void Stretch(KitHandle image, int x1, int y1, int x2, int y2, double sx, double sy) {
  BlitImageStretched(static_cast<int>(x1 * sx), static_cast<int>(y1 * sy),
                     static_cast<int>(x2 * sx), static_cast<int>(y2 * sy), image, 1);
}

// The last line shows its first typedBytes bytes (all of it when negative), as a message types.
inline void ComposeFrame(int width, int height, int typedBytes = -1) {
  const double sx = width / 1920.0, sy = height / 1080.0;
  const Frame& frame = TheStory().frame;
  ClearTarget(0);
  SetBlendState(1, 255);
  SetColourScale(255, 255, 255);
  BlitImageStretched(0, 0, width, height, frame.back, 1);
  for (int i = 0; i < 3; ++i) {
    const int x = 100 + 560 * i;  // sprites scale both ways by the horizontal factor
    BlitImageStretched(static_cast<int>(x * sx), static_cast<int>(60 * sx),
                       static_cast<int>((x + 760) * sx), static_cast<int>(1060 * sx),
                       frame.sprites[i], 1);
  }
  SetBlendState(1, 200);
  Stretch(frame.window, 0, 770, 1920, 1090, sx, sy);
  SetBlendState(0, 0);
  const int buttons[7][2] = {{1460, 844}, {1460, 900}, {1460, 956}, {1691, 844},
                             {1691, 900}, {1691, 956}, {1790, 956}};
  for (const auto& at : buttons)
    Stretch(frame.button, at[0], at[1], at[0] + 186, at[1] + 40, sx, sy);
  const ColourValue white = PackColour(255, 255, 255), black = PackColour(0, 0, 0);
  for (int line = 0; line < 3; ++line) {
    std::string text = kLines[line];
    if (line == 2 && typedBytes >= 0) text.resize(std::min<std::size_t>(text.size(), typedBytes));
    if (!text.empty())
      DrawTextScaled(static_cast<int>(206 * sx), static_cast<int>((870 + 67 * line) * sy),
                     width / 1280.0, height / 720.0, text.c_str(), white, frame.font, black);
  }
  PresentFrame();
}

}  // namespace story_frame
