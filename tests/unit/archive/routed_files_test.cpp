// Routed files and path routing: archives found by folder, the plain fallback, the last-archive
// cache, reference counts, handle limits, and reads at the end of a file.
#include <limits>

#include "archive/archive_writer.h"
#include "archive_test_support.h"

namespace {

// A file leaf for the writer's tree: only the name and bytes are set, so isDirectory keeps
// whatever ArchiveSourceEntry is constructed with.
ArchiveSourceEntry File(const std::string& name, const Bytes& data) {
  ArchiveSourceEntry entry;
  entry.name = name;
  entry.data = data;
  return entry;
}

// The children are moved in; WriteArchive passes "" as the name for the unnamed root.
ArchiveSourceEntry Folder(const std::string& name, std::vector<ArchiveSourceEntry> children) {
  ArchiveSourceEntry entry;
  entry.name = name;
  entry.isDirectory = true;
  entry.children = std::move(children);
  return entry;
}

// Builds the archive with an unnamed root folder holding the children, then writes it to disk. The
// default key "ab" matches the key that Routing::SetUp gives the reader, so these archives open
// unless a test changes the reader's key. A failed ASSERT_TRUE returns only from this helper, so
// the file is then not written and the caller's later checks fail instead.
void WriteArchive(const std::filesystem::path& path, std::vector<ArchiveSourceEntry> children,
                  const char* key = "ab", int nameCodePage = kCodePageShiftJis) {
  ArchiveWriteOptions options;
  options.keyString = key;
  options.nameCodePage = nameCodePage;
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(BuildArchive(Folder("", std::move(children)), options, &bytes, &error)) << error;
  WriteFileBytes(path, bytes);
}

// The whole content behind a routed handle, and the archive it came from ("" for a plain file).
struct Opened {
  // Everything read until RoutedRead returned 0, in order.
  Bytes content;
  // record->archivePath of the archive that served the handle; it stays empty for a plain file.
  std::u16string archive;
  // True as soon as RoutedOpen returns a handle, even if the content is empty.
  bool ok = false;
};

// Opens the path, notes the archive behind the handle before reading, then drains the handle in
// 4096-byte chunks of one-byte elements. The handle is closed before returning, so each call
// leaves no routed file open.
Opened ReadRouted(const std::u16string& path) {
  Opened result;
  const StreamHandle file = RoutedOpen(path.c_str(), 0, 1, 0);
  if (file == 0) return result;
  result.ok = true;
  if (const ArchiveRecord* record = RoutedFileArchive(file)) result.archive = record->archivePath;
  std::uint8_t chunk[4096];
  for (std::size_t got; (got = RoutedRead(chunk, 1, sizeof chunk, file)) > 0;)
    result.content.insert(result.content.end(), chunk, chunk + got);
  EXPECT_EQ(RoutedClose(file), 0);
  return result;
}

// Each test gets a fresh working directory and an initialised layer with extension "rvk5" and key
// "ab". That is why relative names such as "01.rvk5" both create the file and are found by
// routing. TearDown shuts the layer down before dir_ is destroyed.
class Routing : public ::testing::Test {
 protected:
  void SetUp() override {
    ArchiveLayerInit();
    SetArchiveFileExtension("rvk5");
    SetArchiveKey("ab");
  }
  void TearDown() override { ArchiveLayerTerminate(); }
  // The absolute UTF-16 form that routing records as archivePath, so it can be compared directly
  // with Opened::archive.
  std::u16string Full(const std::string& relative) { return Wide(dir_.Path() / relative); }
  TempWorkDir dir_;
};

// 01.rvk5 stands for the folder 01, and its entries win over the plain 01/a.png written beside it.
// Case, backslashes, "." and ".." are normalised before the lookup, even through a folder 02 that
// does not exist.
TEST_F(Routing, AFolderArchiveHoldsItsFilesWhateverTheSpelling) {
  WriteArchive("01.rvk5",
               {File("a.png", BytesOf("in archive")), Folder("sub", {File("b", BytesOf("deep"))})});
  WriteFileBytes("01/a.png", BytesOf("plain file"));
  for (const char16_t* path :
       {u"./01/a.png", u"01\\A.PNG", u"01/sub/../a.png", u"./02/../01/a.png"}) {
    const Opened opened = ReadRouted(path);
    EXPECT_EQ(opened.content, BytesOf("in archive"));
    EXPECT_EQ(opened.archive, Full("01.rvk5"));
  }
  EXPECT_EQ(ReadRouted(u"./01/SUB/b").content, BytesOf("deep"));
}

TEST_F(Routing, FallsBackToThePlainFile) {
  WriteArchive("01.rvk5", {File("a.png", BytesOf("x"))});
  WriteFileBytes("01/other.png", BytesOf("plain"));
  WriteFileBytes("x.png", BytesOf("top"));
  // This first read opens 01.rvk5 into the archive table. The layer is fresh, so it takes slot 0.
  ASSERT_TRUE(ReadRouted(u"./01/a.png").ok);
  const int slot = 0;
  ASSERT_NE(OpenArchiveTable[slot], nullptr);
  const int refCount = OpenArchiveTable[slot]->refCount;
  const Opened opened = ReadRouted(u"./01/other.png");  // the archive lacks it
  EXPECT_EQ(opened.content, BytesOf("plain"));
  EXPECT_EQ(opened.archive, u"");
  // Falling back to a plain file takes no reference on the archive and drops none.
  EXPECT_EQ(OpenArchiveTable[slot]->refCount, refCount);
  EXPECT_EQ(OpenArchiveCount, 1);                           // and it stays open
  EXPECT_EQ(ReadRouted(u"x.png").content, BytesOf("top"));  // a file name is never a candidate
  // Neither the archive nor the disk holds it, so the open fails outright.
  EXPECT_FALSE(ReadRouted(u"./01/none.png").ok);
}

TEST_F(Routing, TheShallowestArchiveWinsAndTheCacheCanKeepADeeperOne) {
  std::filesystem::create_directories("game/01/sub");
  WriteArchive("game/01/sub.rvk5", {File("x", BytesOf("sub"))});
  // Only the deeper sub.rvk5 exists at this point, so it serves the path and is the archive
  // remembered.
  EXPECT_EQ(ReadRouted(u"game/01/sub/x").archive, Full("game/01/sub.rvk5"));
  // A shallower archive added afterwards, whose sub/x holds different bytes from sub.rvk5's x.
  WriteArchive("game/01.rvk5",
               {File("y", BytesOf("01")), Folder("sub", {File("x", BytesOf("01/sub"))})});
  // Still under the remembered archive's folder: it answers without probing.
  EXPECT_EQ(ReadRouted(u"game/01/sub/x").content, BytesOf("sub"));
  // Elsewhere probing runs again and the shallower archive takes the rest of the path.
  EXPECT_EQ(ReadRouted(u"game/01/y").archive, Full("game/01.rvk5"));
  // Probing for game/01/y left 01.rvk5 remembered, so sub/x now comes from inside it rather than
  // from sub.rvk5.
  EXPECT_EQ(ReadRouted(u"game/01/sub/x").content, BytesOf("01/sub"));
}

TEST_F(Routing, WithoutAnExtensionTheCandidatesEndInArc) {
  // With no extension set, candidates are named with .ARC, so 01.ARC is used even though 01.rvk5
  // exists beside it.
  StoreArchiveExtension(u"");
  WriteArchive("01.ARC", {File("a", BytesOf("arc"))});
  WriteArchive("01.rvk5", {File("a", BytesOf("rvk5"))});
  EXPECT_EQ(ReadRouted(u"01/a").content, BytesOf("arc"));
}

TEST_F(Routing, AnInvalidArchiveIsNoArchiveAtThatLevel) {
  std::filesystem::create_directories("game");
  // game.rvk5 fails to open as an archive, so probing goes on to the deeper game/01.rvk5 instead
  // of giving up.
  WriteFileBytes("game.rvk5", BytesOf("not an archive at all"));
  WriteArchive("game/01.rvk5", {File("a", BytesOf("deeper"))});
  EXPECT_EQ(ReadRouted(u"game/01/a").content, BytesOf("deeper"));
  // The reader's key now differs from the writer's "ab", so 02.rvk5 does not open and the plain
  // game/02/a is read.
  SetArchiveKey("wrong");
  WriteArchive("game/02.rvk5", {File("a", BytesOf("other key"))});
  WriteFileBytes("game/02/a", BytesOf("plain"));
  EXPECT_EQ(ReadRouted(u"game/02/a").content, BytesOf("plain"));
}

TEST_F(Routing, TwoHandlesOnOnePathHaveTheirOwnPositions) {
  WriteArchive("01.rvk5", {File("a", BytesOf("0123456789"))});
  WriteFileBytes("p", BytesOf("0123456789"));
  // The same checks run for an archive entry and for a plain file.
  for (const char16_t* path : {u"01/a", u"p"}) {
    const StreamHandle first = RoutedOpen(path, 0, 1, 0);
    const StreamHandle second = RoutedOpen(path, 0, 1, 0);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    // Handles carry the kStreamHandleTag bits; BadHandlesAreRefused relies on untagged values
    // being refused.
    EXPECT_EQ(first & kStreamHandleTag, kStreamHandleTag);
    char c = 0;
    RoutedSeek(first, 5, 0);
    RoutedRead(&c, 1, 1, first);
    EXPECT_EQ(c, '5');
    EXPECT_EQ(RoutedClose(first), 0);
    // Closing the first handle left the second at its own position, 0.
    RoutedRead(&c, 1, 1, second);
    EXPECT_EQ(c, '0');
    EXPECT_EQ(RoutedTell(second), 1u);
    EXPECT_EQ(RoutedClose(second), 0);
  }
}

TEST_F(Routing, PartialElementsAndTheEndOfFile) {
  WriteArchive("01.rvk5", {File("a", BytesOf("abcdefghij"))}, "ab");
  WriteFileBytes("p", BytesOf("abcdefghij"));
  // Inside an archive a trailing part of an element is delivered and consumed, not counted.
  const StreamHandle inArchive = RoutedOpen(u"01/a", 0, 1, 0);
  ASSERT_NE(RoutedFileArchive(inArchive), nullptr);
  char buffer[8] = {};
  RoutedSeek(inArchive, 4, 0);
  // From position 4, six of the ten bytes remain: one whole four-byte element plus two spare
  // bytes. The count is 1, yet all six bytes land in the buffer and the position reaches 10.
  EXPECT_EQ(RoutedRead(buffer, 4, 2, inArchive), 1u);
  EXPECT_EQ(std::string(buffer, 6), "efghij");
  EXPECT_EQ(RoutedTell(inArchive), 10u);
  // No read has yet tried to go past the end, so the end-of-file flag is still clear; the next
  // read sets it.
  EXPECT_EQ(RoutedEof(inArchive), 0);
  EXPECT_EQ(RoutedRead(buffer, 4, 2, inArchive), 0u);
  EXPECT_EQ(RoutedEof(inArchive), -1);
  // An element size of 0 returns 0 without an error.
  EXPECT_EQ(RoutedRead(buffer, 0, 5, inArchive), 0u);
  EXPECT_EQ(RoutedIdle(inArchive), 1);
  EXPECT_EQ(RoutedClose(inArchive), 0);
  // A plain file reads whole elements only and stays before the partial one.
  const StreamHandle plain = RoutedOpen(u"p", 0, 1, 0);
  RoutedSeek(plain, 4, 0);
  EXPECT_EQ(RoutedRead(buffer, 4, 2, plain), 1u);
  // Only the whole element is consumed here, 4 + 4 = 8, and the end-of-file flag is set at once.
  EXPECT_EQ(RoutedTell(plain), 8u);
  EXPECT_EQ(RoutedEof(plain), -1);
  RoutedSeek(plain, 0, 0);
  // Seeking clears the end-of-file flag; the origin 7 that follows is refused.
  EXPECT_EQ(RoutedEof(plain), 0);
  EXPECT_EQ(RoutedSeek(plain, 0, 7), -1);
  EXPECT_EQ(RoutedIdle(plain), 1);
  EXPECT_EQ(RoutedClose(plain), 0);
}

// The game's paths reach names stored in every code page an archive may declare.
TEST_F(Routing, FindsNamesInEveryNameCodePage) {
  // café in Windows-1252, UTF-8, UTF-16LE (1200) and UTF-16BE (1201); each UTF-16 name is eight
  // units, so 16 bytes with embedded zeros.
  const struct {
    int codePage;
    std::string name;  // as stored, in that code page
  } cases[] = {{1252, "caf\xE9.png"},
               {65001, "caf\xC3\xA9.png"},
               {1200, std::string("c\0a\0f\0\xE9\0.\0p\0n\0g\0", 16)},
               {1201, std::string("\0c\0a\0f\0\xE9\0.\0p\0n\0g", 16)}};
  for (const auto& c : cases) {
    // A folder each: an archive stays open once found.
    const std::string folder = "cp" + std::to_string(c.codePage);
    WriteArchive(folder + ".rvk5", {File(c.name, BytesOf("in archive"))}, "ab", c.codePage);
    // Only a to z are upper-cased for the lookup; the accented letter must match as it is.
    const Opened opened = ReadRouted(Wide("./" + folder + "/caf\xC3\xA9.png"));
    EXPECT_EQ(opened.content, BytesOf("in archive")) << c.codePage;
    EXPECT_EQ(opened.archive, Full(folder + ".rvk5")) << c.codePage;
  }
}

TEST_F(Routing, PlainFilesAndArchiveEntriesSeekAlike) {
  WriteArchive("01.rvk5", {File("a", BytesOf("abcdefghij"))}, "ab");
  WriteFileBytes("p", BytesOf("abcdefghij"));
  const StreamHandle inArchive = RoutedOpen(u"01/a", 0, 1, 0);
  const StreamHandle plain = RoutedOpen(u"p", 0, 1, 0);
  ASSERT_NE(RoutedFileArchive(inArchive), nullptr);
  ASSERT_EQ(RoutedFileArchive(plain), nullptr);
  // Positions clamp into [0, 10] without overflow. For example, {-2, 2} gives 10 - 2 = 8, {-9, 1}
  // clamps 4 - 9 to 0, and kMax from the current position stops at 10. Origins other than 0, 1 and
  // 2 return -1 and leave the position at 4.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t offset;
    int origin;
    int result;
    std::uint64_t position;  // after the seek, starting from 4
  } cases[] = {{3, 0, 0, 3},    {-3, 0, 0, 0},    {20, 0, 0, 10}, {2, 1, 0, 6},
               {-9, 1, 0, 0},   {-2, 2, 0, 8},    {5, 2, 0, 10},  {kMax, 1, 0, 10},
               {kMin, 2, 0, 0}, {kMax, 0, 0, 10}, {1, 3, -1, 4},  {1, -1, -1, 4}};
  for (const StreamHandle file : {inArchive, plain}) {
    for (const Case& c : cases) {
      ASSERT_EQ(RoutedSeek(file, 4, 0), 0);
      EXPECT_EQ(RoutedSeek(file, c.offset, c.origin), c.result) << c.offset << "," << c.origin;
      EXPECT_EQ(RoutedTell(file), c.position) << c.offset << "," << c.origin;
    }
    RoutedClose(file);
  }
}

