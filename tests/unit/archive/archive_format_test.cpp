// The archive format on hand-written archives of versions 6 and 4: opening, keys, code pages,
// search keys, lookups through directories, and reads, seeks and eof inside files.
#include <memory>

#include "archive_test_support.h"

namespace {

// Holds the record on the heap and closes it when the holder goes, so each test and each loop case
// releases its archive, whether or not the open succeeded.
struct OpenedArchive {
  std::unique_ptr<ArchiveRecord> record = std::make_unique<ArchiveRecord>();
  ~OpenedArchive() { CloseArchive(record.get()); }
};

// Writes the bytes as fixture.rvk5 and opens them with the given key string, returning what
// OpenArchiveFile returns (0 on success, -1 on failure in these tests). The record is zeroed
// first, so an OpenedArchive can be opened again.
int OpenBytes(const Bytes& bytes, const char* keyString, OpenedArchive* out) {
  WriteFileBytes("fixture.rvk5", bytes);
  std::memset(out->record.get(), 0, sizeof(ArchiveRecord));
  return OpenArchiveFile(out->record.get(), u"fixture.rvk5", keyString);
}

// Runs every test once per format version given in INSTANTIATE_TEST_SUITE_P, each time on the
// hand-written archive with code page 932, scrambled with the key of "ab" and opened with "ab".
class HandWritten : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenBytes(HandWrittenArchive(GetParam(), 932, kKeyOfAb), "ab", &archive_), 0);
  }
  // Version 4 uses the 32-bit entry layout and version 6 the 64-bit one, so the lookup has to
  // match the record's layout.
  const std::uint8_t* Find(const char* path) {
    ArchiveRecord* r = archive_.record.get();
    return r->is32BitLayout ? FindFileEntry32(r, path) : FindFileEntry64(r, path);
  }
  // The buffer is 8 bytes longer than the entry's size, so a read returning more than the entry
  // holds would show up as a size mismatch rather than be cut off.
  Bytes ReadWhole(const char* path) {
    ArchiveStream stream;
    EXPECT_EQ(OpenArchiveStream(&stream, archive_.record.get(), path, 0), 0) << path;
    Bytes bytes(stream.entry.uncompressedSize + 8);
    bytes.resize(ReadArchiveStream(&stream, bytes.data(), bytes.size()));
    CloseArchiveStream(&stream);
    return bytes;
  }
  // dir_ is declared before archive_, so it is built first and destroyed last; the archive is
  // closed before the directory goes.
  TempWorkDir dir_;
  OpenedArchive archive_;
};

TEST_P(HandWritten, OpensWithTheDerivedKeyAndReadsStoredAndPackedFiles) {
  // Version 6 gives is32BitLayout 0 and version 4 gives 1.
  EXPECT_EQ(archive_.record->is32BitLayout, GetParam() == 6 ? 0 : 1);
  EXPECT_EQ(archive_.record->effectiveCodePage, 932);
  EXPECT_EQ(ReadWhole("DATA.BIN"), DataBinContent());
  EXPECT_EQ(ReadWhole("IMG\\X.PNG"), BytesOf("abcabcabcabc"));
  EXPECT_EQ(ReadWhole("黒.TXT"), BytesOf("kur"));
}

TEST_P(HandWritten, LooksPathsUpThroughDirectories) {
  struct Case {
    const char* path;
    bool found;
  } cases[] = {
      {"DATA.BIN", true},       {"data.bin", true},   {"IMG/X.PNG", true},
      {"img\\x.png", true},     {"/IMG/X.PNG", true}, {"\\\\IMG\\X.PNG", true},
      {"IMG", false},            // a directory is not a file
      {"DATA.BIN\\X", false},    // a file is not a directory
      {"IMG\\X.PNG\\Y", false},  // nor is a file inside a directory
      {"NOPE\\X.PNG", false},   {"X.PNG", false},     {"IMG\\NOPE", false},
      {"黒.txt", true},         {"DATA.BI", false},   {"", false},
  };
  // Case and both slash kinds are accepted, and so are leading and doubled separators. Only a
  // complete file path matches.
  for (const Case& c : cases) EXPECT_EQ(Find(c.path) != nullptr, c.found) << c.path;
  // The walk puts the current directory back.
  EXPECT_EQ(archive_.record->currentDirectory, 0u);
}

TEST_P(HandWritten, TheEarlierOfTwoEqualUpperCaseNamesWins) {
  const std::uint8_t* entry = Find("Data.Bin");
  ASSERT_NE(entry, nullptr);
  // Both names upper-case to DATA.BIN; the 100-byte size is DATA.BIN's, which the stream test
  // reads as 60 + 40 bytes.
  EXPECT_EQ(ReadFileEntry(*archive_.record, entry).uncompressedSize, 100u);
}

