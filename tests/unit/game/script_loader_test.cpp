// Reading scenario scripts: the unscrambling rule and what LoadScript leaves in the buffer.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/game_state.h"
#include "game/core/script_buffer.h"
#include "game/script/script.h"
#include "codec/script_codec.h"
#include "game/core/screen_switch.h"
#include "unit/game/work_dir.h"

namespace {

// One line as the decoder hands it over, with whether a line feed ended it; the defaulted == lets
// whole vectors be compared.
struct DecodedLine {
  std::string text;
  bool terminated;
  bool operator==(const DecodedLine&) const = default;
};

// Collects every line that DecodeScriptLines hands to its callback, in order.
std::vector<DecodedLine> Decode(const std::string& raw, ScriptShifts shifts) {
  std::vector<DecodedLine> lines;
  DecodeScriptLines(reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), shifts,
                    [&](std::string_view line, bool terminated) {
                      lines.push_back({std::string(line), terminated});
                    });
  return lines;
}

struct DecodeCase {
  const char* name;
  std::string raw;
  ScriptShifts shifts;
  std::vector<DecodedLine> lines;
};

// Shifts come as {elem, key}: a byte at an even position loses key and one at an odd position
// gains elem. With {1, 1}, 0x42 becomes 0x41, 0x09 becomes a line feed and 0x44 becomes 0x43. In
// the file "\x0B\n" with key 1, 0x0B becomes a line feed, so both lines come out empty and are
// dropped.
TEST(ScriptDecode, Table) {
  const DecodeCase cases[] = {
      {"blank lines are dropped", "A\n\n\nB\n", {}, {{"A", true}, {"B", true}}},
      {"CR LF reads as LF", "A\r\nBC\r\n", {}, {{"A", true}, {"BC", true}}},
      {"a CR elsewhere is a byte", "A\rB\n\r", {}, {{"A\rB", true}, {"\r", false}}},
      // key 0x10 and elem 0x20: 0x05 - 0x10 wraps to 0xF5, 0xF0 + 0x20 wraps to 0x10.
      {"8-bit wrap-around", "\x05\xF0\x41\n", {0x20, 0x10}, {{"\xF5\x10\x31", true}}},
      // Only the low byte of a shift counts.
      {"shifts beyond a byte", "\x05\xF0\n", {0x120, 0x310}, {{"\xF5\x10", true}}},
      // 0x09 at an odd position plus elem 1 is a line feed: the line ends there.
      {"a byte that decodes to LF", "\x42\x09\x44\n", {1, 1}, {{"A", true}, {"C", true}}},
      {"a line of only a decoded LF", "\x0B\n", {0, 1}, {}},
      {"no final line feed", "A\nBC", {}, {{"A", true}, {"BC", false}}},
      {"a raw 0x1A ends the file",
       "A\x1A"
       "B\nC\n",
       {},
       {{"A", false}}},
      {"0x1A at a line start",
       "A\n\x1A"
       "B\n",
       {},
       {{"A", true}}},
      // 0x1B - key 1 is a plain 0x1A: only the raw byte ends the file.
      {"a decoded 0x1A is a byte",
       "\x1B"
       "B\n",
       {1, 1},
       {{"\x1A"
         "C",
         true}}},
      {"empty file", "", {}, {}},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Decode(c.raw, c.shifts), c.lines) << c.name;
  }
}

// Encoding adds the key at even positions, so with key 1 a plain 0x09 at position 2 becomes a line
// feed and 0x19 becomes 0x1A; each such line is refused with the bad position reported.
TEST(ScriptDecode, EncodeRefusesWhatCannotBeReadBack) {
  struct Case {
    const char* name;
    std::string plain;
    ScriptShifts shifts;
    std::size_t badPosition;
  };
  const Case cases[] = {
      {"plain NUL", std::string("a\0b", 3), {}, 1},
      {"plain LF", "a\nb", {}, 1},
      {"scrambles to LF", "ab\x09", {0, 1}, 2},
      {"scrambles to 0x1A", "\x19", {0, 1}, 0},
      {"CR at the end", "ab\r", {}, 2},
  };
  // The output is seeded with "kept" and the position with 99 to show that a refused line appends
  // nothing and that the position is always written.
  for (const Case& c : cases) {
    std::string out = "kept";
    std::size_t bad = 99;
    EXPECT_FALSE(EncodeScriptLine(c.plain, c.shifts, out, &bad)) << c.name;
    EXPECT_EQ(bad, c.badPosition) << c.name;
    EXPECT_EQ(out, "kept") << c.name;
  }
  std::string out;
  EXPECT_TRUE(EncodeScriptLine("a\rb", {}, out, nullptr)) << "a CR inside a line is fine";
}

