// The CG gallery: twelve locked cells over the background, no clicks, Escape or closing the
// window leaves, and the images of the first visit serve the later ones.
#include <set>
#include <string>

#include "game/core/screen_switch.h"
#include "game/screens/screens.h"
#include "tests/unit/game/story_fixture.h"

namespace {

// Each test starts with the two gallery images written as 4x4 files. GuardLoop(200) is called
// before any test body runs.
class CgGallery : public StoryFixture {
 protected:
  void SetUp() override {
    Image("./05/CGBack.jpg", 4, 4);
    Image("./05/CG_Gray.png", 4, 4);
    GuardLoop(200);
  }

  // Shows screen 7 and sets screen 1 as the return screen, then returns RunCgGallery's result. The
  // tests expect that result to be 1, the return screen, whether the visit ends by Escape or by
  // closing the window.
  static int Visit() {
    ShowScreen(7);
    SetReturnScreen(1);
    return RunCgGallery();
  }

  // The images drawn stretched over the rectangle, by journal line.
  static std::set<std::string> ImagesAt(const std::vector<std::string>& journal,
                                        const std::string& rect) {
    std::set<std::string> images;
    for (const std::string& line : journal) {
      // Only draws stretched exactly over rect count. The token after "image=" runs up to the next
      // space, so "BlitImageStretched 98 134 488 353 image=5 transparent=1" adds "5". Without a
      // following space, find gives npos and substr clamps to the rest of the line.
      const std::size_t at = line.find("BlitImageStretched " + rect + " image=");
      if (at == std::string::npos) continue;
      // The match at "at" already contains "image=", so this find cannot fail; 6 skips its length.
      const std::size_t start = line.find("image=", at) + 6;
      images.insert(line.substr(start, line.find(' ', start) - start));
    }
    return images;
  }
};

TEST_F(CgGallery, TwelveLockedCellsAClickChangesNothingAndEscapeLeaves) {
  StartKit(1920, 1080, "f2 mouse move 300 240\nf3 mouse click left\nf6 key press Escape\n");
  LockInput();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Visit(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(OutputHas(out, u8"ロックを解除したよ"));
  EXPECT_EQ(ScreenState, 7);

  const std::vector<std::string> journal = TakeJournal();
  // Each full-window stretched draw of the background is taken as one pass of the gallery's frame.
  const int passes = CountDraws(journal, "BlitImageStretched", "0 0 1920 1080");
  EXPECT_GE(passes, 6);
  const std::set<std::string> cell = ImagesAt(journal, "98 134 488 353");
  ASSERT_EQ(cell.size(), 1u);
  // The spaces on both sides keep a handle such as 1 from also matching 12 or 21.
  const std::string image = " image=" + *cell.begin() + " ";
  // Twelve draws of the single cell image per pass mean all twelve cells stay locked, even after
  // the click at frame 3.
  EXPECT_EQ(CountDraws(journal, "BlitImageStretched", image), 12 * passes);
  EXPECT_EQ(ImagesAt(journal, "1382 628 1772 847"), cell);  // the last cell
}

TEST_F(CgGallery, LaterVisitsDrawTheImagesOfTheFirst) {
  StartKit(1280, 720, "f2 key press Escape\nf6 key press Escape\n");
  Visit();
  // This is the first cell's rectangle at 1280x720: 98, 134, 488 and 353 times 2/3 are 65.3, 89.3,
  // 325.3 and 235.3, truncated to 65, 89, 325 and 235.
  const std::set<std::string> first = ImagesAt(TakeJournal(), "65 89 325 235");
  Visit();
  EXPECT_EQ(ImagesAt(TakeJournal(), "65 89 325 235"), first);
  // Checked after the comparison so that a first visit drawing several images still reports the
  // mismatch first.
  EXPECT_EQ(first.size(), 1u);
}

TEST_F(CgGallery, ClosingTheWindowLeaves) {
  StartKit(1920, 1080, "f3 window close\n");
  EXPECT_EQ(Visit(), 1);
}

}  // namespace
