// The kit's mixer: every sound and movie soundtrack is a voice that it sums into one stereo
// stream. Never included outside platform/.
//
// Two ways of driving it:
//   - device-driven: the SDL audio callback pulls blocks as the device plays them;
//   - clock-driven (a virtual clock, or no audio device at all): the voices advance with the kit's
//     clock, rendered whenever a sound or movie operation looks at them (CatchUp), so what a caller
//     sees depends only on the clock and never on the speed of the machine.
#pragma once

#include <mutex>

namespace kit::mixer {

inline constexpr int kRate = 44100;  // frames per second of the mixed stream
inline constexpr int kChannels = 2;  // interleaved left, right; 32-bit float samples
inline constexpr int kBlockFrames = 1024;

// The linear gain of a loudness 0..255: an attenuation of trunc(5000 x log10(v / 255)) hundredths
// of a decibel; -10000 and below, like v <= 0, is silence. Values above 255 play at full level.
float GainOfLoudness(int loudness);

// One source of sound in the mix. The fields and Render are guarded by the mixer lock.
class Voice {
 public:
  virtual ~Voice() = default;
  // Delivers up to `frames` stereo frames at kRate. Fewer than asked means the voice has finished:
  // the mixer clears `playing`.
  virtual int Render(float* out, int frames) = 0;

  bool playing = false;
  float gain = 1.0f;
  // The gain the last block ended at; changes are ramped across one block so a fade has no
  // steps. Negative: start the next block at `gain` directly (a voice that just started).
  float appliedGain = -1.0f;
};

std::unique_lock<std::mutex> Lock();  // guards every voice and the voice list
void Attach(Voice* voice);            // call without holding the lock
void Detach(Voice* voice);            // afterwards the mixer never touches the voice again

// Opens the audio device (SDL's dummy driver in headless runs unless VELQUOR_AUDIO_DRIVER names
// another). Without any device the mixer still runs, clock-driven.
void Open();
void Close();

// Clock-driven: renders everything due up to the kit clock. Device-driven: nothing. Call it
// without holding the lock, before looking at a voice's state.
void CatchUp();

bool VirtualClock();  // the kit's clock is the virtual one of headless runs

}  // namespace kit::mixer
