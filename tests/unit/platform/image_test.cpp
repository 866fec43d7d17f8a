// The image store: loads through the stream table, handle rules, split loads, sub-images and the
// Gaussian blur.
#include <fstream>
#include <numeric>
#include <vector>

#include "tests/unit/platform/kit_fixture.h"

namespace {

using kit_test::KitTest;
using kit_test::PixelAt;
using kit_test::Rgba;

constexpr Rgba kBlack{0, 0, 0};
constexpr Rgba kRed{255, 0, 0};
constexpr Rgba kGreen{0, 255, 0};

// Adds two helpers to the shared fixture, one that reads back how an image draws and one that
// writes raw files for loads that must fail.
class ImageTest : public KitTest {
 protected:
  // Clears the back screen and draws the image alone at the origin before reading one pixel of the
  // frame, so each reading shows only that image and nothing left from earlier draws.
  Rgba DrawnAt(KitHandle image, int x, int y) {
    ClearTarget(0);
    SetBlendState(0, 0);
    BlitImage(0, 0, image, 1);
    return PixelAt(Frame().get(), x, y);
  }

  // Writes the string's bytes unchanged, so an empty string gives an empty file.
  void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
};

TEST_F(ImageTest, OpensPngAndJpegThroughTheStreamTable) {
  const KitHandle png = SolidImage(30, 20, kRed, "red.png");
  kit_test::Surface jpeg = kit_test::NewSurface(16, 8);
  SDL_FillRect(jpeg.get(), nullptr, 0xFF00FF00u);
  // The JPEG is written through SDL_image rather than the kit, so the load is checked against a
  // file the kit did not make.
  ASSERT_EQ(IMG_SaveJPG(jpeg.get(), Path("green.jpg").c_str(), 95), 0);
  const KitHandle jpg = OpenImage("./green.jpg");
  ASSERT_GT(png, 0);
  ASSERT_GT(jpg, 0);
  int width = 0, height = 0;
  ASSERT_EQ(QueryImageSize(jpg, &width, &height), 0);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 8);
  EXPECT_COLOUR_NEAR(DrawnAt(png, 5, 5), kRed, 0);
  // JPEG is lossy, so the green may be off by 8 per channel, while the PNG must match exactly.
  EXPECT_COLOUR_NEAR(DrawnAt(jpg, 5, 5), kGreen, 8);
}

TEST_F(ImageTest, PathsArriveAsCp932) {
  std::filesystem::create_directories(Path("画像"));
  kit_test::WriteSolidPng(Path("画像/赤.png"), 4, 4, kRed);
  char cp932[64];
  // The UTF-8 path is turned into Shift JIS bytes in a 64-byte buffer, and a positive answer is
  // required before they are used. The open must then read the path in that code page to find the
  // file.
  ASSERT_GT(ConvertCodePage("./画像/赤.png", kCodePageUtf8, cp932, sizeof cp932, kCodePageShiftJis),
            0);
  EXPECT_GT(OpenImage(cp932), 0);
}

TEST_F(ImageTest, UnreadableImagesAnswerMinusOne) {
  WriteBytes("empty.png", "");
  WriteBytes("broken.png", "\x89PNG\r\n\x1a\nnot really");
  WriteBytes("broken.mp4", "not a movie at all");
  // Covers a missing file, an empty file, a PNG signature followed by junk, a file that is no
  // picture, and an empty path. A null path is tried separately below.
  for (const char* path : {"./missing.png", "./empty.png", "./broken.png", "./broken.mp4", ""}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(OpenImage(path), -1);
  }
  EXPECT_EQ(OpenImage(nullptr), -1);
}

// A released handle answers -1 to a second release, a draw and a size query. Each new handle,
// whether loaded or a render image, is larger than every earlier one, so a stale handle never
// names a newer image. The handles 0 and -1 are never valid.
TEST_F(ImageTest, HandlesAreNeverReusedAndReleaseOnce) {
  const KitHandle first = SolidImage(4, 4, kRed);
  ASSERT_GT(first, 0);
  EXPECT_EQ(ReleaseHandle(first), 0);
  EXPECT_EQ(ReleaseHandle(first), -1);
  EXPECT_EQ(BlitImage(0, 0, first, 1), -1);
  EXPECT_EQ(QueryImageSize(first, nullptr, nullptr), -1);
  const KitHandle second = OpenImage("./solid.png");
  EXPECT_GT(second, first);
  const KitHandle canvas = CreateRenderImage(8, 8, 1);
  EXPECT_GT(canvas, second);
  EXPECT_EQ(ReleaseHandle(-1), -1);
  EXPECT_EQ(ReleaseHandle(0), -1);
}

