// The story screen's pass: the pointer, the window buttons, clicks, keys, a pending choice and
// the automatic advance. The script's line step (RunNextScriptLine in script/) follows it.
#pragma once

// One pass of the story screen (ScreenState 1), before the frame; answers whether nothing holds
// the story, so the main loop runs the script's next line after it.
bool RunStoryPass();
// The cursor's visibility; first step of the story and backlog passes.
void UpdateCursorVisibility();
