// The mixer's audio thread and the movie decoder thread against the main thread's calls: sounds
// started, changed and released while they are being mixed, and movies released while their
// decoder reads ahead.
#include <string>
#include <vector>

#include "sound_fixtures.h"

namespace {

using namespace sound_test;

class SoundThreads : public KitInFolder {};

TEST_F(SoundThreads, SoundsChangeAndGoWhileMixed) {
  ASSERT_TRUE(MakeTone("./a.ogg", 440, 0.2, 0.15));
  ASSERT_TRUE(MakeTone("./b.mp3", 880, 0.2, 0.15, 22050));  // through the rate converter
  Start();
  std::vector<KitHandle> playing;
  // A fixed number of rounds, however fast the machine runs them; the short sleep in each only
  // lets the audio thread mix between the calls.
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    KitHandle sound = OpenSound(round % 2 == 0 ? "./a.ogg" : "./b.mp3", 3, -1);
    ASSERT_GT(sound, 0);
    EXPECT_EQ(StartSound(sound, round % 3 == 0 ? kPlayOnce : kPlayLoop, 1), 0);
    playing.push_back(sound);
    for (KitHandle other : playing) {
      EXPECT_EQ(SetSoundLoudness(round * 37 % 256, other), 0);
      EXPECT_NE(IsSoundPlaying(other), -1);
    }
    if (round % 4 == 1) {
      EXPECT_EQ(HaltSound(playing.front()), 0);
    } else if (round % 4 == 3) {
      EXPECT_EQ(StartSound(playing.front(), kPlayLoop, 0), 0);
    }
    if (playing.size() > 12) {
      EXPECT_EQ(ReleaseHandle(playing.front()), 0);
      playing.erase(playing.begin());
    }
    SleepMs(3);
  }
}

TEST_F(SoundThreads, MoviesGoWhileTheirDecoderReadsAhead) {
  ASSERT_TRUE(
      Ffmpeg("-f lavfi -i 'testsrc=s=320x240:r=25:d=2' "
             "-f lavfi -i 'aevalsrc=0.2*sin(2*PI*500*t):s=48000:d=2' "
             "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest movie.mp4"));
  Start();
  for (int round = 0; round < 6; ++round) {
    KitHandle movie = OpenImage("./movie.mp4");
    ASSERT_GT(movie, 0);
    EXPECT_EQ(StartMovieGraph(movie), 0);
    for (int pass = 0; pass < round * 4; ++pass) {
      EXPECT_EQ(QueryMovieGraphPlaying(movie), 1);
      EXPECT_EQ(SetMovieGraphLoudness(pass * 20, movie), 0);
      BlitImage(0, 0, movie, 0);
      SleepMs(10);
    }
    EXPECT_EQ(ReleaseHandle(movie), 0);
  }
}

}  // namespace
