// Text drawn by the real kit, headless: pixels of edged, spaced, scaled and fallback text, the
// font limit, measuring, and the list of faces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "platform/kit.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The back buffer is set to this size in BeforeStart, and Picture scans exactly this area, so Ink
// and Count look at every presented pixel and no others.
constexpr int kWidth = 640;
constexpr int kHeight = 160;
// CP932: 黒い表示 (表 has 0x5C as its second byte), and 漣 alone.
constexpr const char* kJapanese = "\x8d\x95\x82\xa2\x95\x5c\x8e\xa6";
// A single two-byte character, used where one em is expected: at size 28 it measures 28, and at
// size -1 it measures 16.
constexpr const char* kRen = "\x97\xf8";
// Three two-byte characters: a letter spacing of 5 adds 15 to the measure (5 per character) but
// about 10 to the ink, because only the two gaps between characters show.
constexpr const char* kThreeKuro = "\x8d\x95\x8d\x95\x8d\x95";

// A pixel without alpha; the defaulted == compares all three channels, which Ink uses to test for
// exact black.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// A presented frame, with the questions the tests ask of it.
class Picture {
 public:
  // Takes ownership of the read-back surface; a null surface means the frame could not be read, so
  // callers check Valid before asking for pixels.
  explicit Picture(kit_test::Surface surface) : surface_(std::move(surface)) {}
  bool Valid() const { return surface_ != nullptr; }
  // Alpha is dropped here, so every question the tests ask looks at colour only.
  Rgb At(int x, int y) const {
    const kit_test::Rgba c = kit_test::PixelAt(surface_.get(), x, y);
    return {c.r, c.g, c.b};
  }
  // The smallest rectangle holding every pixel that is not black; w = 0 when there is none.
  SDL_Rect Ink() const {
    // The bounds start inverted (left and top at the far edge, right and bottom at -1), so the
    // first non-black pixel sets all four, and right stays -1 only when none was found.
    int left = kWidth, top = kHeight, right = -1, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (!(At(x, y) == Rgb{0, 0, 0})) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return {0, 0, 0, 0};
    // The bounds are inclusive, so ink in columns 10 to 19 gives x 10, w 10.
    return {left, top, right - left + 1, bottom - top + 1};
  }
  // Applies the predicate to every pixel in the kWidth by kHeight area and returns how many pass.
  template <typename Test>
  int Count(Test test) const {
    int count = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) count += test(At(x, y)) ? 1 : 0;
    return count;
  }

 private:
  kit_test::Surface surface_;
};

class KitText : public kit_test::KitTest {
 protected:
  // Sets the back buffer before the kit starts, so the first presented frame already has the size
  // that Picture scans.
  void BeforeStart() override { SetBackBufferMode(kWidth, kHeight, 32, 60); }
  // Presents what was drawn and reads it back; the next frame starts black.
  std::unique_ptr<Picture> Present(const char* keepAs = nullptr) {
    // When keepAs is given, the frame.png file in the fixture's folder is copied there, replacing
    // any earlier copy.
    auto picture = std::make_unique<Picture>(Frame());
    if (keepAs != nullptr)
      fs::copy_file(Path("frame.png"), keepAs, fs::copy_options::overwrite_existing);
    // Clearing only after the read-back leaves the picture intact and makes the next test step
    // start on black, so its Ink measures only the new text.
    ClearTarget(0);
    return picture;
  }
  // Draws white text at (10, 10) with no edge colour and returns its ink; an unreadable frame
  // yields an empty rectangle, which fails the width checks instead of dereferencing nothing.
  SDL_Rect InkOf(KitHandle font, double rateX, double rateY, const char* text) {
    EXPECT_EQ(DrawTextScaled(10, 10, rateX, rateY, text, PackColour(255, 255, 255), font, 0), 0);
    auto picture = Present();
    return picture->Valid() ? picture->Ink() : SDL_Rect{0, 0, 0, 0};
  }
};

const auto kWhite = PackColour(255, 255, 255);
const auto kRed = PackColour(255, 0, 0);

// The thresholds count only near-pure pixels, so the partly covered pixels at smoothed glyph edges
// count as neither white nor red.
bool IsWhite(Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; }
bool IsRed(Rgb c) { return c.r > 240 && c.g < 15 && c.b < 15; }

