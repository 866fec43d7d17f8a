// A message typing itself on the story screen (bench/story_frame.h), a character a frame: each
// pass draws the whole screen with one more character of the last line shown than the pass
// before (starting over once the line is out) and presents it. The kit composes only where the
// drawing changed, the new character's line, and compares and copies aside only there. Goal:
// under 1 ms a frame at 1920x1080 on the software renderer, a sixth of composing the whole
// frame's 6 ms budget (the same budget is shown for 1280x720).
//
// Headless (software renderer). VELQUOR_COMPOSE_EVERY_FRAME=1 composes every frame whole, as the
// kit did before, for a comparison in the same build.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/goal.h"
#include "bench/scratch_run.h"
#include "bench/story_frame.h"

namespace {

void TypingFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  SetBackBufferMode(width, height, 32, 60);
  const int lineBytes = static_cast<int>(std::strlen(story_frame::kLines[2]));
  int typed = 0;  // full-width characters: two bytes each
  const auto next = [&] {
    typed = typed + 2 > lineBytes ? 2 : typed + 2;
    story_frame::ComposeFrame(width, height, typed);
  };
  for (int warm = 0; warm < lineBytes; warm += 2) next();  // every glyph rendered once
  const char* whole = std::getenv("VELQUOR_COMPOSE_EVERY_FRAME");
  bench_goal::TimedPasses(
      state, 1.0, next,
      std::to_string(width) + "x" + std::to_string(height) +
          (whole != nullptr && std::strcmp(whole, "1") == 0 ? ", every frame composed whole" : ""));
}
BENCHMARK(TypingFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("VELQUOR_HEADLESS", "1", 1);
  return scratch_run::RunAndClean(argc, argv, story_frame::Prepare, story_frame::TheStory().folder);
}