TEST_P(HandWritten, ChangesDirectoryAndBack) {
  ArchiveRecord* r = archive_.record.get();
  ArchiveSearchKey key;
  // The 1 asks the walk to restore the directory on failure; at the root ".." fails and nothing
  // moves.
  EXPECT_EQ(ChangeArchiveDirectory(r, "..", 1, &key), -1);  // no parent at the root
  EXPECT_EQ(ChangeArchiveDirectory(r, "img", 1, &key), 0);
  EXPECT_NE(r->currentDirectory, 0u);
  EXPECT_EQ(ChangeArchiveDirectory(r, ".", 1, &key), 0);
  EXPECT_EQ(ChangeArchiveDirectory(r, "..", 1, &key), 0);
  EXPECT_EQ(r->currentDirectory, 0u);
  // A failed walk with the restore flag leaves the directory where it started.
  EXPECT_EQ(ChangeArchiveDirectory(r, "img/missing/x", 1, &key), -1);
  EXPECT_EQ(r->currentDirectory, 0u);
  EXPECT_EQ(ChangeArchiveDirectory(r, "img/", 1, &key), 0);
  EXPECT_NE(r->currentDirectory, 0u);
  EXPECT_EQ(ChangeArchiveDirectory(r, "/", 1, &key), 0);
  EXPECT_EQ(r->currentDirectory, 0u);
}

// DATA.BIN holds 100 bytes: 60 are read, then the remaining 40. Eof reports -1 only after a read
// returns 0, and a seek clears it.
TEST_P(HandWritten, StreamReadsSeeksAndEndOfFile) {
  ArchiveStream stream;
  ASSERT_EQ(OpenArchiveStream(&stream, archive_.record.get(), "DATA.BIN", 0), 0);
  const Bytes content = DataBinContent();
  Bytes buffer(60);
  EXPECT_EQ(ReadArchiveStream(&stream, buffer.data(), 60), 60u);
  EXPECT_EQ(ReadArchiveStream(&stream, buffer.data(), 60), 40u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 40), Bytes(content.begin() + 60, content.end()));
  EXPECT_EQ(EofArchiveStream(&stream), 0);
  EXPECT_EQ(ReadArchiveStream(&stream, buffer.data(), 60), 0u);
  EXPECT_EQ(EofArchiveStream(&stream), -1);
  SeekArchiveStream(&stream, 0, 0);
  EXPECT_EQ(EofArchiveStream(&stream), 0);

  struct Seek {
    std::int64_t offset;
    int origin;
    std::uint64_t position;
  } seeks[] = {{-10, 2, 90}, {10, 2, 100}, {-5, 0, 0}, {37, 0, 37}, {5, 1, 42}, {-50, 1, 0}};
  for (const Seek& s : seeks) {
    SeekArchiveStream(&stream, s.offset, s.origin);
    EXPECT_EQ(TellArchiveStream(&stream), s.position) << s.offset << "," << s.origin;
  }
  // From the middle of the file the key keeps its alignment.
  SeekArchiveStream(&stream, 37, 0);
  // A zero-length read neither moves the position nor fails.
  EXPECT_EQ(ReadArchiveStream(&stream, buffer.data(), 0), 0u);
  EXPECT_EQ(TellArchiveStream(&stream), 37u);
  ASSERT_EQ(ReadArchiveStream(&stream, buffer.data(), 20), 20u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 20),
            Bytes(content.begin() + 37, content.begin() + 57));
  CloseArchiveStream(&stream);
}

TEST_P(HandWritten, TwoStreamsOnOneEntryKeepTheirOwnPositions) {
  ArchiveStream a, b;
  ASSERT_EQ(OpenArchiveStream(&a, archive_.record.get(), "DATA.BIN", 0), 0);
  ASSERT_EQ(OpenArchiveStream(&b, archive_.record.get(), "DATA.BIN", 0), 0);
  std::uint8_t x[10], y[10];
  ReadArchiveStream(&a, x, 10);
  ReadArchiveStream(&a, x, 10);
  ReadArchiveStream(&b, y, 10);
  // Stream a has read 20 bytes, so its second read began at byte 10; b is unaffected and starts at
  // byte 0.
  EXPECT_EQ(x[0], DataBinContent()[10]);
  EXPECT_EQ(y[0], DataBinContent()[0]);
  CloseArchiveStream(&a);
  CloseArchiveStream(&b);
}

INSTANTIATE_TEST_SUITE_P(Versions, HandWritten, ::testing::Values(6, 4));