TEST_F(KitText, EdgedTextIsFramedByItsEdgeColour) {
  // The edged and plain fonts below differ only in the fourth argument, 3 here and 2 there.
  const KitHandle edged = CreateFontToHandle("", 28, -1, 3, -1, 2, 0, -1);
  ASSERT_GT(edged, 0);
  ASSERT_EQ(DrawTextScaled(10, 10, 1.0, 1.0, kJapanese, kWhite, edged, kRed), 0);
  auto picture = Present(VELQUOR_BINARY_DIR "/text_edged_frame.png");
  ASSERT_TRUE(picture->Valid());
  EXPECT_GT(picture->Count(IsWhite), 100);
  EXPECT_GT(picture->Count(IsRed), 100);
  // The edge surrounds the fill: the red ink reaches further out than the white on every side.
  SDL_Rect white{kWidth, kHeight, 0, 0}, red = white;
  int whiteRight = 0, whiteBottom = 0, redRight = 0, redBottom = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = picture->At(x, y);
      if (IsWhite(c)) {
        white.x = std::min(white.x, x), white.y = std::min(white.y, y);
        whiteRight = std::max(whiteRight, x), whiteBottom = std::max(whiteBottom, y);
      } else if (IsRed(c)) {
        red.x = std::min(red.x, x), red.y = std::min(red.y, y);
        redRight = std::max(redRight, x), redBottom = std::max(redBottom, y);
      }
    }
  // Strict inequalities on all four sides: an edge missing on any one side fails the test.
  EXPECT_LT(red.x, white.x);
  EXPECT_LT(red.y, white.y);
  EXPECT_GT(redRight, whiteRight);
  EXPECT_GT(redBottom, whiteBottom);

  // The same text in a font without an edge shows no edge colour at all.
  const KitHandle plain = CreateFontToHandle("", 28, -1, 2, -1, 2, 0, -1);
  ASSERT_EQ(DrawTextScaled(10, 10, 1.0, 1.0, kJapanese, kWhite, plain, kRed), 0);
  auto unedged = Present();
  EXPECT_GT(unedged->Count(IsWhite), 100);
  // Catches any pixel where red outweighs green by more than 30, so red mixed into anti-aliased
  // white also counts; plain white and grey keep r close to g and pass.
  EXPECT_EQ(unedged->Count([](Rgb c) { return c.r > c.g + 30; }), 0);
}

TEST_F(KitText, AntiAliasingIsChosenByTheFontType) {
  // Counts pixels with a red channel strictly between 0 and 255, which for white text on black
  // appear only where a glyph edge is smoothed.
  const auto shades = [](const Picture& picture) {
    return picture.Count([](Rgb c) { return c.r > 0 && c.r < 255; });
  };
  // The two fonts differ only in the fourth argument, 2 for the smooth one and 0 for the sharp
  // one.
  const KitHandle smooth = CreateFontToHandle("", 28, -1, 2, -1, -1, 0, -1);
  const KitHandle sharp = CreateFontToHandle("", 28, -1, 0, -1, -1, 0, -1);
  DrawTextScaled(10, 10, 1.0, 1.0, kJapanese, kWhite, smooth, 0);
  EXPECT_GT(shades(*Present()), 20);
  DrawTextScaled(10, 10, 1.0, 1.0, kJapanese, kWhite, sharp, 0);
  auto picture = Present();
  EXPECT_GT(picture->Count(IsWhite), 100);
  EXPECT_EQ(shades(*picture), 0);
}

TEST_F(KitText, LetterSpacingWidensMeasureAndPicture) {
  const KitHandle font = CreateFontToHandle("", 28, -1, 2, -1, -1, 0, -1);
  const int measured = MeasureFormattedText(font, "%s", kThreeKuro);
  const SDL_Rect ink = InkOf(font, 1.0, 1.0, kThreeKuro);
  ASSERT_EQ(SetFontLetterSpacing(5, font), 0);
  // The measure grows by the spacing once per character: 3 characters at 5 give +15, and at -3
  // below they give -9.
  EXPECT_EQ(MeasureFormattedText(font, "%s", kThreeKuro), measured + 15);
  const SDL_Rect spaced = InkOf(font, 1.0, 1.0, kThreeKuro);  // the same text, drawn again
  EXPECT_NEAR(spaced.w - ink.w, 10, 1) << "two gaps between three characters";
  ASSERT_EQ(SetFontLetterSpacing(-3, font), 0);
  EXPECT_EQ(MeasureFormattedText(font, "%s", kThreeKuro), measured - 9);
  // 12345 is not a font handle, so the call fails with -1 rather than changing anything.
  EXPECT_EQ(SetFontLetterSpacing(1, 12345), -1);
}

