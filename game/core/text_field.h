// Game text lives in fixed-size CP932 fields. Every copy into one is bounded, always terminated
// and never ends on a lone lead byte, so a cut never leaves half a double-byte character.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

// True for a byte that starts a double-byte CP932 character.
inline bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The length of at most maxBytes of text, shortened so it does not end inside a character.
inline std::size_t CharacterBoundary(const char* text, std::size_t maxBytes) {
  std::size_t at = 0;
  while (at < maxBytes && text[at] != '\0') {
    const std::size_t step = IsLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
    if (at + step > maxBytes || (step == 2 && text[at + 1] == '\0')) break;
    at += step;
  }
  return at;
}

// Copies text into a field of fieldSize bytes (terminator included); answers the bytes copied.
inline std::size_t CopyTextField(char* field, std::size_t fieldSize, const char* text) {
  if (fieldSize == 0) return 0;
  const std::size_t length = text ? CharacterBoundary(text, fieldSize - 1) : 0;
  if (length > 0) std::memmove(field, text, length);
  field[length] = '\0';
  return length;
}

template <std::size_t N>
std::size_t CopyTextField(char (&field)[N], const char* text) {
  return CopyTextField(field, N, text);
}

// Appends text to the field's current text, within the field's size.
template <std::size_t N>
std::size_t AppendTextField(char (&field)[N], const char* text) {
  const std::size_t used = strnlen(field, N - 1);
  return CopyTextField(field + used, N - used, text);
}

// True when the field holds exactly the given text.
template <std::size_t N>
bool FieldEquals(const char (&field)[N], const char* text) {
  return std::strncmp(field, text, N) == 0;
}

// A number written in game text (leading blanks skipped, 0 without digits). A number beyond what
// an int holds reads as the nearest end of the range, which every range check then refuses.
inline int NumberInText(const char* text) {
  if (!text) return 0;
  const long long value = std::strtoll(text, nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
