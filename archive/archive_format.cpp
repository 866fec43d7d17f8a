// Opening an archive file and looking paths up in its tables. All numbers are little-endian.
//
// Header (version 6, 48 bytes)          Header (versions 0 to 5: 24 bytes, 28 in 4 and 5)
//   0  u16 magic 0x5844 ("DX")            0  u16 magic       4  u32 TableBlockSize
//   2  u16 version                        2  u16 version     8  u32 DataAreaOffset
//   4  u32 TableBlockSize                                    12 u32 TableBlockOffset
//   8  u64 DataAreaOffset                                    16 u32 FileTableOffset
//   16 u64 TableBlockOffset                                  20 u32 DirectoryTableOffset
//   24 u64 FileTableOffset (low 32 bits)                     24 u32 NameCodePage (4, 5 only;
//   32 u64 DirectoryTableOffset (low 32 bits)                       932 before)
//   40 u64 NameCodePage
//
// Table block (at TableBlockOffset): the name table at its start, the file table at
// FileTableOffset, the directory table at DirectoryTableOffset (both from the block's start).
//   name record   0 u16 Units, 2 u16 Parity, 4 Units*4 bytes upper-case name padded with 1 to 4
//                 zeros, then the name as stored, zero-terminated
//   file entry    v6 (64 bytes, u64): 0 NameOffset, 8 attributes, 16/24/32 times,
//                 40 DataOffset, 48 UncompressedSize, 56 StoredSize
//                 v2-5 (44 bytes): 0 u32 NameOffset, 4 u32 attributes, 8/16/24 u64 times,
//                 32 u32 DataOffset, 36 u32 UncompressedSize, 40 u32 StoredSize; v0-1: 40 bytes,
//                 no StoredSize. Attribute 0x10: a directory, whose DataOffset is its record's
//                 offset in the directory table. StoredSize all ones: stored plain.
//   directory     v6 32 bytes of u64, v0-5 16 bytes of u32: (unused), parent's record offset
//                 (all ones for the root), entry count, first entry's offset in the file table.
//                 The root is the record at offset 0.
//
// Checks made here: the header and the table block lie inside the file; the file and directory
// tables start inside the block; every directory record, entry range and name record is inside
// the block before it is read.
#include <cstring>

#include "archive/archive_reader.h"
#include "platform/kit.h"
#include "platform/plain_file.h"

namespace {

constexpr ArchiveLayout kLayouts[kNewestArchiveVersion + 1] = {
    {24, 40, 16, 4, false, false}, {24, 40, 16, 4, false, false}, {24, 44, 16, 4, true, false},
    {24, 44, 16, 4, true, false},  {28, 44, 16, 4, true, false},  {28, 44, 16, 4, true, true},
    {48, 64, 32, 8, true, true},
};

constexpr int kAcceptedCodePages[] = {932,  936,   949,   950,   1200, 1201,
                                      1252, 32764, 32766, 32767, 65001};

std::uint64_t LoadLittle(const std::uint8_t* p, unsigned bytes) {
  std::uint64_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return value;
}

const ArchiveLayout& LayoutOf(const ArchiveRecord& record) {
  return LayoutOfVersion(record.version);
}

thread_local const char* LastRefusal = "";

// True when [offset, offset + size) lies inside the table block.
bool InBlock(const ArchiveRecord& record, std::uint64_t offset, std::uint64_t size) {
  const std::uint64_t blockSize = record.header.tableBlockSize;
  return offset <= blockSize && size <= blockSize - offset;
}

}  // namespace

int AcceptedNameCodePage(std::uint64_t stored) {
  for (int page : kAcceptedCodePages)
    if (stored == static_cast<std::uint64_t>(page)) return page;
  return kCodePageShiftJis;
}

bool RefuseArchive(const ArchiveRecord& record, const char* reason) {
  LastRefusal = reason;
  char path[kPathUnits * 2 + 2] = "?";
  if (ConvertCodePage(record.archivePath, kCodePageUtf16, path, sizeof path, NarrowCodePage) < 0)
    std::strcpy(path, "?");
  Trace("archive %s refused: %s\n", path, reason);
  return false;
}

const char* LastArchiveRefusal() { return LastRefusal; }

void ForgetArchiveRefusal() { LastRefusal = ""; }

