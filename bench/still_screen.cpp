// The whole program at a click-wait on the real clock: the velquor program started on a copy of
// the demo data tree at 1920x1080, the title's start button clicked, the first message typed, and
// then left waiting for a click. After a warm-up, the CPU time of the whole process (every thread)
// over 20 seconds is read from /proc, with its resident set at the start of that span.
//
// ClickWaitCpu/headless: offscreen window, software renderer. ClickWaitCpu/xvfb: under xvfb-run
// with software GL, as on a machine without a GPU (skipped when xvfb-run is not installed).
// Goal: at most 5% of one core. The /composed runs compose and present every frame again, as the
// program did before still frames were left as shown, for comparison.
// ClickWaitMemory: the resident set at that click-wait (headless). Goal: at most 200 MB.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "bench/program_run.h"

namespace {

namespace fs = std::filesystem;
constexpr unsigned kWarmUpSeconds = 12;
constexpr unsigned kMeasuredSeconds = 20;

using program_run::CpuSeconds;
using program_run::ProgramOf;
using program_run::ResidentMegabytes;

fs::path scratch;

// A fresh copy of the demo tree for each run, with its input script.
bool PrepareTree() {
  const fs::path tree = program_run::FreshDemoTree(scratch, "bench-still");
  if (tree.empty()) return false;
  std::ofstream(tree / "click-wait.input") << "f5 mouse move 1500 525\nf10 mouse click left\n";
  return true;
}

struct Mode {
  bool xvfb;
  bool composeEveryFrame;
};

pid_t Start(const Mode& mode, const fs::path& tree) {
  std::vector<std::string> variables = program_run::EnvironmentWithoutKitVariables();
  variables.push_back("VELQUOR_WINDOW_ANSWER=yes");
  variables.push_back("VELQUOR_VIRTUAL_SCREEN=1920x1080");
  variables.push_back("VELQUOR_INPUT_SCRIPT=" + (tree / "click-wait.input").string());
  variables.push_back("XDG_DATA_HOME=" + (tree / "player").string());
  variables.push_back("XDG_RUNTIME_DIR=" + scratch.string());
  if (mode.xvfb) variables.push_back("LIBGL_ALWAYS_SOFTWARE=1");
  else variables.push_back("VELQUOR_HEADLESS=1");
  if (mode.composeEveryFrame) variables.push_back("VELQUOR_COMPOSE_EVERY_FRAME=1");
  std::vector<std::string> arguments;
  if (mode.xvfb) arguments = {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"};
  arguments.push_back(program_run::Binary());
  return program_run::Launch(arguments, variables, tree);
}

struct Measured {
  double cpuPerSecond = -1;  // CPU seconds per second of the measured span
  double residentMb = -1;    // at the start of the span
};

Measured RunAtClickWait(const Mode& mode) {
  Measured measured;
  const fs::path tree = scratch / "tree";
  const pid_t child = Start(mode, tree);
  if (child <= 0) return measured;
  sleep(kWarmUpSeconds);
  const pid_t program = ProgramOf(child);
  if (program > 0) {
    const double start = bench_goal::MonotonicSeconds();
    const double cpuBefore = CpuSeconds(program);
    measured.residentMb = ResidentMegabytes(program);
    sleep(kMeasuredSeconds);
    const double cpuAfter = CpuSeconds(program);
    const double span = bench_goal::MonotonicSeconds() - start;
    if (cpuBefore >= 0 && cpuAfter >= 0) measured.cpuPerSecond = (cpuAfter - cpuBefore) / span;
  }
  kill(-child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  return measured;
}

std::map<std::pair<bool, bool>, Measured> results;

const Measured* Run(benchmark::State& state, const Mode& mode) {
  if (mode.xvfb && access("/usr/bin/xvfb-run", X_OK) != 0) {
    state.SkipWithError("xvfb-run is not installed");
    return nullptr;
  }
  const auto key = std::make_pair(mode.xvfb, mode.composeEveryFrame);
  if (results.count(key) == 0) {
    if (!PrepareTree()) {
      state.SkipWithError("the demo data tree has not been built");
      return nullptr;
    }
    results[key] = RunAtClickWait(mode);
  }
  const Measured& measured = results[key];
  if (measured.cpuPerSecond < 0) {
    state.SkipWithError("the program could not be found or measured");
    return nullptr;
  }
  return &measured;
}

void ClickWaitCpu(benchmark::State& state) {
  const Mode mode{state.range(0) != 0, state.range(1) != 0};
  for (auto _ : state) {
    const Measured* measured = Run(state, mode);
    if (measured == nullptr) return;
    state.SetIterationTime(kMeasuredSeconds);
    state.counters["cpu_s_per_s"] = measured->cpuPerSecond;
    bench_goal::AtMost(state, 100 * measured->cpuPerSecond, 5, "% of a core",
                       std::string(mode.xvfb ? "xvfb" : "headless") +
                           (mode.composeEveryFrame ? ", every frame composed" : ""));
  }
}
BENCHMARK(ClickWaitCpu)
    ->ArgNames({"xvfb", "composed"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void ClickWaitMemory(benchmark::State& state) {
  for (auto _ : state) {
    const Measured* measured = Run(state, {false, false});
    if (measured == nullptr) return;
    state.SetIterationTime(kMeasuredSeconds);
    state.counters["rss_mb"] = measured->residentMb;
    bench_goal::AtMost(state, measured->residentMb, 200, "MB", "resident at the click-wait");
  }
}
BENCHMARK(ClickWaitMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return program_run::RunBenchmarks(argc, argv, scratch); }
