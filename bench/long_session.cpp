// Resident memory over a long session: the velquor program on a copy of the demo data tree at
// 1920x1080, headless on the virtual clock, for 20000 frames. Twelve rounds of: start from the
// title, read a few messages, save to the first slot, go back to the title, load that slot, then
// skip on with Ctrl held, clicking the first row of every choice, to the end of the route and
// back to the title. The resident set (/proc/<pid>/status VmRSS) is sampled as it runs.
// Goal: at most 250 MB at every sample.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "bench/program_run.h"
#include "tests/support/title_screen.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFrames = 20000;
constexpr int kRounds = 12;
constexpr int kRoundFrames = 1650;

fs::path scratch;  // made by the first run, removed when the benchmarks end

// One round's events, from the given frame on.
std::string Round(int at) {
  const auto event = [at](int frame, const std::string& what) {
    return "f" + std::to_string(at + frame) + " " + what + "\n";
  };
  std::string text = event(5, "mouse move " + test_support::kTitleStartPoint) +
                     event(10, "mouse click left") + event(20, "mouse move 600 350");
  for (int frame = 60; frame <= 150; frame += 30) text += event(frame, "mouse click left");
  text += event(180, "mouse move 1035 575") + event(185, "mouse click left") +  // Save
          event(200, "mouse move 300 130") + event(205, "mouse click left") +   // slot 1
          event(230, "mouse click right") +                                     // back
          event(260, "mouse move 1222 650") + event(265, "mouse click left") +  // Return
          event(300, "mouse move 900 428") + event(305, "mouse click left") +   // Load
          event(330, "mouse move 300 130") + event(335, "mouse click left") +   // slot 1
          event(360, "key down 0x1D") + event(360, "mouse move 600 250");
  for (int frame = 380; frame < kRoundFrames - 40; frame += 20)
    text += event(frame, "mouse click left");
  return text + event(kRoundFrames - 30, "key up 0x1D");
}

// The program on the tree, headless on the virtual clock, playing the session's input.
pid_t Start(const fs::path& tree, const fs::path& runtime) {
  std::vector<std::string> variables = program_run::EnvironmentWithoutKitVariables();
  for (const std::string& variable : std::vector<std::string>{
           "VELQUOR_HEADLESS=1", "VELQUOR_VIRTUAL_CLOCK=1", "VELQUOR_WINDOW_ANSWER=no",
           "VELQUOR_VIRTUAL_SCREEN=1920x1080", "VELQUOR_FRAME_LIMIT=" + std::to_string(kFrames),
           "VELQUOR_INPUT_SCRIPT=" + (tree / "session.input").string(),
           "XDG_DATA_HOME=" + (tree / "player").string(), "XDG_RUNTIME_DIR=" + runtime.string()})
    variables.push_back(variable);
  return program_run::Launch({program_run::Binary()}, std::move(variables), tree);
}

void LongSessionMemory(benchmark::State& state) {
  const fs::path tree = program_run::FreshDemoTree(scratch, "bench-session");
  if (tree.empty()) {
    state.SkipWithError("the demo data tree has not been built");
    return;
  }
  std::ofstream script(tree / "session.input");
  for (int round = 0; round < kRounds; ++round) script << Round(round * kRoundFrames);
  script.close();
  double peak = 0, last = 0;
  for (auto _ : state) {
    const pid_t child = Start(tree, scratch);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      const double resident = program_run::ResidentMegabytes(child);
      if (resident > 0) last = resident;
      peak = std::max(peak, last);
      usleep(20 * 1000);
    }
  }
  state.counters["last_mb"] = last;
  bench_goal::AtMost(state, peak, 250, "MB", "peak resident set over 20000 frames at 1920x1080");
}
BENCHMARK(LongSessionMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return program_run::RunBenchmarks(argc, argv, scratch); }