bool ReadArchiveDirectory(const ArchiveRecord& record, std::uint64_t offset,
                          ArchiveDirectoryRecord* out) {
  const ArchiveLayout& layout = LayoutOf(record);
  const std::uint64_t tableStart = record.header.directoryTableOffset;
  if (offset > record.header.tableBlockSize - tableStart ||
      !InBlock(record, tableStart + offset, layout.directoryRecordBytes))
    return RefuseArchive(record, "directory record outside the table block");
  const std::uint64_t at = tableStart + offset;
  const std::uint8_t* p = record.tableBlock + at;
  const unsigned w = layout.wordBytes;
  std::uint64_t parent = LoadLittle(p + w, w);
  if (w == 4 && parent == 0xFFFFFFFFu) parent = kNoParentDirectory;
  const std::uint64_t count = LoadLittle(p + 2 * w, w);
  const std::uint64_t first = LoadLittle(p + 3 * w, w);
  const std::uint64_t fileTable = record.header.fileTableOffset;
  if (first > record.header.tableBlockSize - fileTable)
    return RefuseArchive(record, "directory's first entry outside the table block");
  const std::uint64_t firstEntry = fileTable + first;
  if (count > (record.header.tableBlockSize - firstEntry) / layout.fileEntryBytes)
    return RefuseArchive(record, "directory's entries run past the table block");
  *out = {parent, count, firstEntry};
  return true;
}

namespace {

// How a name record compares with a search key, in the order the lookup tests it.
enum class NameCheck { Matches, NoKey, Units, Parity, Bytes, Outside };

NameCheck CompareName(const ArchiveRecord& record, std::uint64_t nameOffset,
                      const ArchiveSearchKey& key) {
  if (key.units == 0) return NameCheck::NoKey;
  if (!InBlock(record, nameOffset, 4)) {
    RefuseArchive(record, "name record outside the table block");
    return NameCheck::Outside;
  }
  const std::uint8_t* name = record.tableBlock + nameOffset;
  const std::uint64_t units = LoadLittle(name, 2);
  const std::uint64_t parity = LoadLittle(name + 2, 2);
  if (units != key.units) return NameCheck::Units;
  if (parity != key.parity) return NameCheck::Parity;
  if (!InBlock(record, nameOffset + 4, units * 4)) {
    RefuseArchive(record, "name runs past the table block");
    return NameCheck::Outside;
  }
  return std::memcmp(name + 4, key.name, units * 4) == 0 ? NameCheck::Matches : NameCheck::Bytes;
}

bool NameMatches(const ArchiveRecord& record, std::uint64_t nameOffset,
                 const ArchiveSearchKey& key) {
  return CompareName(record, nameOffset, key) == NameCheck::Matches;
}

}  // namespace

const std::uint8_t* FindArchiveEntryIn(const ArchiveRecord& record, std::uint64_t directory,
                                       const ArchiveSearchKey& key, bool wantDirectory) {
  ArchiveDirectoryRecord dir;
  if (!ReadArchiveDirectory(record, directory, &dir)) return nullptr;
  const std::uint32_t entryBytes = LayoutOf(record).fileEntryBytes;
  for (std::uint64_t i = 0; i < dir.count; ++i) {
    const std::uint8_t* entry = record.tableBlock + dir.firstEntry + i * entryBytes;
    const ArchiveEntryFields fields = ReadFileEntry(record, entry);
    if (fields.IsDirectory() != wantDirectory) continue;
    if (NameMatches(record, fields.nameOffset, key)) return entry;
  }
  return nullptr;
}

const char* ArchiveNameFault(const ArchiveRecord& record, std::uint64_t nameOffset,
                             const char* storedName, std::size_t storedBytes) {
  ArchiveSearchKey key{};
  int length = 0;
  MakeArchiveSearchKey(&record, &key, storedName, &length);
  if (key.units != 0 && static_cast<std::size_t>(length) < storedBytes)
    return "name holds a separator";
  switch (CompareName(record, nameOffset, key)) {
    case NameCheck::Matches:
      return nullptr;
    case NameCheck::NoKey:
      return "name too long to be looked up";
    case NameCheck::Units:
      return InBlock(record, nameOffset, 2) && LoadLittle(record.tableBlock + nameOffset, 2) == 0
                 ? "name of 0 units"
                 : "name's unit count does not fit the name";
    case NameCheck::Parity:
      return "name's parity is wrong";
    case NameCheck::Bytes:
      return "upper-case name differs from the name";
    case NameCheck::Outside:
      break;
  }
  return "name record outside the table block";
}

