// The LZ decoder on any bytes: it decodes exactly the size its header announces or refuses,
// never touching memory outside the stream or the destination.
#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/archive_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so a read past it is caught.
  std::vector<std::uint8_t> stream(data, data + size);
  const std::int64_t announced = LzDecode(stream.data(), stream.size(), nullptr, 0);
  if (announced < 0 || announced > (1 << 22)) return 0;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(announced));
  const std::int64_t decoded = LzDecode(stream.data(), stream.size(), out.data(), out.size());
  if (decoded != -1 && decoded != announced) __builtin_trap();
  if (announced > 0) {
    // A destination one byte short must be refused, not overrun.
    std::vector<std::uint8_t> small(static_cast<std::size_t>(announced));
    if (LzDecode(stream.data(), stream.size(), small.data(), small.size() - 1) != -1)
      __builtin_trap();
  }
  return 0;
}
