// The archive packer's cost against the number of files: pack, list and extract of 20000 small
// files in one folder against 2000, run as a person runs the tool, the two sizes one after the
// other in every iteration so both meet the same machine. Linear work takes about 10x the
// time; the goal is 12x or less for each command.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "scratch_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFewFiles = 2000;
constexpr int kManyFiles = 20000;
constexpr double kGoalRatio = 12.0;
const char* const kCommands[] = {"pack", "list", "extract"};

fs::path ToolPath() {
  std::error_code failed;
  const fs::path self = fs::read_symlink("/proc/self/exe", failed);
  return self.parent_path().parent_path() / "tools" / "rvk5pack";
}

// (<chrono> cannot be compiled with this program's execution character set.)
double NowSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string Folder(int files) { return "files" + std::to_string(files); }
std::string Archive(int files) { return Folder(files) + ".rvk5"; }

// One folder of small files of a few sizes, like a folder of sound effects.
bool MakeFolder(int files) {
  fs::create_directories(Folder(files));
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/se%05d.ogg", i);
    std::ofstream out(Folder(files) + name, std::ios::binary);
    out << std::string(static_cast<std::size_t>(64 + i % 200), static_cast<char>('a' + i % 26));
    if (!out) return false;
  }
  return true;
}

std::string CommandLine(const char* command, int files) {
  const std::string tool = ToolPath().string();
  const std::string command_name = command;
  if (command_name == "pack") return tool + " pack " + Folder(files) + " " + Archive(files);
  if (command_name == "list") return tool + " list " + Archive(files) + " > /dev/null";
  return tool + " extract " + Archive(files) + " out" + std::to_string(files);
}

// Seconds of one run of the command; negative when it failed.
double TimedRun(const char* command, int files) {
  const std::string line = CommandLine(command, files);
  const double start = NowSeconds();
  const int status = std::system(line.c_str());
  const double seconds = NowSeconds() - start;
  std::error_code ignored;
  fs::remove_all("out" + std::to_string(files), ignored);
  return status == 0 ? seconds : -1;
}

std::map<std::string, double>& Ratios() {
  static std::map<std::string, double> ratios;
  return ratios;
}

void BM_ToolScaling(benchmark::State& state) {
  const char* command = kCommands[state.range(0)];
  double few = 0, many = 0;
  for (auto _ : state) {
    const double a = TimedRun(command, kFewFiles);
    const double b = TimedRun(command, kManyFiles);
    if (a < 0 || b < 0) {
      state.SkipWithError("the tool failed");
      return;
    }
    few += a;
    many += b;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["seconds_2000"] = few / runs;
  state.counters["seconds_20000"] = many / runs;
  state.counters["ratio"] = many / few;
  Ratios()[command] = many / few;
}
BENCHMARK(BM_ToolScaling)->DenseRange(0, 2)->Iterations(3)->Unit(benchmark::kMillisecond);

bool Prepare() {
  if (!fs::exists(ToolPath())) {
    std::fprintf(stderr, "%s was not built\n", ToolPath().c_str());
    return false;
  }
  // pack runs first and leaves the archives that list and extract read.
  return MakeFolder(kFewFiles) && MakeFolder(kManyFiles);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = scratch_run::EnterNewFolder("archive-tools");
  const int status = scratch_run::RunAndClean(argc, argv, Prepare, folder);
  for (const auto& [command, ratio] : Ratios())
    std::printf("rvk5pack %s, %d files against %d: %.1fx the time (goal %.0fx or less)\n",
                command.c_str(), kManyFiles, kFewFiles, ratio, kGoalRatio);
  return status;
}
