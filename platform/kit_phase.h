// The kit's phase and the steps its end runs (kit_phase.cpp). Every module reads the phase
// here; only the life cycle (life_cycle.cpp) changes it. Never included outside platform/.
#pragma once

namespace kit {

enum class Phase { NotStarted, Running, Ended };
Phase CurrentPhase();
inline bool Running() { return CurrentPhase() == Phase::Running; }
inline bool Ended() { return CurrentPhase() == Phase::Ended; }
void SetPhase(Phase phase);

// Steps run by ShutdownKit, last registered first, while the renderer still exists: modules
// free their textures there.
void RegisterShutdownStep(void (*step)());
void RunShutdownSteps();

}  // namespace kit
