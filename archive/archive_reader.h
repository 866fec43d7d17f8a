// The asset archive reader: the archive format and its lookup, the key and the unscrambling, the
// LZ decoder, files inside an archive, path routing, and the tables of open archives and open
// routed files.
//
// Archives are outside input. Every value read from one is checked before use: a malformed
// archive fails to open or reports no entry; nothing is read or written out of bounds and no
// walk can loop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "archive/routed_stream_set.h"
#include "platform/plain_file.h"

// ---- Refusals --------------------------------------------------------------------------------
// Every check that refuses a damaged archive, or a damaged part of one, reports here: the trace
// gets "archive <path> refused: <reason>", and the reason stays readable on the calling thread
// until the next refusal. A reason is a short fixed text that names the check.
struct ArchiveRecord;
bool RefuseArchive(const ArchiveRecord& record, const char* reason);  // answers false
const char* LastArchiveRefusal();  // "" when nothing was refused since the last forget
void ForgetArchiveRefusal();

// ---- Keys and scrambling ---------------------------------------------------------------------
inline constexpr std::size_t kArchiveKeyBytes = 12;
// Fills all 12 key bytes (before the derivation steps) when no key string is configured.
inline constexpr std::uint8_t kNoKeyStringFiller = 0x6B;
// The fallback key: 12 copies of this byte, used as the key itself.
inline constexpr std::uint8_t kFallbackKeyByte = 0xC5;
// The masks of the derivation steps for key bytes 2, 5, 9, 10 and 11.
inline constexpr std::uint8_t kArchiveKeyMasks[5] = {0x5A, 0xA7, 0x3E, 0x91, 0xD4};
// A key position of all ones means "the file's current position".
inline constexpr std::uint64_t kCurrentFilePosition = ~std::uint64_t{0};

struct ArchiveKey {
  std::uint8_t bytes[kArchiveKeyBytes];
};

// keyString: narrow text, or nullptr for none. An empty string counts as none.
void DeriveArchiveKey(const char* keyString, ArchiveKey* key);
void MakeFallbackArchiveKey(ArchiveKey* key);
// XORs size bytes in place; byte i uses key byte (position + i) mod 12. Scrambles and unscrambles.
void XorArchiveBytes(void* buffer, std::uint64_t size, std::uint64_t position,
                     const ArchiveKey& key);
// The same from one buffer into another that does not overlap it; from is read exactly once,
// within its size bytes.
void XorArchiveBytesInto(void* to, const void* from, std::uint64_t size, std::uint64_t position,
                         const ArchiveKey& key);
// Reads up to size bytes from the file's current position and unscrambles them at the key
// position (kCurrentFilePosition: the file position). Returns the bytes delivered.
std::uint64_t ReadArchiveBytes(void* destination, std::uint64_t size, std::uintptr_t file,
                               const ArchiveKey& key, std::uint64_t position);

// ---- LZ streams ------------------------------------------------------------------------------
//   offset size  field
//   0      u32   decoded size
//   4      u32   total size of the stream, this 9-byte header included
//   8      u8    escape byte E
//   9      ...   tokens: a byte other than E is a literal; E E is the literal E; E c [b] [d..]
//                is a match (see unscramble_and_lz.cpp)
inline constexpr std::uint32_t kLzHeaderBytes = 9;
inline constexpr std::uint32_t kLzMinMatch = 4;
inline constexpr std::uint32_t kLzMaxMatch = 8195;
inline constexpr std::uint32_t kLzMaxDistance = 1u << 24;
// The most output one token byte can stand for (a 3-byte token makes at most 8195 bytes).
inline constexpr std::uint64_t kLzMaxExpansion = 2732;

// Decodes the stream of streamBytes bytes into destination (destinationBytes available).
// With no destination answers the decoded size from the header. Otherwise answers the decoded
// size once exactly that many bytes were produced, or -1 for a stream that is truncated, reaches
// before the start of its output, overruns the destination or ends short of its decoded size.
std::int64_t LzDecode(const void* stream, std::uint64_t streamBytes, void* destination,
                      std::uint64_t destinationBytes);

// ---- Archive format --------------------------------------------------------------------------
inline constexpr std::uint16_t kArchiveMagic = 0x5844;  // "DX"
inline constexpr int kNewestArchiveVersion = 6;
inline constexpr std::uint64_t kDirectoryAttribute = 0x10;
inline constexpr std::uint64_t kNoParentDirectory = ~std::uint64_t{0};
inline constexpr int kArchiveHeaderMaxBytes = 48;
inline constexpr std::size_t kSearchKeyNameBytes = 1024;
inline constexpr std::size_t kPathUnits = 1536;  // UTF-16 working paths: 3072 bytes

