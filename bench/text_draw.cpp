// Text drawing cost at 1920x1080 on the headless software renderer: three message lines in the
// edged message font that were already shown (the common frame), a line being typed one character
// per frame, and strings never seen before (each rendered from the glyphs).
//
// The game's message font is size 28 drawn at the rates 1920/1280 and 1080/720, its lines 67.5
// pixels apart from y 870. Each figure is shown against the 6 ms budget of a whole composed frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/goal.h"
#include "platform/kit.h"

namespace {

constexpr double kRate = 1.5;
const char* const kLines[3] = {
    "「こんな夜更けに、どうしてここへ？」と彼女は小さく笑った。",
    "窓の外では、雨がまだ静かに降り続いている。表示のテスト。",
    "ソフトな光が、机の上の古い地図を照らしていた。",
};

KitHandle messageFont = -1;
constexpr double kFrameBudgetMs = 6.0;

void CachedLines(benchmark::State& state) {
  const ColourValue white = PackColour(255, 255, 255), black = PackColour(0, 0, 0);
  for (int line = 0; line < 3; ++line)  // the first frame renders them
    DrawTextScaled(206, 870 + 67 * line, kRate, kRate, kLines[line], white, messageFont, black);
  bench_goal::TimedPasses(state, kFrameBudgetMs, [&] {
    for (int line = 0; line < 3; ++line)
      DrawTextScaled(206, 870 + 67 * line, kRate, kRate, kLines[line], white, messageFont, black);
  });
}
BENCHMARK(CachedLines)->Unit(benchmark::kMicrosecond);

// Whole presented frames, with and without the three lines, so that their difference is what the
// lines cost the renderer (draws are queued and run when the frame is presented).
void PresentedFrame(benchmark::State& state) {
  const bool withText = state.range(0) != 0;
  const ColourValue white = PackColour(255, 255, 255), black = PackColour(0, 0, 0);
  bench_goal::TimedPasses(state, kFrameBudgetMs, [&] {
    ClearTarget(0);
    if (withText)
      for (int line = 0; line < 3; ++line)
        DrawTextScaled(206, 870 + 67 * line, kRate, kRate, kLines[line], white, messageFont, black);
    PresentFrame();
  });
}
BENCHMARK(PresentedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Each frame shows one more character of the line, as the message window types it.
void TypingLine(benchmark::State& state) {
  const ColourValue white = PackColour(255, 255, 255), black = PackColour(0, 0, 0);
  const std::string line = kLines[0];
  std::size_t shown = 0;
  bench_goal::TimedPasses(state, kFrameBudgetMs, [&] {
    shown = shown + 2 > line.size() ? 2 : shown + 2;  // CP932: two bytes per character
    const std::string typed = line.substr(0, shown);
    DrawTextScaled(206, 870, kRate, kRate, typed.c_str(), white, messageFont, black);
  });
}
BENCHMARK(TypingLine)->Unit(benchmark::kMicrosecond);

void NewStrings(benchmark::State& state) {
  const ColourValue white = PackColour(255, 255, 255), black = PackColour(0, 0, 0);
  long counter = 0;
  bench_goal::TimedPasses(state, kFrameBudgetMs, [&] {
    char text[128];
    std::snprintf(text, sizeof text, "%s%ld", kLines[1], ++counter);
    DrawTextScaled(206, 870, kRate, kRate, text, white, messageFont, black);
  });
}
BENCHMARK(NewStrings)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("VELQUOR_HEADLESS", "1", 0);
  // Composing is what is measured: a frame the same as the last would be left as shown.
  setenv("VELQUOR_COMPOSE_EVERY_FRAME", "1", 1);
  EnableKitLog(0);
  SetBackBufferMode(1920, 1080, 32, 60);
  if (StartupKit() != 0) {
    std::fprintf(stderr, "the kit did not start\n");
    return 1;
  }
  messageFont = CreateFontToHandle("", 28, -1, 3, -1, -1, 0, -1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ShutdownKit();
  return 0;
}