TEST_F(Routing, BadHandlesAreRefused) {
  WriteFileBytes("p", BytesOf("x"));
  const StreamHandle file = RoutedOpen(u"p", 0, 1, 0);
  ASSERT_EQ(RoutedClose(file), 0);
  char c;
  // A closed handle, zero, a tagged handle with index 0x8000, and an untagged value; every call
  // must return its error value for each.
  for (StreamHandle bad :
       {file, StreamHandle{0}, StreamHandle{kStreamHandleTag | 0x8000}, StreamHandle{0x0FFFFFFF}}) {
    EXPECT_EQ(RoutedClose(bad), -1);
    EXPECT_EQ(RoutedTell(bad), ~std::uint64_t{0});
    EXPECT_EQ(RoutedSeek(bad, 0, 0), -1);
    EXPECT_EQ(RoutedRead(&c, 1, 1, bad), static_cast<std::size_t>(-1));
    EXPECT_EQ(RoutedEof(bad), -1);
    EXPECT_EQ(RoutedIdle(bad), -1);
  }
}

TEST_F(Routing, AtMost0x8000FilesAreOpenAtOnce) {
  WriteArchive("01.rvk5", {File("a", BytesOf("a"))});
  std::vector<StreamHandle> handles;
  // The slots are filled by alternating an archive entry with the archive file opened as a plain
  // file, so both kinds of handle count against the limit.
  for (int i = 0; i < kRoutedFileSlots; ++i) {
    handles.push_back(RoutedOpen(i % 2 ? u"01/a" : u"01.rvk5", 0, 1, 0));
    ASSERT_NE(handles.back(), 0u) << i;
  }
  // Logging goes to Log.txt in the working directory, where the refusal message is looked for.
  EnableKitLog(1);
  EXPECT_EQ(RoutedOpen(u"01/a", 0, 1, 0), 0u);
  const Bytes log = ReadFileBytes("Log.txt");
  const std::string text(log.begin(), log.end());
  EXPECT_NE(
      text.find(reinterpret_cast<const char*>(u8"同時に開けるファイルの数が限界を超えました")),
      std::string::npos);
  EXPECT_EQ(RoutedClose(handles[1234]), 0);
  // The freed slot is the one handed out next, and its handle value is the same as before.
  EXPECT_EQ(RoutedOpen(u"01/a", 0, 1, 0), handles[1234]);  // the freed slot again
  for (StreamHandle handle : handles) RoutedClose(handle);
}

