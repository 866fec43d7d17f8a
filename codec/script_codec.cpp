/*
 * Scrambles and unscrambles script bytes by their position within a line. Encoding adds key at
 * even positions and subtracts elem at odd ones, and decoding does the reverse. DecodeScriptLines
 * walks a raw buffer, splits it into lines and passes each non-empty line to the sink.
 * EncodeScriptLine scrambles one line and refuses any byte the decoder would misread.
 */
#include "codec/script_codec.h"

namespace {

constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kEndOfFileMark = 0x1A;  // ends a file read in text mode

}  // namespace

unsigned char DecodeScriptByte(unsigned char raw, std::size_t position, ScriptShifts shifts) {
  const unsigned key = static_cast<unsigned>(shifts.key);
  const unsigned elem = static_cast<unsigned>(shifts.elem);
  // The arithmetic wraps when it is cut to 8 bits, so only the low bytes of key and elem count.
  // For example, with key 3 the raw byte 0x01 at position 0 gives 0xFE, and with elem 5 the raw
  // byte 0xFE at position 1 gives 0x03.
  return static_cast<unsigned char>(position % 2 == 0 ? raw - key : raw + elem);
}

unsigned char EncodeScriptByte(unsigned char plain, std::size_t position, ScriptShifts shifts) {
  const unsigned key = static_cast<unsigned>(shifts.key);
  const unsigned elem = static_cast<unsigned>(shifts.elem);
  return static_cast<unsigned char>(position % 2 == 0 ? plain + key : plain - elem);
}

void DecodeScriptLines(const unsigned char* data, std::size_t size, ScriptShifts shifts,
                       const ScriptLineSink& sink) {
  std::string line;
  line.reserve(256);
  const auto endLine = [&] {
    if (!line.empty()) sink(line, true);
    line.clear();
  };
  for (std::size_t at = 0; at < size; ++at) {
    const unsigned char raw = data[at];
    if (raw == kEndOfFileMark) break;
    if (raw == kLineFeed) {
      endLine();
      continue;
    }
    // A CR directly followed by LF is dropped without changing the line's length, so the next byte
    // keeps its parity. A lone CR, or one that is the buffer's last byte, is unscrambled like any
    // other byte.
    if (raw == kCarriageReturn && at + 1 < size && data[at + 1] == kLineFeed) continue;
    // The position is the number of bytes kept for this line so far, not the offset in the buffer.
    const unsigned char plain = DecodeScriptByte(raw, line.size(), shifts);
    if (plain == kLineFeed) {
      endLine();
      continue;
    }
    line.push_back(static_cast<char>(plain));
  }
  // A trailing line with no line end is still delivered, flagged as unterminated.
  if (!line.empty()) sink(line, false);
}

bool EncodeScriptLine(std::string_view plainLine, ScriptShifts shifts, std::string& out,
                      std::size_t* badPosition) {
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < plainLine.size(); ++i) {
    const auto plain = static_cast<unsigned char>(plainLine[i]);
    const unsigned char raw = EncodeScriptByte(plain, i, shifts);
    const bool last = i + 1 == plainLine.size();
    // Each refused case mirrors a decoder rule: a raw LF ends the line and a raw 0x1A ends the
    // file. A raw CR as the last byte would be dropped because the appended LF follows it, and a
    // plain LF would end the line after decoding.
    const bool unreadable = plain == 0x00 || plain == kLineFeed || raw == kLineFeed ||
                            raw == kEndOfFileMark || (last && raw == kCarriageReturn);
    if (unreadable) {
      // This removes the bytes appended for this line, so a refused line leaves out exactly as it
      // was.
      out.resize(start);
      if (badPosition) *badPosition = i;
      return false;
    }
    out.push_back(static_cast<char>(raw));
  }
  out.push_back(static_cast<char>(kLineFeed));
  return true;
}
