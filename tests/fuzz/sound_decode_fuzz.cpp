// The sound decoders on any bytes: a file is refused or decodes to its end, from the start and
// again after a rewind, never reading outside its bytes or writing past the frames asked for.
#include <cstdint>
#include <vector>

#include "platform/sound_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so a read past it is caught.
  const std::vector<unsigned char> bytes(data, data + size);
  auto decoder = kit::sound::OpenDecoder(bytes);
  if (decoder == nullptr) return 0;
  if (decoder->Rate() <= 0) __builtin_trap();
  constexpr int kFrames = 300;  // an odd size, so reads end inside the libraries' own frames
  for (int pass = 0; pass < 2; ++pass) {
    for (int read = 0; read < 4000; ++read) {
      std::vector<float> out(2 * kFrames);  // exactly the size asked for
      const int got = decoder->Read(out.data(), kFrames);
      if (got > kFrames) __builtin_trap();
      if (got <= 0) break;
    }
    if (!decoder->Rewind() && pass == 0) break;
  }
  return 0;
}
