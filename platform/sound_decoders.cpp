// MP3 (libmpg123) and Ogg Vorbis (libvorbisfile) decoding straight from a file's bytes in memory.
// Both libraries read through our own callbacks over the bytes, so seeking back to the start is
// cheap and nothing is copied.
#include "platform/sound_decoders.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

namespace kit::sound {
namespace {

constexpr long kMaxRate = 384000;
constexpr int kMaxEmptyReads = 64;  // a decoder that keeps answering nothing is at its end

// A read position over the file's bytes, shared by both libraries' callbacks.
struct MemoryReader {
  const unsigned char* data = nullptr;
  std::int64_t size = 0;
  std::int64_t position = 0;

  std::size_t Read(void* destination, std::size_t count) {
    std::int64_t available = std::max<std::int64_t>(size - position, 0);
    std::size_t n = std::min(count, static_cast<std::size_t>(available));
    if (n > 0) std::memcpy(destination, data + position, n);
    position += static_cast<std::int64_t>(n);
    return n;
  }

  // -1 for a position outside the data (and on arithmetic overflow), as lseek would refuse it.
  std::int64_t Seek(std::int64_t offset, int whence) {
    std::int64_t base = whence == SEEK_SET   ? 0
                        : whence == SEEK_CUR ? position
                        : whence == SEEK_END ? size
                                             : -1;
    std::int64_t target = 0;
    if (base < 0 || __builtin_add_overflow(base, offset, &target) || target < 0 || target > size)
      return -1;
    position = target;
    return target;
  }
};

// ---- MP3 -------------------------------------------------------------------------------------

class Mp3Decoder final : public Decoder {
 public:
  explicit Mp3Decoder(const std::vector<unsigned char>& bytes) {
    reader_.data = bytes.data();
    reader_.size = static_cast<std::int64_t>(bytes.size());
  }
  ~Mp3Decoder() override {
    if (handle_ != nullptr) mpg123_delete(handle_);  // also closes the stream
  }

  bool Open() {
    int error = 0;
    handle_ = mpg123_new(nullptr, &error);
    if (handle_ == nullptr) return false;
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Every rate, always stereo float: a mono file is doubled by the library.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
      mpg123_format(handle_, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_replace_reader_handle(handle_, &ReadBytes, &SeekBytes, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle_, &reader_) != MPG123_OK)
      return false;
    int channels = 0;
    int encoding = 0;
    return mpg123_getformat(handle_, &rate_, &channels, &encoding) == MPG123_OK && channels == 2 &&
           encoding == MPG123_ENC_FLOAT_32 && rate_ > 0 && rate_ <= kMaxRate;
  }

  int Rate() const override { return static_cast<int>(rate_); }

  int Read(float* out, int frames) override {
    constexpr std::size_t kFrameBytes = 2 * sizeof(float);
    for (int attempt = 0; attempt < kMaxEmptyReads; ++attempt) {
      std::size_t done = 0;
      int result = mpg123_read(handle_, out, static_cast<std::size_t>(frames) * kFrameBytes, &done);
      if (done >= kFrameBytes) return static_cast<int>(done / kFrameBytes);
      if (result == MPG123_DONE) return 0;
      if (result == MPG123_NEW_FORMAT) {
        if (!SameFormat()) return -1;  // a stream that changes rate midway ends there
        continue;
      }
      if (result != MPG123_OK) return -1;
    }
    return 0;
  }

  bool Rewind() override { return mpg123_seek(handle_, 0, SEEK_SET) >= 0; }

 private:
  static mpg123_ssize_t ReadBytes(void* io, void* destination, std::size_t count) {
    return static_cast<mpg123_ssize_t>(static_cast<MemoryReader*>(io)->Read(destination, count));
  }
  static off_t SeekBytes(void* io, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<MemoryReader*>(io)->Seek(offset, whence));
  }

  bool SameFormat() {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    return mpg123_getformat(handle_, &rate, &channels, &encoding) == MPG123_OK && rate == rate_ &&
           channels == 2 && encoding == MPG123_ENC_FLOAT_32;
  }

