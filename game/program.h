// The program on top of the folders: the run, the set-up after the kit has started, the main
// loop and the frame of each pass.
#pragma once

int GameMain();       // the whole run; 0 after a normal end or Cancel, -1 when it cannot run
void InitAfterKit();  // the set-up once the kit has started
void RunMainLoop();   // until the window closes, Escape in the story or the game ends
// The story screen's step of one pass: the story pass, the screen it answers shown (so a screen
// it opened keeps the script's line from running), then the script's line step and its answer.
void StepStoryScreen();
// The frame of one pass for the ScreenState its step left: drawn in its fixed order, presented,
// then the save thumbnail, a pending screenshot and the pressed button's image.
void ComposeFrame();