TEST_F(ImageTest, HandlesSurviveBackBufferAndWindowModeChanges) {
  const KitHandle red = SolidImage(10, 10, kRed);
  const KitHandle canvas = CreateRenderImage(10, 10, 0);
  SelectTarget(canvas);
  PaintBox(0, 0, 10, 10, PackColour(0, 255, 0), 1);
  SelectTarget(kBackScreen);
  ASSERT_EQ(SetBackBufferMode(640, 360, 32, 60), 0);
  ASSERT_EQ(ChangeWindowMode(0), 0);
  ASSERT_EQ(ChangeWindowMode(1), 0);
  ClearTarget(0);
  BlitImage(0, 0, red, 1);
  // The 10 by 10 canvas drawn at 630,350 reaches the corner of the new 640 by 360 buffer, so the
  // check at 635,355 falls inside it.
  BlitImage(630, 350, canvas, 1);
  const kit_test::Surface frame = Frame();
  ASSERT_EQ(frame->w, 640);
  ASSERT_EQ(frame->h, 360);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 5, 5), kRed, 0);
  EXPECT_COLOUR_NEAR(PixelAt(frame.get(), 635, 355), kGreen, 0);
}

TEST_F(ImageTest, SplitLoadCutsCellsRowByRow) {
  const Rgba colours[] = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0},
                          {50, 0, 0}, {60, 0, 0}, {70, 0, 0}, {80, 0, 0}};
  // The 80 by 40 grid holds 4 by 2 cells of 20 pixels. The colour index is (y/20)*4 + x/20, so
  // cell 5 is row 1, column 1, with red 60.
  kit_test::WritePng(Path("cells.png"), 80, 40,
                     [&](int x, int y) { return colours[(y / 20) * 4 + x / 20]; });
  KitHandle handles[8];
  ASSERT_EQ(OpenSplitImage("./cells.png", 7, 4, 2, 20, 20, handles), 0);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    int width = 0, height = 0;
    ASSERT_EQ(QueryImageSize(handles[i], &width, &height), 0);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 20);
    EXPECT_COLOUR_NEAR(DrawnAt(handles[i], 10, 10), colours[i], 0);
  }
  KitHandle refused[9];
  // The grid holds only 4 by 2, that is 8, cells, and 4 cells 30 wide need 120 columns of the 80
  // available. A failed call must set the first handle to -1.
  EXPECT_EQ(OpenSplitImage("./cells.png", 9, 4, 2, 20, 20, refused), -1);  // more than the grid
  EXPECT_EQ(OpenSplitImage("./cells.png", 8, 4, 2, 30, 20, refused), -1);  // beyond the image
  EXPECT_EQ(refused[0], -1);
  EXPECT_EQ(OpenSplitImage("./missing.png", 2, 2, 1, 20, 20, refused), -1);
  // These counts and sizes have products, such as 100000 times 100000, that do not fit in an int.
  EXPECT_EQ(OpenSplitImage("./cells.png", 8, 100000, 100000, 20, 20, refused), -1);
  EXPECT_EQ(OpenSplitImage("./cells.png", 2, 2, 1, 2147483647, 1, refused), -1);
}

TEST_F(ImageTest, SubImageOutlivesItsSource) {
  kit_test::WritePng(Path("halves.png"), 40, 20, [](int x, int) { return x < 20 ? kRed : kGreen; });
  const KitHandle loaded = OpenImage("./halves.png");
  // Cutting columns 15 to 24 gives five red and five green columns, so local x 2 is red and x 7 is
  // green.
  const KitHandle fromLoaded = CutSubImage(15, 0, 10, 20, loaded);
  ASSERT_GT(fromLoaded, 0);
  ASSERT_EQ(ReleaseHandle(loaded), 0);

  // The zoom window's way: a render image drawn, cut and released at once.
  const KitHandle canvas = CreateRenderImage(60, 60, 1);
  SelectTarget(canvas);
  SetClipRect(20, 20, 40, 40);
  // Stretching 10 columns to 60 makes each one 6 wide, so red covers canvas x 0 to 29 and green
  // covers 30 to 59.
  BlitImageStretched(0, 0, 60, 60, fromLoaded, 1);
  ResetClipRect();
  SelectTarget(kBackScreen);
  // This cut covers canvas x 20 to 39, so local x 2 (canvas 22) is red and x 17 (canvas 37) is
  // green. Both sources are released before any reading.
  const KitHandle fromCanvas = CutSubImage(20, 20, 20, 20, canvas);
  ASSERT_GT(fromCanvas, 0);
  ASSERT_EQ(ReleaseHandle(canvas), 0);

  int width = 0, height = 0;
  ASSERT_EQ(QueryImageSize(fromLoaded, &width, &height), 0);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, 20);
  EXPECT_COLOUR_NEAR(DrawnAt(fromLoaded, 2, 10), kRed, 0);
  EXPECT_COLOUR_NEAR(DrawnAt(fromLoaded, 7, 10), kGreen, 0);
  EXPECT_COLOUR_NEAR(DrawnAt(fromCanvas, 2, 10), kRed, 0);
  EXPECT_COLOUR_NEAR(DrawnAt(fromCanvas, 17, 10), kGreen, 0);
}

