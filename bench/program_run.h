// What the benchmarks that run the whole velquor program share: a fresh copy of the demo tree to
// run it in, starting it (alone or under xvfb-run) with an environment of their own, finding its
// process and reading its CPU time, memory and threads from /proc, and the main that cleans up.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace program_run {

namespace fs = std::filesystem;

inline fs::path BuildDir() { return fs::canonical("/proc/self/exe").parent_path().parent_path(); }
inline std::string Binary() { return (BuildDir() / "game" / "velquor").string(); }

// A fresh copy of the build's demo tree as <scratch>/tree, so that no run starts from another's
// saves; the scratch folder (/tmp/velquor-<name>-XXXXXX) is made by the first call. The tree, or
// empty when there is none.
inline fs::path FreshDemoTree(fs::path& scratch, const char* name) {
  const fs::path demo = BuildDir() / "demo-data";
  if (!fs::is_directory(demo)) return {};
  if (scratch.empty()) scratch = test_support::MakeScratchFolder(name);
  if (scratch.empty()) return {};
  fs::path tree = scratch / "tree";
  std::error_code ignored;
  fs::remove_all(tree, ignored);
  fs::copy(demo, tree, fs::copy_options::recursive);
  return tree;
}

// The benchmarks' main: runs them, then removes the scratch folder.
inline int RunBenchmarks(int argc, char** argv, const fs::path& scratch) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  if (!scratch.empty()) fs::remove_all(scratch, ignored);
  return 0;
}

// This process's environment without the kit's own variables, which each run sets afresh.
inline std::vector<std::string> EnvironmentWithoutKitVariables() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::string(*entry).rfind("VELQUOR_", 0) != 0) variables.push_back(*entry);
  return variables;
}

// Starts arguments[0] in folder, in a process group of its own (so that a program and its X
// server end together), its standard streams on /dev/null. The child's id, or -1.
inline pid_t Launch(std::vector<std::string> arguments, std::vector<std::string> variables,
                    const fs::path& folder) {
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string where = folder.string();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    const int nowhere = open("/dev/null", O_RDWR);
    if (nowhere < 0 || chdir(where.c_str()) != 0) _exit(127);
    dup2(nowhere, 0);
    dup2(nowhere, 1);
    dup2(nowhere, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

// The fields of /proc/<pid>/stat after the command's closing parenthesis.
inline std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

inline bool DescendsFrom(pid_t pid, pid_t ancestor) {
  for (int depth = 0; pid > 1 && depth < 16; ++depth) {
    if (pid == ancestor) return true;
    const std::vector<std::string> fields = StatFields(pid);
    if (fields.size() < 2) return false;
    pid = std::stoi(fields[1]);
  }
  return false;
}

// The program's own process: the child itself, or the program that xvfb-run started; -1 while
// there is none.
inline pid_t ProgramOf(pid_t child) {
  const std::string binary = Binary();
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    if (fs::read_symlink(entry.path() / "exe", unreadable).string() != binary) continue;
    const pid_t pid = std::stoi(name);
    if (DescendsFrom(pid, child)) return pid;
  }
  return -1;
}

// CPU seconds of every thread of the process so far; -1 when it cannot be read.
inline double CpuSeconds(pid_t pid) {
  const std::vector<std::string> fields = StatFields(pid);
  if (fields.size() < 13) return -1;
  return (std::stod(fields[11]) + std::stod(fields[12])) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The number after key in one of the process's /proc files of "Key: value" lines (status,
// smaps_rollup); -1 when it cannot be read.
inline double ProcField(pid_t pid, const char* file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size()));
  return -1;
}

inline double ResidentMegabytes(pid_t pid) {
  const double kilobytes = ProcField(pid, "status", "VmRSS:");
  return kilobytes < 0 ? -1 : kilobytes / 1024.0;
}

// The proportional set: each resident page divided by the number of processes that share it.
inline double ProportionalMegabytes(pid_t pid) {
  const double kilobytes = ProcField(pid, "smaps_rollup", "Pss:");
  return kilobytes < 0 ? -1 : kilobytes / 1024.0;
}

inline int ThreadCount(pid_t pid) { return static_cast<int>(ProcField(pid, "status", "Threads:")); }

}  // namespace program_run
