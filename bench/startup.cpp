// From process start to the first presented frame: the velquor program started headless on a
// copy of the demo data tree (packed archives), answering No to the window-size question, and
// ended by the kit after one frame. The sleeps run on the virtual clock, so the time measured is
// the program's own work: start-up, the database reads, the archive set-up, the one-time loads
// and the title's first frame.
//
// StartToFirstFrame: until the first frame is presented, seen as the kit's dump of that frame
// appearing in its folder (the dump begins right after the present). Goal: under 300 ms.
// WholeRunOfOneFrame: the same run until the process has ended, the way out included, shown
// against the same 300 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/scratch_folder.h"

#include "bench/goal.h"

namespace {

namespace fs = std::filesystem;

constexpr double kStartGoalMs = 300;

double Seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

fs::path BuildDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

fs::path workTree;
fs::path frameFolder;
std::vector<std::string> environment;

bool PrepareTree() {
  const fs::path demo = BuildDir() / "demo-data";
  if (!fs::is_directory(demo)) return false;
  const fs::path folder = test_support::MakeScratchFolder("bench-startup");
  if (folder.empty()) return false;
  workTree = folder / "tree";
  frameFolder = folder / "frames";
  fs::copy(demo, workTree, fs::copy_options::recursive);
  fs::create_directory(frameFolder);
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    if (variable.rfind("VELQUOR_", 0) != 0 && variable.rfind("XDG_RUNTIME_DIR=", 0) != 0) {
      environment.push_back(variable);
    }
  }
  environment.push_back("VELQUOR_HEADLESS=1");
  environment.push_back("VELQUOR_VIRTUAL_CLOCK=1");
  environment.push_back("VELQUOR_WINDOW_ANSWER=no");
  environment.push_back("VELQUOR_FRAME_LIMIT=1");
  environment.push_back("XDG_RUNTIME_DIR=" + std::string(folder));
  return true;
}

// Starts the program in the work tree with the extra variables; its process id, or -1.
pid_t Start(const std::string& binary, const std::vector<std::string>& extra) {
  std::vector<std::string> variables = environment;
  variables.insert(variables.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
  const std::string tree = workTree.string();
  const pid_t child = fork();
  if (child == 0) {
    const int nowhere = open("/dev/null", O_RDWR);
    if (nowhere < 0 || chdir(tree.c_str()) != 0) _exit(127);
    dup2(nowhere, 0);
    dup2(nowhere, 1);
    dup2(nowhere, 2);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  return child;
}

// Waits for the program's end; true when it ended normally.
bool EndedNormally(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Binary() { return (BuildDir() / "game" / "velquor").string(); }

bool Ready(benchmark::State& state) {
  if (!workTree.empty() || PrepareTree()) return true;
  state.SkipWithError("the demo data tree has not been built");
  return false;
}

void StartToFirstFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string dump = "VELQUOR_FRAME_DUMP=" + frameFolder.string();
  double totalSeconds = 0;
  for (auto _ : state) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, frameFolder.c_str(), IN_CREATE) < 0) {
      state.SkipWithError("the frame folder cannot be watched");
      break;
    }
    const double start = Seconds();
    const pid_t child = Start(Binary(), {dump});
    pollfd event{watch, POLLIN, 0};
    const bool shown = child > 0 && poll(&event, 1, 20000) == 1;
    state.SetIterationTime(Seconds() - start);
    totalSeconds += Seconds() - start;
    close(watch);
    const bool ended = EndedNormally(child);
    for (const auto& file : fs::directory_iterator(frameFolder)) fs::remove(file.path());
    if (!shown || !ended) {
      state.SkipWithError("the program showed no frame or did not end normally");
      return;
    }
  }
  bench_goal::AtMost(state, 1000 * totalSeconds / static_cast<double>(state.iterations()),
                     kStartGoalMs, "ms");
}
BENCHMARK(StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void WholeRunOfOneFrame(benchmark::State& state) {
  if (!Ready(state)) return;
  bench_goal::TimedPasses(
      state, kStartGoalMs,
      [&] {
        if (!EndedNormally(Start(Binary(), {})))
          state.SkipWithError("the program did not end normally");
      },
      "against the start-up goal");
}
BENCHMARK(WholeRunOfOneFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!workTree.empty()) {
    std::error_code ignored;
    fs::remove_all(workTree.parent_path(), ignored);
  }
  return 0;
}
