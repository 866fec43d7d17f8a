#include <unistd.h>

#include <cstdlib>

#include "tests/unit/game/story_fixture.h"

namespace {

// Generated sounds: a two-second tone as effect and music, and a short chime.
bool MakeTone(const std::string& file, double seconds) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=" +
      std::to_string(seconds) + "' -c:a libvorbis '" + file + "'";
  return std::system(command.c_str()) == 0;
}

class MusicTest : public StoryFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTone("se/tone.ogg", 2.0));
    ASSERT_TRUE(MakeTone("bgm/song.ogg", 2.0));
    StartKit();
  }
};

TEST_F(MusicTest, RingFillsInTurnAndReleasesWhatItOverwrites) {
  KitHandle first = 0;
  for (int load = 1; load <= 11; ++load) {
    Run("@@seload,./se/tone.ogg");
    if (load == 1) first = SeRing[0];
  }
  EXPECT_EQ(SeRingNext, 1);
  EXPECT_NE(SeRing[0], first);
  EXPECT_EQ(IsSoundPlaying(first), -1);  // released
  EXPECT_EQ(IsSoundPlaying(SeRing[0]), 1);
  EXPECT_EQ(NewestSeRingSound(), SeRing[0]);
  Run("@@sestop");
  for (KitHandle sound : SeRing) EXPECT_EQ(IsSoundPlaying(sound), 0);
  Run("@@seplay,3");
  EXPECT_EQ(IsSoundPlaying(SeRing[3]), 1);
  Run("@@seplay,10");  // outside the ring: refused
  Run("@@seplay");
  ReleaseSeRing();
  for (KitHandle sound : SeRing) EXPECT_EQ(sound, -1);
  EXPECT_EQ(SeRingNext, 1);  // the next load goes on after the last one
}

TEST_F(MusicTest, EffectsAreLoadedButSilentWhileSkippingOrReplaying) {
  for (auto [skip, replay] : {std::pair{1, 0}, std::pair{0, 1}}) {
    skip ? StartSkip() : EndSkip();
    replay ? StartReplay() : EndReplay();
    testing::internal::CaptureStdout();
    Run("@@seload,./se/tone.ogg");
    Run("@@mescat,emp$emp$emp,null,SE,./se/tone.ogg");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(OutputHas(out, u8"スキップ中だからse ./se/tone.oggはスルーしたよ"));
    EXPECT_GT(NewestSeRingSound(), 0);
    EXPECT_EQ(IsSoundPlaying(NewestSeRingSound()), 0);
    Run("@@seplay,0");
    EXPECT_EQ(IsSoundPlaying(SeRing[0]), 0);
  }
}

TEST_F(MusicTest, MusicPlaysWhileSkippingButNotWhileReplaying) {
  StartSkip();
  Run("@@bgm,./bgm/song.ogg");
  EXPECT_STREQ(BgmName, "./bgm/song.ogg");
  EXPECT_EQ(IsSoundPlaying(BgmHandle), 1);
  const KitHandle first = BgmHandle;
  EndSkip();
  StartReplay();
  Run("@@bgm,./bgm/song.ogg,noLoop");
  EXPECT_EQ(IsSoundPlaying(first), -1);  // the old music is released
  EXPECT_GT(BgmHandle, 0);
  EXPECT_EQ(IsSoundPlaying(BgmHandle), 0);
  EndReplay();
  Run("@@mescat,emp$emp$emp,null,BGM,./bgm/missing.ogg");
  EXPECT_EQ(BgmHandle, -1);
  EXPECT_STREQ(BgmName, "./bgm/missing.ogg");
}

TEST_F(MusicTest, FadeLowersTheMusicToSilenceThenReleasesIt) {
  SetSoundLevel(kMusicLevel, 5);
  SetSoundLevel(kMasterLevel, 10);
  SetTextSpeed(1);  // the fade's step: the volume over 150 passes
  Run("@@bgm,./bgm/song.ogg");
  const KitHandle song = BgmHandle;
  Run("@@bgm,NULL");
  EXPECT_STREQ(BgmName, "NULL");
  EXPECT_EQ(BgmFading, 1);
  EXPECT_FLOAT_EQ(BgmFadeVolume, 127.0f);
  Run("@@bgm,NULL");  // a second request does not restart the fade
  StepMusicFade();
  EXPECT_LT(BgmFadeVolume, 127.0f);
  int passes = 1;
  while (BgmFading && passes < 1000) {
    StepMusicFade();
    ++passes;
  }
  EXPECT_EQ(passes, 151);  // 127 / (127 / 150), and one for what float steps leave
  EXPECT_EQ(IsSoundPlaying(song), -1);
  EXPECT_EQ(BgmHandle, -1);
  EXPECT_EQ(BgmVolume, 127);
}

TEST_F(MusicTest, FadeAlwaysEndsAndANewSongReplacesAFadingOne) {
  Run("@@bgm,./bgm/song.ogg");
  const KitHandle fading = BgmHandle;
  ASSERT_EQ(BgmFadeStep, 0.0f);  // no step set yet: the fade takes one from its starting volume
  Run("@@bgm,NULL");
  for (int pass = 0; pass < 10; ++pass) StepMusicFade();
  EXPECT_EQ(BgmFading, 1);
  Run("@@bgm,./bgm/song.ogg");
  EXPECT_EQ(BgmFading, 0);
  EXPECT_EQ(IsSoundPlaying(fading), -1);
  EXPECT_EQ(IsSoundPlaying(BgmHandle), 1);

  Run("@@bgm,NULL");
  int passes = 0;
  while (BgmFading && passes < 100000) {
    StepMusicFade();
    ++passes;
  }
  EXPECT_EQ(BgmFading, 0);
  EXPECT_LE(passes, 151);
}

TEST_F(MusicTest, ChimeWithWaitHoldsTheStoryUntilItStops) {
  ASSERT_TRUE(MakeTone("se/chime.ogg", 0.2));
  RecordChimeSound(OpenSound("./se/chime.ogg", 3, -1));
  StartChime(true);
  EXPECT_EQ(WaitFlag, 1);
  EXPECT_TRUE(StoryIsWaiting());
  // The mixer follows the virtual clock, which the kit's waits advance.
  for (int waited = 0; StoryIsWaiting() && waited < 5000; waited += 20) {
    Sleep(20);
    usleep(1000);
  }
  EXPECT_FALSE(StoryIsWaiting());
  EXPECT_EQ(WaitFlag, 0);

  // A wait set by an effect is not the chime's to end.
  HoldWait(WaitHolder::kFlash);
  EXPECT_TRUE(StoryIsWaiting());
  ReleaseEveryWait();

  // A chime that could not be opened never holds the story.
  ReleaseHandle(ChimeSound);
  RecordChimeSound(-1);
  StartChime(true);
  EXPECT_EQ(WaitFlag, 0);
}

}  // namespace
