// The script tool: what it writes is what the game reads, and what it refuses it names.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "game/script/script.h"
#include "codec/script_codec.h"
#include "platform/kit.h"
#include "unit/game/work_dir.h"
#include "game/core/script_buffer.h"

namespace {

// Path of the tool under test, joined from the build's binary folder macro.
const std::string kTool = VELQUOR_BINARY_DIR "/tools/rvk5script";

// status is the tool's exit code, or -1 when it did not exit normally (for example, killed by a
// signal); errors holds everything it wrote to standard error.
struct ToolRun {
  int status;
  std::string errors;
};

ToolRun RunTool(const std::string& arguments) {
  // Standard error goes to tool_errors.txt in the current folder and is read back after the run;
  // standard output is left alone.
  const std::string command = kTool + " " + arguments + " 2>tool_errors.txt";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes("tool_errors.txt")};
}

std::string Shifts(ScriptShifts shifts) {
  return "--elem " + std::to_string(shifts.elem) + " --key " + std::to_string(shifts.key);
}

// Three UTF-8 bytes per CP932 byte is enough: a one-byte half-width katakana becomes three bytes,
// and a two-byte character becomes at most three. An unconvertible input gives an empty string.
std::string Utf8Of(const std::string& cp932) {
  std::string out(cp932.size() * 3 + 1, '\0');
  const int written =
      ConvertCodePage(cp932.c_str(), kCodePageShiftJis, out.data(), out.size(), kCodePageUtf8);
  if (written < 0) return {};
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// CP932 is never longer than the UTF-8 of the same text (ASCII 1 to 1, katakana 3 to 1, others 3
// to 2), so size plus one fits. Failure gives an empty string.
std::string Cp932Of(const std::string& utf8) {
  std::string out(utf8.size() + 1, '\0');
  const int written =
      ConvertCodePage(utf8.c_str(), kCodePageUtf8, out.data(), out.size(), kCodePageShiftJis);
  out.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
  return out;
}

// A random CP932 character that has a Unicode form: ASCII, half-width katakana or double-byte.
std::string RandomCharacter(std::mt19937& random) {
  while (true) {
    std::string character;
    // Case 0 gives 0x20..0x7E, case 1 gives 0xA1..0xDF, and the default gives lead 0x81..0x9F or
    // 0xE0..0xEF with trail 0x40..0xFB, where 0x7F is moved to 0x80.
    switch (random() % 3) {
      case 0:
        character = std::string(1, static_cast<char>(0x20 + random() % 0x5F));
        break;
      case 1:
        character = std::string(1, static_cast<char>(0xA1 + random() % 0x3F));
        break;
      default: {
        const auto lead =
            static_cast<int>(random() % 2 ? 0x81 + random() % 0x1F : 0xE0 + random() % 0x10);
        auto trail = static_cast<int>(0x40 + random() % 0xBC);
        if (trail == 0x7F) trail = 0x80;
        character = {static_cast<char>(lead), static_cast<char>(trail)};
      }
    }
    // Codes inside those ranges with no Unicode form fail the conversion and are drawn again.
    if (!Utf8Of(character).empty()) return character;
  }
}

TEST(Rvk5Script, RandomTextRoundTripsThroughTheGameLoader) {
  // A fixed seed makes every run draw the same texts and shifts.
  std::mt19937 random(20261212);
  int written = 0;
  // Short texts, so that most shift pairs can carry them and both outcomes are seen.
  for (int round = 0; round < 30; ++round) {
    WorkDir dir;
    const ScriptShifts shifts{static_cast<int>(random() % 256), static_cast<int>(random() % 256)};
    std::vector<std::string> lines;
    std::string text;
    for (int i = 0; i < 8; ++i) {
      std::string line;
      // One to twelve characters, so no line is blank, and each of the eight lines is stored.
      const int length = 1 + static_cast<int>(random() % 12);
      for (int c = 0; c < length; ++c) line += RandomCharacter(random);
      // Some characters have two CP932 codes; the text's own one is what the tool writes.
      lines.push_back(Cp932Of(Utf8Of(line)));
      // Odd lines end in CR LF and even lines in LF, so both line ends are read. The text is
      // always newline-terminated.
      text += Utf8Of(line) + (i % 2 ? "\r\n" : "\n");
    }
    WriteBytes("in.txt", text);
    const ToolRun encoded = RunTool("encode " + Shifts(shifts) + " in.txt out.rvk5");
    if (encoded.status == 1) {
      // A refusal names a line that indeed cannot be carried with these shifts.
      const std::size_t at = encoded.errors.find("line ");
      ASSERT_NE(at, std::string::npos) << encoded.errors;
      // The number right after "line " (five characters) is the tool's one-based line number.
      const int lineNumber = std::stoi(encoded.errors.substr(at + 5));
      ASSERT_GE(lineNumber, 1);
      std::string ignored;
      // The refused line must also fail when fed straight to the codec, and the refusal must leave
      // no output file.
      EXPECT_FALSE(EncodeScriptLine(lines[lineNumber - 1], shifts, ignored, nullptr));
      EXPECT_FALSE(std::filesystem::exists("out.rvk5"));
      continue;
    }
    ASSERT_EQ(encoded.status, 0) << encoded.errors;
    ++written;

    // Called with the same elem and key the tool used before LoadScript reads the file.
    MakeVector(shifts.elem, shifts.key);
    ScriptBuffer buffer;
    // Anything LoadScript prints to standard output is captured and dropped.
    testing::internal::CaptureStdout();
    ASSERT_EQ(LoadScript("out.rvk5", buffer), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(buffer.lineCount, static_cast<int>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(buffer.lines[i], lines[i]) << i;

    // decode ends every line with LF alone, so the expected text uses "\n" even for lines that
    // came in with CR LF.
    const ToolRun decoded = RunTool("decode " + Shifts(shifts) + " out.rvk5 back.txt");
    ASSERT_EQ(decoded.status, 0) << decoded.errors;
    std::string expected;
    for (const std::string& line : lines) expected += Utf8Of(line) + "\n";
    EXPECT_EQ(ReadBytes("back.txt"), expected);
  }
  // Over the 30 rounds, at least one text must be written and at least one refused.
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 30);
}

TEST(Rvk5Script, RefusesWithTheLineNumber) {
  WorkDir dir;
  // Traced cases: the emoji has no CP932 form; "ab\t" with key 1 puts 0x09 at even position 2,
  // which becomes 0x09 + 1 = 0x0A, a line feed, at byte 3; 0x1A with key 0 stays 0x1A; a NUL is
  // refused; 2000 bytes exceed the 1999 limit.
  struct Case {
    const char* name;
    std::string text;
    const char* shifts;
    const char* message;
  } const cases[] = {
      {"no CP932 form", "ok\n\xF0\x9F\x98\x80\n", "--elem 0 --key 0", "line 2:"},
      {"scrambles to LF", "ok\nab\x09\n", "--elem 0 --key 1", "line 2: byte 3"},
      {"0x1A", "\x1A\n", "--elem 0 --key 0", "line 1: byte 1"},
      {"NUL", std::string("a\0b\n", 4), "--elem 0 --key 0", "line 1:"},
      {"too long", std::string(2000, 'a') + "\n", "--elem 0 --key 0", "line 1:"},
  };
  for (const Case& c : cases) {
    WriteBytes("in.txt", c.text);
    const ToolRun run = RunTool(std::string("encode ") + c.shifts + " in.txt out.rvk5");
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << ": " << run.errors;
    EXPECT_FALSE(std::filesystem::exists("out.rvk5")) << c.name;
  }
  // Giving only --elem is a command-line error with status 2, not a refusal.
  EXPECT_EQ(RunTool("encode --elem 1 in.txt out.rvk5").status, 2) << "key missing";
  EXPECT_EQ(RunTool("--help").status, 0);
}

}  // namespace
