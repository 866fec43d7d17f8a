// Damaged and hostile archives: each fails to open, or opens and reports no entry for what is
// damaged, without reading out of bounds (the tests run under AddressSanitizer).
//
// The corpus under tests/fixtures/archive/ is replayed as it is (names starting "reject-" must
// not open). It is made by this file: VELQUOR_WRITE_ARCHIVE_CORPUS=<folder> writes it there.
#include <cstdlib>
#include <functional>
#include <memory>

#include "archive_test_support.h"

namespace {

constexpr std::uint8_t kNoKey[12] = {};

// The hand-written archive with plaintext edits applied through the scrambling: a field's
// scrambled bytes are XORed with (old ^ new), which leaves every other byte and position as
// it was.
class Mutant {
 public:
  explicit Mutant(int version)
      : v6_(version == 6),
        plain_(HandWrittenArchive(version, 932, kNoKey)),
        bytes_(HandWrittenArchive(version, 932, kKeyOfAb)) {}

  void Set(std::size_t at, std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) {
      const auto next = static_cast<std::uint8_t>(value >> (8 * i));
      bytes_[at + i] ^= plain_[at + i] ^ next;
      plain_[at + i] = next;
    }
  }
  unsigned W() const { return v6_ ? 8 : 4; }
  std::size_t Header() const { return v6_ ? 48 : 28; }
  std::size_t Block() const { return Header() + 118; }
  std::size_t FileTable() const { return Block() + 108; }
  std::size_t EntryBytes() const { return v6_ ? 64 : 44; }
  std::size_t DirTable() const { return FileTable() + 5 * EntryBytes(); }
  std::size_t DirBytes() const { return v6_ ? 32 : 16; }
  // Entries: 0 data.bin, 1 img, 2 黒.txt, 3 DATA.BIN, 4 img/x.png.
  std::size_t EntryField(int entry, const char* field) const {
    const std::size_t at = FileTable() + entry * EntryBytes();
    const std::string f = field;
    if (f == "name") return at;
    if (f == "data") return at + (v6_ ? 40 : 32);
    if (f == "size") return at + (v6_ ? 48 : 36);
    return at + (v6_ ? 56 : 40);  // stored
  }
  std::size_t DirWord(int dir, int word) const {
    return DirTable() + dir * DirBytes() + word * W();
  }
  void Truncate(std::size_t size) { bytes_.resize(size); }
  const Bytes& Bytes_() const { return bytes_; }

 private:
  bool v6_;
  Bytes plain_;
  Bytes bytes_;
};

struct HostileCase {
  std::string name;
  std::string reason;  // the check that must refuse it, named in the trace
  std::function<void(Mutant&)> damage;
  bool opens;
  std::vector<std::string> missing;  // paths that must not open as streams
};