namespace {

bool IsSeparatorCode(unsigned code) { return code == '\\' || code == '/'; }

// The first character of text and its width; a width of 0 means the terminator.
unsigned PeekChar(const ArchiveRecord& record, const char* text, int* width) {
  return ReadCharCode(text, record.effectiveCodePage, width);
}

bool HasSeparator(const ArchiveRecord& record, const char* path) {
  for (;;) {
    int width = 0;
    const unsigned code = PeekChar(record, path, &width);
    if (width <= 0) return false;
    if (IsSeparatorCode(code)) return true;
    path += width;
  }
}

bool IsWholePath(const ArchiveRecord& record, const char* path, const char* ascii) {
  for (; *ascii != 0; ++ascii) {
    int width = 0;
    if (PeekChar(record, path, &width) != static_cast<unsigned char>(*ascii) || width <= 0)
      return false;
    path += width;
  }
  int width = 0;
  PeekChar(record, path, &width);
  return width == 0;
}

enum class Walk { Done, FailedAtLast, FailedBefore };

// Enters every element of a path that has separators; the last element's key is handed back.
Walk WalkPath(ArchiveRecord* record, const char* path, int restore, ArchiveSearchKey* keyOut) {
  const std::uint64_t start = record->currentDirectory;
  ArchiveSearchKey key{};
  for (const char* p = path;;) {
    int width = 0;
    const unsigned code = PeekChar(*record, p, &width);
    if (width == 0) break;  // ended after a separator: the element before it was the last
    if (IsSeparatorCode(code)) {
      record->currentDirectory = 0;  // an empty element: the root
      p += width;
      continue;
    }
    int length = 0;
    MakeArchiveSearchKey(record, &key, p, &length);
    const char* after = p + length;
    int sepWidth = 0;
    PeekChar(*record, after, &sepWidth);
    bool last = sepWidth == 0;
    if (!last) {
      int endWidth = 0;
      PeekChar(*record, after + sepWidth, &endWidth);
      last = endWidth == 0;
    }
    if (EnterArchiveDirectory(record, key) != 0) {
      if (restore == 1) record->currentDirectory = start;
      if (keyOut != nullptr) *keyOut = key;
      return last ? Walk::FailedAtLast : Walk::FailedBefore;
    }
    if (last) break;
    p = after + sepWidth;
  }
  if (keyOut != nullptr) *keyOut = key;
  return Walk::Done;
}

const std::uint8_t* FindFileEntry(ArchiveRecord* record, const char* path) {
  if (record == nullptr || record->tableBlock == nullptr || path == nullptr) return nullptr;
  const std::uint64_t saved = record->currentDirectory;
  const std::uint8_t* found = nullptr;
  ArchiveSearchKey key{};
  if (!HasSeparator(*record, path)) {
    MakeArchiveSearchKey(record, &key, path, nullptr);
    found = FindArchiveEntryIn(*record, record->currentDirectory, key, false);
  } else if (WalkPath(record, path, 0, &key) == Walk::FailedAtLast) {
    found = FindArchiveEntryIn(*record, record->currentDirectory, key, false);
  }
  record->currentDirectory = saved;
  return found;
}

// Refuses the archive being opened and leaves the record zeroed; answers -1.
int FailOpen(ArchiveRecord* record, const char* reason) {
  RefuseArchive(*record, reason);
  if (record->archiveFile != 0) PlainClose(record->archiveFile);
  KitFree(record->tableBlock);
  std::memset(record, 0, sizeof *record);
  return -1;
}

void CopyPath(char16_t* destination, const char16_t* source) {
  std::size_t i = 0;
  for (; source[i] != 0 && i + 1 < kPathUnits; ++i) destination[i] = source[i];
  destination[i] = 0;
}

// Reads bytes 0 to 3 and checks the magic, with the derived key and then the fallback key.
bool ReadMagic(ArchiveRecord* record) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {
      MakeFallbackArchiveKey(&record->key);
      PlainSeek(record->archiveFile, 0, 0);
    }
    if (ReadArchiveBytes(record->headerCopy, 4, record->archiveFile, record->key, 0) == 4 &&
        LoadLittle(record->headerCopy, 2) == kArchiveMagic)
      return true;
  }
  return false;
}

