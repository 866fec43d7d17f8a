// Trace lines and the kit log.
//
// Trace text is CP932 (the game's literals); standard output gets it as UTF-8, flushed at each
// line end so a reader of a pipe sees every finished line at once. The kit log is "Log.txt" in
// the working directory: it is started afresh by the first line of a run and written only while
// the log is enabled (it is enabled until EnableKitLog(0)).
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/kit.h"
#include "platform/codepage.h"
#include "platform/format_text.h"

namespace {

std::mutex logMutex;
bool logEnabled = true;
bool logStarted = false;  // the file was already started afresh in this run
std::FILE* logFile = nullptr;

void CloseLogLocked() {
  if (logFile != nullptr) (void)std::fclose(logFile);  // each line was flushed as written
  logFile = nullptr;
}

}  // namespace

void Trace(const char* format, ...) {
  if (format == nullptr) return;
  std::va_list arguments;
  va_start(arguments, format);
  const std::string text = kit::FormatText(format, arguments);
  va_end(arguments);
  const std::string utf8 = kit::Cp932ToUtf8(text);
  (void)std::fwrite(utf8.data(), 1, utf8.size(), stdout);  // a lost trace line has no one to tell
  if (utf8.find('\n') != std::string::npos) std::fflush(stdout);
}

int EnableKitLog(int enable) {
  std::lock_guard lock(logMutex);
  logEnabled = enable != 0;
  if (!logEnabled) CloseLogLocked();
  return 0;
}

void KitLogText(const char* text) {
  if (text == nullptr) return;
  std::lock_guard lock(logMutex);
  if (!logEnabled) return;
  if (logFile == nullptr) {
    logFile = std::fopen("Log.txt", logStarted ? "ab" : "wb");
    if (logFile == nullptr) return;
    logStarted = true;
  }
  const std::string utf8 = kit::Cp932ToUtf8(text);
  (void)std::fwrite(utf8.data(), 1, utf8.size(), logFile);  // as a trace line
  std::fflush(logFile);
}
