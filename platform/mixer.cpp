// The mixer: sums the playing voices into the device's stream, or into nothing at the pace of the
// kit's clock when there is no device to pace it.
#include "platform/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/audio_library_messages.h"
#include "platform/clock.h"
#include "platform/headless_settings.h"

namespace kit::mixer {
namespace {

constexpr int kFrameBytes = kChannels * static_cast<int>(sizeof(float));
// A clock-driven catch-up renders at most this much at once, so a large jump of the clock never
// holds the caller for long; the rest follows at the next catch-up.
constexpr std::uint64_t kMaxCatchUpFrames = 2 * kRate;
// Clock-driven with a device: at most this much waits in the device's queue (a virtual clock runs
// faster than the device plays, and the surplus is dropped).
constexpr std::uint32_t kMaxQueuedBytes = kRate / 2 * kFrameBytes;

struct State {
  std::mutex lock;
  std::vector<Voice*> voices;
  std::vector<float> voiceBlock = std::vector<float>(kBlockFrames * kChannels);
  std::vector<float> mixBlock = std::vector<float>(kBlockFrames * kChannels);
  SDL_AudioDeviceID device = 0;
  bool audioSubsystem = false;
  bool open = false;
  bool clockDriven = true;
  std::uint32_t lastClockMs = 0;
  std::uint64_t elapsedMs = 0;       // clock time since Open
  std::uint64_t renderedFrames = 0;  // frames rendered (or skipped while silent) since Open
  // VELQUOR_AUDIO_CAPTURE: the whole clock-driven stream, silence included, goes to this file.
  std::FILE* capture = nullptr;
};

// Never destroyed: the audio thread must not find it gone during static destruction.
State& TheState() {
  static State* state = new State;
  return *state;
}

// Adds a voice's block at its gain, ramping from the gain the previous block ended at.
void AddScaled(float* out, const float* in, int frames, Voice& voice) {
  float from = voice.appliedGain < 0 ? voice.gain : voice.appliedGain;
  float to = voice.gain;
  voice.appliedGain = to;
  if (frames <= 0 || (from == 0.0f && to == 0.0f)) return;
  if (from == to) {
    for (int i = 0; i < frames * kChannels; ++i) out[i] += in[i] * to;
    return;
  }
  float step = (to - from) / static_cast<float>(frames);
  float gain = from;
  for (int i = 0; i < frames; ++i) {
    gain += step;
    out[2 * i] += in[2 * i] * gain;
    out[2 * i + 1] += in[2 * i + 1] * gain;
  }
}

void MixBlock(State& s, float* out, int frames) {
  std::fill(out, out + frames * kChannels, 0.0f);
  float* block = s.voiceBlock.data();
  for (Voice* voice : s.voices) {
    if (!voice->playing) continue;
    int got = std::clamp(voice->Render(block, frames), 0, frames);
    AddScaled(out, block, got, *voice);
    if (got < frames) voice->playing = false;
  }
  for (int i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mix(State& s, float* out, int frames) {
  while (frames > 0) {
    int n = std::min(frames, kBlockFrames);
    MixBlock(s, out, n);
    out += n * kChannels;
    frames -= n;
  }
}

void FeedDevice(void*, Uint8* stream, int length) {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  Mix(s, reinterpret_cast<float*>(stream), length / kFrameBytes);
}

bool AnyPlaying(const State& s) {
  return std::any_of(s.voices.begin(), s.voices.end(), [](const Voice* v) { return v->playing; });
}

// The driver the kit asks SDL for: VELQUOR_AUDIO_DRIVER when set, the dummy driver in headless
// runs, SDL's own choice otherwise.
const char* ChosenDriver() {
  const char* named = std::getenv("VELQUOR_AUDIO_DRIVER");
  if (named != nullptr && *named != '\0') return named;
  return Headless().headless ? "dummy" : nullptr;
}

// On the virtual clock the mixer is driven by the clock alone, and SDL's dummy device hears
// nothing of what is queued for it; opened, it would only hold the end of every run while its
// thread finishes sleeping through a buffer.
bool DeviceServesNothing(bool clockDriven, const char* driver) {
  return clockDriven && driver != nullptr && SDL_strcmp(driver, "dummy") == 0;
}

// Headless runs may ask for the mixed stream as a file, so what was heard can be checked sample
// by sample on the virtual clock, whatever the speed of the machine.
std::FILE* OpenCapture() {
  const char* path = std::getenv("VELQUOR_AUDIO_CAPTURE");
  if (path == nullptr || *path == '\0') return nullptr;
  return std::fopen(path, "wb");
}

void WriteCapture(State& s, const float* frames, int count) {
  // A short capture shows in the test that reads it; the mixer plays on either way.
  (void)std::fwrite(frames, kFrameBytes, static_cast<std::size_t>(count), s.capture);
}

void StopAudioSubsystem(State& s) {
  if (s.audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.audioSubsystem = false;
}

}  // namespace

float GainOfLoudness(int loudness) {
  if (loudness <= 0) return 0.0f;
  if (loudness >= 255) return 1.0f;
  // Truncated toward zero, as the attenuation is given in whole hundredths of a decibel.
  int hundredthsOfDb = static_cast<int>(5000.0 * std::log10(loudness / 255.0));
  if (hundredthsOfDb <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

bool VirtualClock() { return Headless().virtualClock; }

std::unique_lock<std::mutex> Lock() { return std::unique_lock(TheState().lock); }

void Attach(Voice* voice) {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  if (std::find(s.voices.begin(), s.voices.end(), voice) == s.voices.end())
    s.voices.push_back(voice);
}

void Detach(Voice* voice) {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  s.voices.erase(std::remove(s.voices.begin(), s.voices.end(), voice), s.voices.end());
}

void Open() {
  Close();
  State& s = TheState();
  s.capture = OpenCapture();
  bool clockDriven = VirtualClock() || s.capture != nullptr;
  const char* driver = ChosenDriver();
  if (driver != nullptr) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  const bool wantsDevice = !DeviceServesNothing(clockDriven, driver);
  TraceAudioLibraryMessages(true);
  if (wantsDevice && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    s.audioSubsystem = true;
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kChannels;
    wanted.samples = kBlockFrames;
    wanted.callback = clockDriven ? nullptr : FeedDevice;  // clock-driven: queued by CatchUp
    SDL_AudioSpec obtained{};
    s.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  }
  if (wantsDevice && s.device == 0) {
    // The player hears nothing, so the terminal says why in one line; the details go to the log.
    Trace("%s\n", (std::string("no sound device: ") + SDL_GetError()).c_str());
    std::fprintf(stderr,
                 "velquor: no sound device could be opened; the game plays without sound\n");
    // SDL's audio keeps looking for devices while it runs (ALSA's every few seconds, each look
    // a page of ALSA's complaints in the log); a device that appears later is not wanted.
    StopAudioSubsystem(s);
  }
  {
    std::lock_guard guard(s.lock);
    s.clockDriven = clockDriven || s.device == 0;
    s.lastClockMs = NowMilliseconds();
    s.elapsedMs = 0;
    s.renderedFrames = 0;
    s.open = true;
  }
  if (s.device != 0) SDL_PauseAudioDevice(s.device, 0);
}

void Close() {
  State& s = TheState();
  if (s.capture != nullptr) {
    CatchUp();                     // the file runs up to the moment the mixer closes
    (void)std::fclose(s.capture);  // as for a short write: the test reading it sees it
    s.capture = nullptr;
  }
  // Closing the device waits for the callback to return, so the lock must not be held here.
  if (s.device != 0) SDL_CloseAudioDevice(s.device);
  s.device = 0;
  StopAudioSubsystem(s);
  TraceAudioLibraryMessages(false);
  std::lock_guard guard(s.lock);
  s.open = false;
}

void CatchUp() {
  State& s = TheState();
  std::lock_guard guard(s.lock);
  if (!s.open || !s.clockDriven) return;
  std::uint32_t now = NowMilliseconds();
  s.elapsedMs += static_cast<std::uint32_t>(now - s.lastClockMs);
  s.lastClockMs = now;
  std::uint64_t due = s.elapsedMs * kRate / 1000;
  if (!AnyPlaying(s) && s.capture == nullptr) {
    s.renderedFrames = due;  // silence costs nothing and owes nothing
    return;
  }
  // A capture keeps every frame, so it is never cut short.
  std::uint64_t frames = due - s.renderedFrames;
  if (s.capture == nullptr) frames = std::min(frames, kMaxCatchUpFrames);
  while (frames > 0) {
    int n = static_cast<int>(std::min<std::uint64_t>(frames, kBlockFrames));
    MixBlock(s, s.mixBlock.data(), n);
    if (s.capture != nullptr) WriteCapture(s, s.mixBlock.data(), n);
    if (s.device != 0 && SDL_GetQueuedAudioSize(s.device) < kMaxQueuedBytes)
      SDL_QueueAudio(s.device, s.mixBlock.data(), static_cast<Uint32>(n * kFrameBytes));
    s.renderedFrames += static_cast<std::uint64_t>(n);
    frames -= static_cast<std::uint64_t>(n);
  }
}

}  // namespace kit::mixer
