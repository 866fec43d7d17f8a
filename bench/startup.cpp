// From process start to the first presented frame: the velquor program started headless on a
// copy of the demo data tree (packed archives), answering No to the window-size question, and
// ended by the kit after one frame. The sleeps run on the virtual clock, so the time measured is
// the program's own work: start-up, the database reads, the archive set-up, the one-time loads,
// the title's first frame and the way out. Goal: under 300 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path BuildDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }

fs::path workTree;
std::vector<std::string> environment;

bool PrepareTree() {
  const fs::path demo = BuildDir() / "demo-data";
  if (!fs::is_directory(demo)) return false;
  char folder[] = "/tmp/velquor-bench-startup-XXXXXX";
  if (!mkdtemp(folder)) return false;
  workTree = fs::path(folder) / "tree";
  fs::copy(demo, workTree, fs::copy_options::recursive);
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

// Runs the program once; its exit status, or -1.
int RunOnce(const std::string& binary) {
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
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
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StartToFirstFrame(benchmark::State& state) {
  if (workTree.empty() && !PrepareTree()) {
    state.SkipWithError("the demo data tree has not been built");
    return;
  }
  const std::string binary = (BuildDir() / "game" / "velquor").string();
  for (auto _ : state) {
    if (RunOnce(binary) != 0) {
      state.SkipWithError("the program did not end normally");
      break;
    }
  }
}
BENCHMARK(StartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
