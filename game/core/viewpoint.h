// The viewpoint the story is told from. The message window's buttons choose their skin and
// pictures by it (story/), the battle overlay is drawn only in the battle view (scene/), and the
// save keeps it; story/'s SetViewpoint changes it through these two verbs.
#pragma once

#include <cstdint>

extern const std::int32_t& Viewpoint;  // 0..3; 3 is the battle view without a frame
inline constexpr int kBattleViewpoint = 3;
inline constexpr int kViewpointCount = 4;

// Takes a viewpoint 0..3 and traces it; any other is traced as missing and changes nothing.
// Answers whether the viewpoint was taken.
bool ChangeViewpoint(int viewpoint);
// Back to viewpoint 0 without a trace (a fresh message window).
void ResetViewpoint();
