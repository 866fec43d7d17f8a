// The resume record: the '@' key's file, byte for byte, and its reader, which takes the file as
// outside input and replays the script up to the stored line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "game/core/script_buffer.h"
#include "game/saves/save_data.h"
#include "game/script/script.h"
#include "game/story/message_window.h"
#include "tests/unit/game/save_fixture.h"

namespace {

class ResumeRecordTest : public SaveFixture {
 protected:
  void SetUp() override {
    SaveFixture::SetUp();
    StartKit();
  }

  // A record file: the line little-endian, then the texts at their offsets.
  static std::string Record(std::int32_t line, const std::string& script,
                            const std::string& speaker = "", std::size_t size = kResumeFileSize) {
    std::string bytes(kResumeFileSize, '\0');
    const auto bits = static_cast<std::uint32_t>(line);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(bits >> (8 * i));
    bytes.replace(kResumeScriptOffset, script.size(), script);
    bytes.replace(kResumeSpeakerOffset, speaker.size(), speaker);
    bytes.resize(size);
    return bytes;
  }

  // The story as the title leaves it before the '@' key.
  static void StoryElsewhere() {
    ASSERT_EQ(LoadStoryScript(kScript), 0);
    JumpToScriptLine(2);
    ShowMessage("誰か", "タイトルの前");
  }
};

TEST_F(ResumeRecordTest, TheAtKeyWritesTheLayoutTheReaderExpects) {
  StoryAt(0x0103);  // line 0x0102: the bytes 02 01 00 00
  ShowMessage("リコ", "三行目");
  ASSERT_TRUE(SaveToSlot(0));
  const std::string expected = Record(0x0102, kScript, "リコ");
  EXPECT_EQ(ReadBytes("save/save00.dat"), expected);
  EXPECT_FALSE(std::filesystem::exists("save/save00.dat.tmp"));
  EXPECT_EQ(ResumeRecord.line, 0x0102);
  EXPECT_EQ(ResumeRecord.thumbnailPath, "   ");
  EXPECT_EQ(QueryInt("Description", "SELECT count(*) FROM t_save WHERE line <> 0"), 0)
      << "no slot row is written";
}

TEST_F(ResumeRecordTest, ReplaysUpToTheStoredLineAndGoesOnAfterIt) {
  WriteBytes("save/save00.dat", Record(5, kScript, "リコ"));
  StoryElsewhere();
  ASSERT_EQ(ResumeFromFile(), 1);
  EXPECT_EQ(TheScriptBuffer.lineIndex, 6);
  EXPECT_STREQ(TheScriptBuffer.nowScript, kScript);
  EXPECT_STREQ(MessageState.messageLines[0], "四行目");
  EXPECT_STREQ(MessageState.speakerName, "リコ");
  EXPECT_EQ(MessageState.typingPos, MessageState.lastLineLength) << "the message shows whole";
  EXPECT_EQ(ReplayActive, 0);
  EXPECT_EQ(ResumeRecord.line, 0) << "the record is emptied after a replay";
  EXPECT_STREQ(ResumeRecord.scriptPath, "");
}

TEST_F(ResumeRecordTest, RecordsThatCannotBeReplayedChangeNothing) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file at all
  } const cases[] = {
      {"no file", ""},
      {"too short", Record(3, kScript, "", kResumeNeededSize - 1)},
      {"negative line", Record(-1, kScript)},
      {"script gone", Record(3, "./script/gone.rvk5")},
      {"script field without an end", std::string(4, '\0') + std::string(2684, 'a')},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("save/save00.dat");
    if (!c.bytes.empty()) WriteBytes("save/save00.dat", c.bytes);
    StoryElsewhere();
    EXPECT_EQ(ResumeFromFile(), 0) << c.what;
    EXPECT_EQ(TheScriptBuffer.lineIndex, 2) << c.what;
    EXPECT_STREQ(TheScriptBuffer.nowScript, kScript) << c.what;
    EXPECT_STREQ(MessageState.messageLines[0], "タイトルの前") << c.what;
    EXPECT_EQ(ReplayActive, 0) << c.what;
  }
}

TEST_F(ResumeRecordTest, TheLineIsKeptWithinTheScriptAndTheReplayEnds) {
  WriteScript("script/loop.rvk5",
              {"@@label top", "@@message,回る$emp$emp", "@@goto,top", "@@message,先$emp$emp"}, {});
  struct Case {
    const char* script;
    std::int32_t line;
    std::int32_t next;
  } const cases[] = {
      {kScript, 999, 8},             // past the last of the eight lines
      {"./script/loop.rvk5", 3, 4},  // a jump back never reaches line 3
  };
  for (const Case& c : cases) {
    WriteBytes("save/save00.dat", Record(c.line, c.script));
    testing::internal::CaptureStdout();
    EXPECT_EQ(ResumeFromFile(), 1) << c.script;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TheScriptBuffer.lineIndex, c.next) << c.script;
    EXPECT_EQ(ReplayActive, 0);
  }
}

TEST(ResumeRecordBytes, FieldsAreTerminatedAndCutOnACharacter) {
  std::string bytes(kResumeFileSize, 'a');
  bytes.replace(0, 4, std::string("\x07\0\0\0", 4));
  // The speaker field's 21 bytes end in a lead byte and its trail: no room for both.
  bytes.replace(kResumeSpeakerOffset, 21, std::string(19, 'b') + "\x82\xA0");
  SaveSlotRecord record;
  ASSERT_TRUE(DecodeResumeRecord(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 record));
  EXPECT_EQ(record.line, 7);
  EXPECT_EQ(std::string(record.scriptPath), std::string(1999, 'a'));
  EXPECT_EQ(std::string(record.speaker), std::string(19, 'b'));
  EXPECT_EQ(std::string(record.messageHead), std::string(52, 'a'));
}

}  // namespace