void ParseHeader(ArchiveRecord* record) {
  const std::uint8_t* h = record->headerCopy;
  ArchiveHeader& header = record->header;
  header.magic = static_cast<std::uint16_t>(LoadLittle(h, 2));
  header.version = static_cast<std::uint16_t>(LoadLittle(h + 2, 2));
  header.tableBlockSize = static_cast<std::uint32_t>(LoadLittle(h + 4, 4));
  const unsigned w = record->is32BitLayout ? 4 : 8;
  header.dataAreaOffset = LoadLittle(h + 8, w);
  header.tableBlockOffset = LoadLittle(h + 8 + w, w);
  header.fileTableOffset = LoadLittle(h + 8 + 2 * w, 4);
  header.directoryTableOffset = LoadLittle(h + 8 + 3 * w, 4);
  if (record->version <= 3) {
    header.nameCodePage = kCodePageShiftJis;
  } else {
    header.nameCodePage = LoadLittle(h + 8 + 4 * w, w);
  }
}

// The first header field that points outside the file or the table block, or nullptr.
const char* HeaderMisfit(const ArchiveRecord& record) {
  const ArchiveHeader& h = record.header;
  const std::uint64_t size = record.fileSize;
  if (h.tableBlockOffset > size || h.tableBlockSize > size - h.tableBlockOffset)
    return "table block outside the file";
  if (h.dataAreaOffset > size) return "data area outside the file";
  if (h.fileTableOffset > h.tableBlockSize) return "file table outside the table block";
  const std::uint32_t directoryBytes = LayoutOf(record).directoryRecordBytes;
  if (h.directoryTableOffset > h.tableBlockSize ||
      directoryBytes > h.tableBlockSize - h.directoryTableOffset)
    return "directory table outside the table block";
  return nullptr;
}

}  // namespace

const ArchiveLayout& LayoutOfVersion(int version) {
  if (version < 0 || version > kNewestArchiveVersion) version = kNewestArchiveVersion;
  return kLayouts[version];
}

bool ArchiveEntryFields::IsCompressed() const { return storedSize != kStoredPlain; }

ArchiveEntryFields ReadFileEntry(const ArchiveRecord& record, const std::uint8_t* entry) {
  ArchiveEntryFields f{};
  if (!record.is32BitLayout) {
    f.nameOffset = LoadLittle(entry, 8);
    f.attributes = LoadLittle(entry + 8, 8);
    f.dataOffset = LoadLittle(entry + 40, 8);
    f.uncompressedSize = LoadLittle(entry + 48, 8);
    f.storedSize = LoadLittle(entry + 56, 8);
    return f;
  }
  f.nameOffset = LoadLittle(entry, 4);
  f.attributes = LoadLittle(entry + 4, 4);
  f.dataOffset = LoadLittle(entry + 32, 4);
  f.uncompressedSize = LoadLittle(entry + 36, 4);
  f.storedSize = kStoredPlain;
  if (LayoutOf(record).hasStoredSize) {
    const std::uint64_t stored = LoadLittle(entry + 40, 4);
    if (stored != 0xFFFFFFFFu) f.storedSize = stored;
  }
  return f;
}

int OpenArchiveFile(ArchiveRecord* record, const char16_t* path, const char* keyString) {
  if (record == nullptr || path == nullptr) return -1;
  std::memset(record->headerCopy, 0, sizeof record->headerCopy);
  record->archiveFile = PlainOpen(path, 0, 1, 0);
  if (record->archiveFile == 0) return -1;
  CopyPath(record->archivePath, path);
  if (PlainSeek(record->archiveFile, 0, 2) != 0) return FailOpen(record, "size unknown");
  record->fileSize = PlainTell(record->archiveFile);
  PlainSeek(record->archiveFile, 0, 0);

  DeriveArchiveKey(keyString, &record->key);
  if (!ReadMagic(record)) return FailOpen(record, "magic wrong with both keys");
  const int version = static_cast<int>(LoadLittle(record->headerCopy + 2, 2));
  if (version > kNewestArchiveVersion) return FailOpen(record, "version above 6");
  record->version = version;
  record->is32BitLayout = version == 6 ? 0 : 1;
  const ArchiveLayout& layout = LayoutOfVersion(version);
  const std::uint64_t rest = layout.headerBytes - 4;
  if (ReadArchiveBytes(record->headerCopy + 4, rest, record->archiveFile, record->key, 4) != rest)
    return FailOpen(record, "header cut short");
  ParseHeader(record);
  record->effectiveCodePage = AcceptedNameCodePage(record->header.nameCodePage);
  if (const char* misfit = HeaderMisfit(*record)) return FailOpen(record, misfit);

  const std::uint64_t blockSize = record->header.tableBlockSize;
  record->tableBlock = static_cast<std::uint8_t*>(KitAlloc(blockSize, __FILE__, __LINE__));
  if (record->tableBlock == nullptr) return FailOpen(record, "no memory for the table block");
  const std::uint64_t blockOffset = record->header.tableBlockOffset;
  const std::uint64_t keyPosition = layout.keyedByOwnOffset ? 0 : blockOffset;
  if (PlainSeek(record->archiveFile, static_cast<std::int64_t>(blockOffset), 0) != 0 ||
      PlainTell(record->archiveFile) != blockOffset ||
      ReadArchiveBytes(record->tableBlock, blockSize, record->archiveFile, record->key,
                       keyPosition) != blockSize)
    return FailOpen(record, "table block cut short");
  record->currentDirectory = 0;
  return 0;
}

