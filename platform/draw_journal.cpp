// The draw journal of headless runs: one line per draw operation, after the number of frames
// presented before it, so that two runs can be compared line by line.
#include "platform/draw_journal.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/automation.h"
#include "platform/window.h"

namespace kit {
namespace {

std::FILE* journal = nullptr;

void CloseJournal() {
  if (journal != nullptr) std::fclose(journal);
  journal = nullptr;
}

std::string FormatLine(const char* format, std::va_list arguments) {
  char line[512];
  std::va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(line, sizeof line, format, copy);
  va_end(copy);
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) < sizeof line) return std::string(line, length);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<std::size_t>(length));
  return text;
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
  WriteLine(FormatLine(format, arguments));
  va_end(arguments);
}

std::string NoteDraw(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::string text = FormatLine(format, arguments);
  va_end(arguments);
  WriteLine(text);
  return text;
}

}  // namespace kit
