/*
 * Formats printf-style text into a std::string, first into a 512-byte stack buffer and, only when
 * the result is longer, a second time into a string of the exact size.
 */
#include "platform/format_text.h"

#include <cstdio>

namespace kit {

std::string FormatText(const char* format, std::va_list arguments) {
  std::va_list copy;
  // The first pass uses up its va_list, so it formats from a copy and leaves the arguments
  // untouched for the second pass.
  va_copy(copy, arguments);
  char small[512];  // most lines fit: no second pass
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) < sizeof small) return std::string(small, length);
  // One byte more for the terminator vsnprintf writes: a 600-character result needs 601 bytes, and
  // the resize then drops the terminator.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace kit
