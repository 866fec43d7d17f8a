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

// XORs blocks of the pattern over the bytes at from and stores them at to; answers the bytes
// done. to is from, or lies before it: each block is loaded whole before it is stored, so a
// later block's bytes are never overwritten before they are read. Lanes stay local variables:
// passing one to or from a function would change with the instruction set.
template <typename Lane>
[[gnu::always_inline]] inline std::uint64_t XorBlocksIn(std::uint8_t* to, const std::uint8_t* from,
                                                        std::uint64_t blocks,
                                                        const std::uint8_t* pattern) {
  constexpr std::size_t kLanes = kPatternBytes / sizeof(Lane);
  static_assert(kLanes * sizeof(Lane) == kPatternBytes);
  Lane key[kLanes];
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kLanes; ++i)
    std::memcpy(&key[i], pattern + i * sizeof(Lane), sizeof(Lane));
  for (std::uint64_t b = 0; b < blocks; ++b) {
    const std::uint8_t* in = from + b * kPatternBytes;
    std::uint8_t* out = to + b * kPatternBytes;
    Lane lane[kLanes];
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kLanes; ++i)
      std::memcpy(&lane[i], in + i * sizeof(Lane), sizeof(Lane));
#pragma GCC unroll 8
    for (std::size_t i = 0; i < kLanes; ++i) {
      lane[i] ^= key[i];
      std::memcpy(out + i * sizeof(Lane), &lane[i], sizeof(Lane));
    }
  }
  return blocks * kPatternBytes;
}

using Lane16 = std::uint64_t __attribute__((vector_size(16)));
using Lane32 = std::uint64_t __attribute__((vector_size(32)));

std::uint64_t XorBlocks(std::uint8_t* to, const std::uint8_t* from, std::uint64_t blocks,
                        const std::uint8_t* pattern) {
  return XorBlocksIn<Lane16>(to, from, blocks, pattern);
}

// The 32-byte version, for processors with AVX2. Thread-checked builds take the plain version
// only: they are there to check the threads, and a choice made by probing the processor once
// brought one of them down before the checker had set itself up.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__SANITIZE_THREAD__)
#define HAVE_AVX2_BLOCKS 1
__attribute__((target("avx2"))) std::uint64_t XorBlocksAvx2(std::uint8_t* to,
                                                            const std::uint8_t* from,
                                                            std::uint64_t blocks,
                                                            const std::uint8_t* pattern) {
  return XorBlocksIn<Lane32>(to, from, blocks, pattern);
}
#endif

// Stores are the limit of the pass, so 32-byte stores where the processor has them.
std::uint64_t XorWholePatterns(std::uint8_t* to, const std::uint8_t* from, std::uint64_t blocks,
                               const std::uint8_t* pattern) {
#if defined(HAVE_AVX2_BLOCKS)
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (hasAvx2) return XorBlocksAvx2(to, from, blocks, pattern);
#endif
  return XorBlocks(to, from, blocks, pattern);
}

// XorArchiveBytes from one place to another; to is from, lies before it or does not overlap it.
void XorInto(std::uint8_t* to, const std::uint8_t* from, std::uint64_t size, std::uint64_t position,
             const ArchiveKey& key) {
  const std::size_t start = static_cast<std::size_t>(position % kArchiveKeyBytes);
  if (size < kPatternBytes) {
    for (std::uint64_t i = 0; i < size; ++i)
      to[i] = from[i] ^ key.bytes[(start + i) % kArchiveKeyBytes];
    return;
  }
  std::uint8_t pattern[kPatternBytes];
  for (std::size_t i = 0; i < kPatternBytes; ++i)
    pattern[i] = key.bytes[(start + i) % kArchiveKeyBytes];
  const std::uint64_t done = XorWholePatterns(to, from, size / kPatternBytes, pattern);
  for (std::uint64_t i = 0; done + i < size; ++i) to[done + i] = from[done + i] ^ pattern[i];
}

