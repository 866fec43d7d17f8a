/*
 * Exercises the story message window through a StoryFixture: the pace of typing, messages shown
 * new or restored from a save, the click-wait icon, which window parts draw in each mode, the
 * colour of read text, skipping, appending to a shown message, opacity, and where ruby lands in
 * real pixels. The fixture's Start sets up the image files, starts the kit and clears the window.
 * SetMessage builds a zero-filled line buffer and shows it. PassesToType drives
 * UpdateMessageWindow until the typing reaches the end of the last line. Draw checks call
 * TakeJournal once before a pass to drop earlier draws, then read only that pass's draws. The ruby
 * test captures two frames to PNG and compares their pixel rows.
 */
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/core/screen_switch.h"
#include "game/core/script_buffer.h"
#include "game/core/settings.h"
#include "game/story/backlog.h"
#include "game/story/message_window.h"
#include "game/story/window_buttons.h"
#include "tests/unit/game/story_fixture.h"

namespace {

// Shared setup for the window tests; its helpers are static because they only touch the window's
// global state.
class MessageWindowTest : public StoryFixture {
 protected:
  // Starts the kit with the pointer in the middle of the screen, outside the top-left strip.
  void Start(int width = 1920, int height = 1080) {
    // Each Image call sets up one file the window loads; the loop below covers seven button kinds
    // in four states each.
    Image("./01/Window_Message.png", 64, 16);
    Image("./01/Click_Wait.png", 8, 8);
    for (const char* kind : {"Skip", "Load", "Save", "Auto", "Config", "Log", "Return"}) {
      for (const char* state : {"Off", "On", "Over", "Out"}) {
        Image(std::string("./01/") + kind + "_" + state + ".png", 16, 4);
      }
    }
    StartKit(width, height, "f0 mouse move 960 540\n");
    // Pumps once so the scripted frame-0 pointer move is taken in before the window is set up.
    PumpMessages();
    InitMessageWindow();
    ClearMessageWindow();
    EndCentreModes();
    SetSpeakerName("mess");  // the messages below show no name
    ShowScreen(1);
  }

  static void SetMessage(std::initializer_list<const char*> lines) {
    char message[kMessageLines][kMessageLineSize] = {};
    int i = 0;
    for (const char* line : lines) std::memcpy(message[i++], line, std::strlen(line));
    ShowMessage(message, i - 1);
  }

  static bool MessageOut() {
    const MessageWindowState& m = MessageState;
    return m.typingLine == m.lastLine && m.typingPos >= m.lastLineLength;
  }

