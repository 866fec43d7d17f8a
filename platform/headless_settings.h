// The settings of headless runs, read from the environment (headless_settings.cpp).
// Never included outside platform/.
#pragma once

#include <string>

namespace kit {

struct HeadlessRun {
  bool headless = false;
  bool virtualClock = false;
  long frameLimit = 0;  // 0: no limit
  std::string frameDumpDirectory;
  long frameDumpEvery = 1;
  std::string drawJournalPath;
  std::string inputScriptPath;
  bool composeEveryFrame = false;  // every frame composed whole, none found the same as shown
};
const HeadlessRun& Headless();  // read from the environment at first use and at each start
void ReadHeadlessSettings();

// A whole decimal or 0x-prefixed hexadecimal number, the text and nothing else.
bool ParseLong(const std::string& text, long* value);
}  // namespace kit
