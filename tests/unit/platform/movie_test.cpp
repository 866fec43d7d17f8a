// Movie images: the frame shown follows the kit's (virtual) clock, the end is reported, the
// soundtrack reaches the mixer at the movie's loudness, and bad handles and damaged files are
// refused without harm.
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/window.h"
#include "sound_fixtures.h"

namespace {

using namespace sound_test;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrameMs = 100;  // ten frames a second, one second long
constexpr int kFrames = 10;

// Frame n is a flat grey of 16 + 20n, with a 1 kHz tone under it.
bool MakeMovie(const fs::path& file, bool moovFirst = false) {
  return Ffmpeg(
      "-f lavfi -i 'color=c=black:s=64x48:r=10:d=1,format=gray,geq=lum=16+20*N' "
      "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*1000*t):s=44100:d=1' "
      "-c:v libx264 -pix_fmt yuv420p -g 5 -c:a aac -shortest " +
      std::string(moovFirst ? "-movflags +faststart " : "") + "'" + file.string() + "'");
}

// The grey of the movie image's centre as the kit would draw it now.
int CentreGrey(KitHandle image) {
  SDL_Renderer* renderer = kit::Renderer();
  SDL_Texture* frame = kit::ImageTexture(image);
  if (renderer == nullptr || frame == nullptr) return -1;
  SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, target);
  SDL_RenderCopy(renderer, frame, nullptr, nullptr);
  Uint32 pixel = 0;
  SDL_Rect centre{kWidth / 2, kHeight / 2, 1, 1};
  SDL_RenderReadPixels(renderer, &centre, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
  SDL_SetRenderTarget(renderer, previous);
  SDL_DestroyTexture(target);
  return static_cast<int>(pixel >> 8 & 0xFF);
}

// Which of the ten frames is shown, from its grey.
int ShownFrame(KitHandle image) {
  int grey = CentreGrey(image);
  return grey < 0 ? -1 : static_cast<int>(std::lround((grey - 16) / 20.0));
}

class MovieTest : public KitInFolder {
 protected:
  void StartWithVirtualClock() {
    setenv("VELQUOR_VIRTUAL_CLOCK", "1", 1);
    Start();
  }
  void TearDown() override {
    unsetenv("VELQUOR_VIRTUAL_CLOCK");
    KitInFolder::TearDown();
  }
};

// Advances the virtual clock until the movie reports its end; false if it never does.
bool PlaysToItsEnd(KitHandle movie, int limitMs = 5000) {
  for (int elapsed = 0; elapsed <= limitMs; elapsed += 50) {
    if (QueryMovieGraphPlaying(movie) == 0) return true;
    ShownFrame(movie);
    Sleep(50);
  }
  return false;
}

TEST_F(MovieTest, FramesFollowTheVirtualClockTheEndIsReportedAndItPlaysAgain) {
  ASSERT_TRUE(MakeMovie("movie.mp4"));
  StartWithVirtualClock();
  KitHandle movie = OpenImage("./movie.mp4");
  ASSERT_GT(movie, 0);
  int width = 0, height = 0;
  QueryImageSize(movie, &width, &height);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);

  // Before it starts it shows its first frame and stays there.
  EXPECT_EQ(QueryMovieGraphPlaying(movie), 0);
  EXPECT_EQ(ShownFrame(movie), 0);
  Sleep(300);
  EXPECT_EQ(ShownFrame(movie), 0);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(StartMovieGraph(movie), 0);
    int now = 0;
    for (int atMs : {0, 99, 100, 250, 590, 900, 999}) {
      Sleep(atMs - now);
      now = atMs;
      EXPECT_EQ(ShownFrame(movie), atMs / kFrameMs) << "at " << atMs << " ms";
      EXPECT_EQ(QueryMovieGraphPlaying(movie), 1) << "at " << atMs << " ms";
    }
    Sleep(kFrames * kFrameMs - now);
    EXPECT_EQ(QueryMovieGraphPlaying(movie), 0);
    EXPECT_EQ(ShownFrame(movie), kFrames - 1);  // the last frame stays
    Sleep(500);
    EXPECT_EQ(QueryMovieGraphPlaying(movie), 0);
  }
}

class MovieSoundtrackTest : public OnVirtualClock {};

