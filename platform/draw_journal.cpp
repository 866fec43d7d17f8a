// The draw journal of headless runs: one line per draw operation, after the number of frames
// presented before it, so that two runs can be compared line by line.
#include "platform/draw_journal.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/automation.h"
#include "platform/format_text.h"
#include "platform/headless_settings.h"
#include "platform/kit_phase.h"
#include "platform/window.h"

namespace kit {
namespace {

std::FILE* journal = nullptr;

void CloseJournal() {
  if (journal != nullptr) (void)std::fclose(journal);  // each line was flushed as written
  journal = nullptr;
}

void WriteLine(const std::string& text) {
  const std::string& path = Headless().drawJournalPath;
  if (path.empty()) return;
  if (journal == nullptr) {
    journal = std::fopen(path.c_str(), "a");
    if (journal == nullptr) return;
    RegisterShutdownStep(&CloseJournal);
  }
  std::fprintf(journal, "%ld %s\n", FramesPresented(), text.c_str());
  std::fflush(journal);
}

}  // namespace

void JournalLine(const char* format, ...) {
  if (Headless().drawJournalPath.empty() || format == nullptr) return;
  std::va_list arguments;
  va_start(arguments, format);
  WriteLine(FormatText(format, arguments));
  va_end(arguments);
}

std::string NoteDraw(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::string text = FormatText(format, arguments);
  va_end(arguments);
  WriteLine(text);
  return text;
}

}  // namespace kit