TEST_F(ImageTest, SubImageRectangleIsCutToItsSource) {
  const KitHandle source = SolidImage(40, 30, kRed);
  // The rectangle is cut at the source's edge: 30+50 is cut back to 40, giving a width of 10, and
  // 20+50 is cut back to 30, giving a height of 10. A cut starting at x 40, one of zero width and
  // one from a bad handle all fail.
  const KitHandle corner = CutSubImage(30, 20, 50, 50, source);
  int width = 0, height = 0;
  ASSERT_EQ(QueryImageSize(corner, &width, &height), 0);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, 10);
  EXPECT_EQ(CutSubImage(40, 0, 5, 5, source), -1);
  EXPECT_EQ(CutSubImage(0, 0, 0, 5, source), -1);
  EXPECT_EQ(CutSubImage(0, 0, 5, 5, -1), -1);
}

// A one-pixel white line on black, blurred: the line spreads evenly to both sides, keeps its
// brightness in total and fades out within the kernel.
TEST_F(ImageTest, GaussianBlurSpreadsALineSymmetrically) {
  kit_test::WritePng(Path("line.png"), 41, 9, [](int x, int) {
    return x == 20 ? Rgba{255, 255, 255} : kBlack;
  });
  const KitHandle line = OpenImage("./line.png");
  ASSERT_EQ(FilterImageInto(line, line, 1, 16, 200), 0);
  ClearTarget(0);
  BlitImage(0, 0, line, 0);
  const kit_test::Surface frame = Frame();
  std::vector<int> row(41);
  for (int x = 0; x < 41; ++x) row[x] = PixelAt(frame.get(), x, 4).r;
  EXPECT_LT(row[20], 128);
  EXPECT_GT(row[20], row[21]);
  EXPECT_GT(row[22], 0);
  EXPECT_NEAR(row[18], row[22], 1);
  EXPECT_EQ(row[0], 0);
  // The sum of the row stays near the one white column's 255, and row[0], 20 pixels from the line,
  // stays black.
  EXPECT_NEAR(std::accumulate(row.begin(), row.end(), 0), 255, 6);
}

TEST_F(ImageTest, BlurKeepsFlatAreasAndEdgesAndWritesTheDestination) {
  const KitHandle grey = SolidImage(20, 20, {90, 90, 90});
  const KitHandle target = CreateRenderImage(20, 20, 1);
  ASSERT_EQ(FilterImageInto(grey, target, 1, 32, 1000), 0);
  EXPECT_COLOUR_NEAR(DrawnAt(target, 0, 0), (Rgba{90, 90, 90}), 1);
  EXPECT_COLOUR_NEAR(DrawnAt(target, 10, 10), (Rgba{90, 90, 90}), 1);
  EXPECT_COLOUR_NEAR(DrawnAt(grey, 19, 19), (Rgba{90, 90, 90}), 0);

  const KitHandle other = CreateRenderImage(21, 20, 1);
  EXPECT_EQ(FilterImageInto(grey, other, 1, 16, 100), -1);  // sizes differ
  EXPECT_EQ(FilterImageInto(grey, grey, 2, 16, 100), -1);   // not a filter we know
  EXPECT_EQ(FilterImageInto(grey, -1, 1, 16, 100), -1);
}

TEST_F(ImageTest, RenderImageCanBeBlurredFromItsDrawnPixels) {
  const KitHandle canvas = CreateRenderImage(21, 5, 0);
  SelectTarget(canvas);
  PaintBox(10, 0, 11, 5, PackColour(255, 255, 255), 1);
  SelectTarget(kBackScreen);
  // The blur has to read what was drawn into the render image: the white column dims and its
  // neighbour at x 11 gains brightness.
  ASSERT_EQ(FilterImageInto(canvas, canvas, 1, 8, 100), 0);
  const Rgba centre = DrawnAt(canvas, 10, 2);
  EXPECT_LT(centre.r, 255);
  EXPECT_GT(DrawnAt(canvas, 11, 2).r, 0);
}

}  // namespace