class LoadScriptTest : public ::testing::Test {
 protected:
  WorkDir dir;
  // elem 0x17 and key 0x35, registered in SetUp through MakeVector so that LoadScript unscrambles
  // with them.
  const ScriptShifts shifts{0x17, 0x35};
  // The t_scenario row gives wav.rvk5 a read-through line of 42; a script with no row gets 0.
  void SetUp() override {
    MakeVector(shifts.elem, shifts.key);
    RunSql("Description",
           "CREATE TABLE t_scenario (scriptName TEXT, currentLine INTEGER);"
           "INSERT INTO t_scenario VALUES ('./script/wav.rvk5', 42);");
  }
};

TEST_F(LoadScriptTest, StoresLinesAndReadThroughLine) {
  WriteScript("script/wav.rvk5", {"@@name,黒", "", "@@message,あ$emp$emp,normal"}, shifts);
  ScriptBuffer buffer;
  // The index starts at 9 to show that a load resets it to 0.
  buffer.lineIndex = 9;
  ASSERT_EQ(LoadScript("./script/wav.rvk5", buffer), 0);
  EXPECT_EQ(buffer.lineCount, 2);
  EXPECT_EQ(buffer.lineIndex, 0);
  EXPECT_STREQ(buffer.lines[0], "@@name,黒");
  EXPECT_STREQ(buffer.lines[1], "@@message,あ$emp$emp,normal");
  // Slots past the count, and out-of-range indexes such as -1 and 29999, all read as an empty
  // string.
  EXPECT_STREQ(buffer.lines[2], "");
  EXPECT_STREQ(buffer.lines[-1], "");
  EXPECT_STREQ(buffer.lines[29999], "");
  EXPECT_STREQ(buffer.nowScript, "./script/wav.rvk5");
  EXPECT_EQ(buffer.baseName, "wav.rvk5");
  EXPECT_EQ(ReadThroughLine, 42);
}

TEST_F(LoadScriptTest, LastLineWithoutLineEndIsStoredButNotCounted) {
  std::string bytes;
  EncodeScriptLine("A", shifts, bytes, nullptr);
  EncodeScriptLine("B", shifts, bytes, nullptr);
  // Drops the final byte, the line end of "B", so the last line is stored but not counted.
  bytes.pop_back();
  WriteBytes("script/tail.rvk5", bytes);
  ScriptBuffer buffer;
  ASSERT_EQ(LoadScript("./script/tail.rvk5", buffer), 0);
  EXPECT_EQ(buffer.lineCount, 1);
  EXPECT_STREQ(buffer.lines[1], "B");
  EXPECT_EQ(buffer.lines.Stored(), 2);
}

TEST_F(LoadScriptTest, ScriptWithoutRowStartsUnread) {
  WriteScript("script/other.rvk5", {"A"}, shifts);
  SetReadThroughLine(5);
  ScriptBuffer buffer;
  ASSERT_EQ(LoadScript("./script/other.rvk5", buffer), 0);
  EXPECT_EQ(ReadThroughLine, 0);
}

// A successful load comes first so that the failed one can be seen to empty the buffer and the
// script name while the screen and the read-through line stay as they were.
TEST_F(LoadScriptTest, MissingFileClearsBufferAndLeavesTheScreenToTheCaller) {
  WriteScript("script/wav.rvk5", {"A", "B"}, shifts);
  ScriptBuffer buffer;
  ASSERT_EQ(LoadScript("./script/wav.rvk5", buffer), 0);
  SetReadThroughLine(17);
  ShowScreen(1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadScript("./script/none.rvk5", buffer), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"あれ？スクリプト./script/none.rvk5を読み込めなかったよ"));
  EXPECT_EQ(ScreenState, 1);
  EXPECT_EQ(buffer.lineCount, 0);
  EXPECT_STREQ(buffer.lines[0], "");
  EXPECT_STREQ(buffer.nowScript, "");
  EXPECT_EQ(ReadThroughLine, 17);
}

