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

#include "platform/asset_read.h"
#include "platform/handles.h"
#include "platform/kit.h"
#include "platform/kit_phase.h"
#include "platform/mixer.h"
#include "platform/sound.h"
#include "platform/sound_decoders.h"

namespace kit::sound {
namespace {

constexpr int kDecodeFrames = 1024;  // decoded per step

// Decoded frames pass to the mixer as they are when they are at its rate, and through a converter
// otherwise. A chained Ogg may change rate from one link to the next: the converter then gives
// the tail of the old rate before it is set up for the new one, so every link is heard whole and
// at its own pitch.
class Sound final : public mixer::Voice {
 public:
  explicit Sound(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  ~Sound() override { swr_free(&resampler_); }
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  bool Open() {
    decoder_ = OpenDecoder(bytes_);
    decoded_.resize(static_cast<std::size_t>(kDecodeFrames) * mixer::kChannels);
    return decoder_ != nullptr && SetUp(decoder_->Rate());
  }

  // With the mixer lock held.
  void Rewind() {
    decoder_->Rewind();
    pendingAt_ = pendingEnd_ = 0;
    ended_ = false;
    SetUp(decoder_->Rate());
  }

  int Render(float* out, int frames) override {
    int produced = 0;
    int rewindsWithoutSound = 0;
    while (produced < frames) {
      const int given = Give(out + produced * mixer::kChannels, frames - produced);
      produced += given;
      if (given > 0) continue;
      // Every decoded frame has been passed on, and the tail of a finished rate given.
      if (draining_) {
        if (ended_ || !SetUp(pendingRate_)) break;
        continue;
      }
      const int got = decoder_->Read(decoded_.data(), kDecodeFrames);
      if (got > 0) {
        rewindsWithoutSound = 0;
        pendingAt_ = 0;
        pendingEnd_ = got;
        pendingRate_ = decoder_->Rate();
        draining_ = pendingRate_ != rate_;
        continue;
      }
      // A loop goes on from the first frame, unless the file gives nothing even from there.
      if (got == 0 && loop && ++rewindsWithoutSound < 2 && decoder_->Rewind()) continue;
      // The end (or undecodable data): what the converter still holds is the tail.
      ended_ = draining_ = true;
    }
    // Finished: a later start that does not ask for the start begins there all the same.
    if (produced < frames) Rewind();
    return produced;
  }

  bool loop = false;

 private:
  // Makes ready for frames at `rate`: a converter unless it is the mixer's, forgetting whatever
  // the one before held. When none can be made the sound ends here.
  bool SetUp(int rate) {
    draining_ = false;
    pendingRate_ = rate_ = rate;
    if (rate == mixer::kRate) {
      swr_free(&resampler_);
      return true;
    }
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, mixer::kChannels);
    const int result = swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_FLT, mixer::kRate,
                                           &stereo, AV_SAMPLE_FMT_FLT, rate, 0, nullptr);
    av_channel_layout_uninit(&stereo);
    if (result >= 0 && swr_init(resampler_) >= 0) return true;
    swr_free(&resampler_);
    ended_ = draining_ = true;
    return false;
  }

  // Up to `wanted` frames at the mixer's rate: the decoded frames not yet passed on, through the
  // converter when there is one; while draining only what the converter still holds.
  int Give(float* out, int wanted) {
    const int pending = draining_ ? 0 : pendingEnd_ - pendingAt_;
    const float* from = decoded_.data() + pendingAt_ * mixer::kChannels;
    if (resampler_ == nullptr) {
      const int n = std::min(wanted, pending);
      std::copy_n(from, n * mixer::kChannels, out);
      pendingAt_ += n;
      return n;
    }
    // The converter keeps what does not fit; with no input at all it gives its tail.
    pendingAt_ += pending;
    auto* outPlane = reinterpret_cast<std::uint8_t*>(out);
    const auto* inPlane = reinterpret_cast<const std::uint8_t*>(from);
    return std::max(
        swr_convert(resampler_, &outPlane, wanted, draining_ ? nullptr : &inPlane, pending), 0);
  }

  std::vector<unsigned char> bytes_;  // the compressed file, read by the decoder
  std::unique_ptr<Decoder> decoder_;
  SwrContext* resampler_ = nullptr;  // only while the frames' rate is not the mixer's
  int rate_ = mixer::kRate;          // what the converter (or the plain copy) is set up for
  std::vector<float> decoded_;
  int pendingAt_ = 0, pendingEnd_ = 0;  // decoded frames not yet passed on
  int pendingRate_ = mixer::kRate;      // their rate
  bool draining_ = false;               // no more input for this rate: the converter gives its tail
  bool ended_ = false;                  // the data has ended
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
