/*
 * Checks the design-space helpers. TruncToInt truncates doubles toward zero, saturates beyond the
 * int range at INT_MAX or INT_MIN, and turns NaN into 0. DesignX and DesignY scale design
 * coordinates to the noted back buffer and saturate the same way.
 */
#include "game/core/design_space.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(DesignSpace, TruncToIntTruncatesTowardZeroAndHoldsWithinInt) {
  const struct {
    double value;
    int expected;
  } cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {2147483647.0, INT_MAX},
      {1e300, INT_MAX},
      {-1e300, INT_MIN},
      {std::numeric_limits<double>::infinity(), INT_MAX},
      {-std::numeric_limits<double>::infinity(), INT_MIN},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncToInt(c.value), c.expected) << c.value;
}

TEST(DesignSpace, DesignCoordinatesScaleAndClampLikeTheHelper) {
  NoteBackBufferSize(1280, 720);
  // At 1280x720 the full design width and height land exactly on the back buffer's edges.
  EXPECT_EQ(DesignX(kDesignWidth), 1280);
  EXPECT_EQ(DesignY(kDesignHeight), 720);
  EXPECT_EQ(DesignX(1e12), INT_MAX);  // a script's far-off coordinate
  EXPECT_EQ(DesignY(-1e12), INT_MIN);
}

}  // namespace
