// Trace lines on standard output and the kit log file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kit.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(Trace, WritesCp932TextAsUtf8) {
  testing::internal::CaptureStdout();
  // "黒" and "表" in CP932; the second byte of 表 is 0x5C.
  Trace("%s=%d %s\n", "\x8d\x95", 7, "\x95\x5c");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "黒=7 表\n");
}

TEST(Trace, KeepsTheLineWhenTheTextIsNotValidCp932) {
  testing::internal::CaptureStdout();
  Trace("a\x81\x20z\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a? z\n");
}

TEST(Trace, FormatsLongLinesWhole) {
  const std::string word(3000, 'w');
  testing::internal::CaptureStdout();
  Trace("<%s>%d\n", word.c_str(), 12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "<" + word + ">12\n");
}

TEST(Trace, ReachesAPipeAtEachLineEnd) {
  // Standard output is a pipe here, so nothing but the per-line flush can make the text visible.
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);  // an unflushed line reads as nothing, not as a hang
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  Trace("first line\n");
  char buffer[64] = {};
  const ssize_t got = read(ends[0], buffer, sizeof buffer - 1);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "first line\n");
}

class KitLog : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.Ready()); }
  static std::string LogText() {
    std::ifstream in("Log.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  test_support::ScratchWorkingFolder scratch_{"log"};
};

TEST_F(KitLog, WritesLog_txtWhileEnabledAndNothingAfterwards) {
  KitLogText("archive opened\n");
  KitLogText("\x95\x5c\n");
  EXPECT_EQ(LogText(), "archive opened\n表\n");
  EnableKitLog(0);
  KitLogText("after\n");
  EXPECT_EQ(LogText(), "archive opened\n表\n");
  fs::remove("Log.txt");
  KitLogText("after removal\n");
  EXPECT_FALSE(fs::exists("Log.txt"));
}

TEST_F(KitLog, DisabledFromTheStartCreatesNoFile) {
  EnableKitLog(0);
  KitLogText("never\n");
  EXPECT_FALSE(fs::exists("Log.txt"));
}

TEST_F(KitLog, StartsAfreshInEachRunAndAppendsWhenEnabledAgain) {
  std::ofstream("Log.txt") << "an earlier run\n";
  KitLogText("one\n");
  EnableKitLog(0);
  EnableKitLog(1);
  KitLogText("two\n");
  EXPECT_EQ(LogText(), "one\ntwo\n");
}

}  // namespace
