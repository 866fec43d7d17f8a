// The whole program as a player runs it under an X server: the velquor program started under
// xvfb-run (with a window manager) on a copy of the demo data tree, the title's start button
// clicked, and the story's first messages clicked through, one every 1.5 seconds. The CPU time of
// the program's process (every thread) is sampled from /proc every 50 ms on the real clock.
//
// MessagesCpu: the six message changes (typing, the next speaker coming in) over 9 seconds, in a
// 1280x720 window (goal: at most 25 % of a core) and in 3840x2160 full screen (at most 50 %).
// BackgroundFadeCpu: the first background fading in, the busiest half second after the start
// button, in the 1280x720 window (goal: at most 60 % of a core).
// Each on SDL's software renderer and on its GL renderer over Mesa's software GL
// (SDL_RENDER_DRIVER=software or opengl): what these figures say decides which of the two the kit
// takes when the only GL is a software rasteriser; MessagesCpu/gl:2 runs with no renderer named,
// as a player would. Skipped when xvfb-run or openbox is not installed.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/goal.h"
#include "bench/program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSampleSeconds = 0.05;
constexpr double kStartClickSeconds = 4.0;  // on the kit's clock: the title is up by then
constexpr double kFirstMessageSeconds =
    7.0;  // the background has faded in, the first message typed
constexpr double kMessageSeconds = 1.5;
constexpr int kMessageChanges = 6;
constexpr double kFadeSpanSeconds = 0.5;

enum Renderer { kSoftware = 0, kOpenGl = 1, kKitsChoice = 2 };
enum Screen { kWindow1280 = 0, kFullScreen4k = 1 };

struct Sample {
  double at;   // seconds since the program's process was found
  double cpu;  // its CPU seconds so far
};

fs::path scratch;

// A fresh copy of the demo tree for each run, with its input script.
bool PrepareTree(Screen screen) {
  const fs::path tree = program_run::FreshDemoTree(scratch, "bench-present");
  if (tree.empty()) return false;
  // Back-buffer pixels: the window's back buffer is 1280x720, full screen's 1920x1080.
  const double scale = screen == kWindow1280 ? 2.0 / 3.0 : 1.0;
  std::ofstream input(tree / "messages.input");
  input << "f5 mouse move " << static_cast<int>(1500 * scale) << ' '
        << static_cast<int>(525 * scale) << '\n'
        << 't' << static_cast<int>(1000 * kStartClickSeconds) << " mouse click left\n";
  for (int change = 0; change < kMessageChanges; ++change)
    input << 't' << static_cast<int>(1000 * (kFirstMessageSeconds + change * kMessageSeconds))
          << " mouse click left\n";
  return true;
}

pid_t Start(Renderer renderer, Screen screen, const fs::path& tree) {
  std::vector<std::string> variables = program_run::EnvironmentWithoutKitVariables();
  variables.push_back(screen == kWindow1280 ? "VELQUOR_WINDOW_ANSWER=no"
                                            : "VELQUOR_WINDOW_ANSWER=yes");
  variables.push_back("VELQUOR_INPUT_SCRIPT=" + (tree / "messages.input").string());
  variables.push_back("XDG_DATA_HOME=" + (tree / "player").string());
  variables.push_back("XDG_RUNTIME_DIR=" + scratch.string());
  variables.push_back("LIBGL_ALWAYS_SOFTWARE=1");
  if (renderer != kKitsChoice)
    variables.push_back(renderer == kSoftware ? "SDL_RENDER_DRIVER=software"
                                              : "SDL_RENDER_DRIVER=opengl");
  const std::string size = screen == kWindow1280 ? "1920x1080" : "3840x2160";
  // The window manager gives the full-screen window the whole screen, as a desktop would.
  return program_run::Launch(
      {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 " + size + "x24", "/bin/sh", "-c",
       "openbox & sleep 0.5; exec \"$0\"", program_run::Binary()},
      variables, tree);
}