// Reads one piece and unscrambles it; answers the bytes delivered. Where the kernel would copy
// slowly into the destination, the bulk lands a little further on and the unscrambling pass
// moves it into place, so the move costs nothing extra.
std::uint64_t ReadPiece(std::uint8_t* out, std::uint32_t piece, std::uintptr_t file,
                        const ArchiveKey& key, std::uint64_t position) {
  const std::size_t shift = PlainReadShift(out, piece, file);
  if (shift == 0 || shift >= piece) {
    const std::size_t got = std::min<std::size_t>(PlainRead(out, 1, piece, file), piece);
    XorInto(out, out, got, position, key);
    return got;
  }
  const std::uint32_t bulk = piece - static_cast<std::uint32_t>(shift);
  const std::size_t got = std::min<std::size_t>(PlainRead(out + shift, 1, bulk, file), bulk);
  XorInto(out, out + shift, got, position, key);
  if (got < bulk) return got;
  const std::size_t rest = std::min<std::size_t>(
      PlainRead(out + bulk, 1, static_cast<std::uint32_t>(shift), file), shift);
  XorInto(out + bulk, out + bulk, rest, position + bulk, key);
  return bulk + rest;
}

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// One token after its escape byte: the literal escape (E E), or a match.
struct LzToken {
  bool isEscapeLiteral;
  bool hasDistance;  // false: the previous match's distance again
  std::uint64_t length;
  std::uint64_t distance;
};

// E, c, a length byte, three distance bytes.
constexpr std::ptrdiff_t kLzLongestToken = 6;

// Reads the token at the cursor (its escape byte) when more than kLzLongestToken bytes are left, so
// every field can be read without its own check: the distance is read as four bytes and masked.
// The fields whose presence depends on the code are chosen by arithmetic, not branches, which
// the processor cannot predict on a mix of distances.
void ReadTokenInReach(const std::uint8_t** cursor, std::uint8_t escape, LzToken* token) {
  static constexpr std::uint32_t kDistanceMasks[4] = {0xFF, 0xFFFF, 0xFFFFFF, 0};
  static constexpr std::uint8_t kDistanceBytes[4] = {1, 2, 3, 0};
  const std::uint8_t* in = *cursor;
  const std::uint8_t c = in[1];
  token->isEscapeLiteral = c == escape;
  if (token->isEscapeLiteral) {
    *cursor = in + 2;
    return;
  }
  const unsigned code = c > escape ? c - 1u : c;
  const unsigned wide = (code >> 2) & 1;
  const std::uint64_t high = (static_cast<std::uint64_t>(in[2]) << 5) & (0 - std::uint64_t{wide});
  token->length = ((code >> 3) | high) + kLzMinMatch;
  const std::uint8_t* field = in + 2 + wide;
  const unsigned kind = code & 3;
  token->hasDistance = kind != 3;
  token->distance = static_cast<std::uint64_t>(Load32(field) & kDistanceMasks[kind]) + 1;
  *cursor = field + kDistanceBytes[kind];
}

// The same token with each field checked against the end of the tokens; false when one is cut.
bool ReadTokenNearEnd(const std::uint8_t** cursor, const std::uint8_t* inEnd, std::uint8_t escape,
                      LzToken* token) {
  const std::uint8_t* in = *cursor;
  if (inEnd - in < 2) return false;
  const std::uint8_t c = in[1];
  in += 2;
  token->isEscapeLiteral = c == escape;
  if (token->isEscapeLiteral) {
    *cursor = in;
    return true;
  }
  const unsigned code = c > escape ? c - 1u : c;
  token->length = code >> 3;
  if (code & 4) {
    if (in == inEnd) return false;
    token->length |= static_cast<std::uint64_t>(*in++) << 5;
  }
  token->length += kLzMinMatch;
  const unsigned kind = code & 3;
  token->hasDistance = kind != 3;
  if (token->hasDistance) {
    const std::size_t bytes = kind + 1;
    if (static_cast<std::size_t>(inEnd - in) < bytes) return false;
    std::uint64_t d = 0;
    for (std::size_t i = 0; i < bytes; ++i) d |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    in += bytes;
    token->distance = d + 1;
  }
  *cursor = in;
  return true;
}

