// The mixer's cost: one second of audio with twelve looping voices (decoding included), from MP3,
// from Ogg Vorbis and from Ogg at 48 kHz (which also goes through the rate converter), and the time
// to open a three-minute MP3. Goal: twelve voices under 2% of one core.
//
// The kit runs headless on the virtual clock, so the mixer renders on the calling thread whenever
// the clock has moved: each iteration moves it one second and asks a sound's state.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/goal.h"
#include "platform/kit.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int kVoices = 12;
const char* const kMusic[] = {"./music.mp3", "./music.ogg", "./music48k.ogg"};

// Two voices of chords with a little noise, left and right differing, as music would.
bool MakeMusic(const char* file, int rate, double seconds, const char* codec) {
  char command[768];
  std::snprintf(command, sizeof command,
                "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                "'aevalsrc=0.2*sin(2*PI*220*t)+0.1*sin(2*PI*330*t)+0.05*(random(0)-0.5)|"
                "0.2*sin(2*PI*277*t)+0.1*sin(2*PI*440*t)+0.05*(random(1)-0.5):s=%d:d=%g' %s '%s'",
                rate, seconds, codec, file);
  return std::system(command) == 0;
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void MixTwelveVoices(benchmark::State& state) {
  const char* file = kMusic[state.range(0)];
  std::vector<KitHandle> voices;
  for (int i = 0; i < kVoices; ++i) {
    voices.push_back(OpenSound(file, 3, -1));
    SetSoundLoudness(200, voices.back());
    StartSound(voices.back(), kPlayLoop, 1);
  }
  const double cpuBefore = ThreadCpuSeconds();
  for (auto _ : state) {
    Sleep(1000);                // a second of the virtual clock
    IsSoundPlaying(voices[0]);  // which the mixer now renders
  }
  const double cpuSeconds = ThreadCpuSeconds() - cpuBefore;
  for (KitHandle voice : voices) ReleaseHandle(voice);
  // CPU time per second of audio, as a share of one core.
  const double percent = 100.0 * cpuSeconds / static_cast<double>(state.iterations());
  state.counters["percent_of_one_core"] = percent;
  bench_goal::AtMost(state, percent, 2.0, "% of a core", file);
}
BENCHMARK(MixTwelveVoices)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Shown against one 60 Hz frame: an open no longer than that does not hold a frame up.
void OpenThreeMinuteMp3(benchmark::State& state) {
  bench_goal::TimedPasses(
      state, 1000.0 / 60,
      [] {
        KitHandle sound = OpenSound("./long.mp3", 3, -1);
        benchmark::DoNotOptimize(sound);
        ReleaseHandle(sound);
      },
      "against one 60 Hz frame");
}
BENCHMARK(OpenThreeMinuteMp3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  test_support::ScratchWorkingFolder folder("bench-sound");
  if (!folder.Ready()) return 1;
  setenv("VELQUOR_HEADLESS", "1", 0);
  setenv("VELQUOR_VIRTUAL_CLOCK", "1", 1);
  const char* mp3 = "-c:a libmp3lame -b:a 192k";
  const char* ogg = "-c:a libvorbis -q:a 5";
  if (!MakeMusic(kMusic[0], 44100, 10, mp3) || !MakeMusic(kMusic[1], 44100, 10, ogg) ||
      !MakeMusic(kMusic[2], 48000, 10, ogg) || !MakeMusic("./long.mp3", 44100, 180, mp3)) {
    std::fprintf(stderr, "the ffmpeg tool could not make the sounds\n");
    return 1;
  }
  EnableKitLog(0);
  if (StartupKit() != 0) {
    std::fprintf(stderr, "the kit did not start\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ShutdownKit();
  return 0;
}