TEST_F(Routing, A4096ArchiveTableClosesUnusedArchivesWhenFull) {
  std::vector<StreamHandle> held;
  // Writes one archive more than the table holds, each with a plain twin whose bytes differ so
  // that the reply shows which was read.
  for (int i = 0; i <= kOpenArchiveSlots; ++i) {
    const std::string name = "d" + std::to_string(i);
    WriteArchive(name + ".rvk5", {File("f", BytesOf(name))});
    WriteFileBytes(name + "/f", BytesOf("plain " + name));
  }
  for (int i = 0; i < kOpenArchiveSlots; ++i) {
    held.push_back(RoutedOpen(Wide("d" + std::to_string(i) + "/f").c_str(), 0, 1, 0));
    // Each archive stays in use while its handle is held.
    ASSERT_NE(RoutedFileArchive(held.back()), nullptr) << i;
  }
  EXPECT_EQ(OpenArchiveCount, kOpenArchiveSlots);
  const std::string last = "d" + std::to_string(kOpenArchiveSlots);
  // Every archive slot is still referenced, so the last archive cannot open and its plain twin is
  // read.
  EXPECT_EQ(ReadRouted(Wide(last + "/f")).content, BytesOf("plain " + last));  // no room
  EXPECT_EQ(ReadRouted(u"d7/f").content, BytesOf("d7"));  // an open one is still found
  RoutedClose(held[7]);
  // Once d7's only handle is closed its archive is unused and can be closed to make room; the
  // table stays full afterwards.
  EXPECT_EQ(ReadRouted(Wide(last + "/f")).content, BytesOf(last));
  EXPECT_EQ(OpenArchiveCount, kOpenArchiveSlots);
  for (StreamHandle handle : held) RoutedClose(handle);
}

}  // namespace
