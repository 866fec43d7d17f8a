// The stream table, its default sets, the configuration entry points, the layer's set-up and
// the full-path builder.
#include "archive_test_support.h"

namespace {

bool HoldsRoutedSet() {
  // Only the open and read slots are compared, as a sample that tells the routed set from the
  // plain one.
  return TheStreamTable.open == RoutedOpen && TheStreamTable.read == RoutedRead;
}
bool HoldsPlainSet() {
  return TheStreamTable.open == PlainOpen && TheStreamTable.read == PlainRead;
}

// The table is expected to hold the routed set, with archives switched on, before any set-up call
// is made.
TEST(StreamTable, HoldsTheRoutedSetFromProgramLoad) {
  EXPECT_TRUE(HoldsRoutedSet());
  EXPECT_EQ(IsDefaultStreamTable(), 1);
  EXPECT_EQ(ArchivesOff, 0);
}

// Each switch answers 0, whether or not it changes anything. Replacing the table with nullptr
// answers 0 and leaves the routed set in place.
TEST(StreamTable, SwitchingArchivesSwapsTheDefaultSet) {
  EXPECT_EQ(SetArchivesEnabled(1), 0);  // already on: nothing changes
  EXPECT_TRUE(HoldsRoutedSet());
  EXPECT_EQ(SetArchivesEnabled(0), 0);
  EXPECT_TRUE(HoldsPlainSet());
  EXPECT_EQ(IsDefaultStreamTable(), 1);
  EXPECT_EQ(SetArchivesEnabled(0), 0);
  EXPECT_TRUE(HoldsPlainSet());
  EXPECT_EQ(SetArchivesEnabled(1), 0);
  EXPECT_TRUE(HoldsRoutedSet());
  EXPECT_EQ(ReplaceStreamTable(nullptr), 0);
  EXPECT_TRUE(HoldsRoutedSet());
}

// The idle slot is left out of the comparison against the default set, but a changed seek slot
// makes the table non-default.
TEST(StreamTable, OnlyTheIdleSlotMayDifferFromTheDefault) {
  TheStreamTable.idle = PlainIdle;
  EXPECT_EQ(IsDefaultStreamTable(), 1);
  TheStreamTable.seek = PlainSeek;
  EXPECT_EQ(IsDefaultStreamTable(), 0);
  // A table that is not a default set is left alone; only the choice changes.
  SetArchivesEnabled(0);
  EXPECT_EQ(ArchivesOff, 1);
  EXPECT_EQ(TheStreamTable.open, RoutedOpen);
  EXPECT_EQ(TheStreamTable.seek, PlainSeek);
}

// An extension of up to 63 units is stored as given. One of 64 units, or an empty one, leaves
// length 0 and an empty string. Every case answers 0.
TEST(ArchiveConfiguration, ExtensionLengthLimits) {
  struct Case {
    std::u16string text;
    int length;
  } cases[] = {
      {u"rvk5", 4},
      {std::u16string(63, u'e'), 63},
      {std::u16string(64, u'e'), 0},
      {u"", 0},
  };
  for (const Case& c : cases) {
    // Storing "old" first shows that a refused extension clears the previous value rather than
    // keeping it: the 64-unit case ends empty, not "old".
    StoreArchiveExtension(u"old");
    EXPECT_EQ(StoreArchiveExtension(c.text.c_str()), 0);
    EXPECT_EQ(ArchiveExtensionLength, c.length) << c.text.size();
    EXPECT_EQ(std::u16string(ArchiveExtension), c.length == 0 ? u"" : c.text);
  }
  EXPECT_EQ(SetArchiveFileExtension("rvk5"), 0);
  EXPECT_EQ(std::u16string(ArchiveExtension), u"rvk5");  // letter case kept
}

// The key is cut at twelve bytes without regard to character boundaries. A null key leaves
// ArchiveKeySet at 0 with an empty string, while an empty key sets it to 1.
TEST(ArchiveConfiguration, KeyStringIsCutAtTwelveBytes) {
  struct Case {
    const char* text;
    int set;
    std::string stored;
  } cases[] = {
      {"123456789012", 1, "123456789012"},
      {"1234567890123", 1, "123456789012"},
      {"12345678901黒", 1, "12345678901\x8D"},  // a double-byte character cut in two
      {"", 1, ""},
      {nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetArchiveKey(c.text), 0);
    EXPECT_EQ(ArchiveKeySet, c.set);
    EXPECT_EQ(std::string(ArchiveKeyString), c.stored);
  }
}

TEST(ArchiveLayer, InitAndTerminateOnlyOnce) {
  EXPECT_EQ(ArchiveLayerInit(), 0);
  // A second init, and likewise a second terminate, answers -1 and leaves the state alone.
  EXPECT_EQ(ArchiveLayerInit(), -1);
  EXPECT_EQ(ArchiveLayerTerminate(), 0);
  EXPECT_EQ(ArchiveLayerTerminate(), -1);
  // An open before set-up sets the layer up itself; a later init then answers -1.
  TempWorkDir dir;
  WriteFileBytes("a.txt", BytesOf("a"));
  // This open happens with the layer terminated, yet it succeeds and leaves the layer set up,
  // which is why the init that follows answers -1.
  const StreamHandle file = RoutedOpen(u"a.txt", 0, 1, 0);
  EXPECT_NE(file, 0u);
  EXPECT_EQ(ArchiveLayerInit(), -1);
  EXPECT_EQ(RoutedClose(file), 0);
}

TEST(RoutedDirectorySlots, ChangeAndReadTheCurrentDirectory) {
  TempWorkDir dir;
  std::filesystem::create_directory("sub");
  EXPECT_EQ(RoutedChangeDir(Wide(dir.Path() / "sub").c_str()), 0);
  char16_t now[1536];
  // The size is given in bytes: sizeof now is 1536 * 2 = 3072.
  EXPECT_EQ(RoutedGetDirSized(now, sizeof now), 0);
  EXPECT_EQ(std::u16string(now), Wide(dir.Path() / "sub"));
  // A change to a directory that does not exist still answers 0 but leaves the current directory
  // where it was.
  EXPECT_EQ(RoutedChangeDir(u"/no/such/folder"), 0);  // ignored
  EXPECT_EQ(RoutedGetDir(now), 0);
  EXPECT_EQ(std::u16string(now), Wide(dir.Path() / "sub"));
}

// Backslashes count as separators, doubled separators and "." elements collapse, a leading
// separator drops the base, and a trailing one is removed. For example, base "/game" with "../.."
// pops "game" and keeps the final "..", giving "/..", while "../../" pops twice, stops at the root
// and gives "/".
TEST(BuildFullPath, MakesPosixFullPaths) {
  struct Case {
    const char16_t* base;
    const char16_t* source;
    const char16_t* full;
  } cases[] = {
      {u"/game", u"./01/x.png", u"/game/01/x.png"},
      {u"/game", u"a//b/./c", u"/game/a/b/c"},
      {u"/game", u"a\\..", u"/game/a/.."},  // a final ".." stays
      {u"/game", u"a/.", u"/game/a/."},
      {u"/game/", u"./01/../02/b.png", u"/game/02/b.png"},
      {u"/A", u"../../../x", u"/x"},  // never above the root
      {u"/game", u"\\x.png", u"/x.png"},
      {u"/game", u"/x.png", u"/x.png"},
      {u"/game", u"C:x/y", u"/game/C:x/y"},  // no drives
      {u"/game", u"//SRV/SH/x", u"/SRV/SH/x"},
      {u"/game", u"01\\A.PNG", u"/game/01/A.PNG"},
      {u"/game", u"sub/", u"/game/sub"},
      {u"/game", u"", u"/game"},
      {u"/", u"x", u"/x"},
      {u"/", u"..", u"/.."},
      {u"/game", u"../..", u"/.."},
      {u"/game", u"../../", u"/"},
  };
  for (const Case& c : cases) {
    char16_t out[kPathUnits];
    EXPECT_EQ(BuildFullPath(c.source, out, sizeof out, c.base), 0);
    EXPECT_EQ(std::u16string(out), std::u16string(c.full));
  }
}

TEST(BuildFullPath, UsesTheCurrentDirectoryAndRefusesWhatDoesNotFit) {
  TempWorkDir dir;
  char16_t out[kPathUnits];
  // A nullptr base means the current directory, which here is the temporary directory.
  EXPECT_EQ(BuildFullPath(u"./01/x.png", out, sizeof out, nullptr), 0);
  EXPECT_EQ(std::u16string(out), Wide(dir.Path() / "01" / "x.png"));
  char16_t small[8];
  // "/abcdefgh" needs 9 units plus a terminator, 10 in all, against the 8 available, so the call
  // answers -1 and leaves an empty string.
  EXPECT_EQ(BuildFullPath(u"abcdefgh", small, sizeof small, u"/"), -1);
  EXPECT_EQ(small[0], 0);
  // A single element as long as the whole buffer can never fit, whatever the base.
  const std::u16string longElement(kPathUnits, u'e');
  EXPECT_EQ(BuildFullPath(longElement.c_str(), out, sizeof out, u"/"), -1);
}

}  // namespace