// Copies length bytes from distance bytes back (both checked against the output by the
// caller); answers the end of the match. Wide copies may store past the match but never past
// outEnd: what they store beyond is written again by the tokens that follow.
std::uint8_t* CopyMatch(std::uint8_t* out, std::uint64_t distance, std::uint64_t length,
                        std::uint8_t* outEnd) {
  const std::uint8_t* source = out - distance;
  std::uint8_t* const matchEnd = out + length;
  if (distance >= 16 && outEnd - matchEnd >= 16) {
    do {
      std::memcpy(out, source, 16);
      out += 16;
      source += 16;
    } while (out < matchEnd);
  } else if (distance >= 8 && outEnd - matchEnd >= 8) {
    do {
      std::memcpy(out, source, 8);
      out += 8;
      source += 8;
    } while (out < matchEnd);
  } else if (length <= 32) {
    while (out < matchEnd) *out++ = *source++;  // byte after byte repeats a short distance
  } else if (distance >= length) {
    std::memcpy(out, source, length);
  } else {
    // Overlapping: each block copies what is already there, twice as much each time.
    while (out < matchEnd) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(
          static_cast<std::uint64_t>(matchEnd - out), static_cast<std::uint64_t>(out - source)));
      std::memcpy(out, source, chunk);
      out += chunk;
    }
  }
  return matchEnd;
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
  XorInto(bytes, bytes, size, position, key);
}

void XorArchiveBytesInto(void* to, const void* from, std::uint64_t size, std::uint64_t position,
                         const ArchiveKey& key) {
  XorInto(static_cast<std::uint8_t*>(to), static_cast<const std::uint8_t*>(from), size, position,
          key);
}

std::uint64_t ReadArchiveBytes(void* destination, std::uint64_t size, std::uintptr_t file,
                               const ArchiveKey& key, std::uint64_t position) {
  if (position == kCurrentFilePosition) position = PlainTell(file);
  std::uint8_t* out = static_cast<std::uint8_t*>(destination);
  std::uint64_t delivered = 0;
  // Pieces large enough for the kernel to copy at full speed and small enough to be still in
  // the nearest cache that holds them whole when they are unscrambled: with megabyte pieces the
  // pass read them back from further out and cost a fifth of the read at best placements.
  constexpr std::uint32_t kPiece = 128 * 1024;
  while (delivered < size) {
    const std::uint64_t left = size - delivered;
    const std::uint32_t piece = left > kPiece ? kPiece : static_cast<std::uint32_t>(left);
    const std::uint64_t got = ReadPiece(out + delivered, piece, file, key, position + delivered);
    delivered += got;
    if (got < piece) break;
  }
  return delivered;
}

// One loop over the stream whose four cursors (in, out and their ends) every step moves; the
// steps themselves (the token readers, CopyMatch) are functions of their own already.
// NOLINTNEXTLINE(readability-function-size): the loop and its cursors stay together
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
    // A run of literals up to the next escape byte; in stops at that byte.
#if defined(__SSE2__)
    if (inEnd - in >= 16 && outEnd - out >= 16) {
      // Sixteen at a time: copy them whole, keep those before an escape. The bytes stored past
      // the run lie inside the output and are written again later.
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
      const unsigned mask =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, escapes)));
      const unsigned run = mask == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(mask));
      in += run;
      out += run;
      if (mask == 0) continue;
    } else
#endif
    {
      const std::uint8_t* next = static_cast<const std::uint8_t*>(
          std::memchr(in, escape, static_cast<std::size_t>(inEnd - in)));
      const std::uint8_t* runEnd = next == nullptr ? inEnd : next;
      const std::size_t run = static_cast<std::size_t>(runEnd - in);
      if (run > static_cast<std::size_t>(outEnd - out)) return -1;
      std::memcpy(out, in, run);
      out += run;
      in = runEnd;
      if (in == inEnd) break;
    }

    LzToken token;
    if (inEnd - in > kLzLongestToken) ReadTokenInReach(&in, escape, &token);
    else if (!ReadTokenNearEnd(&in, inEnd, escape, &token)) return -1;
    if (token.isEscapeLiteral) {
      if (out == outEnd) return -1;
      *out++ = escape;
      continue;
    }
    if (token.hasDistance) distance = token.distance;
    if (distance > static_cast<std::uint64_t>(out - outStart)) return -1;
    if (token.length > static_cast<std::uint64_t>(outEnd - out)) return -1;
    out = CopyMatch(out, distance, token.length, outEnd);
  }
  if (out != outEnd) return -1;
  return decodedSize;
}
