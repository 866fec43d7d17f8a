// Screenshots: the first free number, names that do or do not take a number, a full folder, a
// missing folder, and the picture's size in a window and in full screen.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "game/core/input_state.h"
#include "game/core/screen_switch.h"
#include "game/program.h"
#include "game/screens/screens.h"
#include "tests/unit/game/story_fixture.h"

namespace {

namespace fs = std::filesystem;

class Screenshots : public StoryFixture {
 protected:
  // The kit running at the size, with one frame presented (a screenshot is of that frame).
  void StartAt(int width, int height, bool fullScreen) {
    StartKit(width, height);
    RecordWindowSize(fullScreen ? 3 : 1, 0, 0);
    ClearTarget(0);
    PresentFrame();
  }

  std::string Take() {
    testing::internal::CaptureStdout();
    TakeScreenshot();
    return testing::internal::GetCapturedStdout();
  }

  static void Touch(const std::string& name) { WriteBytes(fs::path("saved_screen") / name, "x"); }
  static bool Exists(const std::string& name) {
    return fs::exists(fs::path("saved_screen") / name);
  }

  // Width and height from a PNG file's header.
  static std::pair<int, int> PngSize(const std::string& name) {
    const std::string bytes = ReadBytes(fs::path("saved_screen") / name);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    const auto big32 = [&](std::size_t at) {
      int value = 0;
      for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
      return value;
    };
    return {big32(16), big32(20)};
  }
};

TEST_F(Screenshots, MissingFolderIsMadeAndTheFirstShotIsNumberOne) {
  StartAt(960, 540, false);
  const std::string out = Take();
  EXPECT_TRUE(OutputHas(out, u8"SSを撮る準備するよ"));
  EXPECT_TRUE(OutputHas(out, u8"1 にスクリーンショット ./saved_screen/SS_01.pngを保存したよ"));
  EXPECT_EQ(PngSize("SS_01.png"), std::make_pair(960, 540));
  EXPECT_EQ(std::distance(fs::directory_iterator("saved_screen"), fs::directory_iterator()), 1);
}

TEST_F(Screenshots, TakesTheFirstFreeNumberAndIgnoresNamesThatAreNotExactlyOurs) {
  StartAt(1280, 720, false);
  for (const char* name : {"SS_01.png", "SS_03.png", "SS_02.PNG", "SS_002.png", "shot.png"})
    Touch(name);
  Take();
  EXPECT_EQ(PngSize("SS_02.png"), std::make_pair(1280, 720));
  Take();
  EXPECT_TRUE(Exists("SS_04.png"));
  for (int n = 5; n <= 10; ++n) Touch("SS_0" + std::to_string(n) + ".png");
  Take();
  EXPECT_TRUE(Exists("SS_011.png"));
}

TEST_F(Screenshots, AHundredShotsTakenWritesNothing) {
  StartAt(1280, 720, false);
  for (int n = 1; n <= 100; ++n) Touch("SS_0" + std::to_string(n) + ".png");
  const std::string out = Take();
  EXPECT_TRUE(OutputHas(out, u8"少しスクショを整理する必要があるのかもしれない"));
  EXPECT_EQ(std::distance(fs::directory_iterator("saved_screen"), fs::directory_iterator()), 100);
  fs::remove("saved_screen/SS_0100.png");
  Take();
  EXPECT_EQ(PngSize("SS_0100.png"), std::make_pair(1280, 720));
}

TEST_F(Screenshots, FullScreenShotIsTheWholeDesignScreenAndSaysNothing) {
  StartAt(1920, 1080, true);
  const std::string out = Take();
  EXPECT_EQ(PngSize("SS_01.png"), std::make_pair(1920, 1080));
  EXPECT_FALSE(OutputHas(out, u8"スクリーンショット"));
}

// A disk that fills during the write: the temporary name leads to a device that refuses every
// write. Nothing is renamed into place, nothing is left behind, and nothing is called saved.
TEST_F(Screenshots, AShotWhoseWriteFailsIsNeitherPlacedNorCalledSaved) {
  StartAt(960, 540, false);
  fs::create_directory("saved_screen");
  const std::string temporary = "saved_screen/SS_01.png.tmp" + std::to_string(getpid());
  fs::create_symlink("/dev/full", temporary);
  const std::string out = Take();
  EXPECT_FALSE(OutputHas(out, u8"を保存したよ"));
  EXPECT_TRUE(
      OutputHas(out, u8"1 にスクリーンショット ./saved_screen/SS_01.pngを保存できなかったよ"));
  EXPECT_FALSE(fs::exists(fs::symlink_status("saved_screen/SS_01.png")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

// The main loop takes a pending screenshot right after the frame it presented.
TEST_F(Screenshots, PendingShotIsTakenByTheFrameAndCleared) {
  StartAt(1280, 720, false);
  ShowScreen(1);
  RequestScreenshot();
  ComposeFrame();
  EXPECT_EQ(ScreenshotPending, 0);
  EXPECT_TRUE(Exists("SS_01.png"));
}

}  // namespace
