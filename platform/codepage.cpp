// Code pages: conversion between CP932 (the game's text), UTF-8 and UTF-16LE with iconv, and the
// character walk the archive reader uses on paths and names. The other name code pages an
// archive may declare (936, 949, 950, 1201, 1252) convert too, so its names can be read.
//
// iconv's "CP932" is used rather than "SHIFT_JIS": it maps 0x5C and 0x7E to the ASCII backslash
// and tilde (path separators survive) and knows the vendor rows game text uses.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/kit.h"
#include "platform/codepage.h"

namespace {

struct KnownCodePage {
  int codePage;
  const char* iconvName;
  std::size_t unitSize;  // of one code unit, which is also the width of the terminator
};

// The game's three first; the rest only name archives' contents.
constexpr KnownCodePage kKnownCodePages[] = {
    {kCodePageShiftJis, "CP932", 1},
    {kCodePageUtf8, "UTF-8", 1},
    {kCodePageUtf16, "UTF-16LE", 2},
    {1201, "UTF-16BE", 2},
    {1252, "CP1252", 1},
    {936, "CP936", 1},
    {949, "CP949", 1},
    {950, "CP950", 1},
};
constexpr int kCodePageCount = sizeof kKnownCodePages / sizeof kKnownCodePages[0];

int IndexOf(int codePage) {
  for (int index = 0; index < kCodePageCount; ++index)
    if (kKnownCodePages[index].codePage == codePage) return index;
  return -1;
}

const char* IconvName(int index) { return kKnownCodePages[index].iconvName; }

std::size_t UnitSize(int index) { return kKnownCodePages[index].unitSize; }

// iconv descriptors are not thread-safe, so each thread keeps its own, opened on first use.
class DescriptorCache {
 public:
  ~DescriptorCache() {
    for (auto& row : descriptors_)
      for (iconv_t descriptor : row.to)
        if (descriptor != kNone) iconv_close(descriptor);
  }
  iconv_t Get(int from, int to) {
    iconv_t& descriptor = descriptors_[from].to[to];
    if (descriptor == kNone) descriptor = iconv_open(IconvName(to), IconvName(from));
    if (descriptor != kNone) iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    return descriptor;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  struct Row {
    Row() {
      for (iconv_t& descriptor : to) descriptor = kNone;
    }
    iconv_t to[kCodePageCount];
  };
  Row descriptors_[kCodePageCount];
};

DescriptorCache& Descriptors() {
  thread_local DescriptorCache cache;
  return cache;
}

enum class Outcome { Done, Truncated, Invalid };

// Converts source into [out, out + capacity). A character cut off at the end of the source is
// dropped. An invalid sequence stops the conversion, or, when lenient, becomes '?'.
Outcome ConvertInto(std::string_view source, int from, int to, char* out, std::size_t capacity,
                    std::size_t* written, bool lenient) {
  *written = 0;
  iconv_t descriptor = Descriptors().Get(from, to);
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return Outcome::Invalid;
  char* in = const_cast<char*>(source.data());
  std::size_t inLeft = source.size();
  char* cursor = out;
  std::size_t outLeft = capacity;
  Outcome outcome = Outcome::Done;
  while (inLeft > 0) {
    if (iconv(descriptor, &in, &inLeft, &cursor, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      outcome = Outcome::Truncated;
      break;
    }
    if (errno == EINVAL) break;  // an incomplete character at the end
    if (!lenient) {
      outcome = Outcome::Invalid;
      break;
    }
    const std::size_t unit = UnitSize(from);
    const std::size_t replacementSize = UnitSize(to);
    if (outLeft < replacementSize) {
      outcome = Outcome::Truncated;
      break;
    }
    std::memset(cursor, 0, replacementSize);
    *cursor = '?';
    cursor += replacementSize;
    outLeft -= replacementSize;
    const std::size_t skipped = inLeft < unit ? inLeft : unit;
    in += skipped;
    inLeft -= skipped;
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  }
  *written = static_cast<std::size_t>(cursor - out);
  return outcome;
}

// The length in bytes of a terminated text, without its terminator.
std::size_t TextBytes(const void* text, int index) {
  const char* bytes = static_cast<const char*>(text);
  if (UnitSize(index) == 1) return std::strlen(bytes);
  std::size_t length = 0;
  for (;;) {
    std::uint16_t unit;
    std::memcpy(&unit, bytes + length, 2);
    if (unit == 0) return length;
    length += 2;
  }
}

// Whether the byte starts a double-byte character in a double-byte code page.
bool IsLeadByte(int codePage, unsigned char byte) {
  if (codePage == kCodePageShiftJis)
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return (codePage == 936 || codePage == 949 || codePage == 950) && byte >= 0x81 && byte <= 0xFE;
}

constexpr int kCodePageUtf16Be = 1201;
bool IsUtf16(int codePage) { return codePage == kCodePageUtf16 || codePage == kCodePageUtf16Be; }

unsigned ReadUtf8(const unsigned char* bytes, int* byteCount) {
  const unsigned lead = bytes[0];
  int extra = 0;
  unsigned code = lead;
  if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    code = lead & 0x07;
  } else if (lead >= 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    code = lead & 0x1F;
  }
  // A continuation byte is never 0, so the check also stops at the terminator.
  for (int i = 1; i <= extra; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) {
      *byteCount = 1;
      return lead;
    }
    code = (code << 6) | (bytes[i] & 0x3F);
  }
  *byteCount = 1 + extra;
  return code;
}

int WriteUtf8(unsigned char* out, unsigned code) {
  if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | ((code >> 18) & 0x07));
  out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  return 4;
}

