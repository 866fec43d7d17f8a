// The music room: reading the track list, choosing a row, Play, Stop and Loop on real tracks,
// the hover images, and the ways out of its loop.
#include <cstdlib>
#include <string>

#include "game/core/screen_switch.h"
#include "game/screens/screens.h"
#include "tests/unit/game/story_fixture.h"

namespace {

// A tone of the length as an MP3 file.
bool MakeTone(const std::string& file, double seconds) {
  // ffmpeg does not create folders, so the parent folder is made first; the command writes a 440
  // Hz sine of the given length.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=" +
      std::to_string(seconds) + "' -c:a libmp3lame '" + file + "'";
  // Any non-zero exit, including ffmpeg missing, gives false, and the callers' ASSERTs then stop
  // the test.
  return std::system(command.c_str()) == 0;
}

// ---- The track list ----

struct ListCase {
  // bytes is the raw list file; entries are the titles expected, each keeping its "\n" where the
  // line had one.
  const char* name;
  std::string bytes;
  std::vector<std::string> entries;
};

class MusicList : public testing::TestWithParam<ListCase> {
 protected:
  // Gives each test its own WorkDir for the list file.
  WorkDir dir_;
};

TEST_P(MusicList, EntriesAreLinesOfAtMost34Bytes) {
  const ListCase& c = GetParam();
  WriteBytes("bgm/BgmList_1.txt", c.bytes);
  // Windows line ends come back as a bare "\n".
  ASSERT_TRUE(ReadMusicTitles("./bgm/BgmList_1.txt"));
  ASSERT_EQ(MusicTitleCount, static_cast<int>(c.entries.size()));
  for (std::size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(MusicTitles[i], c.entries[i]) << i;
}

// Builds "T1\n" up to "Tcount\n"; Entries gives the same strings as the expected titles.
std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "T" + std::to_string(i) + "\n";
  return text;
}
std::vector<std::string> Entries(int count) {
  std::vector<std::string> entries;
  for (int i = 1; i <= count; ++i) entries.push_back("T" + std::to_string(i) + "\n");
  return entries;
}

// A 50-byte line is split into 34 and 16 bytes, and only 40 of 41 lines are kept.
INSTANTIATE_TEST_SUITE_P(
    MusicRoom, MusicList,
    testing::Values(
        ListCase{"ThreeLines", "Menu\nDrill\n朝の工房\n", {"Menu\n", "Drill\n", "朝の工房\n"}},
        ListCase{"WindowsLineEnds", "Menu\r\nDrill\r\n", {"Menu\n", "Drill\n"}},
        ListCase{"LastLineWithoutEnd", "Menu\nDrill", {"Menu\n", "Drill"}},
        ListCase{"LongLineContinues",
                 std::string(50, 'a') + "\nB\n",
                 {std::string(34, 'a'), std::string(16, 'a') + "\n", "B\n"}},
        // A double-byte character that would straddle the 34th byte moves whole to the next entry.
        ListCase{"NoHalfCharacter", std::string(33, 'a') + "漢\n", {std::string(33, 'a'), "漢\n"}},
        ListCase{"FortyOneLinesKeepForty", Lines(41), Entries(40)}),
    [](const testing::TestParamInfo<ListCase>& tested) { return std::string(tested.param.name); });

// With no list file, the room ends at once, returning the screen set by SetReturnScreen, and loads
// no track.
TEST(MusicListFile, MissingListEndsTheRoomAtOnce) {
  WorkDir dir;
  ShowScreen(9);
  SetReturnScreen(1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunMusicRoom(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"リスト./bgm/BgmList_1.txtを読み込めなかったよ"));
  EXPECT_EQ(MusicTrack, -1);
}

// ---- The room ----

enum Image { kOff = 0, kOn = 1, kOver = 2 };
// Play to Exit index kCentres in At; kRow + n stands for title row n.
enum Element { kPlay = 0, kStop = 1, kLoop = 2, kExit = 3, kRow = 6 };

class MusicRoomTest : public StoryFixture {
 protected:
  // Tracks named as the list names them, tiny images, and the left button going down on every
  // odd frame and up on every even one.
  void SetUp() override {
    // Five kinds in three states, 2 × 2 each.
    for (const char* kind : {"MusicPlay", "MusicStop", "MusicReplay", "MusicBar", "GiftExit"}) {
      for (const char* state : {"off", "on", "over"})
        Image(std::string("./05/") + kind + "_" + state + ".png", 2, 2);
    }
    // Menu is the track the room opens on; TrackA, TrackB and Short are rows 0 to 2 of the list.
    for (const char* track : {"Menu", "TrackA", "TrackB"}) {
      ASSERT_TRUE(MakeTone(std::string("bgm/") + track + ".mp3", 3.0));
    }
    // A tenth of a second, so the one-shot test can wait for it to end.
    ASSERT_TRUE(MakeTone("bgm/Short.mp3", 0.1));
    WriteBytes("bgm/BgmList_1.txt", "TrackA\nTrackB\nShort\n");
    std::string input;
    // 200 down and up pairs over frames 1 to 400, so Button below finds either state within a
    // frame or two.
    for (int frame = 1; frame < 400; frame += 2) {
      input += "f" + std::to_string(frame) + " mouse down left\nf" + std::to_string(frame + 1) +
               " mouse up left\n";
    }
    StartKit(1920, 1080, input);
    ShowScreen(9);
    OpenMusicRoom();
    ASSERT_TRUE(ReadMusicTitles("./bgm/BgmList_1.txt"));
  }

