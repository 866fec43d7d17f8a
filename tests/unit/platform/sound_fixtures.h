// What the sound and movie tests share: a working folder with generated MP3, Ogg and MP4 files,
// the kit started headless with SDL's disk audio driver writing the mixed stream into that folder,
// and a reader for what it wrote.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kit.h"
#include "platform/mixer.h"
#include "tests/support/scratch_folder.h"

namespace sound_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRate = kit::mixer::kRate;
constexpr int kChannels = kit::mixer::kChannels;

inline int FramesOfMs(double ms) { return static_cast<int>(ms * kRate / 1000.0); }

// Runs the ffmpeg command-line tool quietly; true when it succeeded.
inline bool Ffmpeg(const std::string& arguments) {
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
  return std::system(command.c_str()) == 0;
}

// A mono tone of `amplitude` at `hertz`, `seconds` long, sampled at `rate`; the codec follows the
// file's extension (.ogg Vorbis, .mp3 MP3).
inline bool MakeTone(const fs::path& file, double hertz, double amplitude, double seconds,
                     int rate = kRate) {
  std::string codec =
      file.extension() == ".ogg" ? "-c:a libvorbis -q:a 6" : "-c:a libmp3lame -b:a 192k";
  char source[160];
  std::snprintf(source, sizeof source, "aevalsrc=%g*sin(2*PI*%g*t):s=%d:d=%g", amplitude, hertz,
                rate, seconds);
  return Ffmpeg("-f lavfi -i '" + std::string(source) + "' " + codec + " '" + file.string() + "'");
}

// Noise under a tone, `seconds` long: it compresses badly, so most of the file is sound data and
// not headers.
inline bool MakeNoise(const fs::path& file, double seconds) {
  // Ogg pages of 50 ms, as encoders commonly write them, so a cut leaves whole pages before it.
  std::string codec = file.extension() == ".ogg" ? "-c:a libvorbis -q:a 6 -page_duration 50000"
                                                 : "-c:a libmp3lame -b:a 192k";
  char source[160];
  std::snprintf(source, sizeof source, "aevalsrc=0.3*(random(0)-0.5)+0.3*sin(2*PI*440*t):s=%d:d=%g",
                kRate, seconds);
  return Ffmpeg("-f lavfi -i '" + std::string(source) + "' " + codec + " '" + file.string() + "'");
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh working folder per test; the kit is started headless in it, with the mixed stream going
// to "mixed.raw" there through SDL's disk driver (interleaved stereo float at the mixer's rate).
class KitInFolder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Ready());
    folder_ = scratch_.Path();
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    setenv("VELQUOR_AUDIO_DRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (folder_ / "mixed.raw").c_str(), 1);
  }
  void TearDown() override { ShutdownKit(); }

  void Start() { ASSERT_EQ(StartupKit(), 0); }

  // Ends the kit, which closes the device and so completes the file, and reads the left channel
  // (every test sound is mono, so both channels are the same).
  std::vector<float> StopAndReadMixed() {
    ShutdownKit();
    std::string bytes = ReadFile(folder_ / "mixed.raw");
    std::vector<float> left(bytes.size() / (sizeof(float) * kChannels));
    for (std::size_t i = 0; i < left.size(); ++i)
      std::memcpy(&left[i], bytes.data() + i * sizeof(float) * kChannels, sizeof(float));
    return left;
  }

  test_support::ScratchWorkingFolder scratch_{"sound"};
  fs::path folder_;
};

// The kit on the virtual clock, with the mixer writing everything it renders to "mixed.raw":
// what is heard depends on the clock alone, never on how busy the machine is.
class OnVirtualClock : public KitInFolder {
 protected:
  void SetUp() override {
    KitInFolder::SetUp();
    unsetenv("VELQUOR_AUDIO_DRIVER");
    setenv("VELQUOR_VIRTUAL_CLOCK", "1", 1);
    setenv("VELQUOR_AUDIO_CAPTURE", (folder_ / "mixed.raw").c_str(), 1);
  }
};

// Lets `done` be checked every 5 ms of the kit's clock until it holds or `limitMs` have passed.
inline bool WaitOnClockUntil(const std::function<bool()>& done, int limitMs = 5000) {
  for (int waited = 0; !done(); waited += 5) {
    if (waited >= limitMs) return false;
    Sleep(5);
  }
  return true;
}

// Waits (really) until `done` holds or `limitMs` have passed; answers whether it held.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 5000) {
  auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Stretches of sound in the stream: [begin, end) frame ranges separated by more than 2 ms of
// silence (a tone's zero crossings never last that long).
inline std::vector<std::pair<int, int>> Segments(const std::vector<float>& samples) {
  const int gap = FramesOfMs(2);
  std::vector<std::pair<int, int>> segments;
  int last = -gap - 1;
  for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
    if (std::fabs(samples[i]) <= 1e-6f) continue;
    if (i - last > gap) segments.emplace_back(i, i + 1);
    segments.back().second = i + 1;
    last = i;
  }
  return segments;
}

inline double Rms(const std::vector<float>& samples, int begin, int end) {
  double sum = 0;
  for (int i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return end > begin ? std::sqrt(sum / (end - begin)) : 0.0;
}

// The level of a sound file as the ffmpeg tool decodes it, away from its ends: the reference a
// lossy codec's own change of level is measured against. -1 when it cannot be decoded.
inline double DecodedRms(const fs::path& file) {
  const fs::path raw = file.string() + ".reference.raw";
  if (!Ffmpeg("-i '" + file.string() + "' -ac 1 -f f32le '" + raw.string() + "'")) return -1;
  std::string bytes = ReadFile(raw);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  const int margin = static_cast<int>(samples.size() / 10);
  return Rms(samples, margin, static_cast<int>(samples.size()) - margin);
}

// The level of the longest stretch of sound, away from its edges.
inline double SteadyRms(const std::vector<float>& samples) {
  std::pair<int, int> longest{0, 0};
  for (auto segment : Segments(samples))
    if (segment.second - segment.first > longest.second - longest.first) longest = segment;
  const int margin = FramesOfMs(40);
  return Rms(samples, longest.first + margin, longest.second - margin);
}

}  // namespace sound_test
