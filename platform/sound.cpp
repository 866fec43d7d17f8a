// Sounds: an MP3 or Ogg file kept compressed in memory, decoded as it plays. Each handle is one
// voice of the mixer; playing it again from the start while it plays restarts it.
#include <SDL.h>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_internal.h"
#include "platform/mixer.h"
#include "platform/sound_decoders.h"

namespace kit::sound {
namespace {

constexpr int kDecodeFrames = 1024;  // decoded per step when the file's rate needs converting

class Sound final : public mixer::Voice {
 public:
  explicit Sound(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  ~Sound() override {
    if (resampler_ != nullptr) SDL_FreeAudioStream(resampler_);
  }
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  bool Open() {
    decoder_ = OpenDecoder(bytes_);
    if (decoder_ == nullptr) return false;
    if (decoder_->Rate() == mixer::kRate) return true;
    resampler_ = SDL_NewAudioStream(AUDIO_F32SYS, 2, decoder_->Rate(), AUDIO_F32SYS,
                                    mixer::kChannels, mixer::kRate);
    decoded_.resize(kDecodeFrames * 2);
    return resampler_ != nullptr;
  }

  // With the mixer lock held.
  void Rewind() {
    decoder_->Rewind();
    if (resampler_ != nullptr) SDL_AudioStreamClear(resampler_);
    flushed_ = false;
  }

  int Render(float* out, int frames) override {
    int produced = 0;
    int rewindsWithoutSound = 0;
    while (produced < frames) {
      if (resampler_ != nullptr) {
        produced += TakeResampled(out + produced * mixer::kChannels, frames - produced);
        if (produced == frames || flushed_) break;
      }
      int got = resampler_ != nullptr ? decoder_->Read(decoded_.data(), kDecodeFrames)
                                      : decoder_->Read(out + produced * mixer::kChannels,
                                                       frames - produced);
      if (got > 0) {
        rewindsWithoutSound = 0;
        if (resampler_ == nullptr)
          produced += got;
        else
          SDL_AudioStreamPut(resampler_, decoded_.data(), got * 2 * static_cast<int>(sizeof(float)));
        continue;
      }
      // A loop goes on from the first frame, unless the file gives nothing even from there.
      if (got == 0 && loop && ++rewindsWithoutSound < 2 && decoder_->Rewind()) continue;
      // The end (or undecodable data): what the resampler still holds is the tail.
      if (resampler_ != nullptr && !flushed_) {
        SDL_AudioStreamFlush(resampler_);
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
  int TakeResampled(float* out, int frames) {
    constexpr int kFrameBytes = mixer::kChannels * static_cast<int>(sizeof(float));
    int available = SDL_AudioStreamAvailable(resampler_) / kFrameBytes;
    int n = std::min(available, frames);
    if (n <= 0) return 0;
    return std::max(SDL_AudioStreamGet(resampler_, out, n * kFrameBytes), 0) / kFrameBytes;
  }

  std::vector<unsigned char> bytes_;  // the compressed file, read by the decoder
  std::unique_ptr<Decoder> decoder_;
  SDL_AudioStream* resampler_ = nullptr;  // only when the file's rate is not the mixer's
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
