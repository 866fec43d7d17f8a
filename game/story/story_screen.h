// The story screen's pass: the pointer, the window buttons, clicks, keys, a pending choice and
// the automatic advance. The script's line step (RunNextScriptLine in script/) follows it.
#pragma once

// One pass of the story screen (ScreenState 1), before the frame: answers the next ScreenState,
// which the main loop shows before it runs the script's line step.
int RunStoryPass();
// Whether the story may run its next script line now: nothing holds it (an effect's wait, a
// click wait, a pending choice), it has not gone back to the title, its window is shown and the
// story screen is still the one shown. Asked once a pass, by the script's line step, after the
// story pass; a chime that has stopped gives up its wait here.
bool StoryMayRunNextLine();
// The cursor's visibility, by the pass's pointer; first step of the story and backlog passes.
void UpdateCursorVisibility();
// Where the story's and the backlog's passes last read the pointer: the frame draws the custom
// cursor there, also in a pass whose screen (the title, a menu) read the pointer itself.
void StoryPointer(int* x, int* y);
