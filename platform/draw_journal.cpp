// The draw journal of headless runs: one line per draw operation, after the number of frames
// presented before it, so that two runs can be compared line by line.
#include "platform/draw_journal.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/automation.h"
#include "platform/headless_settings.h"
#include "platform/kit_phase.h"

namespace kit {
namespace {

std::FILE* journal = nullptr;

void CloseJournal() {
  if (journal != nullptr) std::fclose(journal);
  journal = nullptr;
}

}  // namespace

void JournalLine(const char* format, ...) {
  const std::string& path = Headless().drawJournalPath;
  if (path.empty() || format == nullptr) return;
  if (journal == nullptr) {
    journal = std::fopen(path.c_str(), "a");
    if (journal == nullptr) return;
    RegisterShutdownStep(&CloseJournal);
  }
  std::fprintf(journal, "%ld ", FramesPresented());
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(journal, format, arguments);
  va_end(arguments);
  std::fputc('\n', journal);
  std::fflush(journal);
}

}  // namespace kit
