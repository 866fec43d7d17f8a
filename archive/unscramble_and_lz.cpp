// The archive key, the XOR that scrambles every byte of an archive, the keyed read, and the LZ
// decoder.
//
// Key positions (byte i of a buffer uses key byte (position + i) mod 12):
//   data read                  versions 5, 6                    versions 0 to 4
//   header                     file offset                      file offset
//   table block                offset within the block          file offset
//   a file's stored bytes      UncompressedSize + offset in it  file offset
//
// LZ stream, after its 9-byte header (u32 decoded size, u32 total size, u8 escape E):
//   b (b != E)                 literal b
//   E E                        literal E
//   E c [b] [d0 [d1 [d2]]]     match: c' = c - 1 if c > E else c
//                              length = ((c' >> 3) | (c' & 4 ? b << 5 : 0)) + 4
//                              c' & 3 = 0/1/2: 1/2/3 little-endian bytes d, distance d + 1
//                              c' & 3 = 3: no bytes, the previous match's distance again
//                              (1 before any match)
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "archive/archive_reader.h"
#include "platform/kit.h"
#include "platform/plain_file.h"

namespace {

std::uint8_t Rotate4(std::uint8_t b) { return static_cast<std::uint8_t>((b << 4) | (b >> 4)); }
std::uint8_t RotateRight3(std::uint8_t b) { return static_cast<std::uint8_t>((b >> 3) | (b << 5)); }
std::uint8_t RotateLeft3(std::uint8_t b) { return static_cast<std::uint8_t>((b << 3) | (b >> 5)); }
std::uint8_t Invert(std::uint8_t b) { return static_cast<std::uint8_t>(~b); }

void ApplyDerivationSteps(std::uint8_t* k) {
  k[0] = Invert(k[0]);
  k[1] = Rotate4(k[1]);
  k[2] ^= kArchiveKeyMasks[0];
  k[3] = Invert(Rotate4(k[3]));
  k[4] = Invert(k[4]);
  k[5] ^= kArchiveKeyMasks[1];
  k[6] = Invert(k[6]);
  k[7] = Invert(RotateRight3(k[7]));
  k[8] = RotateLeft3(k[8]);
  k[9] ^= kArchiveKeyMasks[2];
  k[10] = Rotate4(k[10]) ^ kArchiveKeyMasks[3];
  k[11] ^= kArchiveKeyMasks[4];
}

// lcm(12, 32): a key pattern of this length lines up with itself after every block, so the
// XOR loop below runs over whole blocks the compiler vectorises.
constexpr std::size_t kPatternBytes = 96;

// XORs blocks of the pattern over the buffer; answers the bytes done. Built for AVX2 as well,
// chosen at load time where the processor has it. The load-time choice runs before
// ThreadSanitizer has set itself up, so thread-checked builds take the plain version.
#if defined(__SANITIZE_THREAD__)
#define XOR_TARGET_CLONES
#else
#define XOR_TARGET_CLONES __attribute__((target_clones("avx2", "default")))
#endif
XOR_TARGET_CLONES std::uint64_t XorWholePatterns(
    std::uint8_t* bytes, std::uint64_t blocks, const std::uint8_t* pattern) {
  std::uint64_t words[kPatternBytes / 8];
  std::memcpy(words, pattern, kPatternBytes);
  for (std::uint64_t b = 0; b < blocks; ++b) {
    std::uint8_t* block = bytes + b * kPatternBytes;
    for (std::size_t i = 0; i < kPatternBytes / 8; ++i) {
      std::uint64_t word;
      std::memcpy(&word, block + i * 8, 8);
      word ^= words[i];
      std::memcpy(block + i * 8, &word, 8);
    }
  }
  return blocks * kPatternBytes;
}

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

void DeriveArchiveKey(const char* keyString, ArchiveKey* key) {
  std::uint8_t* k = key->bytes;
  const std::size_t length = keyString == nullptr ? 0 : std::strlen(keyString);
  if (length == 0) {
    // An empty key string has nothing to repeat; it derives the key of no string.
    std::memset(k, kNoKeyStringFiller, kArchiveKeyBytes);
  } else {
    for (std::size_t i = 0; i < kArchiveKeyBytes; ++i)
      k[i] = static_cast<std::uint8_t>(keyString[i % length]);
  }
  ApplyDerivationSteps(k);
}

void MakeFallbackArchiveKey(ArchiveKey* key) {
  std::memset(key->bytes, kFallbackKeyByte, kArchiveKeyBytes);
}

void XorArchiveBytes(void* buffer, std::uint64_t size, std::uint64_t position,
                     const ArchiveKey& key) {
  std::uint8_t* bytes = static_cast<std::uint8_t*>(buffer);
  const std::size_t start = static_cast<std::size_t>(position % kArchiveKeyBytes);
  if (size < kPatternBytes) {
    for (std::uint64_t i = 0; i < size; ++i) bytes[i] ^= key.bytes[(start + i) % kArchiveKeyBytes];
    return;
  }
  std::uint8_t pattern[kPatternBytes];
  for (std::size_t i = 0; i < kPatternBytes; ++i)
    pattern[i] = key.bytes[(start + i) % kArchiveKeyBytes];
  const std::uint64_t done = XorWholePatterns(bytes, size / kPatternBytes, pattern);
  for (std::uint64_t i = 0; done + i < size; ++i) bytes[done + i] ^= pattern[i];
}

std::uint64_t ReadArchiveBytes(void* destination, std::uint64_t size, std::uintptr_t file,
                               const ArchiveKey& key, std::uint64_t position) {
  if (position == kCurrentFilePosition) position = PlainTell(file);
  std::uint8_t* out = static_cast<std::uint8_t*>(destination);
  std::uint64_t delivered = 0;
  // Pieces small enough to be unscrambled while they are still in the cache.
  constexpr std::uint32_t kPiece = 128 * 1024;
  while (delivered < size) {
    const std::uint64_t left = size - delivered;
    const std::uint32_t piece = left > kPiece ? kPiece : static_cast<std::uint32_t>(left);
    const std::size_t got = PlainRead(out + delivered, 1, piece, file);
    if (got == 0 || got > piece) break;
    XorArchiveBytes(out + delivered, got, position + delivered, key);
    delivered += got;
  }
  return delivered;
}

std::int64_t LzDecode(const void* stream, std::uint64_t streamBytes, void* destination,
                      std::uint64_t destinationBytes) {
  if (stream == nullptr || streamBytes < kLzHeaderBytes) return -1;
  const std::uint8_t* header = static_cast<const std::uint8_t*>(stream);
  const std::uint32_t decodedSize = Load32(header);
  const std::uint32_t totalSize = Load32(header + 4);
  const std::uint8_t escape = header[8];
  if (destination == nullptr) return decodedSize;
  if (totalSize < kLzHeaderBytes || totalSize > streamBytes || decodedSize > destinationBytes)
    return -1;

  const std::uint8_t* in = header + kLzHeaderBytes;
  const std::uint8_t* const inEnd = header + totalSize;
  std::uint8_t* const outStart = static_cast<std::uint8_t*>(destination);
  std::uint8_t* out = outStart;
  std::uint8_t* const outEnd = outStart + decodedSize;
  std::uint64_t distance = 1;

#if defined(__SSE2__)
  const __m128i escapes = _mm_set1_epi8(static_cast<char>(escape));
#endif
  while (in < inEnd) {
#if defined(__SSE2__)
    // Sixteen bytes at a time while there is room: copy them whole, keep those before an escape.
    // The bytes stored past the run lie inside the output and are written again later.
    if (inEnd - in >= 16 && outEnd - out >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
      const unsigned mask =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, escapes)));
      const unsigned run = mask == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(mask));
      in += run;
      out += run;
      if (mask == 0) continue;
    }
