// A benchmark's figure beside its goal, so that a run of every benchmark shows at a glance what
// holds: the label reads "7.10 ms, goal <= 8.30 ms: 0.86x the budget, holds", and the counters
// of_goal (figure / budget) and holds (1 or 0) carry the same for reports.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <string>

namespace bench_goal {

// <chrono> cannot be used here: the benchmarks are compiled for CP932 text.
inline double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// figure and budget in the same unit; the goal is met at or below the budget.
inline void AtMost(benchmark::State& state, double figure, double budget, const char* unit,
                   const std::string& what = {}) {
  const double ratio = budget > 0 ? figure / budget : 0.0;
  char text[200];
  std::snprintf(text, sizeof text, "%s%s%.2f %s, goal <= %.2f %s: %.2fx the budget, %s",
                what.c_str(), what.empty() ? "" : ": ", figure, unit, budget, unit, ratio,
                ratio <= 1.0 ? "holds" : "MISSES");
  state.SetLabel(text);
  state.counters["of_goal"] = ratio;
  state.counters["holds"] = ratio <= 1.0 ? 1 : 0;
}

// Runs the benchmark's loop over pass() and reports the mean wall time of a pass, in
// milliseconds, against a budget in milliseconds.
template <typename Pass>
void TimedPasses(benchmark::State& state, double budgetMs, Pass pass,
                 const std::string& what = {}) {
  const double start = MonotonicSeconds();
  for (auto _ : state) pass();
  const double spentMs = 1000 * (MonotonicSeconds() - start);
  if (state.iterations() > 0)
    AtMost(state, spentMs / static_cast<double>(state.iterations()), budgetMs, "ms", what);
}

}  // namespace bench_goal
