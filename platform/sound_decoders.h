// Decoders of compressed sound files held in memory (MP3 and Ogg Vorbis). Never included outside
// platform/.
#pragma once

#include <memory>
#include <vector>

namespace kit::sound {

class Decoder {
 public:
  virtual ~Decoder() = default;
  // Frames per second of what the last Read delivered; before any, and after a rewind, of the
  // first frames. The links of a chained stream may each have their own.
  virtual int Rate() const = 0;
  // Up to `frames` interleaved stereo float frames, all at one rate; 0 at the end of the data, -1
  // when the data cannot be decoded any further.
  virtual int Read(float* out, int frames) = 0;
  virtual bool Rewind() = 0;  // back to the first frame
};

// A decoder over the file's bytes, which must outlive it: Ogg Vorbis when the bytes start with an
// Ogg page, MP3 otherwise. Nullptr unless the first frames decode.
std::unique_ptr<Decoder> OpenDecoder(const std::vector<unsigned char>& bytes);

}  // namespace kit::sound