// Each case builds an archive with its own version, code page and key, then checks the open result
// and, when it opens, the code page the record uses.
TEST(ArchiveOpen, KeysCodePagesAndVersions) {
  TempWorkDir dir;
  std::uint8_t fallback[12];
  std::memset(fallback, kFallbackKeyByte, sizeof fallback);
  std::uint8_t zeros[12] = {};
  struct Case {
    const char* name;
    int version;
    std::uint64_t codePage;
    // A pointer to a 12-byte array, so each case can choose the fallback key, the key of "ab" or
    // all zeros.
    const std::uint8_t (*key)[12];
    const char* keyString;
    int opens;
    int effectiveCodePage;
  } cases[] = {
      {"the fallback key opens whatever key is set", 6, 932, &fallback, "zzz", 0, 932},
      {"the fallback key opens with no key string", 4, 932, &fallback, nullptr, 0, 932},
      {"a wrong key string fails", 6, 932, &kKeyOfAb, "ac", -1, 0},
      {"an unscrambled archive fails", 6, 932, &zeros, "ab", -1, 0},
      {"code page 1250 reads as 932", 4, 1250, &kKeyOfAb, "ab", 0, 932},
      {"65001 + 2^32 reads as 932", 6, 65001 + (std::uint64_t{1} << 32), &kKeyOfAb, "ab", 0, 932},
      {"65001 is accepted", 6, 65001, &kKeyOfAb, "ab", 0, 65001},
  };
  // A fresh OpenedArchive per case closes the previous archive before the next open.
  for (const Case& c : cases) {
    OpenedArchive archive;
    EXPECT_EQ(OpenBytes(HandWrittenArchive(c.version, c.codePage, *c.key), c.keyString, &archive),
              c.opens)
        << c.name;
    if (c.opens == 0) {
      // Only 932 and 65001 are kept; any other value reads as 932. Since 65001 + 2^32 also gives
      // 932, the whole 64-bit field is compared, not just its low 32 bits.
      EXPECT_EQ(archive.record->effectiveCodePage, c.effectiveCodePage) << c.name;
    }
  }
}

TEST(ArchiveOpen, VersionAboveSixAndMissingFilesFail) {
  TempWorkDir dir;
  Bytes bytes = HandWrittenArchive(6, 932, kKeyOfAb);
  bytes[2] ^= 6 ^ 7;  // version 7, still scrambled
  OpenedArchive archive;
  EXPECT_EQ(OpenBytes(bytes, "ab", &archive), -1);
  // A refused version leaves no file open in the record.
  EXPECT_EQ(archive.record->archiveFile, 0u);
  ArchiveRecord missing{};
  EXPECT_EQ(OpenArchiveFile(&missing, u"no-such.rvk5", "ab"), -1);
}

// Only the first path element goes into the key. Its bytes are upper-cased, except trail bytes of
// double-byte characters, and zero-padded to whole 4-byte units with at least one zero byte. units
// = length / 4 + 1: "abcd" is 4 bytes, so 2 units. parity is the byte sum: "ab" gives 0x41 + 0x42
// = 131.
TEST(SearchKey, UpperCaseNamePaddingAndParity) {
  ArchiveRecord record{};
  record.effectiveCodePage = 932;
  struct Case {
    const char* text;
    Bytes name;  // the key's bytes, padding included
    int units;
    int parity;
    int length;
  } cases[] = {
      {"ab", {0x41, 0x42, 0, 0}, 1, 131, 2},
      {"x.png", {'X', '.', 'P', 'N', 'G', 0, 0, 0}, 2, 363, 5},
      {"\x83\x61z", {0x83, 0x61, 0x5A, 0}, 1, 318, 3},  // a trail byte that looks like 'a'
      {"abcd", {'A', 'B', 'C', 'D', 0, 0, 0, 0}, 2, 266, 4},
      {"abc", {'A', 'B', 'C', 0}, 1, 198, 3},
      {"dir/file", {'D', 'I', 'R', 0}, 1, 223, 3},
      {"dir\\file", {'D', 'I', 'R', 0}, 1, 223, 3},
      {"\x83\x5Cq", {0x83, 0x5C, 'Q', 0}, 1, 0x83 + 0x5C + 'Q', 3},  // 5C as a trail byte
  };
  for (const Case& c : cases) {
    ArchiveSearchKey key;
    int length = 0;
    EXPECT_EQ(MakeArchiveSearchKey(&record, &key, c.text, &length), 0) << c.text;
    EXPECT_EQ(Bytes(key.name, key.name + c.name.size()), c.name) << c.text;
    EXPECT_EQ(key.units, c.units) << c.text;
    EXPECT_EQ(key.parity, c.parity) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
}

// By units = length / 4 + 1, 1023 bytes fill 256 units, the most a key takes. 1024 would need 257,
// so the call fails, leaves units 0 and still reports the length.
TEST(SearchKey, AnElementTooLongForTheKeyMatchesNothing) {
  ArchiveRecord record{};
  record.effectiveCodePage = 932;
  ArchiveSearchKey key;
  const std::string longest(1023, 'a');
  EXPECT_EQ(MakeArchiveSearchKey(&record, &key, longest.c_str(), nullptr), 0);
  EXPECT_EQ(key.units, 256);
  const std::string tooLong(1024, 'a');
  int length = 0;
  EXPECT_EQ(MakeArchiveSearchKey(&record, &key, tooLong.c_str(), &length), -1);
  EXPECT_EQ(key.units, 0);
  EXPECT_EQ(length, 1024);
}

}  // namespace
