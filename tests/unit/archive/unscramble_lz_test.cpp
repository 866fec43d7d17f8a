// Key derivation, the XOR, and the LZ decoder (and the encoder the packer uses).
#include <random>

#include "archive/archive_writer.h"
#include "archive_test_support.h"

namespace {

// Returns the twelve derived key bytes, so two derivations can be compared directly.
Bytes KeyOf(const char* keyString) {
  ArchiveKey key;
  DeriveArchiveKey(keyString, &key);
  return Bytes(key.bytes, key.bytes + 12);
}

TEST(ArchiveKeyDerivation, FollowsTheStepTable) {
  EXPECT_EQ(KeyOf("ab"), Bytes(kKeyOfAb, kKeyOfAb + 12));
}

// Derivation uses the string repeated or cut to twelve bytes. "abcde" has 5 bytes, so it becomes 5
// + 5 + 2.
TEST(ArchiveKeyDerivation, RepeatsOrCutsTheStringToTwelveBytes) {
  struct Case {
    const char* given;
    const char* same;
  } cases[] = {
      {"x", "xxxxxxxxxxxx"},
      {"abcde", "abcdeabcdeab"},  // two copies and the first two bytes
      {"abcdefghijkl", "abcdefghijkl"},
      {"abcdefghijklm", "abcdefghijkl"},  // the 13th byte is ignored
      {nullptr, "kkkkkkkkkkkk"},          // no string: twelve fillers (0x6B)
      {"", "kkkkkkkkkkkk"},               // an empty string derives like none
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyOf(c.given), KeyOf(c.same)) << (c.given ? c.given : "(none)");
  // The twelfth byte does change the key, so the cut comes after it and not before.
  EXPECT_NE(KeyOf("abcdefghijkl"), KeyOf("abcdefghijkm"));
}

TEST(ArchiveKeyDerivation, FallbackKeyIsTheByteUnchanged) {
  ArchiveKey key;
  MakeFallbackArchiveKey(&key);
  EXPECT_EQ(Bytes(key.bytes, key.bytes + 12), Bytes(12, kFallbackKeyByte));
}

// The XOR is checked against the bytewise reference XorWith at positions that include one beyond
// 32 bits and sizes around 96. Applying it a second time must restore the original.
TEST(ArchiveXor, MatchesTheBytewiseRuleAndSplitsAnywhere) {
  ArchiveKey key;
  DeriveArchiveKey("ab", &key);
  Bytes original(1000);
  std::mt19937 random(7);
  for (auto& b : original) b = static_cast<std::uint8_t>(random());
  for (std::uint64_t position : {0ull, 5ull, 11ull, 12ull, 137ull, (1ull << 40) + 3}) {
    for (std::size_t size : {0, 1, 95, 96, 97, 1000}) {
      Bytes whole = original;
      XorArchiveBytes(whole.data(), size, position, key);
      Bytes expected = original;
      XorWith(expected, 0, size, position, kKeyOfAb);
      EXPECT_EQ(whole, expected) << position << " " << size;
      XorArchiveBytes(whole.data(), size, position, key);
      EXPECT_EQ(whole, original);
    }
  }
  // Splitting a buffer at 41, with the second call given position 41, must match one call over the
  // whole, so the result depends only on each byte's absolute position.
  Bytes oneCall(original.begin(), original.begin() + 100), twoCalls = oneCall;
  XorArchiveBytes(oneCall.data(), 100, 0, key);
  XorArchiveBytes(twoCalls.data(), 41, 0, key);
  XorArchiveBytes(twoCalls.data() + 41, 59, 41, key);
  EXPECT_EQ(oneCall, twoCalls);
}

// Builds the 9-byte header: the decoded size at 0, the total size (header plus tokens) at 4, and
// the escape byte at 8. For example, Stream(3, 0x10, four tokens) records a total of 13.
Bytes Stream(std::uint32_t decoded, std::uint8_t escape, const Bytes& tokens) {
  Layout header(9);
  header.U32(0, decoded);
  header.U32(4, 9 + tokens.size());
  header.Data()[8] = escape;
  Bytes out = header.Data();
  out.insert(out.end(), tokens.begin(), tokens.end());
  return out;
}

// The stream with n literal bytes '.' after its tokens, so that every token lies far from the
// end (the decoder reads such tokens without checking each field against the end).
Bytes Padded(Bytes stream, std::uint32_t n) {
  // Both sizes grow by n, so the padded stream stays self-consistent and decodes to the original
  // plus n dots.
  std::uint32_t decoded, total;
  std::memcpy(&decoded, stream.data(), 4);
  std::memcpy(&total, stream.data() + 4, 4);
  decoded += n;
  total += n;
  std::memcpy(stream.data(), &decoded, 4);
  std::memcpy(stream.data() + 4, &total, 4);
  stream.insert(stream.end(), n, '.');
  return stream;
}

std::int64_t Decode(const Bytes& stream, Bytes* out, std::size_t room) {
  // The output is filled with 0xEE first, so any byte the decoder did not write stays visible in
  // the comparison.
  out->assign(room, 0xEE);
  return LzDecode(stream.data(), stream.size(), out->data(), out->size());
}

// The cases show the layout: escape E, then a code c (taken as c - 1 when c > E). Bit 2 adds a
// length byte, and the low two bits pick 1 to 3 distance bytes holding distance - 1, or 3 to
// repeat the last distance. The length is (code >> 3) + 4, plus the length byte times 32. For
// example, {'r', 0xFF, 0x04, 0x01, 0x00} gives length 0 + 4 + 32 = 36 at distance 1, which makes
// 37 'r's.
TEST(LzDecode, DecodesTheTokenKinds) {
  struct Case {
    const char* name;
    Bytes stream;
    Bytes decoded;
  } cases[] = {
      {"three literals and a match", kAbcStream, BytesOf("abcabcabcabc")},
      {"an empty stream", Stream(0, 0xFF, {}), {}},
      {"E E is the literal E", Stream(3, 0x10, {'a', 0x10, 0x10, 'b'}), {'a', 0x10, 'b'}},
      {"distance 1 repeats the last byte", Stream(11, 0xFF, {'z', 0xFF, 6 << 3, 0}),
       Bytes(11, 'z')},
      {"c = E + 1 stands for c' = E (length 6, one distance byte)",
       Stream(8, 0x10, {'x', 'y', 0x10, 0x11, 1}), BytesOf("xyxyxyxy")},
      {"two distance bytes", Stream(7, 0xFF, {'a', 'b', 'c', 0xFF, 0x01, 0x02, 0x00}),
       BytesOf("abcabca")},
      {"three distance bytes", Stream(6, 0xFF, {'p', 'q', 0xFF, 0x02, 0x01, 0x00, 0x00}),
       BytesOf("pqpqpq")},
      {"kind 3 repeats the last distance",
       Stream(12, 0xFF, {'a', 'b', 0xFF, 0x00, 0x01, 'c', 'd', 0xFF, 0x03}),
       BytesOf("abababcdcdcd")},
      {"kind 3 before any match uses distance 1", Stream(5, 0xFF, {'m', 0xFF, 0x03}),
       BytesOf("mmmmm")},
      {"kind 3 after a two-byte distance repeats that distance, field + 1",
       Stream(12, 0xFF, {'a', 'b', 'c', 0xFF, 0x01, 0x02, 0x00, 'x', 0xFF, 0x03}),
       BytesOf("abcabcaxcaxc")},
      {"kind 3 with a length byte",
       Stream(2 + 40, 0xFF, {'u', 'v', 0xFF, 0x00, 0x01, 0xFF, 0x07, 0x01}),
       [] {
         Bytes b;
         for (int i = 0; i < 21; ++i) b.insert(b.end(), {'u', 'v'});
         return b;
       }()},
      {"a length byte extends the length", Stream(1 + 36, 0xFF, {'r', 0xFF, 0x04, 0x01, 0x00}),
       Bytes(37, 'r')},
  };
  for (const Case& c : cases) {
    // Every case also runs with 8 padding bytes, which keeps its tokens far from the end and so
    // exercises the decoder's path that does not check each field.
    for (const std::uint32_t padding : {0u, 8u}) {
      Bytes decoded = c.decoded;
      decoded.insert(decoded.end(), padding, '.');
      Bytes out;
      EXPECT_EQ(Decode(Padded(c.stream, padding), &out, decoded.size()),
                static_cast<std::int64_t>(decoded.size()))
          << c.name << ", padding " << padding;
      EXPECT_EQ(out, decoded) << c.name << ", padding " << padding;
    }
  }
  // With no destination and a room of 0, the decoder still answers the decoded size, 12.
  EXPECT_EQ(LzDecode(kAbcStream.data(), kAbcStream.size(), nullptr, 0), 12);
}

// Each case must answer -1. For example, "a match before the start" asks for distance 2 when only
// 1 byte has been written, and "a match past the decoded size" writes 1 + 5 = 6 bytes into a size
// of 5.
TEST(LzDecode, RefusesCorruptStreams) {
  struct Case {
    const char* name;
    Bytes stream;
    std::size_t room;
  } cases[] = {
      {"shorter than its header", Bytes{1, 0, 0, 0, 9, 0, 0}, 16},
      {"total size beyond the bytes given",
       [] {
         Bytes s = kAbcStream;
         s[4] = 16;
         return s;
       }(),
       12},
      {"total size below the header",
       [] {
         Bytes s = kAbcStream;
         s[4] = 8;
         return s;
       }(),
       12},
      {"an escape at the very end", Stream(1, 0xFF, {'a', 0xFF}), 1},
      {"a missing length byte", Stream(40, 0xFF, {'a', 0xFF, 0x04}), 40},
      {"a missing distance byte", Stream(8, 0xFF, {'a', 0xFF, 0x01, 0x00}), 8},
      {"a match before the start", Stream(8, 0xFF, {'a', 0xFF, 0x00, 0x01}), 8},
      {"a match past the decoded size", Stream(5, 0xFF, {'a', 0xFF, 0x08, 0x00}), 64},
      {"literals past the decoded size", Stream(2, 0xFF, {'a', 'b', 'c'}), 64},
      {"output short of the decoded size", Stream(4, 0xFF, {'a', 'b'}), 4},
      {"a decoded size beyond the destination", kAbcStream, 11},
      {"no tokens for a non-empty file", Stream(5, 0xFF, {}), 5},
      {"a match before the start, far from the end",
       Padded(Stream(8, 0xFF, {'a', 0xFF, 0x00, 0x01}), 8), 16},
      {"a match past the decoded size, far from the end",
       Stream(5, 0xFF, {'a', 0xFF, 0x08, 0x00, '.', '.', '.', '.', '.', '.', '.', '.'}), 64},
  };
  for (const Case& c : cases) {
    Bytes out;
    EXPECT_EQ(Decode(c.stream, &out, c.room), -1) << c.name;
  }
}

TEST(LzEncode, RoundTripsThroughTheDecoder) {
  std::mt19937 random(11);
  auto randomBytes = [&](std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return b;
  };
  Bytes text;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "line " + std::to_string(i % 97) + " 黒い猫\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  // The repeat lies 70000 bytes back, beyond any distance that two distance bytes can hold, so the
  // encoder needs three.
  Bytes farRepeat = randomBytes(70000);
  farRepeat.insert(farRepeat.end(), farRepeat.begin(), farRepeat.begin() + 30000);
  Bytes allBytes;
  // Since 31 is odd, i * 31 % 256 hits all 256 byte values, so no escape byte is absent from the
  // input and doubled-escape literals must appear.
  for (int i = 0; i < 3000; ++i) allBytes.push_back(static_cast<std::uint8_t>(i * 31 % 256));
  const Bytes inputs[] = {
      {}, {7}, BytesOf("abcd"), Bytes(100000, 0), randomBytes(50000), text, farRepeat, allBytes,
  };
  for (const Bytes& input : inputs) {
    const Bytes packed = LzEncode(input.data(), input.size());
    Bytes out(input.size());
    EXPECT_EQ(LzDecode(packed.data(), packed.size(), out.data(), out.size()),
              static_cast<std::int64_t>(input.size()));
    EXPECT_EQ(out, input) << input.size();
  }
  const Bytes zeros(100000, 0);
  // 100000 zeros must pack into fewer than 200 bytes, so long runs have to be coded as a few long
  // matches.
  EXPECT_LT(LzEncode(zeros.data(), zeros.size()).size(), 200u);
}

// How many matches of a stream repeat the previous distance (kind 3).
int RepeatedDistanceMatches(const Bytes& stream) {
  const std::uint8_t escape = stream[8];
  int repeats = 0;
  for (std::size_t at = kLzHeaderBytes; at < stream.size();) {
    if (stream[at] != escape) {
      ++at;
      continue;
    }
    const std::uint8_t c = stream[at + 1];
    at += 2;
    if (c == escape) continue;
    const unsigned code = c > escape ? c - 1u : c;
    if (code & 4) ++at;
    if ((code & 3) == 3) {
      ++repeats;
    } else {
      at += (code & 3) + 1;
    }
  }
  return repeats;
}

TEST(LzEncode, RepeatsOfTheLastDistanceRoundTrip) {
  // A period of 1000 bytes with every 101st byte changed: after each change the match resumes
  // at the same distance, which the encoder writes as a repeat.
  std::mt19937 random(5);
  Bytes period(1000);
  for (auto& x : period) x = static_cast<std::uint8_t>(random());
  Bytes input;
  for (int i = 0; i < 20; ++i) input.insert(input.end(), period.begin(), period.end());
  // Bytes 1000, 1101, 1202 and so on are flipped, which breaks a match once every 101 bytes.
  for (std::size_t i = 1000; i < input.size(); i += 101) input[i] ^= 0x5A;
  const Bytes packed = LzEncode(input.data(), input.size());
  // More than 20 repeats are required among the roughly 188 changed places; that many can only
  // come from matches that resume at the period of 1000.
  EXPECT_GT(RepeatedDistanceMatches(packed), 20);
  Bytes out(input.size());
  EXPECT_EQ(LzDecode(packed.data(), packed.size(), out.data(), out.size()),
            static_cast<std::int64_t>(input.size()));
  EXPECT_EQ(out, input);
}

}  // namespace