TEST_F(KitText, RatesScaleTheTextPerAxis) {
  const KitHandle font = CreateFontToHandle("", 28, -1, 3, -1, -1, 0, -1);
  // Requiring the normal width above 80 keeps the ratio checks meaningful; each tolerance is in
  // pixels, allowing for rounding of the glyph edges.
  const SDL_Rect normal = InkOf(font, 1.0, 1.0, kJapanese);
  ASSERT_GT(normal.w, 80);
  const SDL_Rect wide = InkOf(font, 2.0, 1.0, kJapanese);
  EXPECT_NEAR(wide.w, 2 * normal.w, 4);
  EXPECT_NEAR(wide.h, normal.h, 2);
  const SDL_Rect large = InkOf(font, 1.5, 1.5, kJapanese);
  EXPECT_NEAR(large.w, 1.5 * normal.w, 4);
  EXPECT_NEAR(large.h, 1.5 * normal.h, 3);
  const SDL_Rect small = InkOf(font, 0.5, 0.5, kJapanese);
  EXPECT_NEAR(small.w, 0.5 * normal.w, 3);
  // A zero rate and an empty string both leave the frame black, so InkOf returns w 0.
  EXPECT_EQ(InkOf(font, 0.0, 1.0, kJapanese).w, 0) << "a zero rate draws nothing";
  EXPECT_EQ(InkOf(font, 1.0, 1.0, "").w, 0);
  // The ruby fonts are tiny and drawn reduced further; huge rates are bounded.
  const KitHandle ruby = CreateFontToHandle("", 3, -1, 3, -1, -1, 0, -1);
  // Size 3 drawn at 0.1875 must stay within 8 pixels wide, even though the text has four
  // characters.
  EXPECT_LE(InkOf(ruby, 0.1875, 0.1875, kJapanese).w, 8);
  // At y -120 and rate 40, the glyphs are far larger than the picture and mostly above it; the
  // draw must still succeed and cover more than 1000 pixels.
  ASSERT_EQ(DrawTextScaled(10, -120, 40.0, 40.0, kJapanese, kWhite, font, 0), 0);
  EXPECT_GT(Present()->Count(IsWhite), 1000);
}

TEST_F(KitText, ColourAndClipOfTheKitApply) {
  const KitHandle font = CreateFontToHandle("", 28, -1, 2, -1, -1, 0, -1);
  // A scale of (255, 0, 0) turns the white text red; it is put back at once so the two-colour
  // draws that follow are not tinted.
  SetColourScale(255, 0, 0);
  DrawTextScaled(10, 10, 1.0, 1.0, kJapanese, kWhite, font, 0);
  auto tinted = Present();
  EXPECT_GT(tinted->Count(IsRed), 100);
  EXPECT_EQ(tinted->Count(IsWhite), 0);
  SetColourScale(255, 255, 255);

  // One text in two colours: each draw shows its own colour, not a picture kept for the other.
  DrawTextScaled(10, 10, 1.0, 1.0, kJapanese, PackColour(0, 255, 0), font, 0);
  DrawTextScaled(10, 80, 1.0, 1.0, kJapanese, PackColour(0, 0, 255), font, 0);
  auto twoColours = Present();
  EXPECT_GT(twoColours->Count([](Rgb c) { return c.g > 240 && c.b < 15; }), 100);
  EXPECT_GT(twoColours->Count([](Rgb c) { return c.b > 240 && c.g < 15; }), 100);

  // A zero-sized clip hides every draw; the reset afterwards lets the draws that follow reach the
  // whole buffer again.
  SetClipRect(0, 0, 0, 0);
  DrawTextScaled(10, 10, 1.0, 1.0, kJapanese, kWhite, font, 0);
  EXPECT_EQ(Present()->Ink().w, 0);
  ResetClipRect();
}

TEST_F(KitText, AnUnknownFaceFallsBackToAJapaneseFace) {
  const KitHandle fallback = CreateFontToHandle("No Such Face Anywhere", 28, -1, 2, -1, -1, 0, -1);
  // Both the unknown name and this byte-string name must still give a font whose measures match
  // the default face.
  const KitHandle broken = CreateFontToHandle("\x81\x20", 28, -1, 2, -1, -1, 0, -1);
  const KitHandle standard = CreateFontToHandle("", 28, -1, 2, -1, -1, 0, -1);
  ASSERT_GT(fallback, 0);
  ASSERT_GT(broken, 0);
  EXPECT_EQ(MeasureFormattedText(fallback, kJapanese), MeasureFormattedText(standard, kJapanese));
  EXPECT_EQ(MeasureFormattedText(broken, kJapanese), MeasureFormattedText(standard, kJapanese));
  EXPECT_GT(InkOf(fallback, 1.0, 1.0, kJapanese).w, 80);
}

