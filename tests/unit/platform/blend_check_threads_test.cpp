// The check of the software renderer's blends runs on a thread of its own from the kit's start:
// the first blend that asks waits for its answer, and a kit that ends before any blend asked waits
// for the thread.
#include <gtest/gtest.h>

#include "platform/row_blend.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

using BlendCheckTest = kit_test::KitTest;

TEST_F(BlendCheckTest, TheFirstBlendThatAsksWaitsForTheAnswer) {
  EXPECT_TRUE(kit::ExactBlendsHold());
  EXPECT_TRUE(kit::TintedBlendsHold());
  EXPECT_TRUE(kit::ExactBlendsHold()) << "the answer is kept";
}

TEST_F(BlendCheckTest, AKitThatEndsBeforeAnyBlendAskedWaitsForTheCheck) {
  EXPECT_EQ(ShutdownKit(), 0);  // the test's end then finds the kit ended
}

}  // namespace