  // Passes until the whole message is shown (at most 200).
  static int PassesToType() {
    int passes = 0;
    // The cap of 200 ends the loop even if the window never finishes, so the count check fails
    // instead of hanging.
    while (!MessageOut() && passes < 200) {
      UpdateMessageWindow();
      ++passes;
    }
    return passes;
  }
};

// A double-byte character costs one pass like an ASCII one, and each line end one more, e.g.
// "abcdefghij" then "xy" takes 10 + 1 + 2 = 13.
TEST_F(MessageWindowTest, TypingTakesOnePassPerCharacterAndOnePerLineEnd) {
  Start();
  struct Case {
    const char* name;
    std::initializer_list<const char*> lines;
    int passes;
  } cases[] = {
      {"26 double-byte characters", {"あいうえおかきくけこさしすせそたちつてとなにぬねのは"}, 26},
      {"ASCII then a second line", {"abcdefghij", "xy"}, 10 + 1 + 2},
      {"half-width katakana", {"ｱｲｳｴｵ"}, 5},
      {"lead bytes from 0xE0 up", {"\xE0\x40\xFC\x40"}, 2},
      {"an empty first line", {"", "ab"}, 1 + 2},
  };
  // Each SetMessage restarts typing, so the cases can share one window.
  for (const Case& c : cases) {
    SetMessage(c.lines);
    EXPECT_EQ(PassesToType(), c.passes) << c.name;
    // typingDone stays 0 on the pass that types the last character and is set only by the pass
    // after it.
    EXPECT_EQ(MessageState.typingDone, 0) << c.name;
    UpdateMessageWindow();
    EXPECT_EQ(MessageState.typingDone, 1) << c.name;
  }
}

// A new message types from the start under the name @@name set, with the ruby @@ruby set for it;
// a loaded one stands fully typed. Both go into the backlog.
TEST_F(MessageWindowTest, NewAndLoadedMessagesShowTheirLinesAndName) {
  Start();
  ClearBacklog();
  // One double-byte character of ruby for the first line.
  const char ruby[kMessageLines][kRubyLineSize] = {"\x82\xA0"};
  SetRubyForNextMessage(ruby);
  SetSpeakerName("Rin");
  const char lines[kMessageLines][kMessageLineSize] = {"one", "three", ""};
  // The last index is 1, so the empty third line is not part of the message and lastLineLength is
  // strlen("three") = 5.
  ShowMessage(lines, 1);
  const MessageWindowState& m = MessageState;
  EXPECT_STREQ(m.messageLines[1], "three");
  EXPECT_STREQ(m.shownSpeaker, "Rin");
  EXPECT_EQ(m.lastLine, 1);
  EXPECT_EQ(m.lastLineLength, 5);
  EXPECT_EQ(m.typingLine, 0);
  EXPECT_EQ(m.typingPos, 0);
  EXPECT_EQ(m.rubyShown, 1);
  ASSERT_NE(NewestBacklogEntry(), nullptr);
  EXPECT_STREQ(NewestBacklogEntry()->entrySpeaker, "Rin");
  // The entry counts lastLine + 1 = 2 lines.
  EXPECT_EQ(NewestBacklogEntry()->entryLineCount, 2);

  // A saved line longer than the field is cut, and the message is measured after the cut.
  DropPendingRuby();
  // At 60 bytes this overruns the field, which keeps 52 bytes, and lastLineLength and the backlog
  // entry both take 52.
  const std::string longLine(60, 'z');
  const char* const saved[kMessageLines] = {"first", longLine.c_str(), ""};
  // The typing is put at the end of the last line, so the message stands typed in full with no
  // passes.
  RestoreMessageFromSave(saved, "Kai", 1);
  EXPECT_STREQ(m.messageLines[0], "first");
  EXPECT_EQ(std::strlen(m.messageLines[1]), 52u);
  EXPECT_STREQ(m.shownSpeaker, "Kai");
  EXPECT_STREQ(m.speakerName, "Kai");
  EXPECT_EQ(m.rubyShown, 0);
  EXPECT_EQ(m.typingLine, 1);
  EXPECT_EQ(m.typingPos, 52);
  EXPECT_EQ(m.lastLineLength, 52);
  EXPECT_EQ(NewestBacklogEntry()->entryLastLength, 52);
  EXPECT_STREQ(NewestBacklogEntry()->entrySpeaker, "Kai");
  // Empties the backlog so this test's entries do not reach later tests.
  ClearBacklog();
}

TEST_F(MessageWindowTest, TypingNeverReadsPastItsField) {
  Start();
  // A lone lead byte runs over the terminator; a line without one ends at the field's end.
  SetMessage({"ab\x81", "cd"});
  // "ab" takes 2 passes and the lone 0x81 one, as if it led a pair, then 1 for the line end and 2
  // for "cd".
  EXPECT_EQ(PassesToType(), 3 + 1 + 2);
  char unterminated[kMessageLines][kMessageLineSize] = {{}, "y", ""};
  std::memset(unterminated[0], 'x', kMessageLineSize);
  ShowMessage(unterminated, 1);
  // The bound allows one pass per byte of the field, plus the line end and "y", with one to spare.
  EXPECT_LE(PassesToType(), kMessageLineSize + 3);
}

TEST_F(MessageWindowTest, OnlyAWholeMessageGetsTheClickWaitIcon) {
  Start();
  SetMessage({"ab"});
  // Drops the draws made by Start and SetMessage.
  TakeJournal();
  // This pass types only "a", so no icon is drawn yet.
  UpdateMessageWindow();
  const std::string icon = "1340 1000 1396 1054 image=" + std::to_string(ClickWaitImage);
  EXPECT_EQ(CountDraws(TakeJournal(), "BlitImageStretched", icon), 0);
  // These two passes type "b" and then mark the message done; the icon shows once across them.
  UpdateMessageWindow();
  UpdateMessageWindow();
  EXPECT_EQ(CountDraws(TakeJournal(), "BlitImageStretched", icon), 1);
  // The time is taken from the same clock on the finishing pass, with no wait in between.
  EXPECT_EQ(MessageState.typingDoneTime, MillisecondClock());
}

TEST_F(MessageWindowTest, WindowPartsByMode) {
  Start();
  ResetViewpoint();
  // Skin 0 is the one the frame rectangle below is matched against.
  ShowWindowSkin(0);
  const std::string frame = "0 770 1920 1090 image=" + std::to_string(WindowSkins[0]);
  // Matched without an image part, so the Save button counts in any of its states.
  const std::string saveButton = "1460 844 1646 884";
  struct Case {
    const char* name;
    int viewpoint;
    bool centre, frame, buttons;
  } cases[] = {
      {"normal", 0, false, true, true},
      {"battle view", 3, false, false, true},
      {"centre", 0, true, false, false},
  };
  for (const Case& c : cases) {
    SetMessage({"ab"});
    ChangeViewpoint(c.viewpoint);
    // The first argument turns the centre mode on or off; the second is the white-centre setting
    // used by the ruby test.
    RestoreCentreModes(c.centre, 0);
    TakeJournal();
    UpdateMessageWindow();
    const auto journal = TakeJournal();
    EXPECT_EQ(CountDraws(journal, "BlitImageStretched", frame), c.frame ? 1 : 0) << c.name;
    EXPECT_EQ(CountDraws(journal, "BlitImageStretched", saveButton), c.buttons ? 1 : 0) << c.name;
  }
  // Nothing at all while hidden, and the typing stands still.
  SetMessage({"ab"});
  // A hidden window draws nothing, and its typing does not move.
  HideWindow();
  TakeJournal();
  UpdateMessageWindow();
  EXPECT_TRUE(TakeJournal().empty());
  EXPECT_EQ(MessageState.typingPos, 0);
  // Shows the window again so the hidden state does not outlive the test.
  UnhideWindow();
}

TEST_F(MessageWindowTest, ReadTextIsColouredOnlyWithTheSetting) {
  Start();
  SetMessage({"ab"});
  // Lines up to 10 count as read.
  SetReadThroughLine(10);
  for (auto [skipReadOnly, line, read] :
       {std::tuple{1, 10, true}, std::tuple{1, 11, false}, std::tuple{0, 5, false}}) {
    SetSwitch(kSkipReadOnlySwitch, skipReadOnly != 0);
    JumpToScriptLine(line);
    UpdateMessageWindow();
    EXPECT_EQ(TextColour, read ? PackColour(136, 255, 255) : PackColour(255, 255, 255));
  }
}

TEST_F(MessageWindowTest, SkippingShowsTheMessageAndReleasesTheClickWait) {
  Start();
  SetMessage({"abc", "def"});
  // A Ctrl skip puts out the whole message in one pass and clears the click wait.
  SetClickWait();
  StartCtrlSkip();
  UpdateMessageWindow();
  EXPECT_TRUE(MessageOut());
  EXPECT_EQ(ClickWait, 0);
  // A wait flag keeps the click wait.
  SetMessage({"abc"});
  SetClickWait();
  // A held wait, here the blink holder, keeps the click wait at 1 even though the message is out.
  HoldWait(WaitHolder::kBlink);
  UpdateMessageWindow();
  EXPECT_TRUE(MessageOut());
  EXPECT_EQ(ClickWait, 1);
  ReleaseEveryWait();
  // A skip from the button stops at an unread line when only read text may pass.
  EndCtrlSkip();
  StartSkip();
  SetSwitch(kSkipReadOnlySwitch, true);
  SetReadThroughLine(3);
  JumpToScriptLine(4);
  SetMessage({"abc"});
  UpdateMessageWindow();
  EXPECT_EQ(SkipActive, 0);
  EXPECT_FALSE(MessageOut());
}

// The first part joins the last line and each further part takes the next line, until "emp" or the
// last line; a message already on its last line takes only the first part.
TEST_F(MessageWindowTest, AppendMessageContinuesFromTheLastLine) {
  Start();
  const char kNoRuby[kMessageLines][kRubyLineSize] = {};
  struct Case {
    const char* name;
    std::initializer_list<const char*> message;
    char parts[kMessageLines][kMessageLineSize];
    const char* expected[kMessageLines];
    int lastLine;
  } cases[] = {
      {"three parts on one line", {"x"}, {"A", "B", "C"}, {"xA", "B", "C"}, 2},
      {"a full message takes the first part only",
       {"x", "y", "z"},
       {"A", "B", "C"},
       {"x", "y", "zA"},
       2},
      {"an empty part still takes a line", {"x"}, {"A", "", "emp"}, {"xA", "", ""}, 1},
      {"emp first appends nothing", {"x"}, {"emp", "B", "C"}, {"x", "", ""}, 0},
  };
  for (const Case& c : cases) {
    SetMessage(c.message);
    PassesToType();
    UpdateMessageWindow();  // out whole
    ASSERT_EQ(MessageState.typingDone, 1);
    const int typed = MessageState.typingPos;
    // Cleared here so the check below shows that AppendMessage sets the click wait itself.
    ClearClickWait();
    EXPECT_EQ(AppendMessage(c.parts, kNoRuby, false), 1);
    for (int i = 0; i < kMessageLines; ++i) {
      EXPECT_STREQ(MessageState.messageLines[i], c.expected[i]) << c.name << " line " << i;
    }
    EXPECT_EQ(MessageState.lastLine, c.lastLine) << c.name;
    EXPECT_EQ(MessageState.lastLineLength, static_cast<int>(std::strlen(c.expected[c.lastLine])));
    EXPECT_EQ(MessageState.typingDone, 0);
    EXPECT_EQ(ClickWait, 1);
    EXPECT_EQ(MessageState.typingPos, typed);  // the typing goes on where it stood
  }
}

// The field can't take the first character whole, so the line is left as it was instead of ending
// in half a character.
TEST_F(MessageWindowTest, AppendMessageCutsOnACharacterBoundary) {
  Start();
  const char kNoRuby[kMessageLines][kRubyLineSize] = {};
  SetMessage({"12345678901234567890123456789012345678901234567890a"});  // 51 bytes
  char parts[kMessageLines][kMessageLineSize] = {"あい", "emp", "emp"};
  AppendMessage(parts, kNoRuby, false);
  EXPECT_EQ(std::strlen(MessageState.messageLines[0]), 51u);  // "あ" would end at byte 53
}

TEST_F(MessageWindowTest, AppendMessageUpdatesTheNewestBacklogEntry) {
  Start();
  const char kNoRuby[kMessageLines][kRubyLineSize] = {};
  char lines[kMessageLines][kMessageLineSize] = {"first", "", ""};
  // The entry starts as "first", last length 5, one line.
  AppendBacklog("name", lines, 5, 1);
  ASSERT_NE(NewestBacklogEntry(), nullptr);
  SetMessage({"first"});
  char parts[kMessageLines][kMessageLineSize] = {"+", "second", "emp"};
  AppendMessage(parts, kNoRuby, false);
  EXPECT_STREQ(NewestBacklogEntry()->entryLines[0], "first+");
  EXPECT_STREQ(NewestBacklogEntry()->entryLines[1], "second");
  EXPECT_EQ(NewestBacklogEntry()->entryLastLength, 6);
  EXPECT_EQ(NewestBacklogEntry()->entryLineCount, 2);
}

TEST_F(MessageWindowTest, OpacityLevels) {
  Start();
  // Levels outside 0 to 10 are stored as 5; alpha is level × 255 / 10 cut down, e.g. 9 gives 229
  // and 5 gives 127.
  for (auto [level, storedLevel, alpha] :
       {std::tuple{11, 5, 127}, std::tuple{-1, 5, 127}, std::tuple{10, 10, 255},
        std::tuple{0, 0, 0}, std::tuple{1, 1, 25}, std::tuple{5, 5, 127}, std::tuple{9, 9, 229}}) {
    SetOpacityLevel(level);
    ApplyWindowOpacity();
    EXPECT_EQ(OpacityLevel, storedLevel) << "level " << level;
    EXPECT_EQ(WindowAlpha, alpha) << "level " << level;
  }
}

// The rows of the frame's column band [x1, x2) in which the two captures differ.
SDL_Surface* LoadRgb(const char* file) {
  // The conversion to RGB24 gives each pixel three bytes, which the row comparison relies on; null
  // is returned if loading or converting fails.
  SDL_Surface* loaded = IMG_Load(file);
  SDL_Surface* converted =
      loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
  SDL_FreeSurface(loaded);
  return converted;
}

// Returns no rows if either file failed to load; each row is reached through its pitch because a
// row can be padded past 3 × width bytes.
std::vector<int> RowsThatDiffer(const char* a, const char* b, int x1, int x2) {
  SDL_Surface* first = LoadRgb(a);
  SDL_Surface* second = LoadRgb(b);
  std::vector<int> rows;
  for (int y = 0; first && second && y < first->h; ++y) {
    const auto* p = static_cast<const unsigned char*>(first->pixels) + y * first->pitch;
    const auto* q = static_cast<const unsigned char*>(second->pixels) + y * second->pitch;
    if (!std::equal(p + 3 * x1, p + 3 * x2, q + 3 * x1)) rows.push_back(y);
  }
  SDL_FreeSurface(first);
  SDL_FreeSurface(second);
  return rows;
}

// whiteCentre feeds the second argument of RestoreCentreModes, and edged is the wanted
// EdgedTextMode.
struct RubyStyle {
  const char* name;
  std::uint8_t whiteCentre, edged;
};

// One run for each style at each width, six in all.
class RubyTest : public MessageWindowTest,
                 public testing::WithParamInterface<std::tuple<RubyStyle, int>> {};

// Ruby stands just above its line, starting at the line's x, about half as high as the text.
TEST_P(RubyTest, RubyIsLegibleAboveItsLine) {
  const auto [style, width] = GetParam();
  // 1280 gives 720 and 1920 gives 1080, both 16:9.
  const int height = width * 9 / 16;
  Start(width, height);
  MakeFonts();
  // ToggleEdgedText flips the mode, so it is called only when the mode differs from the one
  // wanted.
  if (EdgedTextMode != style.edged) ToggleEdgedText();
  RestoreCentreModes(0, style.whiteCentre);
  const char ruby[kMessageLines][kRubyLineSize] = {"\x82\xA0\x82\xA2\x82\xA4"};  // three kana
  // The plain capture comes first, with any pending ruby dropped; the ruby capture is of the same
  // message with ruby.
  for (const char* file : {"plain.png", "ruby.png"}) {
    if (file[0] == 'r') {
      SetRubyForNextMessage(ruby);
    } else {
      DropPendingRuby();
    }
    SetMessage({"ab"});
    // Completes the message so a single pass draws it whole.
    CompleteMessage();
    // Clears the target so the capture holds only this pass's drawing.
    ClearTarget(0);
    UpdateMessageWindow();
    PresentFrame();
    ASSERT_EQ(CaptureTargetToPng(0, 0, width, height, file, -1), 0);
  }
  // Scaled from 1080p: at 1280 × 720, lineY is 580, textX is 137 and textHeight below is 28; at
  // 1920 it is 42.
  const int lineY = static_cast<int>(870 * height / 1080.0);
  const int textX = static_cast<int>(206 * width / 1920.0);
  // Only the left half is compared, where the first line and its ruby are.
  const std::vector<int> rows = RowsThatDiffer("plain.png", "ruby.png", 0, width / 2);
  ASSERT_FALSE(rows.empty());
  const int textHeight = 28 * height / 720;
  // At 1920 the ruby must span 12 to 33 rows, 30% to 80% of 42.
  EXPECT_GE(rows.back() - rows.front() + 1, textHeight * 3 / 10) << "glyph rows";
  EXPECT_LE(rows.back() - rows.front() + 1, textHeight * 8 / 10);
  // At most one text height above the line and a quarter height below it.
  EXPECT_GE(rows.front(), lineY - textHeight) << "stands just above the line";
  EXPECT_LE(rows.back(), lineY + textHeight / 4);
  // Nothing may change left of the line's x, and something must change within one text height
  // right of it.
  EXPECT_TRUE(RowsThatDiffer("plain.png", "ruby.png", 0, textX).empty())
      << "starts at the line's x";
  EXPECT_FALSE(RowsThatDiffer("plain.png", "ruby.png", textX, textX + textHeight).empty());
}

INSTANTIATE_TEST_SUITE_P(StylesAndSizes, RubyTest,
                         testing::Combine(testing::Values(RubyStyle{"Plain", 0, 0},
                                                          RubyStyle{"WhiteCentre", 1, 0},
                                                          RubyStyle{"Edged", 0, 1}),
                                          testing::Values(1280, 1920)),
                         [](const auto& tested) {
                           // Names each run by style and width, e.g. "Edged1920".
                           return std::string(std::get<0>(tested.param).name) +
                                  std::to_string(std::get<1>(tested.param));
                         });

}  // namespace