TEST_F(KitText, FortyFontsAtMost) {
  std::set<KitHandle> handles;
  // Sizes cycle through 12 to 16; the checks below expect 40 distinct positive handles, and a 41st
  // font is refused with -1.
  for (int i = 0; i < 40; ++i)
    handles.insert(CreateFontToHandle("", 12 + i % 5, -1, 2, -1, -1, 0, -1));
  EXPECT_EQ(handles.size(), 40u);
  EXPECT_EQ(handles.count(-1), 0u);
  EXPECT_EQ(CreateFontToHandle("", 16, -1, 2, -1, -1, 0, -1), -1);

  // std::set keeps the handles ordered, so begin is the smallest and rbegin the largest.
  const KitHandle first = *handles.begin();
  ASSERT_EQ(ReleaseHandle(first), 0);
  // A second release of the same handle fails, and the released handle is refused by both drawing
  // and measuring.
  EXPECT_EQ(ReleaseHandle(first), -1);
  EXPECT_EQ(DrawTextScaled(0, 0, 1.0, 1.0, "a", kWhite, first, 0), -1);
  EXPECT_EQ(MeasureFormattedText(first, "a"), -1);
  const KitHandle again = CreateFontToHandle("", 16, -1, 2, -1, -1, 0, -1);
  EXPECT_GT(again, 0);
  EXPECT_EQ(handles.count(again), 0u) << "a released handle is not handed out again";
  // Making a font again into a handle it already holds does not count as another font.
  const KitHandle last = *handles.rbegin();
  // The last argument names a handle to reuse: at the limit this still succeeds and returns last,
  // and the font now measures at size 40, so one character is wider than 30.
  EXPECT_EQ(CreateFontToHandle("", 40, -1, 2, -1, -1, 0, last), last);
  EXPECT_GT(MeasureFormattedText(last, "%s", kRen), 30);
}

TEST_F(KitText, MeasureFormatsAndMeasuresAtTheFontSize) {
  const KitHandle font = CreateFontToHandle("", 28, -1, 3, -1, -1, 0, -1);
  EXPECT_EQ(MeasureFormattedText(font, "%s", kRen), 28) << "a full-width character is one em";
  // The format is applied before measuring, so the arguments 12 and "ab" measure the same as the
  // literal "12ab".
  EXPECT_EQ(MeasureFormattedText(font, "%d%s", 12, "ab"), MeasureFormattedText(font, "12ab"));
  EXPECT_EQ(MeasureFormattedText(font, ""), 0);
  // A title read with its line end (the music room's list) is as wide as the title alone.
  EXPECT_EQ(MeasureFormattedText(font, "%s\r\n", kRen), 28);
  EXPECT_EQ(MeasureFormattedText(font, nullptr), -1);
  EXPECT_EQ(MeasureFormattedText(-1, "a"), -1);
  const KitHandle small = CreateFontToHandle("", -1, -1, 2, -1, -1, 0, -1);
  EXPECT_EQ(MeasureFormattedText(small, "%s", kRen), 16) << "size -1 is 16";
}