// NOLINTNEXTLINE(readability-function-size): a table of hostile archives, one row a case
std::vector<HostileCase> Cases() {
  return {
      {"untouched", "", [](Mutant&) {}, true, {}},
      {"reject-truncated-header", "header cut short", [](Mutant& m) { m.Truncate(10); }, false, {}},
      {"reject-truncated-table",
       "table block outside the file",
       [](Mutant& m) { m.Truncate(m.Block() + 50); },
       false,
       {}},
      {"reject-block-size-huge",
       "table block outside the file",
       [](Mutant& m) { m.Set(4, 0xFFFFFFF0u, 4); },
       false,
       {}},
      {"reject-block-offset-beyond",
       "table block outside the file",
       [](Mutant& m) { m.Set(8 + m.W(), 0x7FFFFFF0u, m.W()); },
       false,
       {}},
      {"reject-file-table-beyond-block",
       "file table outside the table block",
       [](Mutant& m) { m.Set(8 + 2 * m.W(), 0x100000, m.W()); },
       false,
       {}},
      {"reject-directory-table-at-end",
       "directory table outside the table block",
       [](Mutant& m) {
         m.Set(8 + 3 * m.W(), m.DirTable() - m.Block() + m.DirBytes() * 2 - 4, m.W());
       },
       false,
       {}},
      {"reject-version-7", "version above 6", [](Mutant& m) { m.Set(2, 7, 2); }, false, {}},
      {"root-count-huge",
       "directory's entries run past the table block",
       [](Mutant& m) { m.Set(m.DirWord(0, 2), 0xFFFFFFFFu, m.W()); },
       true,
       {"DATA.BIN", "IMG/X.PNG"}},
      {"root-first-entry-beyond",
       "directory's first entry outside the table block",
       [](Mutant& m) { m.Set(m.DirWord(0, 3), 0x7FFFFFF0u, m.W()); },
       true,
       {"DATA.BIN", "IMG/X.PNG"}},
      {"name-offset-beyond",
       "name record outside the table block",
       [](Mutant& m) { m.Set(m.EntryField(0, "name"), 0xFFFFFFF0u, m.W()); },
       true,
       {}},
      {"name-units-huge",
       "stored name runs past the table block",
       [](Mutant& m) { m.Set(m.Block(), 0xFFFF, 2); },
       true,
       {}},
      {"data-offset-beyond",
       "stored bytes outside the file",
       [](Mutant& m) { m.Set(m.EntryField(0, "data"), 0xFFFFFF00u, m.W()); },
       true,
       {"DATA.BIN"}},
      {"stored-size-beyond-file",
       "stored bytes outside the file",
       [](Mutant& m) { m.Set(m.EntryField(0, "size"), 0x7FFFFFFFu, m.W()); },
       true,
       {"DATA.BIN"}},
      {"lz-stored-size-huge",
       "packed bytes outside the file",
       [](Mutant& m) { m.Set(m.EntryField(4, "stored"), 0xFFFFFFF0u, m.W()); },
       true,
       {"IMG/X.PNG"}},
      {"lz-decoded-size-huge",
       "packed file claims more than its bytes can make",
       [](Mutant& m) { m.Set(m.EntryField(4, "size"), 0xFFFFFFF0u, m.W()); },
       true,
       {"IMG/X.PNG"}},
      {"lz-size-disagrees",
       "LZ size differs from the entry's",
       [](Mutant& m) { m.Set(m.EntryField(4, "size"), 11, m.W()); },
       true,
       {"IMG/X.PNG"}},
      {"lz-match-before-start",
       "LZ stream damaged",
       [](Mutant& m) { m.Set(m.Header() + 100 + 14, 0x20, 1); },
       true,
       {"IMG/X.PNG"}},
      {"lz-token-cut",
       "LZ stream damaged",
       [](Mutant& m) { m.Set(m.Header() + 100 + 4, 14, 1); },
       true,
       {"IMG/X.PNG"}},
      {"directory-cycle",
       "directory reached twice",
       [](Mutant& m) { m.Set(m.EntryField(1, "data"), 0, m.W()); },
       true,
       {"IMG/X.PNG"}},
      {"directory-record-beyond",
       "directory record outside the table block",
       [](Mutant& m) { m.Set(m.EntryField(1, "data"), 0xFFFFFF00u, m.W()); },
       true,
       {"IMG/X.PNG"}},
      {"parent-beyond",
       "directory record outside the table block",
       [](Mutant& m) { m.Set(m.DirWord(1, 1), 0x7FFFFFF0u, m.W()); },
       true,
       {}},
  };
}

std::unique_ptr<ArchiveRecord> OpenPath(const std::string& path) {
  auto record = std::make_unique<ArchiveRecord>();
  std::memset(record.get(), 0, sizeof(ArchiveRecord));
  if (OpenArchiveFile(record.get(), Wide(path).c_str(), "ab") != 0) return nullptr;
  return record;
}

