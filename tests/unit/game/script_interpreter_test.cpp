// Running script lines: tokens, the command table, labels and the flow commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/game_state.h"
#include "game/core/screen_switch.h"
#include "game/core/script_buffer.h"
#include "game/scene_reset.h"
#include "game/script/script.h"
#include "game/story/message_window.h"
#include "unit/game/work_dir.h"

namespace {

// Splits the line with SplitScriptLine and copies the first count entries of the token array into
// strings, so the tests compare plain vectors.
std::vector<std::string> Tokens(const std::string& line) {
  ScriptTokens tokens;
  SplitScriptLine(line.c_str(), tokens);
  return {tokens.items, tokens.items + tokens.count};
}

// Turns a dollar-separated token into its parts through SplitScriptList; a null token is passed
// straight through and yields no parts.
std::vector<std::string> Parts(const char* token) {
  ScriptList list;
  SplitScriptList(token, list);
  return {list.parts, list.parts + list.count};
}

using Words = std::vector<std::string>;

// Empty fields never become tokens, wherever the commas sit, and blanks around a field are kept as
// written.
TEST(ScriptTokens, CommaSplitting) {
  EXPECT_EQ(Tokens("@@name,,A"), (Words{"@@name", "A"})) << "empty fields collapse";
  EXPECT_EQ(Tokens(",@@bgm,x,"), (Words{"@@bgm", "x"})) << "leading and trailing commas";
  EXPECT_EQ(Tokens("@@goto, start"), (Words{"@@goto", " start"})) << "no trimming";
  EXPECT_EQ(Tokens(""), Words{});
  EXPECT_EQ(Tokens(",,,"), Words{});
  EXPECT_EQ(Tokens("@@message,黒い$emp$emp,normal"),
            (Words{"@@message", "黒い$emp$emp", "normal"}));
}

// The line holds 101 fields, the command and the numbers 1 to 100, but only 100 tokens are kept,
// so the last one is "99".
TEST(ScriptTokens, AtMostHundredTokensFromAtMost1999Bytes) {
  std::string line = "@@cmd";
  for (int i = 1; i <= 100; ++i) line += "," + std::to_string(i);
  const Words tokens = Tokens(line);
  ASSERT_EQ(tokens.size(), 100u);
  EXPECT_EQ(tokens[99], "99") << "the 101st field does not exist";

  // 1990 bytes of 'a' plus the comma make 1991, which leaves 8 bytes of the second field inside
  // the 1999-byte copy, hence "bcdefghi".
  const Words longLine = Tokens(std::string(1990, 'a') + ",bcdefghijklmnop");
  ASSERT_EQ(longLine.size(), 2u);
  EXPECT_EQ(longLine[1], "bcdefghi") << "the copy holds 1999 bytes";
}

// Empty parts are dropped as commas are, and a list of twelve values yields only its first ten
// parts.
TEST(ScriptTokens, DollarLists) {
  EXPECT_EQ(Parts("a$$b$emp"), (Words{"a", "b", "emp"}));
  EXPECT_EQ(Parts("$"), Words{});
  EXPECT_EQ(Parts("1$2$3$4$5$6$7$8$9$10$11$12").size(), 10u);
  EXPECT_EQ(Parts(nullptr), Words{});
}

// Matching is on the whole token and is case-sensitive, with no trimming; only the label command
// also accepts a blank followed by a word, while "@@labelstart" is not accepted.
TEST(ScriptDispatch, CommandTable) {
  struct Case {
    const char* token;
    int number;
  } const cases[] = {
      {"@@message", 1},      {"@@chara", 3},      {"@@charaload", 8}, {"@@zoomWin", 30},
      {"@@zoom", 34},        {"@@armerOn", 25},   {"@@armerOff", 26}, {"@@nescript", 36},
      {"@@goto", 38},        {"@@chaim", 39},     {"@@end", 40},      {"@@label", 41},
      {"@@label start", 41}, {"@@labelstart", 0}, {"@@Message", 0},   {"@@message ", 0},
      {"@@charal", 0},       {"message", 0},      {" @@end", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindScriptCommand(c.token), c.number) << c.token;
}

// The current line is set to 7 so that the error can be seen to name it; the captured output holds
// exactly one error line, so lines with no tokens return 0 and print nothing.
TEST(ScriptDispatch, UnknownCommandAndEmptyLine) {
  JumpToScriptLine(7);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ExecuteScriptLine("@@nothing,1"), 0);
  EXPECT_EQ(ExecuteScriptLine(",,"), 0);
  EXPECT_EQ(ExecuteScriptLine(""), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), Utf8(u8"スクリプトエラー(7行目)\n"));
}