// The kit's own font is drawn unscaled, as large as the message text (28 pixels at 1280x720, drawn
// at the rates width / 1280 and height / 720) at every back-buffer size the game uses.
TEST_F(KitText, DefaultFontIsAsLargeAsTheMessageTextAtEverySize) {
  // The message font is drawn at width / 1280 and height / 720; at 1920x1080 that is 1.5, so its
  // text is about 42 pixels tall, and the default font drawn unscaled must match within 2 to 3
  // pixels.
  const KitHandle messageFont = CreateFontToHandle("", 28, -1, 2, -1, -1, 0, -1);
  ASSERT_GT(messageFont, 0);
  // 1280x720 comes twice, so the last pass checks the size again after returning from 960x540.
  for (auto [width, height] : {std::pair{1920, 1080}, {1280, 720}, {960, 540}, {1280, 720}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    ASSERT_EQ(SetBackBufferMode(width, height, 32, 60), 0);
    ClearTarget(0);
    const SDL_Rect message = InkOf(messageFont, width / 1280.0, height / 720.0, kJapanese);
    ASSERT_EQ(DrawTextDefaultFont(10, 10, kJapanese, kWhite, 0), 0);
    const SDL_Rect own = Present()->Ink();
    // Guards against nearly empty ink: at 1080 lines the message must be taller than 28 * 1080 /
    // 720 / 2 = 21.
    EXPECT_GT(message.h, 28 * height / 720 / 2);
    EXPECT_NEAR(own.h, message.h, 2);
    EXPECT_NEAR(own.w, message.w, 3);
  }
  EXPECT_EQ(DrawTextDefaultFont(10, 10, nullptr, kWhite, 0), -1);
}

TEST(KitTextLifeCycle, FontsNeedARunningKit) {
  // No fixture runs here, so the kit starts and stops explicitly: fonts fail before StartupKit,
  // and after ShutdownKit the handle made while it ran is refused.
  setenv("VELQUOR_HEADLESS", "1", 1);
  EXPECT_EQ(CreateFontToHandle("", 16, -1, 2, -1, -1, 0, -1), -1);
  EXPECT_EQ(DrawTextDefaultFont(0, 0, "a", PackColour(1, 2, 3), 0), -1);
  SetBackBufferMode(kWidth, kHeight, 32, 60);
  ASSERT_EQ(StartupKit(), 0);
  const KitHandle font = CreateFontToHandle("", 16, -1, 2, -1, -1, 0, -1);
  ASSERT_GT(font, 0);
  ShutdownKit();
  EXPECT_EQ(DrawTextScaled(0, 0, 1.0, 1.0, "a", PackColour(1, 2, 3), font, 0), -1);
  EXPECT_EQ(MeasureFormattedText(font, "a"), -1);
  EXPECT_EQ(CreateFontToHandle("", 16, -1, 2, -1, -1, 0, -1), -1);
}

// ---- The list of faces -------------------------------------------------------------------------

std::vector<std::string> ListFaces(int maximum, int japaneseOnly) {
  // Every byte is filled with 'x' first, so a row the call did not write keeps 'x' and a written
  // row must contain its terminator within 64 bytes.
  char names[40][64];
  std::memset(names, 'x', sizeof names);
  const int count = ListFontFaces(names, maximum, japaneseOnly);
  std::vector<std::string> listed;
  for (int i = 0; i < count; ++i) {
    EXPECT_NE(std::memchr(names[i], 0, 64), nullptr) << "row " << i << " is terminated";
    listed.emplace_back(names[i]);
  }
  // The row just past the count must still hold 'x'; std::max keeps the index at 0 or above if the
  // count is negative.
  EXPECT_EQ(names[std::max(count, 0)][0], 'x') << "nothing written past the count";
  return listed;
}

TEST(ListFontFaces, ListsEachInstalledJapaneseFaceOnce) {
  const std::vector<std::string> faces = ListFaces(39, 1);
  // The std::set holds one copy of each name, so equal sizes mean no face is listed twice; the
  // maxima 1 and 0 then cap the list, and a null buffer gives 0.
  EXPECT_NE(std::find(faces.begin(), faces.end(), "Noto Sans CJK JP"), faces.end());
  EXPECT_EQ(std::set<std::string>(faces.begin(), faces.end()).size(), faces.size());
  EXPECT_EQ(ListFaces(1, 1).size(), 1u);
  EXPECT_TRUE(ListFaces(0, 1).empty());
  EXPECT_EQ(ListFontFaces(nullptr, 40, 1), 0);
}

// A fontconfig setup of our own in which one face is renamed to a vertical-writing "@" name.
TEST(ListFontFaces, SkipsVerticalWritingFaces) {
  // The test needs the installed Noto folder to point fontconfig at, and is skipped without it.
  const fs::path fonts = "/usr/share/fonts/opentype/noto";
  if (!fs::exists(fonts)) GTEST_SKIP() << "the Noto CJK fonts are not installed";
  test_support::ScratchFolder scratch("fc");
  ASSERT_TRUE(scratch.Made());
  const fs::path& folder = scratch.Path();
  // The config scans only the Noto folder, uses a cache inside the scratch folder, and renames the
  // Serif family to an "@" name while scanning, so the serif face must appear neither with "@" nor
  // under its own name.
  std::ofstream(folder / "fonts.conf")
      << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "<dir>" << fonts.string() << "</dir>\n<cachedir>" << (folder / "cache").string()
      << "</cachedir>\n"
      << "<match target=\"scan\"><test name=\"family\"><string>Noto Serif CJK JP</string></test>"
      << "<edit name=\"family\" mode=\"assign\"><string>@Noto Serif CJK "
         "JP</string></edit></match>\n"
      << "</fontconfig>\n";
  // Points fontconfig at this config for the lookups made by ListFaces that follow.
  setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
  const std::vector<std::string> faces = ListFaces(40, 1);
  EXPECT_NE(std::find(faces.begin(), faces.end(), "Noto Sans CJK JP"), faces.end());
  for (const std::string& face : faces) EXPECT_NE(face.front(), '@') << face;
  EXPECT_EQ(std::find(faces.begin(), faces.end(), "Noto Serif CJK JP"), faces.end());
}

}  // namespace
