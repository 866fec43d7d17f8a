// rvk5script: writes and reads scenario script files.
//
//   encode: a UTF-8 scenario text becomes a scrambled CP932 script file.
//   decode: a scrambled script file becomes UTF-8 text again, one stored line per text line.
//
// The scramble is the game's own (codec/script_codec.h), so what this tool writes is exactly what
// the game reads.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codec/script_codec.h"
#include "platform/kit.h"

namespace {

constexpr int kMaxLines = 30000;
// CP932 bytes of one line, without its line end.
constexpr std::size_t kMaxLineBytes = 1999;

const char kUsage[] =
    "usage: rvk5script encode --elem N --key N INPUT.txt OUTPUT.rvk5\n"
    "       rvk5script decode --elem N --key N INPUT.rvk5 OUTPUT.txt\n"
    "\n"
    "encode  turns a UTF-8 scenario text (LF or CR LF line ends, an optional BOM) into a\n"
    "        script file: every line converted to CP932 and scrambled with elem and key.\n"
    "        Blank lines are kept as line ends (the game skips them). A line that cannot\n"
    "        be written is refused with its line number: text with no CP932 form, a NUL\n"
    "        byte, more than 1999 bytes in CP932, or a byte whose scrambled form the file\n"
    "        format cannot carry (a line feed, 0x1A, or a carriage return at the end of the\n"
    "        line; change the text or choose another elem and key). More than 30000\n"
    "        non-blank lines are refused too. Nothing is written when a line is refused.\n"
    "decode  turns a script file back into UTF-8 text, one line per line the game stores\n"
    "        (blank lines are not part of a script file's content). OUTPUT may be '-' for\n"
    "        standard output.\n"
    "\n"
    "elem, key  the two values of table m_pass in the data tree's \"vector\" database\n"
    "           (integers; only their low 8 bits count). Even positions of a line are\n"
    "           stored as plain + key, odd positions as plain - elem.\n"
    "\n"
    "Exit status: 0 done, 1 refused or unreadable input, 2 wrong command line.\n";

// haveElem and haveKey record that each value was given, because both are required whatever shifts
// holds by default.
struct Options {
  std::string mode;
  ScriptShifts shifts;
  bool haveElem = false;
  bool haveKey = false;
  std::string input;
  std::string output;
};

// Base 0 takes decimal, 0x hex and leading-0 octal ("0x1F" is 31, "010" is 8). Empty text,
// trailing characters such as "12a", and values outside int are refused.
bool ParseInt(const char* text, int* value) {
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) {
    return false;
  }
  *value = static_cast<int>(parsed);
  return true;
}

// 0 parsed, 1 help shown, 2 usage error.
int ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help is shown as soon as it is met. An error in an earlier argument has already returned 2.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 1;
    }
    if (arg == "--elem" || arg == "--key") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "rvk5script: %s needs a value\n", argv[i]);
        return 2;
      }
      // A repeated --elem or --key overwrites the earlier value.
      int* target = arg == "--elem" ? &options.shifts.elem : &options.shifts.key;
      if (!ParseInt(argv[++i], target)) {
        std::fprintf(stderr, "rvk5script: %s is not an integer: %s\n", argv[i - 1], argv[i]);
        return 2;
      }
      (arg == "--elem" ? options.haveElem : options.haveKey) = true;
      continue;
    }
    // Options may stand anywhere; the remaining words are mode, input and output in that order.
    positional.emplace_back(arg);
  }
  if (positional.size() != 3 || (positional[0] != "encode" && positional[0] != "decode") ||
      !options.haveElem || !options.haveKey) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  options.mode = positional[0];
  options.input = positional[1];
  options.output = positional[2];
  return 0;
}

// Reads in 64 KiB chunks until fread returns zero. bytes is cleared only once the file has opened.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    std::fprintf(stderr, "rvk5script: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bytes.clear();
  char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  const bool ok = !std::ferror(file);
  (void)std::fclose(file);  // only read: ferror above tells whether the bytes came
  if (!ok) std::fprintf(stderr, "rvk5script: cannot read %s\n", path.c_str());
  return ok;
}

// "-" goes straight to standard output. Otherwise the bytes go to path.tmp, which is renamed onto
// path only after a full write and a clean close, so a failed write never leaves a partial file
// under path.
bool WriteFile(const std::string& path, const std::string& bytes) {
  if (path == "-") return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "rvk5script: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "rvk5script: cannot write %s\n", path.c_str());
    (void)std::remove(temporary.c_str());  // may not exist; the failure is told above
    return false;
  }
  return true;
}

