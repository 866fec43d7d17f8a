// Sounds: an MP3 or Ogg file kept compressed in memory, decoded as it plays. Each handle is one
// voice of the mixer; playing it again from the start while it plays restarts it.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/asset_read.h"
#include "platform/handles.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "platform/mixer.h"
#include "platform/sound_decoders.h"

namespace kit::sound {
namespace {

constexpr int kDecodeFrames = 1024;  // decoded per step when the file's rate needs converting

class Sound final : public mixer::Voice {
 public:
  explicit Sound(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  ~Sound() override { swr_free(&resampler_); }
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  bool Open() {
    decoder_ = OpenDecoder(bytes_);
    if (decoder_ == nullptr) return false;
    return decoder_->Rate() == mixer::kRate || MakeResampler();
  }

  // With the mixer lock held.
  void Rewind() {
    decoder_->Rewind();
    if (resampler_ != nullptr) swr_init(resampler_);  // forgets what it held
    flushed_ = false;
  }

  int Render(float* out, int frames) override {
    int produced = 0;
    int rewindsWithoutSound = 0;
    while (produced < frames) {
      float* at = out + produced * mixer::kChannels;
      const int wanted = frames - produced;
      if (resampler_ != nullptr) {
        int held = Resample(at, wanted, 0);
        produced += held;
        if (held > 0) continue;
        if (flushed_) break;
      }
      int got = decoder_->Read(resampler_ != nullptr ? decoded_.data() : at,
                               resampler_ != nullptr ? kDecodeFrames : wanted);
      if (got > 0) {
        rewindsWithoutSound = 0;
        produced += resampler_ != nullptr ? Resample(at, wanted, got) : got;
        continue;
      }
      // A loop goes on from the first frame, unless the file gives nothing even from there.
      if (got == 0 && loop && ++rewindsWithoutSound < 2 && decoder_->Rewind()) continue;
      // The end (or undecodable data): what the converter still holds is the tail.
      if (resampler_ != nullptr && !flushed_) {
        flushed_ = true;
        continue;
      }
      break;
    }
    // Finished: a later start that does not ask for the start begins there all the same.
    if (produced < frames) Rewind();
    return produced;
  }

  bool loop = false;

 private:
  bool MakeResampler() {
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, mixer::kChannels);
    int result = swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_FLT, mixer::kRate, &stereo,
                                     AV_SAMPLE_FMT_FLT, decoder_->Rate(), 0, nullptr);
    av_channel_layout_uninit(&stereo);
    decoded_.resize(static_cast<std::size_t>(kDecodeFrames) * mixer::kChannels);
    return result >= 0 && swr_init(resampler_) >= 0;
  }

  // Converts `inFrames` frames of decoded_ into at most `outFrames` frames; the converter keeps
  // what does not fit. With no input it gives what it holds, and after the end its tail.
  int Resample(float* out, int outFrames, int inFrames) {
    auto* outPlane = reinterpret_cast<std::uint8_t*>(out);
    const auto* inPlane = reinterpret_cast<const std::uint8_t*>(decoded_.data());
    return std::max(swr_convert(resampler_, &outPlane, outFrames, flushed_ ? nullptr : &inPlane,
                                inFrames),
                    0);
  }

  std::vector<unsigned char> bytes_;  // the compressed file, read by the decoder
  std::unique_ptr<Decoder> decoder_;
  SwrContext* resampler_ = nullptr;  // only when the file's rate is not the mixer's
  std::vector<float> decoded_;
  bool flushed_ = false;
};

// The loaded sounds by handle; touched only by the kit's callers on the main thread.
std::unordered_map<int, std::unique_ptr<Sound>>& Sounds() {
  static std::unordered_map<int, std::unique_ptr<Sound>> sounds;
  return sounds;
}

// The sound behind a handle once the clock-driven mixer has caught up; nullptr for a bad handle or
// when the kit is not running.
Sound* Find(KitHandle handle) {
  if (!kit::Running()) return nullptr;
  auto found = Sounds().find(handle);
  if (found == Sounds().end()) return nullptr;
  mixer::CatchUp();
  return found->second.get();
}

bool ReleaseSound(int handle) {
  auto found = Sounds().find(handle);
  if (found == Sounds().end()) return false;
  mixer::CatchUp();  // a clock-driven mixer plays what was due before the voice goes
  mixer::Detach(found->second.get());
  Sounds().erase(found);
  return true;
}

}  // namespace
}  // namespace kit::sound

namespace kit {

bool StartSoundSystem() {
  RegisterReleaser(&sound::ReleaseSound);
  mixer::Open();
  return true;  // without a device the sounds still play, silently, with the clock
}

void StopSoundSystem() {
  mixer::Close();
  for (auto& [handle, sound] : sound::Sounds()) mixer::Detach(sound.get());
  sound::Sounds().clear();
}

}  // namespace kit

using kit::sound::Find;

KitHandle OpenSound(const char* path, int, int) {
  if (!kit::Running()) return -1;
  std::vector<unsigned char> bytes;
  if (!kit::ReadWholeAsset(path, bytes)) return -1;
  auto sound = std::make_unique<kit::sound::Sound>(std::move(bytes));
  if (!sound->Open()) return -1;
  KitHandle handle = kit::NewHandle();
  kit::mixer::Attach(sound.get());
  kit::sound::Sounds().emplace(handle, std::move(sound));
  return handle;
}

int StartSound(KitHandle handle, int playType, int fromStart) {
  kit::sound::Sound* sound = Find(handle);
  if (sound == nullptr || (playType != kPlayOnce && playType != kPlayLoop)) return -1;
  auto lock = kit::mixer::Lock();
  sound->loop = playType == kPlayLoop;
  if (fromStart != 0) sound->Rewind();
  if (!sound->playing) sound->appliedGain = -1.0f;
  sound->playing = true;
  return 0;
}

int HaltSound(KitHandle handle) {
  kit::sound::Sound* sound = Find(handle);
  if (sound == nullptr) return -1;
  auto lock = kit::mixer::Lock();
  sound->playing = false;
  return 0;
}

int IsSoundPlaying(KitHandle handle) {
  kit::sound::Sound* sound = Find(handle);
  if (sound == nullptr) return -1;
  auto lock = kit::mixer::Lock();
  return sound->playing ? 1 : 0;
}

int SetSoundLoudness(int volume, KitHandle handle) {
  kit::sound::Sound* sound = Find(handle);
  if (sound == nullptr) return -1;
  float gain = kit::mixer::GainOfLoudness(volume);
  auto lock = kit::mixer::Lock();
  sound->gain = gain;
  return 0;
}

// Every kind plays from the compressed bytes in memory, which is what kind 2 asks for; the other
// kinds (decoded at load, streamed from the file) are accepted and played the same way.
int SetSoundLoadKind(int kind) {
  if (kit::CurrentPhase() == kit::Phase::Ended || kind < 0 || kind > 3) return -1;
  return 0;
}
