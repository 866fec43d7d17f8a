// Headless runs (automation.cpp): settings from the environment, scripted input, frame dumps.
// Never included outside platform/.
#pragma once

#include <string>

namespace kit {

struct HeadlessRun {
  bool headless = false;
  bool virtualClock = false;
  long frameLimit = 0;       // 0: no limit
  std::string frameDumpDirectory;
  long frameDumpEvery = 1;
  std::string drawJournalPath;
  std::string inputScriptPath;
  bool composeEveryFrame = false;  // no frame is found the same as the one shown
};
const HeadlessRun& Headless();  // read from the environment at first use and at each start
void ReadHeadlessSettings();
void StartHeadlessRun();        // loads the input script; called by StartupKit
void DeliverScriptedInput();    // the script lines whose time has come; called by PumpMessages
void NoteFramePresented();      // counts the frame and dumps it when asked
long FramesPresented();
bool FrameLimitReached();

}  // namespace kit
