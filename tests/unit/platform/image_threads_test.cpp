// The decoding workers against the main thread: pictures opened, drawn, cut, split and released
// while the workers decode them, and the kit ended with decodes queued and under way.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/image_decode.h"
#include "tests/unit/platform/kit_fixture.h"

namespace {

using kit_test::KitTest;
using kit_test::Rgba;

Rgba ColourOf(int i) { return {(i * 40) % 256, (i * 90 + 30) % 256, 255 - (i * 25) % 256}; }

class ImageThreads : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // On a single core the workers wait for the first frame before they take queued pictures.
    ASSERT_EQ(PresentFrame(), 0);
  }

  // Solid pictures of a few sizes, PNG and JPEG, large enough that decodes overlap.
  std::vector<std::string> WritePictures(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      const int side = 64 << (i % 4);
      const std::string name = "picture" + std::to_string(i) + (i % 5 == 4 ? ".jpg" : ".png");
      kit_test::Surface surface = kit_test::NewSurface(side, side);
      SDL_FillRect(surface.get(), nullptr, kit_test::Argb(ColourOf(i)));
      if (i % 5 == 4) EXPECT_EQ(IMG_SaveJPG(surface.get(), Path(name).c_str(), 95), 0);
      else EXPECT_EQ(IMG_SavePNG(surface.get(), Path(name).c_str()), 0);
      paths.push_back("./" + name);
    }
    return paths;
  }

  Rgba DrawnAt(KitHandle image, int x, int y) {
    ClearTarget(0);
    SetBlendState(0, 0);
    EXPECT_EQ(BlitImage(0, 0, image, 1), 0);
    return kit_test::PixelAt(Frame().get(), x, y);
  }
};

TEST_F(ImageThreads, PicturesAreDrawnCutAndReleasedWhileTheWorkersDecode) {
  const std::vector<std::string> paths = WritePictures(30);
  for (int round = 0; round < 3; ++round) {
    std::vector<KitHandle> images;
    for (const std::string& path : paths) images.push_back(OpenImage(path.c_str()));
    for (std::size_t i = 0; i < images.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_GT(images[i], 0);
      int width = 0, height = 0;
      ASSERT_EQ(QueryImageSize(images[i], &width, &height), 0);
      EXPECT_EQ(width, 64 << (i % 4));
      // Some go at once, queued or under way; the others are used in turn, most often before a
      // worker has reached them.
      if ((i + round) % 3 == 0) {
        EXPECT_EQ(ReleaseHandle(images[i]), 0);
        images[i] = -1;
      }
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
      if (images[i] < 0) continue;
      SCOPED_TRACE(i);
      const int tolerance = i % 5 == 4 ? 6 : 0;
      if (i % 4 == 1) {
        const KitHandle corner = CutSubImage(0, 0, 16, 16, images[i]);
        ASSERT_GT(corner, 0);
        EXPECT_EQ(ReleaseHandle(images[i]), 0);
        EXPECT_COLOUR_NEAR(DrawnAt(corner, 8, 8), ColourOf(static_cast<int>(i)), tolerance);
        EXPECT_EQ(ReleaseHandle(corner), 0);
      } else {
        EXPECT_COLOUR_NEAR(DrawnAt(images[i], 20, 20), ColourOf(static_cast<int>(i)), tolerance);
        EXPECT_EQ(ReleaseHandle(images[i]), 0);
      }
    }
  }
}

TEST_F(ImageThreads, SplitCellsShareOneDecodeAndGoInAnyOrder) {
  kit_test::WritePng(Path("cells.png"), 160, 160,
                     [](int x, int y) { return ColourOf((y / 40) * 4 + x / 40); });
  for (int round = 0; round < 4; ++round) {
    KitHandle cells[16];
    ASSERT_EQ(OpenSplitImage("./cells.png", 16, 4, 4, 40, 40, cells), 0);
    // Half the cells go before any is used, the first of them maybe while the whole is decoded.
    for (int i = round % 2; i < 16; i += 2) EXPECT_EQ(ReleaseHandle(cells[i]), 0);
    for (int i = 1 - round % 2; i < 16; i += 2) {
      SCOPED_TRACE(i);
      EXPECT_COLOUR_NEAR(DrawnAt(cells[i], 20, 20), ColourOf(i), 0);
      EXPECT_EQ(ReleaseHandle(cells[i]), 0);
    }
  }
}

TEST_F(ImageThreads, EndingTheKitStopsQueuedAndRunningDecodes) {
  // Large pictures, so that some are still being decoded when the kit ends.
  for (int i = 0; i < 4; ++i)
    kit_test::WritePng(Path("large" + std::to_string(i) + ".png"), 1500, 1500, [i](int x, int y) {
      return Rgba{(x + i) % 256, y % 256, 0};
    });
  std::vector<KitHandle> images;
  for (int round = 0; round < 4; ++round)
    for (int i = 0; i < 4; ++i)
      images.push_back(OpenImage(("./large" + std::to_string(i) + ".png").c_str()));
  for (KitHandle image : images) ASSERT_GT(image, 0);
  SDL_Delay(50);  // the workers are well into the first pictures by now
  EXPECT_EQ(ReleaseHandle(images[0]), 0);
  ASSERT_EQ(ShutdownKit(), 0);
  EXPECT_EQ(ReleaseHandle(images[1]), -1);
  EXPECT_EQ(QueryImageSize(images[2], nullptr, nullptr), -1);
  EXPECT_EQ(OpenImage("./large0.png"), -1);
}

// Pictures loaded long before their use are not all held decoded: the workers stop decoding ahead
// at a budget, and the rest decode when first drawn, as right as the others.
TEST_F(ImageThreads, DecodingAheadStopsAtABudgetAndTheRestDecodeWhenUsed) {
  constexpr int kSide = 1024;  // 4 MB of pixels each, 64 MB in all
  std::vector<KitHandle> images;
  for (int i = 0; i < 16; ++i) {
    const std::string name = "ahead" + std::to_string(i) + ".png";
    kit_test::WriteSolidPng(Path(name), kSide, kSide, ColourOf(i));
    images.push_back(OpenImage(("./" + name).c_str()));
  }
  std::size_t unclaimed = 0;
  for (int wait = 0; wait < 200; ++wait) {  // until the workers have stopped taking pictures
    SDL_Delay(10);
    const std::size_t now = kit::UnclaimedDecodedBytes();
    if (now == unclaimed && now > 0 && wait > 20) break;
    unclaimed = now;
  }
  EXPECT_GT(unclaimed, 0u);
  EXPECT_LE(unclaimed, 48u << 20);
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_COLOUR_NEAR(DrawnAt(images[i], 5, 5), ColourOf(static_cast<int>(i)), 0);
  }
  EXPECT_EQ(kit::UnclaimedDecodedBytes(), 0u);
}

}  // namespace