TEST_F(MovieSoundtrackTest, SoundtrackPlaysAtTheMoviesLoudness) {
  ASSERT_TRUE(MakeMovie("movie.mp4"));
  const double fileRms = DecodedRms("movie.mp4");
  ASSERT_GT(fileRms, 0.3);
  Start();
  KitHandle movie = OpenImage("./movie.mp4");
  ASSERT_GT(movie, 0);
  ASSERT_EQ(SetMovieGraphLoudness(128, movie), 0);
  ASSERT_EQ(StartMovieGraph(movie), 0);
  EXPECT_TRUE(WaitOnClockUntil([&] {
    ShownFrame(movie);
    return QueryMovieGraphPlaying(movie) == 0;
  }));
  Sleep(50);

  std::vector<float> mixed = StopAndReadMixed();
  auto segments = Segments(mixed);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_NEAR(segments[0].second - segments[0].first, FramesOfMs(1000), FramesOfMs(60));
  const double gain128 = 0.1786488;
  EXPECT_NEAR(SteadyRms(mixed), fileRms * gain128, fileRms * gain128 * 0.03);
}

TEST_F(MovieTest, BadHandlesAreRefused) {
  ASSERT_TRUE(MakeMovie("movie.mp4"));
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_EQ(IMG_SavePNG(picture, "picture.png"), 0);
  SDL_FreeSurface(picture);
  EXPECT_EQ(OpenImage("./movie.mp4"), -1);  // before the kit has started
  StartWithVirtualClock();
  KitHandle still = OpenImage("./picture.png");
  ASSERT_GT(still, 0);
  KitHandle released = OpenImage("./movie.mp4");
  ASSERT_GT(released, 0);
  ASSERT_EQ(StartMovieGraph(released), 0);
  ASSERT_EQ(ReleaseHandle(released), 0);
  for (KitHandle bad : {-1, 0, still, released, released + 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(StartMovieGraph(bad), -1);
    EXPECT_EQ(QueryMovieGraphPlaying(bad), -1);
    EXPECT_EQ(SetMovieGraphLoudness(128, bad), -1);
  }
}

// ---- Damaged files -----------------------------------------------------------------------------

struct DamagedMovie {
  const char* name;
  bool moovFirst;  // the index before the media data, as a streaming encoder writes it
  std::string (*damage)(const std::string& good);
  bool opens;  // refused, or opened and played to its (early) end
};

void PrintTo(const DamagedMovie& c, std::ostream* out) { *out << c.name; }

std::string Emptied(const std::string&) { return {}; }
std::string Text(const std::string&) { return "not a movie\n"; }
std::string FirstHalf(const std::string& good) { return good.substr(0, good.size() / 2); }
std::string FirstFifth(const std::string& good) { return good.substr(0, good.size() / 5); }
std::string ScrambledMiddle(const std::string& good) {
  std::string bytes = good;
  for (std::size_t i = bytes.size() * 5 / 10; i < bytes.size() * 8 / 10; ++i)
    bytes[i] = static_cast<char>(bytes[i] * 31 + 7);
  return bytes;
}

class DamagedMovieTest : public MovieTest, public testing::WithParamInterface<DamagedMovie> {};

TEST_P(DamagedMovieTest, RefusedOrPlaysToAnEnd) {
  const DamagedMovie& c = GetParam();
  ASSERT_TRUE(MakeMovie("good.mp4", c.moovFirst));
  WriteFile("damaged.mp4", c.damage(ReadFile("good.mp4")));
  StartWithVirtualClock();
  KitHandle movie = OpenImage("./damaged.mp4");
  if (!c.opens) {
    EXPECT_EQ(movie, -1);
    return;
  }
  ASSERT_GT(movie, 0);
  ASSERT_EQ(StartMovieGraph(movie), 0);
  EXPECT_TRUE(PlaysToItsEnd(movie));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedMovieTest,
                         testing::Values(DamagedMovie{"Empty", false, &Emptied, false},
                                         DamagedMovie{"Text", false, &Text, false},
                                         DamagedMovie{"IndexCutOff", false, &FirstHalf, false},
                                         DamagedMovie{"MediaCutOff", true, &FirstHalf, true},
                                         DamagedMovie{"NoPictureLeft", true, &FirstFifth, false},
                                         DamagedMovie{"MediaScrambled", true, &ScrambledMiddle,
                                                      true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