int CloseArchive(ArchiveRecord* record) {
  if (record == nullptr || record->archiveFile == 0) return 0;
  PlainClose(record->archiveFile);
  KitFree(record->tableBlock);
  std::memset(record, 0, sizeof *record);
  return 0;
}

int MakeArchiveSearchKey(const ArchiveRecord* record, ArchiveSearchKey* key, const char* text,
                         int* length) {
  std::memset(key, 0, sizeof *key);
  std::size_t written = 0;
  std::uint16_t parity = 0;
  bool tooLong = false;
  const char* p = text;
  for (;;) {
    int width = 0;
    const unsigned code = ReadCharCode(p, record->effectiveCodePage, &width);
    if (width <= 0 || IsSeparatorCode(code)) break;
    std::uint8_t bytes[8];
    int count = width;
    if (code >= 'a' && code <= 'z') {
      count = WriteCharCode(bytes, UpperCaseAscii(code), record->effectiveCodePage);
    } else {
      std::memcpy(bytes, p, static_cast<std::size_t>(width));  // byte for byte
    }
    // Room must stay for at least one zero byte of padding.
    if (written + static_cast<std::size_t>(count) >= kSearchKeyNameBytes) tooLong = true;
    if (!tooLong) {
      for (int i = 0; i < count; ++i) {
        key->name[written + i] = bytes[i];
        parity = static_cast<std::uint16_t>(parity + bytes[i]);
      }
      written += static_cast<std::size_t>(count);
    }
    p += width;
  }
  if (length != nullptr) *length = static_cast<int>(p - text);
  if (tooLong) {
    std::memset(key, 0, sizeof *key);  // units 0: matches nothing
    return -1;
  }
  key->parity = parity;
  key->units = static_cast<std::uint16_t>(((written + 4) & ~std::size_t{3}) / 4);
  return 0;
}

int EnterArchiveDirectory(ArchiveRecord* record, const ArchiveSearchKey& key) {
  const std::uint8_t* entry = FindArchiveEntryIn(*record, record->currentDirectory, key, true);
  if (entry == nullptr) return -1;
  const std::uint64_t target = ReadFileEntry(*record, entry).dataOffset;
  ArchiveDirectoryRecord dir;
  if (!ReadArchiveDirectory(*record, target, &dir)) return -1;
  record->currentDirectory = target;
  return 0;
}

int ChangeArchiveDirectory(ArchiveRecord* record, const char* path, int restore,
                           ArchiveSearchKey* key) {
  if (record == nullptr || record->tableBlock == nullptr || path == nullptr) return -1;
  if (IsWholePath(*record, path, ".")) return 0;
  if (IsWholePath(*record, path, "\\") || IsWholePath(*record, path, "/")) {
    record->currentDirectory = 0;
    return 0;
  }
  if (IsWholePath(*record, path, "..")) {
    ArchiveDirectoryRecord dir;
    ArchiveDirectoryRecord parent;
    if (!ReadArchiveDirectory(*record, record->currentDirectory, &dir) ||
        dir.parent == kNoParentDirectory || !ReadArchiveDirectory(*record, dir.parent, &parent))
      return -1;
    record->currentDirectory = dir.parent;
    return 0;
  }
  if (!HasSeparator(*record, path)) {
    ArchiveSearchKey local{};
    MakeArchiveSearchKey(record, &local, path, nullptr);
    if (key != nullptr) *key = local;
    return EnterArchiveDirectory(record, local);
  }
  return WalkPath(record, path, restore, key) == Walk::Done ? 0 : -1;
}

const std::uint8_t* FindFileEntry64(ArchiveRecord* record, const char* path) {
  return FindFileEntry(record, path);
}

const std::uint8_t* FindFileEntry32(ArchiveRecord* record, const char* path) {
  return FindFileEntry(record, path);
}
