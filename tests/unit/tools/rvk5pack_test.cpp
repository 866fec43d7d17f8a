// The archive packer as a person uses it: pack a folder, extract it through the stream table,
// compare; for every version, with and without a key and compression. And its errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>
#include "tests/support/scratch_folder.h"

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"

namespace fs = std::filesystem;

namespace {

// The packer is run as its own program from the build folder, so every test goes through its real
// command line, exit status and printed messages.
const std::string kTool = std::string(VELQUOR_BINARY_DIR) + "/tools/rvk5pack";

// The result of one run: status is the exit code, or -1 when the command could not be started or
// did not end by exiting.
struct ToolRun {
  int status;
  std::string output;  // standard output and standard error
};

// Arguments reach the shell as they stand, so each path given must be a single shell word; "2>&1"
// merges standard error into the pipe, so error messages and listings land in one string.
ToolRun RunTool(const std::string& arguments) {
  const std::string command = kTool + " " + arguments + " 2>&1";
  ToolRun run{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Reads until fread returns 0, which covers both the end of the output and a read error.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  // pclose waits for the shell and returns its wait status; a run ended by a signal gives -1,
  // which no case expects, so a crash fails the test.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A scratch folder per test object; a folder that could not be made is reported but does not stop
// the test.
class ToolDir : public test_support::ScratchFolder {
 public:
  ToolDir() : ScratchFolder("pack") { EXPECT_TRUE(Made()); }
};

// Creates any missing parent folders and replaces an existing file, writing the bytes in binary so
// nothing is translated.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Sizes the string from the file's length and reads it in binary, so the bytes come back exactly,
// NULs included.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(fs::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Nested folders, Japanese names, files from 0 bytes to several MiB, text that packs well and
// noise that does not.
void MakeTree(const fs::path& root) {
  // A 0-byte file, which must survive as an entry of its own.
  Write(root / "empty.bin", "");
  Write(root / "one.txt", "x");
  std::string text;
  // 120000 lines drawn from only 500 distinct ones, so the text compresses well.
  for (int i = 0; i < 120000; ++i) text += "line " + std::to_string(i % 500) + " of the story\n";
  Write(root / reinterpret_cast<const char*>(u8"シナリオ") /
            reinterpret_cast<const char*>(u8"黒い猫.txt"),
        text);
  // 3 MiB plus 17 bytes, an odd length, filled from a fixed seed so every run makes the same
  // bytes.
  std::string noise(3 * 1024 * 1024 + 17, '\0');
  std::uint32_t state = 12345;
  for (char& c : noise) {
    // A linear congruential step; only the top byte is kept, because the low bits of such a
    // generator repeat with short periods.
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  Write(root / "01" / "sub" / "deeper" / "noise.bin", noise);
  // A well-packing run of 4096 bytes followed by 5000 bytes of noise, mixing both kinds in one
  // file.
  Write(root / "01" / "Mouse_cursor.png", std::string(4096, 'p') + noise.substr(0, 5000));
  // An empty folder, which TreeOf lists, so extraction must recreate it.
  fs::create_directories(root / "02" / "empty folder");
}

// Each item is its path relative to root paired with its bytes, or "<folder>" for a folder;
// sorting removes the unspecified order of directory iteration, so two trees compare equal only
// with the same names, kinds and contents.
std::vector<std::pair<std::string, std::string>> TreeOf(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(item.path(), root).string();
    items.emplace_back(relative, item.is_directory() ? "<folder>" : Read(item.path()));
  }
  std::sort(items.begin(), items.end());
  return items;
}

// Parameters: archive version, whether a key is given, whether compression is allowed.
class RoundTrip : public ::testing::TestWithParam<std::tuple<int, bool, bool>> {};

TEST_P(RoundTrip, ExtractGivesBackThePackedFolder) {
  const auto [version, withKey, compress] = GetParam();
  ToolDir dir;
  MakeTree(dir.Path() / "source");
  // The key holds non-ASCII UTF-8 bytes, so it must be taken as bytes rather than as ASCII text.
  const std::string key =
      withKey ? " --key " + std::string(reinterpret_cast<const char*>(u8"鍵key")) : "";
  const std::string store = compress ? "" : " --store";
  const fs::path archive = dir.Path() / "packed" / "source.rvk5";
  fs::create_directories(archive.parent_path());
  const ToolRun pack = RunTool("pack --version " + std::to_string(version) + key + store + " " +
                               (dir.Path() / "source").string() + " " + archive.string());
  ASSERT_EQ(pack.status, 0) << pack.output;
  const ToolRun extract =
      RunTool("extract" + key + " " + archive.string() + " " + (dir.Path() / "out").string());
  ASSERT_EQ(extract.status, 0) << extract.output;
  EXPECT_EQ(TreeOf(dir.Path() / "out"), TreeOf(dir.Path() / "source"));

  const ToolRun list = RunTool("list" + key + " " + archive.string());
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find(reinterpret_cast<const char*>(u8"シナリオ/黒い猫.txt")),
            std::string::npos);
  // Expects " lz " in the listing exactly when compression is allowed and the version is 2 or
  // later, so versions 0 and 1 list no such entry even without --store.
  const bool packs = compress && version >= 2;
  EXPECT_EQ(list.output.find(" lz ") != std::string::npos, packs) << list.output;

  // The same folder gives the same bytes.
  const fs::path again = dir.Path() / "again.rvk5";
  ASSERT_EQ(RunTool("pack --version " + std::to_string(version) + key + store + " " +
                    (dir.Path() / "source").string() + " " + again.string())
                .status,
            0);
  // Byte equality requires the output to depend only on the folder and the options, with nothing
  // that changes from run to run.
  EXPECT_EQ(Read(again), Read(archive));
}

// Range(0, 7) gives versions 0 to 6; with the two flags that is 28 runs.
INSTANTIATE_TEST_SUITE_P(AllVersions, RoundTrip,
                         ::testing::Combine(::testing::Range(0, 7), ::testing::Bool(),
                                            ::testing::Bool()));

TEST(Rvk5pack, ErrorsNameTheFileAndFail) {
  ToolDir dir;
  Write(dir.Path() / "src" / "a.txt", "a");
  // Names that differ only in letter case; the packer must refuse this folder.
  Write(dir.Path() / "src" / "A.TXT", "b");
  Write(dir.Path() / "ok" / "a.txt", "a");
  Write(dir.Path() / "junk.rvk5", "not an archive");
  // Usage errors are expected to exit with 2 and file errors with 1; each message must contain the
  // "mentions" text.
  const std::string d = dir.Path().string();
  struct Case {
    std::string arguments;
    int status;
    std::string mentions;
  } cases[] = {
      {"pack " + d + "/missing " + d + "/x.rvk5", 1, d + "/missing"},
      {"pack " + d + "/src " + d + "/x.rvk5", 1, "letter case"},
      {"pack --version 7 " + d + "/ok " + d + "/x.rvk5", 2, "0 to 6"},
      {"list " + d + "/junk.rvk5", 1, d + "/junk.rvk5"},
      {"list " + d + "/none.rvk5", 1, d + "/none.rvk5"},
      {"extract " + d + "/junk.rvk5 " + d + "/out", 1, d + "/junk.rvk5"},
      {"unpack", 2, "unknown command"},
      {"pack --frobnicate a b", 2, "--frobnicate"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.mentions), std::string::npos) << c.arguments << "\n" << run.output;
  }
  // A list with the wrong key must fail with 1 and name the archive.
  ASSERT_EQ(RunTool("pack --key right " + d + "/ok " + d + "/k.rvk5").status, 0);
  const ToolRun wrongKey = RunTool("list --key wrong " + d + "/k.rvk5");
  EXPECT_EQ(wrongKey.status, 1);
  EXPECT_NE(wrongKey.output.find("k.rvk5"), std::string::npos);
  EXPECT_EQ(RunTool("--help").status, 0);
}

// An archive written by the library, for names the packer would not make from a folder.
fs::path WriteArchiveOf(const fs::path& path, const std::vector<std::string>& names,
                        int codePage = 932) {
  ArchiveSourceEntry root;
  root.isDirectory = true;
  for (const std::string& name : names)
    root.children.push_back({name, false, std::vector<std::uint8_t>(name.begin(), name.end()), {}});
  ArchiveWriteOptions options;
  options.nameCodePage = codePage;
  std::vector<std::uint8_t> bytes;
  std::string error;
  // A failed build is reported, but the file is still written.
  EXPECT_TRUE(BuildArchive(root, options, &bytes, &error)) << error;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(Rvk5pack, AnEmptyFolderPacksListsAndExtracts) {
  ToolDir dir;
  fs::create_directories(dir.Path() / "empty");
  const std::string archive = (dir.Path() / "empty.rvk5").string();
  const ToolRun pack = RunTool("pack " + (dir.Path() / "empty").string() + " " + archive);
  ASSERT_EQ(pack.status, 0) << pack.output;
  const ToolRun list = RunTool("list " + archive);
  EXPECT_EQ(list.status, 0) << list.output;
  // An empty folder lists as no output at all, and extracting it gives an empty folder.
  EXPECT_EQ(list.output, "");
  const ToolRun extract = RunTool("extract " + archive + " " + (dir.Path() / "out").string());
  ASSERT_EQ(extract.status, 0) << extract.output;
  EXPECT_TRUE(fs::is_empty(dir.Path() / "out"));
}

// Names in every code page the packer can write come back as the same UTF-8 names.
TEST(Rvk5pack, NamesRoundTripInEveryCodePage) {
  const std::string japanese = reinterpret_cast<const char*>(u8"黒い猫.txt");
  const std::string western = reinterpret_cast<const char*>(u8"café crème.txt");
  const std::string chinese = reinterpret_cast<const char*>(u8"资料.txt");
  const std::string korean = reinterpret_cast<const char*>(u8"자료.txt");
  const std::string traditional = reinterpret_cast<const char*>(u8"資料.txt");
  const struct {
    int codePage;
    std::string name;
  } cases[] = {{932, japanese},  {65001, japanese},  {1200, japanese},
               {1201, japanese}, {1252, western},    {936, chinese},
               {949, korean},    {950, traditional}, {65001, western}};
  for (const auto& c : cases) {
    ToolDir dir;
    Write(dir.Path() / "src" / "sub" / c.name, "payload " + c.name);
    // A second name with upper-case letters, in every code page.
    Write(dir.Path() / "src" / "upper.TXT", "u");
    const std::string archive = (dir.Path() / "src.rvk5").string();
    const std::string codePage = std::to_string(c.codePage);
    const ToolRun pack = RunTool("pack --code-page " + codePage + " " +
                                 (dir.Path() / "src").string() + " " + archive);
    ASSERT_EQ(pack.status, 0) << codePage << "\n" << pack.output;
    const ToolRun list = RunTool("list " + archive);
    EXPECT_EQ(list.status, 0) << list.output;
    // A listing line ends with the entry's path, preceded by a space and followed by a newline.
    EXPECT_NE(list.output.find(" sub/" + c.name + "\n"), std::string::npos) << codePage << "\n"
                                                                            << list.output;
    const ToolRun extract = RunTool("extract " + archive + " " + (dir.Path() / "out").string());
    ASSERT_EQ(extract.status, 0) << codePage << "\n" << extract.output;
    EXPECT_EQ(TreeOf(dir.Path() / "out"), TreeOf(dir.Path() / "src")) << codePage;
  }
}

// 0xEE 0xE0 is the NEC row's reading of a character whose other reading is 0xFB 0xFC: the name
// converts to Unicode but not back to the same bytes.
TEST(Rvk5pack, ANameWithTwoReadingsExtractsAndPacksAgain) {
  ToolDir dir;
  const fs::path archive = WriteArchiveOf(dir.Path() / "nec.rvk5", {"plain.txt", "\xEE\xE0.txt"});
  const std::string name = reinterpret_cast<const char*>(u8"髙.txt");
  const ToolRun list = RunTool("list " + archive.string());
  EXPECT_NE(list.output.find(" " + name + "\n"), std::string::npos) << list.output;
  const ToolRun extract =
      RunTool("extract " + archive.string() + " " + (dir.Path() / "out").string());
  ASSERT_EQ(extract.status, 0) << extract.output;
  // The contents are the name's raw bytes, which shows the file came from the entry stored under
  // 0xEE 0xE0.
  EXPECT_EQ(Read(dir.Path() / "out" / name), "\xEE\xE0.txt");

  const std::string again = (dir.Path() / "again.rvk5").string();
  // Repacking the extracted UTF-8 name need not give the same bytes back; only the listing and the
  // extracted tree must match.
  ASSERT_EQ(RunTool("pack " + (dir.Path() / "out").string() + " " + again).status, 0);
  EXPECT_EQ(RunTool("list " + again).output, list.output);
  ASSERT_EQ(RunTool("extract " + again + " " + (dir.Path() / "out2").string()).status, 0);
  EXPECT_EQ(TreeOf(dir.Path() / "out2"), TreeOf(dir.Path() / "out"));
}

TEST(Rvk5pack, ListEscapesControlCharactersOfHostileNames) {
  ToolDir dir;
  const fs::path archive = WriteArchiveOf(dir.Path() / "hostile.rvk5",
                                          {"a\x1B]0;title\x07"
                                           "b.txt",
                                           "c\x7F"
                                           "d.txt",
                                           "e\xC2\x9B"
                                           "2J.txt"},
                                          65001);
  const ToolRun list = RunTool("list " + archive.string());
  ASSERT_EQ(list.status, 0) << list.output;
  // Each control byte is shown as \x and two upper-case hex digits, one per byte, so the two bytes
  // of U+009B each get their own escape.
  for (const char* shown :
       {" a\\x1B]0;title\\x07b.txt\n", " c\\x7Fd.txt\n", " e\\xC2\\x9B2J.txt\n"})
    EXPECT_NE(list.output.find(shown), std::string::npos) << shown << "\n" << list.output;
  // No raw ESC, BEL or DEL may reach the terminal.
  for (char raw : {'\x1B', '\x07', '\x7F'}) EXPECT_EQ(list.output.find(raw), std::string::npos);
}

// A writer's archive (version 6, no key string) with one name record edited in the clear. edit
// gets the unscrambled table block and the offset of the record whose upper-case key is upper.
using NameEdit = void (*)(std::vector<std::uint8_t>& block, std::size_t record);

void EditNameRecord(const fs::path& archive, const std::string& upper, NameEdit edit) {
  std::string file = Read(archive);
  auto* bytes = reinterpret_cast<std::uint8_t*>(file.data());
  ArchiveKey key;
  // The key for an archive with no key string.
  DeriveArchiveKey(nullptr, &key);
  std::uint8_t header[48];
  // The first 48 bytes are the header: the table block's size is read as 4 little-endian bytes
  // from offset 4 and its file offset as 8 from offset 16.
  XorArchiveBytesInto(header, bytes, sizeof header, 0, key);
  std::uint64_t blockSize = 0, blockOffset = 0;
  for (int i = 0; i < 4; ++i) blockSize |= std::uint64_t{header[4 + i]} << (8 * i);
  for (int i = 0; i < 8; ++i) blockOffset |= std::uint64_t{header[16 + i]} << (8 * i);
  std::vector<std::uint8_t> block(bytes + blockOffset, bytes + blockOffset + blockSize);
  // The block is unscrambled with position 0 rather than its file offset, and scrambled back the
  // same way before it is copied into place.
  XorArchiveBytes(block.data(), block.size(), 0, key);
  // The trailing NUL keeps DATA.BIN from matching inside a longer name.
  const std::string needle = upper + std::string(1, '\0');
  const auto found = std::search(block.begin(), block.end(), needle.begin(), needle.end());
  ASSERT_NE(found, block.end()) << upper;
  // The record starts 4 bytes before its upper-case key; the edits take byte 0 as the name's
  // length, byte 2 as its parity, and, for these 8-letter names, the name as stored 12 bytes after
  // the key.
  edit(block, static_cast<std::size_t>(found - block.begin()) - 4);
  XorArchiveBytes(block.data(), block.size(), 0, key);
  std::copy(block.begin(), block.end(), bytes + blockOffset);
  Write(archive, file);
}

// Both commands look every entry up by its own name as the game does: an entry the game can
// never find refuses the archive, named with the check; of two entries with one name the first
// is extracted and said to shadow the second. Folder: data.bin, data.biz, other.txt.
TEST(Rvk5pack, EntriesAreTakenAsTheGamesLookupFindsThem) {
  const struct {
    const char* name;
    NameEdit edit;
    int status;
    std::string mentions;
  } cases[] = {
      {"second entry renamed data.bin",  // key DATA.BIZ -> DATA.BIN, parity in step
       [](std::vector<std::uint8_t>& b, std::size_t r) {
         b[r + 4 + 7] = 'N';
         b[r + 2] = static_cast<std::uint8_t>(b[r + 2] - ('Z' - 'N'));
         b[r + 4 + 12 + 7] = 'n';
       },
       0, "entry 0 \"data.bin\" shadows entry 1 \"data.bin\" of the same name"},
      {"name of 0 units", [](std::vector<std::uint8_t>& b, std::size_t r) { b[r] = 0; }, 1,
       "entry 0 \"DATA.BIN\": name of 0 units"},
      {"wrong parity", [](std::vector<std::uint8_t>& b, std::size_t r) { ++b[r + 2]; }, 1,
       "entry 0 \"data.bin\": name's parity is wrong"},
      {"upper-case name differs",  // DATA.BIN keyed as DATA.NIB: the same parity
       [](std::vector<std::uint8_t>& b, std::size_t r) { std::swap(b[r + 4 + 5], b[r + 4 + 7]); },
       1, "entry 0 \"data.bin\": upper-case name differs from the name"},
  };
  for (const auto& c : cases) {
    // Each case runs on a fresh folder and archive for both commands.
    for (const std::string command : {"list", "extract"}) {
      ToolDir dir;
      Write(dir.Path() / "src" / "data.bin", "first");
      Write(dir.Path() / "src" / "data.biz", "second");
      Write(dir.Path() / "src" / "other.txt", "other");
      const std::string archive = (dir.Path() / "src.rvk5").string();
      ASSERT_EQ(RunTool("pack " + (dir.Path() / "src").string() + " " + archive).status, 0);
      // Only the first case edits the DATA.BIZ record; it is told apart by comparing function
      // pointers.
      EditNameRecord(archive, c.edit == cases[0].edit ? "DATA.BIZ" : "DATA.BIN", c.edit);
      const fs::path out = dir.Path() / "out";
      const ToolRun run =
          RunTool(command + " " + archive + (command == "extract" ? " " + out.string() : ""));
      EXPECT_EQ(run.status, c.status) << c.name << " " << command << "\n" << run.output;
      EXPECT_NE(run.output.find(c.mentions), std::string::npos) << c.name << " " << command << "\n"
                                                                << run.output;
      // The first of the two same-named entries must be the one written.
      if (command == "extract" && c.status == 0) {
        EXPECT_EQ(Read(out / "data.bin"), "first") << c.name;
        EXPECT_EQ(Read(out / "other.txt"), "other") << c.name;
      } else if (command == "extract") {
        // A refused archive must leave nothing extracted, so the checks finish before any file is
        // written.
        EXPECT_FALSE(fs::exists(out / "other.txt")) << c.name << ": refused before writing";
      }
    }
  }
}

}  // namespace