  MemoryReader reader_;
  mpg123_handle* handle_ = nullptr;
  long rate_ = 0;
};

// ---- Ogg Vorbis ------------------------------------------------------------------------------

class VorbisDecoder final : public Decoder {
 public:
  explicit VorbisDecoder(const std::vector<unsigned char>& bytes) {
    reader_.data = bytes.data();
    reader_.size = static_cast<std::int64_t>(bytes.size());
  }
  ~VorbisDecoder() override {
    if (open_) ov_clear(&file_);
  }

  bool Open() {
    ov_callbacks callbacks{&ReadBytes, &SeekBytes, nullptr, &TellBytes};
    open_ = ov_open_callbacks(&reader_, &file_, nullptr, 0, callbacks) == 0;
    if (!open_) return false;
    const vorbis_info* info = ov_info(&file_, -1);
    if (info == nullptr || info->channels < 1 || info->rate <= 0 || info->rate > kMaxRate)
      return false;
    firstRate_ = rate_ = info->rate;
    return true;
  }

  int Rate() const override { return static_cast<int>(rate_); }

  int Read(float* out, int frames) override {
    for (int attempt = 0; attempt < kMaxEmptyReads; ++attempt) {
      float** channels = nullptr;
      int section = 0;
      long got = ov_read_float(&file_, &channels, frames, &section);
      if (got == OV_HOLE) continue;  // a gap in the data; decoding goes on after it
      if (got <= 0) return got == 0 ? 0 : -1;
      // One read never spans two links of a chained stream; each link has its own rate.
      const vorbis_info* info = ov_info(&file_, section);
      if (info == nullptr || info->channels < 1 || info->rate <= 0 || info->rate > kMaxRate)
        return -1;
      rate_ = info->rate;
      Interleave(channels, info->channels, static_cast<int>(got), out);
      return static_cast<int>(got);
    }
    return 0;
  }

  bool Rewind() override {
    rate_ = firstRate_;
    return ov_pcm_seek(&file_, 0) == 0;
  }

 private:
  // Mono is doubled; of more channels the front left and right are kept (Vorbis puts the centre
  // between them for three channels and for five or more).
  static void Interleave(float** channels, int count, int frames, float* out) {
    const float* left = channels[0];
    const float* right = count == 1                   ? channels[0]
                         : (count == 3 || count >= 5) ? channels[2]
                                                      : channels[1];
    for (int i = 0; i < frames; ++i) {
      out[2 * i] = left[i];
      out[2 * i + 1] = right[i];
    }
  }

  static std::size_t ReadBytes(void* destination, std::size_t size, std::size_t count, void* io) {
    if (size == 0) return 0;
    return static_cast<MemoryReader*>(io)->Read(destination, size * count) / size;
  }
  static int SeekBytes(void* io, ogg_int64_t offset, int whence) {
    return static_cast<MemoryReader*>(io)->Seek(offset, whence) < 0 ? -1 : 0;
  }
  static long TellBytes(void* io) {
    return static_cast<long>(static_cast<MemoryReader*>(io)->position);
  }

  MemoryReader reader_;
  OggVorbis_File file_{};
  bool open_ = false;
  long firstRate_ = 0;
  long rate_ = 0;
};

// A decoder is only accepted once it has delivered sound, so a file that merely looks like one is
// refused at open time rather than failing while it plays.
template <typename Kind>
std::unique_ptr<Decoder> Probe(const std::vector<unsigned char>& bytes) {
  auto decoder = std::make_unique<Kind>(bytes);
  float first[2 * 64];
  if (!decoder->Open() || decoder->Read(first, 64) <= 0 || !decoder->Rewind()) return nullptr;
  return decoder;
}

bool StartsWithOggPage(const std::vector<unsigned char>& bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
}

}  // namespace

std::unique_ptr<Decoder> OpenDecoder(const std::vector<unsigned char>& bytes) {
  if (bytes.empty()) return nullptr;
  if (StartsWithOggPage(bytes)) return Probe<VorbisDecoder>(bytes);
  return Probe<Mp3Decoder>(bytes);
}

}  // namespace kit::sound