// The buffer of three times plus four serves both directions: UTF-8 to CP932 only shrinks, and
// CP932 to UTF-8 at most triples.
bool ToCodePage(const std::string& text, int from, int to, std::string& out) {
  out.assign(text.size() * 3 + 4, '\0');
  const int written = ConvertCodePage(text.c_str(), from, out.data(), out.size(), to);
  if (written < 0) return false;
  out.resize(static_cast<std::size_t>(written));
  return true;
}

int Encode(const Options& options) {
  std::string text;
  if (!ReadFile(options.input, text)) return 1;
  // A UTF-8 BOM is dropped only at the very start.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

  std::string script;
  int lineNumber = 0;
  int storedLines = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Only one trailing CR is removed, so CR LF and LF lines come out the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The converter is handed a C string, so a NUL would silently cut the line instead of failing
    // the conversion.
    if (line.find('\0') != std::string::npos) {
      std::fprintf(stderr, "rvk5script: line %d: a NUL byte cannot be stored\n", lineNumber);
      return 1;
    }
    std::string plain;
    if (!ToCodePage(line, kCodePageUtf8, kCodePageShiftJis, plain)) {
      std::fprintf(stderr, "rvk5script: line %d: the text has no CP932 form\n", lineNumber);
      return 1;
    }
    if (plain.size() > kMaxLineBytes) {
      std::fprintf(stderr, "rvk5script: line %d: %zu bytes in CP932, at most %zu fit\n", lineNumber,
                   plain.size(), kMaxLineBytes);
      return 1;
    }
    // Because of the &&, blank lines never advance storedLines.
    if (!plain.empty() && ++storedLines > kMaxLines) {
      std::fprintf(stderr, "rvk5script: line %d: a script holds at most %d lines\n", lineNumber,
                   kMaxLines);
      return 1;
    }
    // Blank lines also pass through here so their line end is kept. bad is the zero-based index of
    // the failing plain byte, reported one-based: "ab\t" with key 1 reports byte 3 (0x09).
    std::size_t bad = 0;
    if (!EncodeScriptLine(plain, options.shifts, script, &bad)) {
      std::fprintf(stderr,
                   "rvk5script: line %d: byte %zu (0x%02X) cannot be carried with these elem "
                   "and key\n",
                   lineNumber, bad + 1, static_cast<unsigned char>(plain[bad]));
      return 1;
    }
  }
  // Nothing is written until every line has passed, so any refusal above leaves no output file.
  return WriteFile(options.output, script) ? 0 : 1;
}

int Decode(const Options& options) {
  std::string bytes;
  if (!ReadFile(options.input, bytes)) return 1;
  std::string text;
  int lineNumber = 0;
  bool failed = false;
  // The callback runs once per stored line. After a failure it ignores the remaining lines, since
  // it cannot stop the decoder.
  DecodeScriptLines(
      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), options.shifts,
      [&](std::string_view line, bool terminated) {
        if (failed) return;
        ++lineNumber;
        std::string plain(line);
        std::string utf8;
        // A NUL or a failed conversion most often means the shifts do not match the file, so both
        // give the same message.
        if (plain.find('\0') != std::string::npos ||
            !ToCodePage(plain, kCodePageShiftJis, kCodePageUtf8, utf8)) {
          std::fprintf(stderr, "rvk5script: line %d: not CP932 text (wrong elem or key?)\n",
                       lineNumber);
          failed = true;
          return;
        }
        // Over-long and unterminated lines only draw a warning and are still written out.
        if (plain.size() > kMaxLineBytes) {
          std::fprintf(stderr, "rvk5script: line %d: longer than the game reads\n", lineNumber);
        }
        if (!terminated) {
          std::fprintf(stderr, "rvk5script: line %d: has no line end\n", lineNumber);
        }
        // Every line gets LF alone, whatever line ends the encoded text had.
        text += utf8;
        text += '\n';
      });
  if (failed) return 1;
  if (lineNumber > kMaxLines) {
    std::fprintf(stderr, "rvk5script: %d lines; the game reads the first %d\n", lineNumber,
                 kMaxLines);
  }
  return WriteFile(options.output, text) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = ParseOptions(argc, argv, options);
  if (parsed == 1) return 0;
  if (parsed != 0) return 2;
  // ParseOptions accepts only encode or decode, so every mode other than encode is decode.
  return options.mode == "encode" ? Encode(options) : Decode(options);
}