// The program's CPU time every 50 ms from its start until the last message has had its time.
std::vector<Sample> SampleRun(Renderer renderer, Screen screen) {
  std::vector<Sample> samples;
  const pid_t child = Start(renderer, screen, scratch / "tree");
  if (child <= 0) return samples;
  pid_t program = -1;
  for (int tries = 0; tries < 200 && program < 0; ++tries) {
    usleep(20000);
    program = program_run::ProgramOf(child);
  }
  if (program > 0) {
    const double start = bench_goal::MonotonicSeconds();
    const double end = kFirstMessageSeconds + kMessageChanges * kMessageSeconds + 0.5;
    double now = 0;
    while (now < end) {
      const double cpu = program_run::CpuSeconds(program);
      if (cpu < 0) break;
      samples.push_back({now, cpu});
      usleep(static_cast<useconds_t>(1e6 * kSampleSeconds));
      now = bench_goal::MonotonicSeconds() - start;
    }
  }
  kill(-child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  return samples;
}

// CPU seconds per second over [from, to), from the samples nearest those times.
double CpuPerSecond(const std::vector<Sample>& samples, double from, double to) {
  const Sample* first = nullptr;
  const Sample* last = nullptr;
  for (const Sample& sample : samples) {
    if (first == nullptr && sample.at >= from) first = &sample;
    if (sample.at <= to) last = &sample;
  }
  if (first == nullptr || last == nullptr || last->at <= first->at) return -1;
  return (last->cpu - first->cpu) / (last->at - first->at);
}

double MessagesFigure(const std::vector<Sample>& samples) {
  return CpuPerSecond(samples, kFirstMessageSeconds,
                      kFirstMessageSeconds + kMessageChanges * kMessageSeconds);
}

// The busiest half second between the start click and the first message: the fade.
double FadeFigure(const std::vector<Sample>& samples) {
  double busiest = -1;
  for (int step = 0;; ++step) {
    const double from = kStartClickSeconds + 0.5 + step * kSampleSeconds;
    if (from + kFadeSpanSeconds > kFirstMessageSeconds) break;
    busiest = std::max(busiest, CpuPerSecond(samples, from, from + kFadeSpanSeconds));
  }
  return busiest;
}

std::map<std::pair<int, int>, std::vector<Sample>> runs;

const std::vector<Sample>* Run(benchmark::State& state, Renderer renderer, Screen screen) {
  if (access("/usr/bin/xvfb-run", X_OK) != 0 || access("/usr/bin/openbox", X_OK) != 0) {
    state.SkipWithError("xvfb-run or openbox is not installed");
    return nullptr;
  }
  const auto key = std::make_pair(static_cast<int>(renderer), static_cast<int>(screen));
  if (runs.count(key) == 0) {
    if (!PrepareTree(screen)) {
      state.SkipWithError("the demo data tree has not been built");
      return nullptr;
    }
    runs[key] = SampleRun(renderer, screen);
  }
  return &runs[key];
}

const char* RendererName(Renderer renderer) {
  if (renderer == kKitsChoice) return "the kit's choice";
  return renderer == kSoftware ? "software renderer" : "GL renderer";
}

void Report(benchmark::State& state, double figure, double budget, const std::string& what,
            double span) {
  if (figure < 0) {
    state.SkipWithError("the program could not be found or measured");
    return;
  }
  state.SetIterationTime(span);
  state.counters["cpu_s_per_s"] = figure;
  bench_goal::AtMost(state, 100 * figure, budget, "% of a core", what);
}

void MessagesCpu(benchmark::State& state) {
  const auto renderer = static_cast<Renderer>(state.range(0));
  const auto screen = static_cast<Screen>(state.range(1));
  for (auto _ : state) {
    const std::vector<Sample>* samples = Run(state, renderer, screen);
    if (samples == nullptr) return;
    Report(state, MessagesFigure(*samples), screen == kWindow1280 ? 25 : 50,
           std::string(RendererName(renderer)) +
               (screen == kWindow1280 ? ", 1280x720 window" : ", 3840x2160 full screen"),
           kMessageChanges * kMessageSeconds);
  }
}
BENCHMARK(MessagesCpu)
    ->ArgNames({"gl", "fullscreen"})  // gl: 0 software, 1 GL, 2 the kit's choice
    ->Args({kSoftware, kWindow1280})
    ->Args({kOpenGl, kWindow1280})
    ->Args({kSoftware, kFullScreen4k})
    ->Args({kOpenGl, kFullScreen4k})
    ->Args({kKitsChoice, kWindow1280})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BackgroundFadeCpu(benchmark::State& state) {
  const auto renderer = static_cast<Renderer>(state.range(0));
  for (auto _ : state) {
    const std::vector<Sample>* samples = Run(state, renderer, kWindow1280);
    if (samples == nullptr) return;
    Report(state, FadeFigure(*samples), 60,
           std::string(RendererName(renderer)) + ", 1280x720 window", kFadeSpanSeconds);
  }
}
BENCHMARK(BackgroundFadeCpu)
    ->ArgNames({"gl"})
    ->Arg(kSoftware)
    ->Arg(kOpenGl)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return program_run::RunBenchmarks(argc, argv, scratch); }