// Everything a reader can do with an archive: list it, walk odd paths, read every file.
void ExerciseEverything(ArchiveRecord* record) {
  std::vector<std::string> paths = {"DATA.BIN", "IMG/X.PNG", "IMG/IMG/IMG/X.PNG", "..",
                                    "IMG/..",   "黒.TXT",    "IMG\\..\\..\\X",    "/"};
  auto visit = [](void* context, const char* path, const ArchiveEntryFields&,
                  const ArchiveEntryReach&) {
    static_cast<std::vector<std::string>*>(context)->push_back(path);
  };
  ForEachArchiveEntry(*record, visit, &paths);
  ArchiveSearchKey key;
  for (const char* dir : {"..", "IMG", "..", "IMG/..", "/"})
    ChangeArchiveDirectory(record, dir, 1, &key);
  record->currentDirectory = 0;
  for (const std::string& path : paths) {
    ArchiveStream stream;
    if (OpenArchiveStream(&stream, record, path.c_str(), 0) != 0) continue;
    Bytes buffer(4096);
    std::uint64_t total = 0;
    for (std::uint64_t got; (got = ReadArchiveStream(&stream, buffer.data(), buffer.size())) > 0;)
      total += got;
    EXPECT_LE(total, stream.entry.uncompressedSize);
    SeekArchiveStream(&stream, -3, 2);
    ReadArchiveStream(&stream, buffer.data(), buffer.size());
    CloseArchiveStream(&stream);
  }
}

TEST(HostileArchives, DamageIsRefusedWhereItLies) {
  TempWorkDir dir;
  for (int version : {6, 4}) {
    for (const HostileCase& c : Cases()) {
      Mutant mutant(version);
      c.damage(mutant);
      WriteFileBytes("case.rvk5", mutant.Bytes_());
      testing::internal::CaptureStdout();
      std::unique_ptr<ArchiveRecord> record = OpenPath("case.rvk5");
      EXPECT_EQ(record != nullptr, c.opens) << c.name << " v" << version;
      for (const std::string& path : c.missing) {
        ArchiveStream stream;
        EXPECT_EQ(OpenArchiveStream(&stream, record.get(), path.c_str(), 0), -1)
            << c.name << " v" << version << " " << path;
      }
      if (record != nullptr) {
        ExerciseEverything(record.get());
        CloseArchive(record.get());
      }
      const std::string trace = testing::internal::GetCapturedStdout();
      if (c.reason.empty()) {
        EXPECT_EQ(trace.find("refused"), std::string::npos) << trace;
      } else {
        EXPECT_NE(trace.find("case.rvk5 refused: " + c.reason + "\n"), std::string::npos)
            << c.name << " v" << version << "\n"
            << trace;
      }
    }
  }
  if (const char* out = std::getenv("VELQUOR_WRITE_ARCHIVE_CORPUS")) {
    for (int version : {6, 4}) {
      WriteFileBytes(std::filesystem::path(out) / ("valid-v" + std::to_string(version) + ".rvk5"),
                     Mutant(version).Bytes_());
      for (const HostileCase& c : Cases()) {
        Mutant mutant(version);
        c.damage(mutant);
        WriteFileBytes(
            std::filesystem::path(out) / (c.name + "-v" + std::to_string(version) + ".rvk5"),
            mutant.Bytes_());
      }
    }
  }
}

TEST(HostileArchives, TheCorpusReplaysSafely) {
  const std::filesystem::path corpus =
      std::filesystem::path(VELQUOR_SOURCE_DIR) / "tests/fixtures/archive";
  int replayed = 0;
  for (const auto& item : std::filesystem::directory_iterator(corpus)) {
    if (item.path().extension() != ".rvk5") continue;
    ++replayed;
    const std::string name = item.path().filename().string();
    std::unique_ptr<ArchiveRecord> record = OpenPath(item.path().string());
    if (name.rfind("reject-", 0) == 0) {
      EXPECT_EQ(record, nullptr) << name;
    }
    if (record == nullptr) continue;
    ExerciseEverything(record.get());
    CloseArchive(record.get());
  }
  EXPECT_GT(replayed, 0);
}