// With no folder before the file name, the base name is empty while nowScript keeps the path as
// given.
TEST_F(LoadScriptTest, ShortPathGivesEmptyBaseName) {
  WriteScript("a.rvk5", {"A"}, shifts);
  ScriptBuffer buffer;
  ASSERT_EQ(LoadScript("a.rvk5", buffer), 0);
  EXPECT_EQ(buffer.baseName, "");
  EXPECT_STREQ(buffer.nowScript, "a.rvk5");
}

// Without the vector and Description databases the file is read unchanged, the read-through line
// is 0, errors are only printed, and neither file is created.
TEST(LoadScript, WithoutDatabasesReadsPlainTextAndCreatesNothing) {
  WorkDir dir;
  WriteBytes("plain.txt", "@@goto,start\n@@label start\n");
  ScriptBuffer buffer;
  testing::internal::CaptureStdout();
  ASSERT_EQ(LoadScript("plain.txt", buffer), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(buffer.lineCount, 2);
  EXPECT_STREQ(buffer.lines[1], "@@label start");
  EXPECT_EQ(ReadThroughLine, 0);
  EXPECT_TRUE(OutputHas(out, u8"error\n\n"));
  EXPECT_TRUE(OutputHas(out, u8"?シナリオの既読行数が取得できないね"));
  EXPECT_FALSE(std::filesystem::exists("vector"));
  EXPECT_FALSE(std::filesystem::exists("Description"));
}

// The line is cut before the character that would cross the limit, so the whole character and
// everything after it are dropped, and the next line still loads intact.
TEST(LoadScript, OverLongLinesAreCutOnACharacterBoundary) {
  WorkDir dir;
  // 1998 bytes of 'a', then a two-byte character that would straddle the 1999-byte limit.
  const std::string line = std::string(1998, 'a') + "黒" + "tail";
  WriteBytes("long.txt", line + "\nnext\n");
  ScriptBuffer buffer;
  ASSERT_EQ(LoadScript("long.txt", buffer), 0);
  EXPECT_EQ(std::string(buffer.lines[0]), std::string(1998, 'a'));
  EXPECT_STREQ(buffer.lines[1], "next");
  EXPECT_EQ(buffer.lineCount, 2);
}

// Five more lines than there are slots; the ones past the limit are neither stored nor counted,
// and the slot after the last one reads empty.
TEST(LoadScript, StopsAfterTheLastLineSlot) {
  WorkDir dir;
  std::string text;
  for (int i = 0; i < kScriptMaxLines + 5; ++i) text += "L" + std::to_string(i) + "\n";
  WriteBytes("many.txt", text);
  ScriptBuffer buffer;
  testing::internal::CaptureStdout();
  ASSERT_EQ(LoadScript("many.txt", buffer), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(buffer.lineCount, kScriptMaxLines);
  EXPECT_STREQ(buffer.lines[kScriptMaxLines - 1], "L29999");
  EXPECT_STREQ(buffer.lines[kScriptMaxLines], "");
}

// A name that leads to a device, a pipe or a folder is refused as a missing script is; a
// huge file is read only as far as a full script could reach.
TEST(LoadScript, RefusesWhatIsNotARegularFile) {
  // A device, a named pipe and a folder each give -1 and the same message as a missing file.
  WorkDir dir;
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  std::filesystem::create_directory("folder");
  for (const char* path : {"/dev/zero", "pipe", "folder"}) {
    ScriptBuffer buffer;
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadScript(path, buffer), -1) << path;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(OutputHas(out, u8"を読み込めなかったよ")) << path;
  }
}

TEST(LoadScript, AHugeFileIsReadOnlyAsFarAsAFullScript) {
  WorkDir dir;
  WriteBytes("huge.txt", "first\n");
  // resize_file extends the file to 8 GiB (8 << 30 bytes), and the loader is expected to stop at
  // its size limit while still keeping the first line.
  std::filesystem::resize_file("huge.txt", std::uintmax_t{8} << 30);  // sparse: no disk used
  ScriptBuffer buffer;
  testing::internal::CaptureStdout();
  ASSERT_EQ(LoadScript("huge.txt", buffer), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"スクリプトが60030000バイトを超えたから、そこで止めるね"));
  EXPECT_STREQ(buffer.lines[0], "first");
}

}  // namespace
