// Sounds, heard in the mixer's own record of what it rendered on the virtual clock: the loudness
// curve, loops, halting and resuming, voices summing, refused handles, damaged files and memory
// over many open/release cycles.
#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sound_decoders.h"
#include "sound_fixtures.h"

namespace {

using namespace sound_test;

constexpr double kToneAmplitude = 0.5;
const double kToneRms = kToneAmplitude / std::sqrt(2.0);

class SoundTest : public OnVirtualClock {};

// ---- Loudness ----------------------------------------------------------------------------------

struct LoudnessCase {
  const char* name;
  const char* file;
  int rate;  // of the file; the mixer converts other rates
  int volume;
  double gain;  // 10^(trunc(5000 log10(v/255)) / 2000); silence at -10000 and below
};

void PrintTo(const LoudnessCase& c, std::ostream* out) { *out << c.name; }

class LoudnessTest : public OnVirtualClock, public testing::WithParamInterface<LoudnessCase> {};

TEST_P(LoudnessTest, ToneLandsAtTheCurvesLevel) {
  const LoudnessCase& c = GetParam();
  ASSERT_TRUE(MakeTone(c.file, 1000, kToneAmplitude, 0.5, c.rate));
  const double fileRms = DecodedRms(c.file);
  ASSERT_NEAR(fileRms, kToneRms, kToneRms * 0.05);
  Start();
  KitHandle tone = OpenSound(c.file, 3, -1);
  ASSERT_GT(tone, 0);
  ASSERT_EQ(SetSoundLoudness(c.volume, tone), 0);
  ASSERT_EQ(StartSound(tone, kPlayLoop, 1), 0);
  Sleep(300);
  ASSERT_EQ(HaltSound(tone), 0);
  std::vector<float> mixed = StopAndReadMixed();
  ASSERT_GT(mixed.size(), static_cast<std::size_t>(FramesOfMs(250)));
  if (c.gain == 0) {
    EXPECT_TRUE(Segments(mixed).empty());
    return;
  }
  EXPECT_NEAR(SteadyRms(mixed), fileRms * c.gain, fileRms * c.gain * 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Curve, LoudnessTest,
    testing::Values(LoudnessCase{"Full", "./tone.ogg", 44100, 255, 1.0},
                    LoudnessCase{"Above255IsFull", "./tone.ogg", 44100, 300, 1.0},
                    LoudnessCase{"V200", "./tone.ogg", 44100, 200, 0.5451299},
                    LoudnessCase{"V128", "./tone.ogg", 44100, 128, 0.1786488},
                    LoudnessCase{"V64", "./tone.ogg", 44100, 64, 0.0315864},
                    LoudnessCase{"V16", "./tone.ogg", 44100, 16, 0.000986279},
                    LoudnessCase{"V2ReachesTheClamp", "./tone.ogg", 44100, 2, 0.0},
                    LoudnessCase{"Zero", "./tone.ogg", 44100, 0, 0.0},
                    LoudnessCase{"Negative", "./tone.ogg", 44100, -20, 0.0},
                    LoudnessCase{"Mp3", "./tone.mp3", 44100, 128, 0.1786488},
                    LoudnessCase{"OggAt22050Hz", "./tone.ogg", 22050, 128, 0.1786488},
                    LoudnessCase{"Mp3At48000Hz", "./tone.mp3", 48000, 200, 0.5451299}),
    [](const auto& tested) { return std::string(tested.param.name); });

// ---- Position: halt, resume, restart -----------------------------------------------------------

constexpr double kToneMs = 800;
constexpr double kEdgeMs = 3;  // where a tone's first and last samples fall

struct PositionCase {
  const char* name;
  bool waitForTheEnd;  // let the first play finish instead of interrupting it
  bool haltFirst;
  int fromStart;
  std::size_t segments;   // stretches of sound heard
  double totalMs;         // their summed length, or -1
  double lastMs;          // the last one's length, or -1
  double lastLongerThan;  // or -1
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

class PositionTest : public OnVirtualClock, public testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTest, SecondStartContinuesOrRestarts) {
  const PositionCase& c = GetParam();
  ASSERT_TRUE(MakeTone("./tone.ogg", 1000, kToneAmplitude, kToneMs / 1000));
  Start();
  KitHandle tone = OpenSound("./tone.ogg", 3, -1);
  ASSERT_GT(tone, 0);
  ASSERT_EQ(StartSound(tone, kPlayOnce, 1), 0);
  EXPECT_EQ(IsSoundPlaying(tone), 1);
  if (c.waitForTheEnd) ASSERT_TRUE(WaitOnClockUntil([&] { return IsSoundPlaying(tone) == 0; }));
  else Sleep(150);
  if (c.haltFirst) {
    ASSERT_EQ(HaltSound(tone), 0);
    EXPECT_EQ(IsSoundPlaying(tone), 0);
    Sleep(100);
  }
  ASSERT_EQ(StartSound(tone, kPlayOnce, c.fromStart), 0);
  ASSERT_TRUE(WaitOnClockUntil([&] { return IsSoundPlaying(tone) == 0; }));
  Sleep(50);

  auto segments = Segments(StopAndReadMixed());
  ASSERT_EQ(segments.size(), c.segments);
  const double msPerFrame = 1000.0 / kRate;
  double total = 0;
  for (auto [begin, end] : segments) total += (end - begin) * msPerFrame;
  double last = (segments.back().second - segments.back().first) * msPerFrame;
  if (c.totalMs >= 0) {
    EXPECT_NEAR(total, c.totalMs, kEdgeMs);
  }
  if (c.lastMs >= 0) {
    EXPECT_NEAR(last, c.lastMs, kEdgeMs);
  }
  if (c.lastLongerThan >= 0) {
    EXPECT_GT(last, c.lastLongerThan);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, PositionTest,
    testing::Values(
        // Halting keeps the position: the two parts add up to the tone once.
        PositionCase{"HaltThenResume", false, true, 0, 2, kToneMs, -1, -1},
        PositionCase{"HaltThenStartFromTheStart", false, true, 1, 2, -1, kToneMs, -1},
        // Restarted while playing: no gap, the whole tone after the part already heard.
        PositionCase{"RestartWhilePlaying", false, false, 1, 1, -1, -1, kToneMs + 100},
        // A sound that played to its end starts again from its start.
        PositionCase{"ResumeAfterTheEnd", true, false, 0, 2, 2 * kToneMs, kToneMs, -1}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(SoundTest, LoopPlaysOnWithoutGapsAndOncePlaysOnce) {
  ASSERT_TRUE(MakeTone("./short.ogg", 1000, kToneAmplitude, 0.2));
  Start();
  KitHandle tone = OpenSound("./short.ogg", 3, -1);
  ASSERT_GT(tone, 0);
  ASSERT_EQ(StartSound(tone, kPlayLoop, 1), 0);
  Sleep(700);
  EXPECT_EQ(IsSoundPlaying(tone), 1);
  ASSERT_EQ(HaltSound(tone), 0);
  Sleep(50);
  ASSERT_EQ(StartSound(tone, kPlayOnce, 1), 0);
  EXPECT_TRUE(WaitOnClockUntil([&] { return IsSoundPlaying(tone) == 0; }));
  Sleep(50);

  auto segments = Segments(StopAndReadMixed());
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_GT(segments[0].second - segments[0].first, FramesOfMs(600));  // three loops, unbroken
  EXPECT_NEAR(segments[1].second - segments[1].first, FramesOfMs(200), FramesOfMs(kEdgeMs));
}

// ---- Without a device to pace it, the clock does ------------------------------------------------

TEST_F(SoundTest, PlayStateFollowsTheVirtualClockExactly) {
  ASSERT_TRUE(MakeTone("./tone.ogg", 1000, kToneAmplitude, 0.5));
  Start();
  KitHandle tone = OpenSound("./tone.ogg", 3, -1);
  ASSERT_GT(tone, 0);
  Sleep(1000);  // time before the start plays nothing of it
  ASSERT_EQ(StartSound(tone, kPlayOnce, 1), 0);
  Sleep(300);
  ASSERT_EQ(HaltSound(tone), 0);
  Sleep(5000);
  ASSERT_EQ(StartSound(tone, kPlayOnce, 0), 0);
  Sleep(199);
  EXPECT_EQ(IsSoundPlaying(tone), 1);
  Sleep(2);
  EXPECT_EQ(IsSoundPlaying(tone), 0);
}

// Without a device the terminal (standard error) gets one line saying so, and the reason is a
// trace line (standard output, which the launcher keeps in the log).
TEST_F(SoundTest, WithoutAnAudioDeviceSoundsStillPlayAndEnd) {
  setenv("VELQUOR_AUDIO_DRIVER", "no-such-driver", 1);
  ASSERT_TRUE(MakeTone("./tone.mp3", 1000, kToneAmplitude, 0.3));
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  Start();
  const std::string trace = testing::internal::GetCapturedStdout();
  const std::string terminal = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(terminal.begin(), terminal.end(), '\n'), 1) << terminal;
  EXPECT_NE(terminal.find("plays without sound"), std::string::npos) << terminal;
  EXPECT_NE(trace.find("no sound device: "), std::string::npos) << trace;
  KitHandle tone = OpenSound("./tone.mp3", 3, -1);
  ASSERT_GT(tone, 0);
  ASSERT_EQ(StartSound(tone, kPlayOnce, 1), 0);
  Sleep(100);
  EXPECT_EQ(IsSoundPlaying(tone), 1);
  EXPECT_TRUE(WaitOnClockUntil([&] { return IsSoundPlaying(tone) == 0; }, 2000));
}

// A driver that starts but opens no device (ALSA on a machine without a sound card) goes on
// looking for devices for as long as it runs, each look a page of the library's complaints in
// the log: nothing of it is left running after the failed open.
TEST_F(SoundTest, AFailedOpenLeavesTheAudioLibraryStopped) {
  setenv("VELQUOR_AUDIO_DRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (folder_ / "no-such-folder" / "mixed.raw").c_str(), 1);
  testing::internal::CaptureStderr();
  Start();
  const std::string terminal = testing::internal::GetCapturedStderr();
  EXPECT_NE(terminal.find("plays without sound"), std::string::npos) << terminal;
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U);
}

// ---- Voices ------------------------------------------------------------------------------------

// Tones of different pitches at one amplitude: their powers add, whatever their phases.
class VoicesTest : public OnVirtualClock, public testing::WithParamInterface<int> {};

TEST_P(VoicesTest, VoicesSum) {
  const int count = GetParam();
  const double amplitude = 0.9 / count;  // the sum never clips
  std::string inputs, outputs;
  for (int i = 0; i < count; ++i) {
    char source[128];
    std::snprintf(source, sizeof source, "aevalsrc=%g*sin(2*PI*%d*t):s=44100:d=0.6", amplitude,
                  300 + 100 * i);
    inputs += " -f lavfi -i '" + std::string(source) + "'";
    outputs +=
        " -map " + std::to_string(i) + " -c:a libvorbis -q:a 6 v" + std::to_string(i) + ".ogg";
  }
  ASSERT_TRUE(Ffmpeg(inputs + outputs));
  Start();
  std::vector<KitHandle> voices;
  for (int i = 0; i < count; ++i) {
    voices.push_back(OpenSound(("./v" + std::to_string(i) + ".ogg").c_str(), 3, -1));
    ASSERT_GT(voices.back(), 0);
  }
  for (KitHandle voice : voices) ASSERT_EQ(StartSound(voice, kPlayLoop, 1), 0);
  Sleep(400);
  for (KitHandle voice : voices) EXPECT_EQ(IsSoundPlaying(voice), 1);
  for (KitHandle voice : voices) HaltSound(voice);

  double expected = amplitude * std::sqrt(count / 2.0);
  EXPECT_NEAR(SteadyRms(StopAndReadMixed()), expected, expected * 0.03);
}

INSTANTIATE_TEST_SUITE_P(Counts, VoicesTest, testing::Values(2, 32));

// ---- Refusals ----------------------------------------------------------------------------------

TEST_F(SoundTest, ReleasedAndBadHandlesAreRefusedAndFallSilent) {
  ASSERT_TRUE(MakeTone("./tone.ogg", 1000, kToneAmplitude, 0.5));
  Start();
  KitHandle tone = OpenSound("./tone.ogg", 3, -1);
  ASSERT_GT(tone, 0);
  EXPECT_EQ(StartSound(tone, 2, 1), -1);  // neither once nor a loop
  ASSERT_EQ(StartSound(tone, kPlayLoop, 1), 0);
  Sleep(100);
  ASSERT_EQ(ReleaseHandle(tone), 0);
  for (KitHandle bad : {tone, 0, -1, tone + 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(StartSound(bad, kPlayOnce, 1), -1);
    EXPECT_EQ(HaltSound(bad), -1);
    EXPECT_EQ(IsSoundPlaying(bad), -1);
    EXPECT_EQ(SetSoundLoudness(128, bad), -1);
    EXPECT_EQ(ReleaseHandle(bad), -1);
  }
  Sleep(150);

  std::vector<float> mixed = StopAndReadMixed();
  auto segments = Segments(mixed);
  ASSERT_EQ(segments.size(), 1u);  // the tone was heard, then nothing more once released
  EXPECT_LT(segments[0].second, static_cast<int>(mixed.size()) - FramesOfMs(100));
}

TEST_F(SoundTest, LoadsBeforeStartAndAfterTheEndAreRefused) {
  ASSERT_TRUE(MakeTone("./tone.mp3", 1000, kToneAmplitude, 0.2));
  EXPECT_EQ(OpenSound("./tone.mp3", 3, -1), -1);
  EXPECT_EQ(SetSoundLoadKind(2), 0);
  Start();
  KitHandle tone = OpenSound("./tone.mp3", 3, -1);
  ASSERT_GT(tone, 0);
  EXPECT_EQ(OpenSound("./missing.mp3", 3, -1), -1);
  ShutdownKit();
  EXPECT_EQ(OpenSound("./tone.mp3", 3, -1), -1);
  EXPECT_EQ(IsSoundPlaying(tone), -1);
  EXPECT_EQ(StartSound(tone, kPlayOnce, 1), -1);
  EXPECT_EQ(SetSoundLoadKind(2), -1);
}

// ---- Damaged files -----------------------------------------------------------------------------

struct DamagedCase {
  const char* name;
  const char* source;  // "ogg" or "mp3": the good file it is made from
  std::string (*damage)(const std::string& good);
  bool opens;  // refused at open, or opened and then playing until the damage stops it
};

std::string Emptied(const std::string&) { return {}; }
std::string Text(const std::string&) { return std::string(2000, 'x') + "\nnot a sound\n"; }
std::string Zeros(const std::string&) { return std::string(4096, '\0'); }
std::string FirstBytes(const std::string& good) { return good.substr(0, 60); }
std::string FirstHalf(const std::string& good) { return good.substr(0, good.size() / 2); }
std::string ScrambledMiddle(const std::string& good) {
  std::string bytes = good;
  for (std::size_t i = bytes.size() * 3 / 10; i < bytes.size() * 7 / 10; ++i)
    bytes[i] = static_cast<char>(bytes[i] * 31 + 7);
  return bytes;
}

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

class DamagedTest : public OnVirtualClock, public testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedTest, RefusedOrStopsWithoutHarm) {
  const DamagedCase& c = GetParam();
  const std::string good = std::string("./good.") + c.source;
  ASSERT_TRUE(MakeNoise(good, 1.0));
  WriteFile("damaged.bin", c.damage(ReadFile(good)));
  Start();
  KitHandle sound = OpenSound("./damaged.bin", 3, -1);
  if (!c.opens) {
    EXPECT_EQ(sound, -1);
    return;
  }
  ASSERT_GT(sound, 0);
  ASSERT_EQ(StartSound(sound, kPlayOnce, 1), 0);
  EXPECT_TRUE(WaitOnClockUntil([&] { return IsSoundPlaying(sound) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedTest,
    testing::Values(DamagedCase{"Empty", "ogg", &Emptied, false},
                    DamagedCase{"Text", "mp3", &Text, false},
                    DamagedCase{"Zeros", "mp3", &Zeros, false},
                    DamagedCase{"OggFirstBytes", "ogg", &FirstBytes, false},
                    DamagedCase{"Mp3FirstBytes", "mp3", &FirstBytes, false},
                    DamagedCase{"OggFirstHalf", "ogg", &FirstHalf, true},
                    DamagedCase{"Mp3FirstHalf", "mp3", &FirstHalf, true},
                    DamagedCase{"OggScrambledMiddle", "ogg", &ScrambledMiddle, true},
                    DamagedCase{"Mp3ScrambledMiddle", "mp3", &ScrambledMiddle, true}),
    [](const auto& tested) { return std::string(tested.param.name); });

// ---- Channel layouts
// -----------------------------------------------------------------------------

// Surround files keep their front pair: the front right carries a loud tone and the centre a
// softer one, so a right channel taken from the centre comes out at half the level.
TEST_F(SoundTest, SurroundKeepsTheFrontRight) {
  for (const char* layout : {"5.1", "6.1", "7.1"}) {
    SCOPED_TRACE(layout);
    std::string silent;
    const int channels = std::string(layout) == "5.1" ? 6 : std::string(layout) == "6.1" ? 7 : 8;
    for (int i = 3; i < channels; ++i) silent += "|0";
    const std::string file = std::string("surround") + layout + ".ogg";
    ASSERT_TRUE(Ffmpeg("-f lavfi -i 'aevalsrc=0|0.5*sin(2*PI*440*t)|0.25*sin(2*PI*440*t)" + silent +
                       ":c=" + layout + ":s=48000:d=0.3' -c:a libvorbis " + file));
    const std::string bytes = ReadFile(file);
    const std::vector<unsigned char> data(bytes.begin(), bytes.end());
    auto decoder = kit::sound::OpenDecoder(data);
    ASSERT_NE(decoder, nullptr);
    std::vector<float> frames(2 * 8192);
    int got = 0;
    for (int step; got < 8192 && (step = decoder->Read(&frames[2 * got], 8192 - got)) > 0;)
      got += step;
    ASSERT_GT(got, 4000);
    float left = 0, right = 0;
    for (int i = 0; i < got; ++i) {
      left = std::max(left, std::fabs(frames[2 * i]));
      right = std::max(right, std::fabs(frames[2 * i + 1]));
    }
    EXPECT_LT(left, 0.05f);
    EXPECT_GT(right, 0.4f);
  }
}

// ---- Chained streams
// ------------------------------------------------------------------------------

// A tone's frequency over [begin, end) of the mixed stream: its rising zero crossings per second.
double Hertz(const std::vector<float>& samples, int begin, int end) {
  int rises = 0;
  for (int i = begin + 1; i < end; ++i)
    if (samples[i - 1] < 0 && samples[i] >= 0) ++rises;
  return rises * static_cast<double>(kRate) / (end - begin);
}

// Two Ogg files one after the other make one chained stream whose links may each have their own
// rate: both are heard, each as long as it is and at its own pitch, played once and looped.
class ChainedTest : public OnVirtualClock,
                    public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ChainedTest, EveryLinkIsHeardAtItsOwnLengthAndPitch) {
  const auto [firstRate, secondRate] = GetParam();
  ASSERT_TRUE(MakeTone("./first.ogg", 1000, kToneAmplitude, 0.4, firstRate));
  ASSERT_TRUE(MakeTone("./second.ogg", 500, kToneAmplitude, 0.3, secondRate));
  WriteFile("chained.ogg", ReadFile("first.ogg") + ReadFile("second.ogg"));
  Start();
  const KitHandle chained = OpenSound("./chained.ogg", 3, -1);
  ASSERT_GT(chained, 0);
  ASSERT_EQ(StartSound(chained, kPlayOnce, 1), 0);
  ASSERT_TRUE(WaitOnClockUntil([&] { return IsSoundPlaying(chained) == 0; }));
  Sleep(50);
  ASSERT_EQ(StartSound(chained, kPlayLoop, 1), 0);
  Sleep(1600);
  ASSERT_EQ(HaltSound(chained), 0);
  Sleep(50);

  const std::vector<float> mixed = StopAndReadMixed();
  const auto segments = Segments(mixed);
  ASSERT_EQ(segments.size(), 2u);
  const auto [begin, end] = segments[0];
  EXPECT_NEAR(end - begin, FramesOfMs(700), FramesOfMs(5));
  EXPECT_NEAR(Hertz(mixed, begin + FramesOfMs(20), begin + FramesOfMs(380)), 1000, 20);
  EXPECT_NEAR(Hertz(mixed, begin + FramesOfMs(420), begin + FramesOfMs(680)), 500, 10);
  // Looped, the first link follows the second without a gap, at its own pitch again.
  const auto [loopBegin, loopEnd] = segments[1];
  EXPECT_NEAR(loopEnd - loopBegin, FramesOfMs(1600), FramesOfMs(5));
  const int again = loopBegin + FramesOfMs(700);
  EXPECT_NEAR(Hertz(mixed, again + FramesOfMs(20), again + FramesOfMs(380)), 1000, 20);
  EXPECT_NEAR(Hertz(mixed, again + FramesOfMs(420), again + FramesOfMs(680)), 500, 10);
}

INSTANTIATE_TEST_SUITE_P(Rates, ChainedTest,
                         testing::Values(std::pair{22050, 48000}, std::pair{44100, 22050},
                                         std::pair{48000, 44100}),
                         [](const auto& tested) {
                           return std::to_string(tested.param.first) + "Then" +
                                  std::to_string(tested.param.second);
                         });

// ---- Memory ------------------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define SOUND_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOUND_TEST_ASAN 1
#endif
#endif

#ifdef SOUND_TEST_ASAN
}  // namespace
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime's own call
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
namespace {
#endif

// The heap in use, as the address sanitizer's allocator counts it when it replaces malloc.
std::size_t AllocatedBytes() {
#ifdef SOUND_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST_F(SoundTest, OpenReleaseCyclesLeaveMemoryFlat) {
  ASSERT_TRUE(MakeTone("./tone.ogg", 1000, kToneAmplitude, 0.3));
  ASSERT_TRUE(MakeTone("./tone.mp3", 1000, kToneAmplitude, 0.3, 22050));
  Start();
  auto cycle = [] {
    for (const char* file : {"./tone.ogg", "./tone.mp3"}) {
      KitHandle sound = OpenSound(file, 3, -1);
      ASSERT_GT(sound, 0);
      StartSound(sound, kPlayLoop, 1);
      ASSERT_EQ(ReleaseHandle(sound), 0);
    }
  };
  for (int i = 0; i < 20; ++i) cycle();
  const std::size_t before = AllocatedBytes();
  for (int i = 0; i < 300; ++i) cycle();
  const std::size_t after = AllocatedBytes();
  // One sound kept would hold its file and a decoder: tens of kilobytes each, 300 times over.
  EXPECT_LT(static_cast<long long>(after) - static_cast<long long>(before), 256 * 1024);
}

}  // namespace