#endif
    // A run of literals up to the next escape byte.
    const std::uint8_t* next = static_cast<const std::uint8_t*>(
        std::memchr(in, escape, static_cast<std::size_t>(inEnd - in)));
    const std::uint8_t* runEnd = next == nullptr ? inEnd : next;
    const std::size_t run = static_cast<std::size_t>(runEnd - in);
    if (run > static_cast<std::size_t>(outEnd - out)) return -1;
    std::memcpy(out, in, run);
    out += run;
    in = runEnd;
    if (in == inEnd) break;

    if (inEnd - in < 2) return -1;
    const std::uint8_t c = in[1];
    in += 2;
    if (c == escape) {
      if (out == outEnd) return -1;
      *out++ = escape;
      continue;
    }
    const unsigned code = c > escape ? c - 1u : c;
    std::uint64_t length = code >> 3;
    if (code & 4) {
      if (in == inEnd) return -1;
      length |= static_cast<std::uint64_t>(*in++) << 5;
    }
    length += kLzMinMatch;
    const unsigned kind = code & 3;
    if (kind != 3) {
      const std::size_t bytes = kind + 1;
      if (static_cast<std::size_t>(inEnd - in) < bytes) return -1;
      std::uint64_t d = in[0];
      if (bytes > 1) d |= static_cast<std::uint64_t>(in[1]) << 8;
      if (bytes > 2) d |= static_cast<std::uint64_t>(in[2]) << 16;
      in += bytes;
      distance = d + 1;
    }
    if (distance > static_cast<std::uint64_t>(out - outStart)) return -1;
    if (length > static_cast<std::uint64_t>(outEnd - out)) return -1;

    const std::uint8_t* source = out - distance;
    std::uint8_t* const matchEnd = out + length;
    if (distance >= 16 && outEnd - matchEnd >= 16) {
      // Sixteen bytes at a time may write past the match, never past the output; what lies
      // beyond is written again by the tokens that follow.
      do {
        std::memcpy(out, source, 16);
        out += 16;
        source += 16;
      } while (out < matchEnd);
      out = matchEnd;
    } else if (distance >= 8 && outEnd - matchEnd >= 8) {
      do {
        std::memcpy(out, source, 8);
        out += 8;
        source += 8;
      } while (out < matchEnd);
      out = matchEnd;
    } else if (length <= 32) {
      while (out < matchEnd) *out++ = *source++;  // byte after byte repeats a short distance
    } else if (distance >= length) {
      std::memcpy(out, source, length);
      out = matchEnd;
    } else {
      // Overlapping: each block copies what is already there, twice as much each time.
      while (out < matchEnd) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(
            static_cast<std::uint64_t>(matchEnd - out), static_cast<std::uint64_t>(out - source)));
        std::memcpy(out, source, chunk);
        out += chunk;
      }
    }
  }
  if (out != outEnd) return -1;
  return decodedSize;
}
