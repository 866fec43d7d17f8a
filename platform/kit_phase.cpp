// The kit's phase and the steps its end runs.
#include "platform/kit_phase.h"

#include <algorithm>
#include <vector>

namespace kit {
namespace {

Phase phase = Phase::NotStarted;

// Made at first use: modules register their steps while the program loads.
std::vector<void (*)()>& ShutdownSteps() {
  static std::vector<void (*)()> steps;
  return steps;
}

}  // namespace

Phase CurrentPhase() { return phase; }
void SetPhase(Phase next) { phase = next; }

void RegisterShutdownStep(void (*step)()) {
  auto& steps = ShutdownSteps();
  if (std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
}

void RunShutdownSteps() {
  auto& steps = ShutdownSteps();
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) (*step)();
}

}  // namespace kit
