// Bands of rows shared among the helper threads: every row is done once and is done when the
// call returns, job after job, the helpers end and start again with the kit, and a blend of the
// kit drawn by them reaches every row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/row_bands.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

struct Job {
  int rows, pixelsPerRow;
};

// Counts the visits of each row, from whichever thread.
std::vector<int> Visits(const Job& job) {
  std::vector<int> visits(static_cast<std::size_t>(job.rows), 0);
  kit::ForEachRowBand(job.rows, job.pixelsPerRow, [&](int first, int end) {
    for (int y = first; y < end; ++y) ++visits[static_cast<std::size_t>(y)];
  });
  return visits;
}

TEST(RowBandsTest, EveryRowIsDoneOnceBeforeTheCallReturns) {
  const Job jobs[] = {
      {1, 1},        // alone
      {480, 640},    // shared
      {1080, 1920},  // a full screen
      {7, 1 << 20},  // fewer rows than bands
      {1, 1 << 20},  // one row, shared in name only
      {0, 1920},     // nothing
  };
  for (int round = 0; round < 50; ++round) {
    for (const Job& job : jobs) {
      SCOPED_TRACE(::testing::Message() << job.rows << " rows of " << job.pixelsPerRow);
      EXPECT_EQ(Visits(job), std::vector<int>(static_cast<std::size_t>(job.rows), 1));
    }
  }
}

TEST(RowBandsTest, HelpersEndAndStartAgain) {
  const Job screen{1080, 1920};
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(Visits(screen), std::vector<int>(1080, 1));
    kit::StopRowBandHelpers();
    kit::StopRowBandHelpers();  // twice is harmless
  }
  EXPECT_EQ(Visits(screen), std::vector<int>(1080, 1));
}

// A full-screen blend of the kit is shared among the helpers: every row of the screen gets it.
class BandedBlendTest : public kit_test::KitTest {
 protected:
  void BeforeStart() override { SetBackBufferMode(1280, 720, 32, 60); }
};

TEST_F(BandedBlendTest, EveryRowOfAFullScreenBlendIsDrawn) {
  const KitHandle layer = SolidImage(1280, 720, {0, 0, 255, 128});
  ASSERT_GT(layer, 0);
  for (const int alpha : {255, 200}) {  // the image's own alpha, and a whole-image alpha on top
    SCOPED_TRACE(alpha);
    Fill(kit_test::kRed);
    SetBlendState(1, alpha);
    ASSERT_EQ(BlitImage(0, 0, layer, 1), 0);
    SetBlendState(0, 0);
    const kit_test::Surface frame = Frame();
    const kit_test::Rgba first = kit_test::PixelAt(frame.get(), 0, 0);
    EXPECT_GT(first.b, 0);
    EXPECT_LT(first.r, 255);
    for (int y = 0; y < 720; y += 7) {
      for (const int x : {0, 640, 1279}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_COLOUR_NEAR(kit_test::PixelAt(frame.get(), x, y), first, 0);
      }
    }
  }
}

}  // namespace