// The record sizes of one version of the format.
struct ArchiveLayout {
  std::uint32_t headerBytes;           // 48 (6), 28 (4, 5), 24 (0 to 3)
  std::uint32_t fileEntryBytes;        // 64 (6), 44 (2 to 5), 40 (0, 1)
  std::uint32_t directoryRecordBytes;  // 32 (6), 16 (0 to 5)
  std::uint32_t wordBytes;             // 8 (6), 4 (0 to 5): entry offsets, directory words
  bool hasStoredSize;                  // versions 2 to 6 can compress
  bool keyedByOwnOffset;               // versions 5, 6: table and data keyed from their start
};
const ArchiveLayout& LayoutOfVersion(int version);  // version 0..6
// The name code page a header's field gives: one of the accepted pages, else 932.
int AcceptedNameCodePage(std::uint64_t stored);

struct ArchiveHeader {
  std::uint16_t magic;
  std::uint16_t version;
  std::uint32_t tableBlockSize;
  std::uint64_t dataAreaOffset;
  std::uint64_t tableBlockOffset;
  std::uint64_t fileTableOffset;       // low 32 bits of the stored field
  std::uint64_t directoryTableOffset;  // low 32 bits of the stored field
  std::uint64_t nameCodePage;
};

// The fields of one file-table entry the reader uses.
struct ArchiveEntryFields {
  std::uint64_t nameOffset;
  std::uint64_t attributes;
  std::uint64_t dataOffset;  // a directory: its record's offset in the directory table
  std::uint64_t uncompressedSize;
  std::uint64_t storedSize;  // kStoredPlain: the data is the plain bytes
  bool IsDirectory() const { return (attributes & kDirectoryAttribute) != 0; }
  bool IsCompressed() const;
};
inline constexpr std::uint64_t kStoredPlain = ~std::uint64_t{0};

struct ArchiveRecord {
  int is32BitLayout;
  int version;
  std::uint8_t headerCopy[kArchiveHeaderMaxBytes];  // the unscrambled header
  ArchiveHeader header;
  int effectiveCodePage;
  std::uintptr_t archiveFile;  // kept open until CloseArchive
  std::uint64_t fileSize;
  std::uint8_t* tableBlock;        // the unscrambled table block, header.tableBlockSize bytes
  std::uint64_t currentDirectory;  // offset of the current record in the directory table
  char16_t archivePath[kPathUnits];
  ArchiveKey key;
};

struct ArchiveSearchKey {
  std::uint8_t name[kSearchKeyNameBytes];  // upper-case name and 1 to 4 zero bytes
  std::uint16_t parity;
  std::uint16_t units;  // 0: a key that matches nothing (the element was too long)
};

// 0, or -1 when the file is not a readable archive. The record must be zeroed.
int OpenArchiveFile(ArchiveRecord* record, const char16_t* path, const char* keyString);
int CloseArchive(ArchiveRecord* record);
int MakeArchiveSearchKey(const ArchiveRecord* record, ArchiveSearchKey* key, const char* text,
                         int* length);
int ChangeArchiveDirectory(ArchiveRecord* record, const char* path, int restore,
                           ArchiveSearchKey* key);
int EnterArchiveDirectory(ArchiveRecord* record, const ArchiveSearchKey& key);
// The entry (inside the table block) of the file at path, or nullptr. Path in EffectiveCodePage.
const std::uint8_t* FindFileEntry64(ArchiveRecord* record, const char* path);
const std::uint8_t* FindFileEntry32(ArchiveRecord* record, const char* path);
ArchiveEntryFields ReadFileEntry(const ArchiveRecord& record, const std::uint8_t* entry);

// Every record starts empty, so one that a failed read leaves behind holds no stray values.
struct ArchiveDirectoryRecord {
  std::uint64_t parent = 0;  // record offset, kNoParentDirectory for the root
  std::uint64_t count = 0;
  std::uint64_t firstEntry = 0;  // offset of its first entry from the start of the table block
};
// Reads the directory record at offset (in the directory table); false unless the record and
// all of its entries lie inside the table block.
bool ReadArchiveDirectory(const ArchiveRecord& record, std::uint64_t offset,
                          ArchiveDirectoryRecord* out);

// The lookup's own search: the first entry of a directory (its record offset in the directory
// table) whose name record matches key and whose kind is the one wanted; nullptr for none.
const std::uint8_t* FindArchiveEntryIn(const ArchiveRecord& record, std::uint64_t directory,
                                       const ArchiveSearchKey& key, bool wantDirectory);
// Why a lookup by an entry's own stored name (storedBytes bytes, then a terminator) can never
// match its name record, as the lookup compares them; nullptr when it can.
const char* ArchiveNameFault(const ArchiveRecord& record, std::uint64_t nameOffset,
                             const char* storedName, std::size_t storedBytes);