  void TearDown() override {
    CloseMusicRoom();
    StoryFixture::TearDown();
  }

  static void Button(bool down) {
    // Presents and pumps frames until bit 0, the left button, matches the state wanted.
    while (((ReadMouseButtons() & 1) != 0) != down) {
      PresentFrame();
      PumpMessages();
    }
  }
  // Answers whether the room is left after the pass.
  static bool At(int element, bool pressed) {
    // Centres of Play, Stop, Loop and Exit at 1920 × 1080.
    static constexpr int kCentres[4][2] = {{874, 520}, {959, 520}, {1049, 520}, {960, 1060}};
    Button(pressed);
    bool left = false;
    if (element >= kRow) {
      const int row = element - kRow;
      // Rows 0 to 9 sit at x 380 and later rows at x 1530, 72 pixels apart from y 218, e.g. row 12
      // is at (1530, 362).
      left = HandleMusicRoomMouse((row < 10 ? 380 : 1530), 218 + 72 * (row % 10));
    } else {
      left = HandleMusicRoomMouse(kCentres[element][0], kCentres[element][1]);
    }
    UnlockInput();
    return left;
  }
  static bool Press(int element) { return At(element, true); }
  static void Hover(int element) { At(element, false); }

  static KitHandle Shown(int element) {
    // Buttons use their own index and row n uses 4 + n, e.g. element 25 maps to slot 23.
    return MusicButtonImages[element >= kRow ? 4 + element - kRow : element];
  }
  static bool Shows(int element, int image) {
    return Shown(element) == MusicRoomImage(element, image);
  }
  // IsSoundPlaying gives 1 while playing, 0 when stopped and -1 once the sound is released.
  static bool Playing() { return IsSoundPlaying(MusicTrack) == 1; }
};

TEST_F(MusicRoomTest, OpensOnTheMenuMusicSilentWithNothingLit) {
  EXPECT_STREQ(TrackPath, "./bgm/Menu.mp3");
  EXPECT_GT(MusicTrack, 0);
  EXPECT_FALSE(Playing());
  EXPECT_EQ(CurrentTrack, kNoMusicTrack);
  // Element 25 is row 19, the last row of the right column.
  for (int element : {0, 1, 2, 3, 6, 25}) EXPECT_TRUE(Shows(element, kOff)) << element;
}

TEST_F(MusicRoomTest, RowsWithTitlesChooseTheTrackAndOthersDoNothing) {
  Press(kRow + 1);
  EXPECT_STREQ(TrackPath, "./bgm/TrackB.mp3");
  EXPECT_EQ(CurrentTrack, 1);
  EXPECT_TRUE(Shows(kRow + 1, kOn));
  Press(kRow);
  EXPECT_EQ(CurrentTrack, 0);
  EXPECT_TRUE(Shows(kRow + 1, kOff));
  EXPECT_STREQ(TrackPath, "./bgm/TrackA.mp3");
  // Only three titles exist, so row 3 is empty.
  Press(kRow + 3);   // no title there
  Press(kRow + 12);  // the right column takes no clicks
  EXPECT_EQ(CurrentTrack, 0);
  EXPECT_STREQ(TrackPath, "./bgm/TrackA.mp3");
}

TEST_F(MusicRoomTest, TheChosenRowIsKeptForTheNextVisit) {
  Press(kRow + 1);
  CloseMusicRoom();
  OpenMusicRoom();
  EXPECT_EQ(CurrentTrack, 1);
  // The chosen row is kept, but the room opens again on the menu music.
  EXPECT_STREQ(TrackPath, "./bgm/Menu.mp3");
  EXPECT_TRUE(Shows(kRow + 1, kOff)) << "no row is lit when the room opens";
  Hover(kRow + 1);
  EXPECT_TRUE(Shows(kRow + 1, kOff)) << "the chosen row ignores the pointer";
}

TEST_F(MusicRoomTest, PlayStopAndPlayAgain) {
  Press(kPlay);
  EXPECT_TRUE(Playing());
  EXPECT_EQ(MusicPlaying, 1);
  EXPECT_TRUE(Shows(kPlay, kOn));
  Hover(kPlay);  // playing: Play neither acts nor shows its over image
  EXPECT_TRUE(Shows(kPlay, kOn));
  Press(kStop);
  EXPECT_FALSE(Playing());
  EXPECT_EQ(MusicPlaying, 0);
  EXPECT_TRUE(Shows(kStop, kOn));
  EXPECT_TRUE(Shows(kPlay, kOff));
  Press(kPlay);
  EXPECT_TRUE(Playing());
}

TEST_F(MusicRoomTest, ChoosingARowThenPlayPlaysThatTrackEvenWhileAnotherPlays) {
  Press(kPlay);
  const KitHandle menu = MusicTrack;
  Press(kRow + 1);
  Press(kPlay);
  EXPECT_NE(MusicTrack, menu);
  // The menu sound was released, not just stopped.
  EXPECT_EQ(IsSoundPlaying(menu), -1);  // the menu music was released
  EXPECT_TRUE(Playing());
  // Stop, then Play again: the same track, not loaded again.
  const KitHandle chosen = MusicTrack;
  Press(kStop);
  Press(kPlay);
  EXPECT_EQ(MusicTrack, chosen);
  EXPECT_TRUE(Playing());
}

TEST_F(MusicRoomTest, LoopSwitchesAPlayingTrackWithoutStoppingIt) {
  Press(kPlay);
  Press(kLoop);
  EXPECT_EQ(MusicLoop, 1);
  EXPECT_TRUE(Playing());
  EXPECT_TRUE(Shows(kLoop, kOn));
  Hover(kLoop);  // looped: no over image
  EXPECT_TRUE(Shows(kLoop, kOn));
  Press(kLoop);
  EXPECT_EQ(MusicLoop, 0);
  EXPECT_TRUE(Playing());
}

TEST_F(MusicRoomTest, PlayAfterAOneShotTrackHasEndedPlaysAgain) {
  Press(kRow + 2);
  Press(kPlay);
  ASSERT_TRUE(Playing());
  // At most 100 × 50 ms, far past the 0.1 s track.
  for (int wait = 0; wait < 100 && Playing(); ++wait) Sleep(50);  // the virtual clock plays it
  ASSERT_FALSE(Playing());
  Hover(kPlay);
  EXPECT_TRUE(Shows(kPlay, kOver));
  Press(kPlay);
  EXPECT_TRUE(Playing());
}

TEST_F(MusicRoomTest, HoverImagesLastOnePassAndTheChosenRowIgnoresThePointer) {
  Press(kRow);
  Hover(kRow);
  // Hovering the chosen row sets no pending hover image.
  EXPECT_EQ(MusicHoverPending, 0);
  EXPECT_TRUE(Shows(kRow, kOn));
  Hover(kRow + 15);
  EXPECT_TRUE(Shows(kRow + 15, kOver));
  EXPECT_EQ(MusicHoverId, kRow + 15);
  // Puts the hovered row back to its off image and clears the hover id.
  RestoreMusicRoomHover();
  EXPECT_TRUE(Shows(kRow + 15, kOff));
  EXPECT_EQ(MusicHoverId, kMusicNoHover);
  Hover(kExit);
  EXPECT_TRUE(Shows(kExit, kOver));
  RestoreMusicRoomHover();
  EXPECT_TRUE(Shows(kExit, kOff));
  EXPECT_TRUE(Shows(kRow, kOn));
}

TEST_F(MusicRoomTest, LastRowIsHitBelowItsBarAndGapsAreNot) {
  // Waits for the button to be up so these calls only hover.
  Button(false);
  // Row 9's point is y 866, so 904 is 38 pixels below it yet hits row 9, while 253, 35 below row
  // 0's 218, is in a gap.
  HandleMusicRoomMouse(380, 904);  // under row 9's bar
  EXPECT_EQ(MusicHoverId, kRow + 9);
  RestoreMusicRoomHover();
  HandleMusicRoomMouse(380, 253);  // between rows 0 and 1
  EXPECT_EQ(MusicHoverPending, 0);
}

TEST_F(MusicRoomTest, ExitEndsTheRoom) {
  // Play keeps the room open; only Exit reports leaving.
  EXPECT_FALSE(Press(kPlay));
  EXPECT_TRUE(Press(kExit));
  EXPECT_TRUE(Shows(kExit, kOn));
}

class MusicRoomLoop : public StoryFixture {};

TEST_F(MusicRoomLoop, EscapeLeavesWithTheTrackAndTheImagesReleased) {
  ASSERT_TRUE(MakeTone("bgm/Menu.mp3", 1.0));
  WriteBytes("bgm/BgmList_1.txt", "TrackA\nTrackB\n");
  GuardLoop(300);
  // The pointer moves to row 1 (y 290 = 218 + 72), clicks at frame 4, and Escape comes at frame 8.
  StartKit(1920, 1080, "f3 mouse move 380 290\nf4 mouse click left\nf8 key press Escape\n");
  ShowScreen(9);
  SetReturnScreen(1);
  testing::internal::CaptureStdout();
  // The return value is the screen set by SetReturnScreen.
  EXPECT_EQ(RunMusicRoom(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"リストは読み込めたみたいだね"));
  EXPECT_TRUE(OutputHas(out, u8"1番目の曲は TrackB"));
  EXPECT_TRUE(OutputHas(out, u8"./bgm/TrackB.mp3\n"));
  EXPECT_EQ(CurrentTrack, 1);
  EXPECT_EQ(ScreenState, 9);  // Escape leaves the state to the caller
  // Leaving releases the track and every button image, leaving each handle at -1.
  EXPECT_EQ(MusicTrack, -1);
  for (KitHandle image : MusicButtonImages) EXPECT_EQ(image, -1);
}

}  // namespace
