// One story-screen frame composed and presented: a full-screen background, three large character
// sprites with alpha, the 1920x320 message window at alpha 200, three lines of edged Japanese
// text and the seven window buttons. At 1280x720 and 1920x1080, each picture scaled from the
// 1920x1080 design space as the game does. Goal: under 6 ms per frame at 1920x1080 on the
// software renderer (the same budget is shown for 1280x720).
//
// Headless (software renderer) by default. With VELQUOR_BENCH_RENDERER=opengl and a display
// (for example under xvfb-run) the window and the OpenGL renderer are real; vsync is off.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/goal.h"
#include "bench/scratch_run.h"
#include "bench/story_frame.h"

namespace {

using story_frame::ComposeFrame;

void FrameComposition(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  SetBackBufferMode(width, height, 32, 60);
  ComposeFrame(width, height);  // the text is rendered once, then drawn from the cache
  bench_goal::TimedPasses(
      state, 6.0, [&] { ComposeFrame(width, height); },
      std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(FrameComposition)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Composing is what is measured: a frame the same as the last would be left as shown.
  setenv("VELQUOR_COMPOSE_EVERY_FRAME", "1", 1);
  const char* renderer = std::getenv("VELQUOR_BENCH_RENDERER");
  if (renderer != nullptr && std::strcmp(renderer, "opengl") == 0 && std::getenv("DISPLAY")) {
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    setenv("SDL_RENDER_VSYNC", "0", 1);
    unsetenv("VELQUOR_HEADLESS");
  } else {
    setenv("VELQUOR_HEADLESS", "1", 1);
  }
  return scratch_run::RunAndClean(argc, argv, story_frame::Prepare, story_frame::TheStory().folder);
}
