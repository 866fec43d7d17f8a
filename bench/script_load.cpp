// Loading the largest script the game holds: 30000 lines of 200 bytes, scrambled, with the
// "vector" shifts and the t_scenario row read as the title's Start does. Goal: under 30 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/goal.h"
#include "game/core/script_buffer.h"
#include "game/script/script.h"
#include "codec/script_codec.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int kLines = 30000;
constexpr int kLineBytes = 200;
const ScriptShifts kShifts{0x40, 0x35};

void Sql(const char* file, const char* sql) {
  sqlite3* database = nullptr;
  sqlite3_open(file, &database);
  sqlite3_exec(database, sql, nullptr, nullptr, nullptr);
  sqlite3_close(database);
}

// A working directory with the databases and ./script/wav.rvk5.
void MakeTree() {
  static test_support::ScratchWorkingFolder folder("bench-script");
  if (!folder.Ready()) std::abort();
  Sql("vector",
      "CREATE TABLE m_pass (elem INTEGER, key INTEGER); INSERT INTO m_pass VALUES "
      "(64, 53);");
  Sql("Description",
      "CREATE TABLE t_scenario (scriptName TEXT, currentLine INTEGER);"
      "INSERT INTO t_scenario VALUES ('./script/wav.rvk5', 120);");
  std::string file;
  const std::string text = "@@message,これはベンチマーク用の行です$emp$emp,normal,";
  for (int i = 0; i < kLines; ++i) {
    std::string line = text + std::to_string(i);
    line.resize(kLineBytes, 'x');
    if (!EncodeScriptLine(line, kShifts, file, nullptr)) std::abort();
  }
  std::filesystem::create_directories("script");
  std::FILE* out = std::fopen("script/wav.rvk5", "wb");
  if (out == nullptr) std::abort();
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) std::abort();
}

void LoadLargestScript(benchmark::State& state) {
  ScriptBuffer buffer;
  // The loader's trace lines go nowhere while it is timed; the results still reach the terminal.
  std::fflush(stdout);
  const int terminal = dup(STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY);
  dup2(nowhere, STDOUT_FILENO);
  bench_goal::TimedPasses(state, 30.0, [&] {
    LoadScript("./script/wav.rvk5", buffer);
    benchmark::DoNotOptimize(buffer.lineCount);
  });
  std::fflush(stdout);
  dup2(terminal, STDOUT_FILENO);
  close(terminal);
  close(nowhere);
  if (buffer.lineCount != kLines) state.SkipWithError("the script did not load whole");
  state.SetBytesProcessed(state.iterations() * kLines * (kLineBytes + 1));
}
BENCHMARK(LoadLargestScript)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  MakeTree();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