// The story's script loaded from a plain script file.
class ScriptFlowTest : public ::testing::Test {
 protected:
  // Each test starts by calling ConnectTopRequests.
  ScriptFlowTest() { ConnectTopRequests(); }

  WorkDir dir;
  // The script that LoadStoryScript fills; tests read its line index and count from here rather
  // than through a copy.
  const ScriptBuffer& buffer = TheScriptBuffer;

  // The file is written under the test's WorkDir and the load's messages are captured and thrown
  // away; the ASSERT returns from Load only, so the calling test goes on.
  void Load(const std::string& text) {
    WriteBytes("s.txt", text);
    testing::internal::CaptureStdout();
    ASSERT_EQ(LoadStoryScript("s.txt"), 0);
    testing::internal::GetCapturedStdout();
  }
  // Runs one line and returns everything it printed, which lets a test check both the effect and
  // the message.
  std::string Run(const char* line) {
    testing::internal::CaptureStdout();
    ExecuteScriptLine(line);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(ScriptFlowTest, LabelSearch) {
  Load(
      "@@name,A\n   \n@@label start\n@@label  second\n@@label\n@@label\tthird\n@@label start\n"
      "@@label tail");
  EXPECT_EQ(FindScriptLabel("start", buffer), 2) << "a line of blanks is passed over";
  EXPECT_EQ(FindScriptLabel("second", buffer), 3) << "blanks collapse";
  EXPECT_EQ(FindScriptLabel("tail", buffer), -1) << "a last line without line end";
  EXPECT_EQ(FindScriptLabel(" start", buffer), -1);
  EXPECT_EQ(FindScriptLabel("", buffer), -1);
  EXPECT_EQ(FindScriptLabel("third", buffer), -1) << "only a blank separates the words";
}

TEST_F(ScriptFlowTest, GotoJumpsToTheLabelLine) {
  Load("@@goto,start\n@@name,A\n@@label start\n@@name,B\n");
  EXPECT_EQ(Run("@@label start"), "") << "a label line runs silently";
  EXPECT_EQ(ExecuteScriptLine("@@goto,start"), 1);
  // The goto leaves the index on the label line itself, not the one after it.
  EXPECT_EQ(buffer.lineIndex, 2) << "the story pass's increment runs the line after it";
}

TEST_F(ScriptFlowTest, GotoToMissingLabelGoesOn) {
  Load("@@goto,start\n@@name,A\n@@label start\n");
  JumpToScriptLine(1);
  const std::string out = Run("@@goto, start");
  EXPECT_EQ(buffer.lineIndex, 1);
  EXPECT_TRUE(OutputHas(out, u8"スクリプトエラー：指定したラベルが見つからなかったよ(1 行目)"));
  JumpToScriptLine(1);
  Run("@@goto");
  EXPECT_EQ(buffer.lineIndex, 1) << "a goto without a label does nothing";
}

TEST_F(ScriptFlowTest, NextScript) {
  Load("@@nescript,next.txt\n");
  WriteBytes("next.txt", "@@name,N\n@@name,M\n");
  ShowScreen(1);
  Run("@@nescript,next.txt");
  EXPECT_EQ(buffer.lineIndex, -1);
  EXPECT_EQ(buffer.lineCount, 2);
  EXPECT_STREQ(buffer.nowScript, "next.txt");
  EXPECT_EQ(ScreenState, 1);

  // A missing next script still empties the buffer and resets the index, while the screen state is
  // left as it was.
  const std::string out = Run("@@nescript,gone.txt");
  EXPECT_EQ(ScreenState, 1) << "only the main loop shows the title the line step answers";
  EXPECT_EQ(buffer.lineCount, 0) << "the old script is gone";
  EXPECT_EQ(buffer.lineIndex, -1);
  EXPECT_TRUE(OutputHas(out, u8"シナリオファイルgone.txt に移動するよ"));
}

// A blink wait and an old message are set up first so that the end can be seen to clear them both
// and reset the speaker.
TEST_F(ScriptFlowTest, EndWithoutMovieReturnsToAFreshTitle) {
  Load("@@end\n");
  ShowScreen(1);
  HoldWait(WaitHolder::kBlink);
  JumpToScriptLine(0);
  const char old[kMessageLines][kMessageLineSize] = {"old", "", ""};
  ShowMessage(old, 0);
  const std::string out = Run("@@end");
  EXPECT_TRUE(OutputHas(out, u8"このルートはここで終わりだよ"));
  EXPECT_EQ(ScreenState, 0);
  EXPECT_EQ(ReturnedToTitle, 1);
  EXPECT_EQ(WaitFlag, 0);
  EXPECT_EQ(buffer.lineIndex, -1);
  EXPECT_STREQ(MessageState.messageLines[0], "");
  EXPECT_STREQ(MessageState.shownSpeaker, "mess");
}

TEST_F(ScriptFlowTest, EndAskingForAMissingMovieGoesToTheTitle) {
  Load("@@end,movie\n");
  ShowScreen(1);
  const std::string out = Run("@@end,movie");
  EXPECT_TRUE(OutputHas(out, u8"うーん、動画ファイルが読み込めないみたいだ"));
  EXPECT_EQ(ScreenState, 0);
  EXPECT_EQ(ReturnedToTitle, 1);
  EXPECT_EQ(EndMovieHandle, -1);
}

// The story's line step answers the screen its line leaves for; the main loop shows it (the end
// movie's answer is held by the route's end-to-end run, which plays one).
TEST_F(ScriptFlowTest, LineStepAnswersTheNextScreen) {
  // Each case loads a one-line script afresh and clears the click wait and the returned-to-title
  // flag, so nothing left over from an earlier case changes what RunNextScriptLine answers.
  struct Case {
    const char* line;
    int next;
  } cases[] = {
      {"@@name,N", kStoryState},
      {"@@nescript,gone.txt", kTitleState},
      {"@@end", kTitleState},
      {"@@end,movie", kTitleState},  // no movie file
  };
  for (const Case& c : cases) {
    WriteBytes("step.txt", std::string(c.line) + "\n");
    testing::internal::CaptureStdout();
    ASSERT_EQ(LoadStoryScript("step.txt"), 0);
    ShowScreen(kStoryState);
    ClearClickWait();
    ClearReturnedToTitle();
    EXPECT_EQ(RunNextScriptLine(), c.next) << c.line;
    testing::internal::GetCapturedStdout();
  }
}

// While a replay runs, the chime line leaves the input unlocked and sets no click wait; after
// EndReplay the same command locks input and sets one.
TEST_F(ScriptFlowTest, ChimeDuringReplayChangesNothing) {
  Load("@@chaim,wait\n");
  StartReplay();
  UnlockInput();
  ClearClickWait();
  Run("@@chaim,wait");
  EXPECT_EQ(InputLock, 0);
  EXPECT_EQ(ClickWait, 0);

  EndReplay();
  Run("@@chaim,other");
  EXPECT_EQ(InputLock, 1);
  EXPECT_EQ(ClickWait, 1);
  EXPECT_EQ(WaitFlag, 0) << "a chime that cannot play never holds the story";

  ClearClickWait();
  Run("@@chaim");
  EXPECT_EQ(ClickWait, 0) << "without its token the line does nothing";
}

}  // namespace
