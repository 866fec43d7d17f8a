// What the kit benchmarks share around their measurements: a scratch folder under /tmp to write
// their pictures into and run in, and the run itself with the kit shut down and the folder
// removed afterwards.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/kit.h"
#include "tests/support/scratch_folder.h"

namespace scratch_run {

// Makes a fresh folder /tmp/velquor-bench-<name>-XXXXXX and enters it; empty when it cannot.
inline std::filesystem::path EnterNewFolder(const char* name) {
  std::filesystem::path folder = test_support::MakeScratchFolder(std::string("bench-") + name);
  std::error_code failed;
  if (!folder.empty()) std::filesystem::current_path(folder, failed);
  if (folder.empty() || failed) return {};
  return folder;
}

// Runs the benchmarks once prepare() has set up the kit and its files in the folder; 1 when it
// could not.
inline int RunAndClean(int argc, char** argv, bool (*prepare)(),
                       const std::filesystem::path& folder) {
  benchmark::Initialize(&argc, argv);
  if (!prepare()) {
    std::fprintf(stderr, "the kit or the pictures could not be prepared\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ShutdownKit();
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  return 0;
}

}  // namespace scratch_run
