// Headless runs (automation.cpp): scripted input, frame counts and frame dumps.
// Never included outside platform/.
#pragma once

namespace kit {

void StartHeadlessRun();      // loads the input script; called by StartupKit
void DeliverScriptedInput();  // the script lines whose time has come; called by PumpMessages
void NoteFramePresented();    // counts the frame and dumps it when asked
long FramesPresented();
bool FrameLimitReached();

}  // namespace kit
