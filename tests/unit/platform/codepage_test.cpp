// Code-page conversion and the character walk, on the texts the game and the archive reader pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kit.h"

namespace {

// Converts CP932 text into a 256-byte buffer. The count returned leaves out the terminator, so it
// is used as the string length. A negative count becomes the marker "<failed>", so a failed
// conversion shows as a readable mismatch instead of building a string from a negative length.
std::string ToUtf8(const char* cp932) {
  char out[256];
  const int written = ConvertCodePage(cp932, kCodePageShiftJis, out, sizeof out, kCodePageUtf8);
  return written < 0 ? "<failed>" : std::string(out, written);
}

struct RoundTrip {
  const char* name;
  const char* cp932;
  const char* utf8;
};

// Second bytes of 0x5C (表, ソ, 能, 十, 予, ―) must stay inside their characters, and the single
// bytes 0x5C and 0x7E must stay the backslash and tilde of paths.
const RoundTrip kRoundTrips[] = {
    {"ascii", "Now Loading...", "Now Loading..."},
    {"backslash_and_tilde", "C:\\save\\~a", "C:\\save\\~a"},
    {"trail_5c_hyo", "\x95\x5c\x8e\xa6", "表示"},
    {"trail_5c_so", "\x83\x5c\x83\x74\x83\x67", "ソフト"},
    {"trail_5c_mixed", "\x94\x5c\x8f\x5c\x97\x5c\x81\x5c", "能十予―"},
    {"trail_5c_before_separator", "\x95\x5c\\\x83\x5c", "表\\ソ"},
    {"half_width_katakana", "\xb1\xb2\xb3", "ｱｲｳ"},
    {"nec_special_row", "\x87\x40\x87\x54", "①Ⅰ"},
    {"kanji", "\x8d\x95\x97\xf8", "黒漣"},
    {"empty", "", ""},
};

class CodePageRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Each text makes three round trips: CP932 to UTF-8 must equal the expected text, UTF-8 back to
// CP932 must give the original bytes, and CP932 through UTF-16 and back must also give the
// original bytes.
TEST_P(CodePageRoundTrip, ThroughUtf8AndUtf16AndBack) {
  const RoundTrip& c = GetParam();
  EXPECT_EQ(ToUtf8(c.cp932), c.utf8);

  char back[256];
  // The count excludes the terminator, so it must equal the original's strlen; for "表示" that is 4.
  ASSERT_EQ(ConvertCodePage(c.utf8, kCodePageUtf8, back, sizeof back, kCodePageShiftJis),
            static_cast<int>(std::strlen(c.cp932)));
  EXPECT_STREQ(back, c.cp932);

  char16_t wide[128];
  const int wideBytes =
      ConvertCodePage(c.cp932, kCodePageShiftJis, wide, sizeof wide, kCodePageUtf16);
  ASSERT_GE(wideBytes, 0);
  // The count is in bytes, so halving it indexes the unit after the last character. For "表示" the
  // count is 4 and wide[2] must be zero.
  EXPECT_EQ(wide[wideBytes / 2], 0) << "terminated with a 16-bit zero";
  ASSERT_EQ(ConvertCodePage(wide, kCodePageUtf16, back, sizeof back, kCodePageShiftJis),
            static_cast<int>(std::strlen(c.cp932)));
  EXPECT_STREQ(back, c.cp932);
}

// Each case's name becomes the test's suffix; gtest accepts only letters, digits and underscores
// there, which is why the names use underscores.
INSTANTIATE_TEST_SUITE_P(Texts, CodePageRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(ConvertCodePage, Utf16TextEndsAtA16BitZeroNotAtAZeroByte) {
  const char16_t wide[] = u"AB表";  // 'A' is the bytes 41 00
  char out[16];
  // 5 is 1 byte for 'A', 1 for 'B' and 3 for 表 in UTF-8. A search for a zero byte would have
  // stopped right after 'A'.
  EXPECT_EQ(ConvertCodePage(wide, kCodePageUtf16, out, sizeof out, kCodePageUtf8), 5);
  EXPECT_STREQ(out, "AB表");
}

TEST(ConvertCodePage, ConvertsInPlace) {
  char buffer[64] = "黒い表";
  // Source and destination are the same buffer; each character shrinks from three UTF-8 bytes to
  // two CP932 bytes, 9 bytes in and 6 out.
  EXPECT_EQ(ConvertCodePage(buffer, kCodePageUtf8, buffer, sizeof buffer, kCodePageShiftJis), 6);
  EXPECT_STREQ(buffer, "\x8d\x95\x82\xa2\x95\x5c");
}

TEST(ConvertCodePage, ASmallDestinationIsCutOnACharacterAndTerminated) {
  char out[6];
  std::memset(out, 'x', sizeof out);
  // Three characters of three UTF-8 bytes each; room for one character and the terminator only.
  EXPECT_EQ(ConvertCodePage("\x8d\x95\x8d\x95\x8d\x95", kCodePageShiftJis, out, 5, kCodePageUtf8),
            3);
  EXPECT_STREQ(out, "黒");

  char16_t wide[2];
  // Sizes are in bytes: 4 bytes hold 'a' and the 16-bit terminator, so 'b' is dropped and the
  // count is 2.
  EXPECT_EQ(ConvertCodePage("ab", kCodePageShiftJis, wide, sizeof wide, kCodePageUtf16), 2);
  EXPECT_EQ(wide[0], u'a');
  EXPECT_EQ(wide[1], 0);
}

TEST(ConvertCodePage, InvalidInputAnswersMinusOneWithATerminatedPrefix) {
  char out[32];
  // 0xFF can never start a UTF-8 character, so this fails with -1, yet "ab" has already been
  // written and terminated.
  EXPECT_EQ(ConvertCodePage("ab\xff\xfe", kCodePageUtf8, out, sizeof out, kCodePageShiftJis), -1);
  EXPECT_STREQ(out, "ab");
  // 0x81 is a CP932 lead byte, and 0x20 cannot follow it as a trail byte.
  EXPECT_EQ(ConvertCodePage("a\x81\x20", kCodePageShiftJis, out, sizeof out, kCodePageUtf8), -1);
  EXPECT_STREQ(out, "a");
  // A character of the destination's code page that CP932 lacks.
  EXPECT_EQ(ConvertCodePage("x😀", kCodePageUtf8, out, sizeof out, kCodePageShiftJis), -1);
  EXPECT_STREQ(out, "x");
}

TEST(ConvertCodePage, ACharacterCutAtTheEndOfTheSourceIsDropped) {
  // A fixed field cut inside a UTF-8 character, as the save pages' speaker copy can leave it.
  char out[32];
  // Unlike a bad byte in the middle, which gives -1, a character cut at the very end is dropped
  // and the count stays positive. "\xe9\xbb" is two bytes of a three-byte character.
  EXPECT_EQ(ConvertCodePage("ab\xe9\xbb", kCodePageUtf8, out, sizeof out, kCodePageShiftJis), 2);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(ConvertCodePage("ab\x8d", kCodePageShiftJis, out, sizeof out, kCodePageUtf8), 2);
  EXPECT_STREQ(out, "ab");
}

TEST(ConvertCodePage, ConvertsTheOtherNameCodePagesOfArchives) {
  const struct {
    int codePage;
    std::string bytes;
    const char* utf8;
  } cases[] = {{1252, "caf\xe9", "café"},
               {936, "\xd7\xca\xc1\xcf", "资料"},
               {949, "\xc0\xda\xb7\xe1", "자료"},
               {950, "\xb8\xea\xae\xc6", "資料"},
               {1201, std::string("\0a\x9e\xd1", 4), "a黑"}};
  for (const auto& c : cases) {
    char out[32];
    // Two zero bytes end the text both as a single-byte string and as UTF-16. The 1201 case needs
    // an explicit length because its text begins with a zero byte.
    std::string source = c.bytes;
    source.append(2, '\0');
    EXPECT_GE(ConvertCodePage(source.data(), c.codePage, out, sizeof out, kCodePageUtf8), 0)
        << c.codePage;
    EXPECT_STREQ(out, c.utf8) << c.codePage;
  }
}

// Each call is refused with -1: code page 437 on either side, a destination size of zero, a null
// source, and a UTF-16 destination of one byte, which cannot hold a 16-bit terminator. The check
// after the first three shows they left the destination as it was.
TEST(ConvertCodePage, RefusesWhatItCannotDo) {
  char out[8] = "keep";
  EXPECT_EQ(ConvertCodePage("a", 437, out, sizeof out, kCodePageUtf8), -1);
  EXPECT_EQ(ConvertCodePage("a", kCodePageUtf8, out, sizeof out, 437), -1);
  EXPECT_EQ(ConvertCodePage("a", kCodePageUtf8, out, 0, kCodePageShiftJis), -1);
  EXPECT_STREQ(out, "keep");
  EXPECT_EQ(ConvertCodePage(nullptr, kCodePageUtf8, out, sizeof out, kCodePageShiftJis), -1);
  char16_t wide[1];
  EXPECT_EQ(ConvertCodePage("a", kCodePageUtf8, wide, 1, kCodePageUtf16), -1);
}

// One ReadCharCode case. code is the value read and count the bytes consumed, 0 at the terminator.
// For double-byte pages the code is lead and trail byte together, e.g. 0x955C; for UTF-8 and
// UTF-16 it is the code point.
struct CharCase {
  const char* name;
  int codePage;
  const char* bytes;  // at least one terminator unit follows
  unsigned code;
  int count;
  bool writesBack = true;  // a malformed byte is read as itself; writing it back gives other bytes
};

// UTF-16 bytes here are little-endian, so "\x68\x88" reads as 0x8868. The pair D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone lead byte or lone high surrogate before the end
// is read as itself.
const CharCase kCharCases[] = {
    {"sjis_ascii", kCodePageShiftJis, "a", 'a', 1},
    {"sjis_double_with_5c", kCodePageShiftJis, "\x95\x5c", 0x955C, 2},
    {"sjis_half_width", kCodePageShiftJis, "\xb1", 0xB1, 1},
    {"sjis_lead_e0", kCodePageShiftJis, "\xe0\x40", 0xE040, 2},
    {"sjis_lone_lead_at_end", kCodePageShiftJis, "\x95", 0x95, 1},
    {"sjis_end", kCodePageShiftJis, "", 0, 0},
    {"utf8_ascii", kCodePageUtf8, "/", '/', 1},
    {"utf8_two", kCodePageUtf8, "é", 0xE9, 2},
    {"utf8_three", kCodePageUtf8, "表", 0x8868, 3},
    {"utf8_four", kCodePageUtf8, "😀", 0x1F600, 4},
    {"utf8_stray_continuation", kCodePageUtf8, "\x80", 0x80, 1, false},
    {"utf8_cut_at_end", kCodePageUtf8, "\xe8\xa1", 0xE8, 1, false},
    {"utf16_unit", kCodePageUtf16, "\x68\x88\0", 0x8868, 2},
    {"utf16_pair", kCodePageUtf16, "\x3d\xd8\x00\xde\0", 0x1F600, 4},
    {"utf16_lone_high_surrogate", kCodePageUtf16, "\x3d\xd8\0\0", 0xD83D, 2},
    {"utf16_end", kCodePageUtf16, "\0", 0, 0},
    {"utf16be_unit", 1201, "\x88\x68\0", 0x8868, 2},
    {"utf16be_pair", 1201, "\xd8\x3d\xde\x00\0", 0x1F600, 4},
    {"utf16be_ascii_high_byte_zero", 1201, "\0a\0", 'a', 2},
    {"gbk_double_with_letter_trail", 936, "\x81\x61", 0x8161, 2},
    {"big5_double", 950, "\xa4\x40", 0xA440, 2},
    {"cp1252_single", 1252, "\xe9", 0xE9, 1},
};

class CharacterWalk : public testing::TestWithParam<CharCase> {};

// count starts at -1, so a call that never sets it fails. Writing the code back must reproduce
// exactly count bytes, except at the end and for malformed bytes read as themselves.
TEST_P(CharacterWalk, ReadsAndWritesOneCharacter) {
  const CharCase& c = GetParam();
  int count = -1;
  EXPECT_EQ(ReadCharCode(c.bytes, c.codePage, &count), c.code);
  EXPECT_EQ(count, c.count);
  if (c.count == 0 || !c.writesBack) return;
  // Eight zeroed bytes, more than the four of the longest UTF-8 character.
  unsigned char written[8] = {};
  ASSERT_EQ(WriteCharCode(written, c.code, c.codePage), c.count);
  EXPECT_EQ(std::memcmp(written, c.bytes, static_cast<std::size_t>(c.count)), 0);
}

INSTANTIATE_TEST_SUITE_P(Characters, CharacterWalk, testing::ValuesIn(kCharCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Only 'a' to 'z' change. '@' and '{' sit just outside the letter ranges, and Latin-1 and
// full-width letters stay as they are.
TEST(UpperCaseAscii, OnlyLatinSmallLettersChange) {
  EXPECT_EQ(UpperCaseAscii('a'), 'A');
  EXPECT_EQ(UpperCaseAscii('z'), 'Z');
  for (unsigned unchanged : {0u, unsigned('A'), unsigned('@'), unsigned('{'), 0xE0u, 0xFF41u,
                             0x8281u /* CP932 full-width a */})
    EXPECT_EQ(UpperCaseAscii(unchanged), unchanged) << unchanged;
}

}  // namespace
