// The LZ encoder: greedy matching over a hash of four bytes, with the previous match's distance
// tried first since repeating it costs no distance bytes. The token layout is described in
// unscramble_and_lz.cpp.
#include <algorithm>
#include <array>
#include <cstring>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"

namespace {

constexpr int kMaxHashBits = 16;
constexpr std::uint32_t kNoPosition = ~std::uint32_t{0};

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::uint32_t HashOf(std::uint32_t fourBytes, int bits) {
  return (fourBytes * 2654435761u) >> (32 - bits);
}

// Small inputs get a small table: most assets are a few kilobytes.
int HashBitsFor(std::size_t size) {
  int bits = 8;
  while (bits < kMaxHashBits && (std::size_t{1} << bits) < size) ++bits;
  return bits;
}

std::uint8_t LeastFrequentByte(const std::uint8_t* data, std::size_t size) {
  std::array<std::size_t, 256> counts{};
  for (std::size_t i = 0; i < size; ++i) ++counts[data[i]];
  return static_cast<std::uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
}

class TokenWriter {
 public:
  TokenWriter(std::vector<std::uint8_t>* out, std::uint8_t escape) : out_(out), escape_(escape) {}

  void Literal(std::uint8_t byte) {
    if (byte == escape_) out_->push_back(escape_);
    out_->push_back(byte);
  }

  // Bytes a match token takes, or 0 when it cannot be written that way.
  static std::size_t Cost(std::size_t length, std::uint64_t distance, bool repeat) {
    const std::size_t lengthByte = length - kLzMinMatch > 31 ? 1 : 0;
    if (repeat) {
      // c' = 255 has no token byte: a repeat of an extended length ending in 31 is spelled out.
      if (lengthByte == 1 && ((length - kLzMinMatch) & 31) == 31) return 0;
      return 2 + lengthByte;
    }
    return 2 + lengthByte + DistanceBytes(distance);
  }

  void Match(std::size_t length, std::uint64_t distance, bool repeat) {
    const std::size_t field = length - kLzMinMatch;
    unsigned code = static_cast<unsigned>((field & 31) << 3);
    if (field > 31) code |= 4;
    const std::size_t distanceBytes = repeat ? 0 : DistanceBytes(distance);
    code |= repeat ? 3u : static_cast<unsigned>(distanceBytes - 1);
    out_->push_back(escape_);
    out_->push_back(static_cast<std::uint8_t>(code >= escape_ ? code + 1 : code));
    if (field > 31) out_->push_back(static_cast<std::uint8_t>(field >> 5));
    const std::uint64_t d = distance - 1;
    for (std::size_t i = 0; i < distanceBytes; ++i)
      out_->push_back(static_cast<std::uint8_t>(d >> (8 * i)));
  }

 private:
  static std::size_t DistanceBytes(std::uint64_t distance) {
    const std::uint64_t d = distance - 1;
    return d < 0x100 ? 1 : d < 0x10000 ? 2 : 3;
  }

  std::vector<std::uint8_t>* out_;
  std::uint8_t escape_;
};

std::size_t MatchLength(const std::uint8_t* data, std::size_t size, std::size_t at,
                        std::size_t from) {
  const std::size_t limit = std::min<std::size_t>(size - at, kLzMaxMatch);
  std::size_t length = 0;
  while (length < limit && data[from + length] == data[at + length]) ++length;
  return length;
}

void StoreLittle32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// One loop over the input whose position, hash table and last distance every step reads and
// moves; the cost, the match length and the token writer are functions of their own already.
// NOLINTNEXTLINE(readability-function-size): the loop and its state stay together
std::vector<std::uint8_t> LzEncode(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t escape = LeastFrequentByte(data, size);
  std::vector<std::uint8_t> out(kLzHeaderBytes, 0);
  out.reserve(kLzHeaderBytes + size + size / 8 + 16);
  out[8] = escape;
  TokenWriter tokens(&out, escape);
  const int hashBits = HashBitsFor(size);
  std::vector<std::uint32_t> table(std::size_t{1} << hashBits, kNoPosition);
  std::uint64_t lastDistance = 1;
  std::size_t misses = 0;
  std::size_t at = 0;
  while (at + kLzMinMatch <= size) {
    const std::uint32_t hash = HashOf(Load32(data + at), hashBits);
    const std::uint32_t candidate = table[hash];
    table[hash] = static_cast<std::uint32_t>(at);

    std::size_t bestLength = 0;
    std::uint64_t bestDistance = 0;
    bool bestRepeat = false;
    if (lastDistance <= at) {
      bestLength = MatchLength(data, size, at, at - lastDistance);
      bestDistance = lastDistance;
      bestRepeat = true;
    }
    if (candidate != kNoPosition && at - candidate <= kLzMaxDistance) {
      const std::size_t length = MatchLength(data, size, at, candidate);
      if (length > bestLength + 1) {
        bestLength = length;
        bestDistance = at - candidate;
        bestRepeat = false;
      }
    }
    std::size_t cost = 0;
    if (bestLength >= kLzMinMatch) {
      cost = TokenWriter::Cost(bestLength, bestDistance, bestRepeat);
      if (cost == 0) {  // an unwritable repeat: spell the distance out
        bestRepeat = false;
        cost = TokenWriter::Cost(bestLength, bestDistance, false);
      }
    }
    if (bestLength < kLzMinMatch || cost >= bestLength) {
      tokens.Literal(data[at]);
      // Incompressible stretches are crossed faster, as the misses pile up.
      const std::size_t step = 1 + (++misses >> 6);
      for (std::size_t i = 1; i < step && at + i < size; ++i) tokens.Literal(data[at + i]);
      at += std::min(step, size - at);
      continue;
    }
    misses = 0;
    tokens.Match(bestLength, bestDistance, bestRepeat);
    lastDistance = bestDistance;
    const std::size_t end = at + bestLength;
    for (++at; at < end; ++at)
      if (at + kLzMinMatch <= size)
        table[HashOf(Load32(data + at), hashBits)] = static_cast<std::uint32_t>(at);
  }
  for (; at < size; ++at) tokens.Literal(data[at]);
  StoreLittle32(out.data(), static_cast<std::uint32_t>(size));
  StoreLittle32(out.data() + 4, static_cast<std::uint32_t>(out.size()));
  return out;
}