// A listing looks every entry up by its own name with the reader's search: an entry whose name
// record fails the lookup's checks is marked with the check, and the lookup indeed never finds
// it; of two entries with one name the later is marked as shadowed by the one the lookup finds.
// Name records (from the table block's start): 0 data.bin, 28 img, 40 x.png, 60 黒.txt,
// 80 DATA.BIN; each is Units, Parity, the upper-case key, the stored name.
TEST(HostileArchives, AListingMarksWhatTheLookupCannotFind) {
  const struct {
    std::string name;
    std::function<void(Mutant&)> damage;
    std::uint64_t entry;   // the file-table entry marked
    const char* fault;     // nullptr: shadowed by entry 0 instead
    const char* lookedUp;  // a path the lookup must not find (nullptr: none)
  } cases[] = {
      {"duplicate name", [](Mutant&) {}, 3, nullptr, nullptr},
      {"name of 0 units", [](Mutant& m) { m.Set(m.Block(), 0, 2); }, 0, "name of 0 units", nullptr},
      {"units too many", [](Mutant& m) { m.Set(m.Block() + 40, 3, 2); }, 4,
       "name's unit count does not fit the name", "IMG/X.PNG"},
      {"wrong parity", [](Mutant& m) { m.Set(m.Block() + 28 + 2, 1, 2); }, 1,
       "name's parity is wrong", "IMG/X.PNG"},
      {"upper-case name differs",  // 黒.txt keyed as 黒.TTX: the same units and parity
       [](Mutant& m) { m.Set(m.Block() + 60 + 4 + 4, 'T' | 'X' << 8, 2); }, 2,
       "upper-case name differs from the name", "黒.TXT"},
      // The key still reads X.PNG, but the name a listing shows is not one a lookup can take.
      {"separator in the name", [](Mutant& m) { m.Set(m.Block() + 40 + 12 + 1, '/', 1); }, 4,
       "name holds a separator", nullptr},
  };
  TempWorkDir dir;
  for (int version : {6, 4}) {
    for (const auto& c : cases) {
      Mutant mutant(version);
      c.damage(mutant);
      WriteFileBytes("case.rvk5", mutant.Bytes_());
      std::unique_ptr<ArchiveRecord> record = OpenPath("case.rvk5");
      ASSERT_NE(record, nullptr) << c.name;
      std::vector<ArchiveEntryReach> reached;
      auto visit = [](void* context, const char*, const ArchiveEntryFields&,
                      const ArchiveEntryReach& reach) {
        static_cast<std::vector<ArchiveEntryReach>*>(context)->push_back(reach);
      };
      EXPECT_TRUE(ForEachArchiveEntry(*record, visit, &reached)) << c.name;
      for (const ArchiveEntryReach& reach : reached) {
        const bool marked = reach.index == c.entry;
        const std::string fault = reach.fault == nullptr ? "" : reach.fault;
        EXPECT_EQ(fault, marked && c.fault != nullptr ? c.fault : "")
            << c.name << " v" << version << " entry " << reach.index;
        // In every case but the first, entry 3 is still shadowed by entry 0 unless entry 0 is
        // the one the damage hides.
        const bool shadowed = reach.index == 3 && !(c.fault != nullptr && c.entry == 0);
        EXPECT_EQ(reach.shadowedBy, shadowed ? 0 : kNotShadowed)
            << c.name << " v" << version << " entry " << reach.index;
      }
      ArchiveStream stream;
      if (c.lookedUp != nullptr) {
        EXPECT_EQ(OpenArchiveStream(&stream, record.get(), c.lookedUp, 0), -1) << c.name;
      }
      // The lookup of the shadowed name reads the first entry's bytes (data.bin's 100), or the
      // second's (3) when the first cannot be found.
      ASSERT_EQ(OpenArchiveStream(&stream, record.get(), "DATA.BIN", 0), 0) << c.name;
      EXPECT_EQ(stream.entry.uncompressedSize, c.fault != nullptr && c.entry == 0 ? 3u : 100u)
          << c.name;
      CloseArchiveStream(&stream);
      CloseArchive(record.get());
    }
  }
}

}  // namespace