std::uint16_t LoadUnit(const unsigned char* bytes, int codePage = kCodePageUtf16) {
  if (codePage == kCodePageUtf16Be) return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
  std::uint16_t unit;
  std::memcpy(&unit, bytes, 2);
  return unit;
}

void StoreUnit(unsigned char* out, unsigned unit, int codePage = kCodePageUtf16) {
  if (codePage == kCodePageUtf16Be) {
    out[0] = static_cast<unsigned char>(unit >> 8);
    out[1] = static_cast<unsigned char>(unit);
    return;
  }
  const std::uint16_t value = static_cast<std::uint16_t>(unit);
  std::memcpy(out, &value, 2);
}

}  // namespace

namespace kit {

bool ConvertText(std::string_view source, int fromCodePage, int toCodePage, std::string& out,
                 bool lenient) {
  out.clear();
  const int from = IndexOf(fromCodePage);
  const int to = IndexOf(toCodePage);
  if (from < 0 || to < 0) return false;
  // Four output bytes per input byte covers every pair (a CP932 byte gives at most 3 of UTF-8).
  out.resize(source.size() * 4 + 4);
  std::size_t written = 0;
  const Outcome outcome = ConvertInto(source, from, to, out.data(), out.size(), &written, lenient);
  out.resize(written);
  return outcome == Outcome::Done;
}

std::string Cp932ToUtf8(std::string_view text) {
  std::string out;
  ConvertText(text, kCodePageShiftJis, kCodePageUtf8, out, true);
  return out;
}

}  // namespace kit

int ConvertCodePage(const void* source, int sourceCodePage, void* destination,
                    std::size_t destinationSize, int destinationCodePage) {
  const int from = IndexOf(sourceCodePage);
  const int to = IndexOf(destinationCodePage);
  if (source == nullptr || destination == nullptr || from < 0 || to < 0) return -1;
  const std::size_t terminatorSize = UnitSize(to);
  if (destinationSize < terminatorSize) return -1;
  // The source is copied first: callers convert in place.
  const std::string text(static_cast<const char*>(source), TextBytes(source, from));
  char* out = static_cast<char*>(destination);
  std::size_t written = 0;
  const Outcome outcome =
      ConvertInto(text, from, to, out, destinationSize - terminatorSize, &written, false);
  std::memset(out + written, 0, terminatorSize);
  if (outcome == Outcome::Invalid) return -1;
  return static_cast<int>(written);
}

unsigned ReadCharCode(const void* text, int codePage, int* byteCount) {
  const unsigned char* bytes = static_cast<const unsigned char*>(text);
  int count = 0;
  unsigned code = 0;
  if (IsUtf16(codePage)) {
    code = LoadUnit(bytes, codePage);
    count = code == 0 ? 0 : 2;
    if (code >= 0xD800 && code <= 0xDBFF) {
      const unsigned low = LoadUnit(bytes + 2, codePage);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        count = 4;
      }
    }
  } else if (bytes[0] == 0) {
    count = 0;
  } else if (codePage == kCodePageUtf8) {
    code = ReadUtf8(bytes, &count);
  } else if (IsLeadByte(codePage, bytes[0]) && bytes[1] != 0) {
    code = (static_cast<unsigned>(bytes[0]) << 8) | bytes[1];
    count = 2;
  } else {
    code = bytes[0];
    count = 1;
  }
  if (byteCount != nullptr) *byteCount = count;
  return code;
}

int WriteCharCode(void* destination, unsigned code, int codePage) {
  unsigned char* out = static_cast<unsigned char*>(destination);
  if (IsUtf16(codePage)) {
    if (code < 0x10000) {
      StoreUnit(out, code, codePage);
      return 2;
    }
    const unsigned offset = code - 0x10000;
    StoreUnit(out, 0xD800 + ((offset >> 10) & 0x3FF), codePage);
    StoreUnit(out + 2, 0xDC00 + (offset & 0x3FF), codePage);
    return 4;
  }
  if (codePage == kCodePageUtf8) return WriteUtf8(out, code);
  if (code > 0xFF) {
    out[0] = static_cast<unsigned char>(code >> 8);
    out[1] = static_cast<unsigned char>(code);
    return 2;
  }
  out[0] = static_cast<unsigned char>(code);
  return 1;
}

unsigned UpperCaseAscii(unsigned code) {
  return code >= 'a' && code <= 'z' ? code - ('a' - 'A') : code;
}
