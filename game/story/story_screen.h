// The story screen's pass: the pointer, the window buttons, clicks, keys, a pending choice, the
// automatic advance and at most one script line.
#pragma once

// One pass of the story screen (ScreenState 1), before the frame.
void RunStoryPass();
// The cursor's visibility; first step of the story and backlog passes.
void UpdateCursorVisibility();
