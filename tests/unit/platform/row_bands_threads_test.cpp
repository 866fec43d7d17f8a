// Bands of rows shared among the helper threads: every row is done once and is done when the
// call returns, job after job, and the helpers end and start again with the kit.
#include <gtest/gtest.h>

#include <vector>

#include "platform/row_bands.h"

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
      {1, 1},          // alone
      {480, 640},      // shared
      {1080, 1920},    // a full screen
      {7, 1 << 20},    // fewer rows than bands
      {1, 1 << 20},    // one row, shared in name only
      {0, 1920},       // nothing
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

}  // namespace
