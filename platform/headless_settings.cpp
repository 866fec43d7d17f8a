// The environment settings that let tests, CI and benchmarks run the kit without a screen, a
// player or a real clock.
//
//   VELQUOR_HEADLESS=1          offscreen video, software renderer, no vsync
//   VELQUOR_VIRTUAL_CLOCK=1     sleeps and the vsync wait advance a counter instead of waiting
//   VELQUOR_INPUT_SCRIPT=file   timed key, mouse, wheel and window events (automation.cpp)
//   VELQUOR_FRAME_LIMIT=n       PumpMessages answers -1 once n frames were presented
//   VELQUOR_FRAME_DUMP=dir      every presented frame written there as frame_<n>.png
//   VELQUOR_FRAME_DUMP_EVERY=k  only every k-th frame (n = k, 2k, ...)
//   VELQUOR_DRAW_JOURNAL=file   one line per draw operation appended to the file
//   VELQUOR_COMPOSE_EVERY_FRAME=1  every frame is composed whole and presented, a still one too
#include "platform/headless_settings.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace kit {
namespace {

HeadlessRun settings;
bool settingsRead = false;

bool Flag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

std::string Text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

bool ParseLong(const std::string& text, long* value) {
  int base = 10;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    begin += 2;
  }
  const auto [ptr, ec] = std::from_chars(begin, end, *value, base);
  return ec == std::errc() && ptr == end && begin != end;
}

void ReadHeadlessSettings() {
  settings = HeadlessRun{};
  settings.headless = Flag("VELQUOR_HEADLESS");
  settings.virtualClock = Flag("VELQUOR_VIRTUAL_CLOCK");
  long value = 0;
  if (ParseLong(Text("VELQUOR_FRAME_LIMIT"), &value) && value > 0) settings.frameLimit = value;
  settings.frameDumpDirectory = Text("VELQUOR_FRAME_DUMP");
  if (ParseLong(Text("VELQUOR_FRAME_DUMP_EVERY"), &value) && value > 0)
    settings.frameDumpEvery = value;
  settings.drawJournalPath = Text("VELQUOR_DRAW_JOURNAL");
  settings.composeEveryFrame = Flag("VELQUOR_COMPOSE_EVERY_FRAME");
  settings.inputScriptPath = Text("VELQUOR_INPUT_SCRIPT");
  settingsRead = true;
}

const HeadlessRun& Headless() {
  if (!settingsRead) ReadHeadlessSettings();
  return settings;
}

}  // namespace kit