// How the game's lookup reaches one entry of a listing.
inline constexpr std::uint64_t kNotShadowed = ~std::uint64_t{0};
struct ArchiveEntryReach {
  std::uint64_t index;       // the entry's place in the file table
  const char* fault;         // ArchiveNameFault: the lookup never finds it; nullptr otherwise
  std::uint64_t shadowedBy;  // an earlier entry of the same name and kind found in its place
};

// Visits every entry of the archive, a directory's entries in file-table order before its
// subdirectories', with its path from the root ('/' separators, names as stored with their letter
// case, in EffectiveCodePage) and how the lookup reaches it. The entries of a directory that the
// lookup cannot enter (a fault, or shadowed) are not visited. Answers false when the tables are
// inconsistent (a name or record outside the block, a directory met twice); the entries visited
// before that were reported.
using ArchiveEntryVisitor = void (*)(void* context, const char* path,
                                     const ArchiveEntryFields& entry,
                                     const ArchiveEntryReach& reach);
bool ForEachArchiveEntry(const ArchiveRecord& record, ArchiveEntryVisitor visit, void* context);

// ---- Files inside an archive -----------------------------------------------------------------
struct ArchiveStream {
  ArchiveRecord* archive;
  ArchiveEntryFields entry;
  std::uint8_t* decodedData;  // a compressed file, decoded whole at open
  bool compressed;
  std::uintptr_t ownFile;  // this stream's own handle on the archive file
  int atEnd;
  std::uint64_t position;
  std::uint64_t dataStart;  // file offset of the stored bytes
  PlainFileView view;       // stored bytes viewed in place for large reads; kept until passed
};
// Large reads of a stored file view the archive file this much at a time.
inline constexpr std::uint64_t kStoredViewBytes = 4u << 20;
inline constexpr std::uint64_t kViewedReadMinBytes = 256u << 10;

int OpenArchiveStream(ArchiveStream* stream, ArchiveRecord* record, const char* path,
                      int asyncFlag);
// Opens the file of an entry already found (by a lookup or by ForEachArchiveEntry); 0 or -1.
int OpenArchiveEntryStream(ArchiveStream* stream, ArchiveRecord* record,
                           const ArchiveEntryFields& entry);
std::uint64_t ReadArchiveStream(ArchiveStream* stream, void* destination, std::uint64_t length);
// 0, or -1 for an origin other than 0, 1 and 2 (the position is then unchanged).
int SeekArchiveStream(ArchiveStream* stream, std::int64_t offset, int origin);
std::uint64_t TellArchiveStream(const ArchiveStream* stream);
int EofArchiveStream(const ArchiveStream* stream);
int CloseArchiveStream(ArchiveStream* stream);

// ---- Open archives and routed files ----------------------------------------------------------
inline constexpr int kRoutedFileSlots = 0x8000;
inline constexpr int kOpenArchiveSlots = 4096;
inline constexpr StreamHandle kStreamHandleTag = 0xF0000000u;

struct ArchiveTableEntry {
  int refCount;
  ArchiveRecord record;
  char16_t lookupPath[kPathUnits];
  std::uint64_t lookupHash;  // of lookupPath, compared first
};

// Touched only under ArchiveLayerLock, or while the layer is set up or torn down.
// Writable by the layer's own files: the table of open archives is shared by its path routing
// and its routed files under the lock; no file outside archive/ writes it.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
extern ArchiveTableEntry* OpenArchiveTable[kOpenArchiveSlots];
extern int OpenArchiveCount;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

int CloseUnreferencedArchives();
// The archive a handle reads from; nullptr for a plain file or a bad handle.
const ArchiveRecord* RoutedFileArchive(StreamHandle handle);

StreamHandle RoutedOpen(const char16_t* path, int cacheFlag, int unused, int asyncFlag);
int RoutedClose(StreamHandle handle);
std::uint64_t RoutedTell(StreamHandle handle);
int RoutedSeek(StreamHandle handle, std::int64_t offset, int origin);
std::size_t RoutedRead(void* destination, std::uint32_t elementSize, std::uint32_t elementCount,
                       StreamHandle handle);
int RoutedEof(StreamHandle handle);
int RoutedIdle(StreamHandle handle);

// ---- Path routing ----------------------------------------------------------------------------
// 0 when an archive holds the path's folder: the index is filled (its RefCount raised) and the
// inner path written upper-cased in the archive's code page. -1 otherwise.
int RouteToArchive(const char16_t* path, int* archiveIndex, char* innerPath,
                   std::size_t innerPathBytes);
int AcquireArchive(const char16_t* archivePath, int slotHint);

// The layer's set-up, done by ArchiveLayerInit or by the first open (routed_stream_set.cpp).
void EnsureArchiveLayer();
void EnterArchiveLayerLock();
void LeaveArchiveLayerLock();
