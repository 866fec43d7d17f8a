// The routed set's file operations: an open looks for the path in an archive first and falls
// back to the plain file; the caller gets one kind of handle either way. Also the table of open
// archives with their reference counts.
//
// A handle is its RoutedFileTable slot with the top four bits set; only the low 28 bits are read.
// Opens and closes run under ArchiveLayerLock. Reads, seeks, tells and eof tests take no lock:
// a handle is used by one caller at a time, and each file inside an archive reads through its
// own handle on the archive file.
#include <atomic>
#include <cstring>

#include "archive/archive_reader.h"
#include "platform/kit.h"
#include "platform/plain_file.h"

namespace {

struct RoutedFile {
  int inArchive;
  std::uintptr_t plainHandle;
  int archiveIndex;
  ArchiveStream stream;
};

// Slots are written under the lock and read without it by the handle's own caller.
std::atomic<RoutedFile*> RoutedFileTable[kRoutedFileSlots];
int RoutedFileCount = 0;

constexpr std::uint64_t kBadPosition = ~std::uint64_t{0};

RoutedFile* FileOf(StreamHandle handle) {
  const std::uint64_t slot = handle & 0x0FFFFFFFu;
  if (slot >= static_cast<std::uint64_t>(kRoutedFileSlots)) return nullptr;
  return RoutedFileTable[slot].load(std::memory_order_acquire);
}

// No slot below this one is empty, so the scan for the lowest empty slot starts here.
int FirstMaybeEmptySlot = 0;

int LowestEmptySlot() {
  for (int slot = FirstMaybeEmptySlot; slot < kRoutedFileSlots; ++slot)
    if (RoutedFileTable[slot].load(std::memory_order_relaxed) == nullptr) return slot;
  return -1;
}

void ReleaseArchiveReference(int archiveIndex) {
  if (archiveIndex < 0 || archiveIndex >= kOpenArchiveSlots) return;
  ArchiveTableEntry* entry = OpenArchiveTable[archiveIndex];
  if (entry != nullptr && entry->refCount > 0) --entry->refCount;
}

// Opens the path inside the archive that holds its folder, if one does.
bool OpenInArchive(RoutedFile* file, const char16_t* path, int asyncFlag) {
  char innerPath[1536];
  if (RouteToArchive(path, &file->archiveIndex, innerPath, sizeof innerPath) != 0) return false;
  ArchiveTableEntry* entry = OpenArchiveTable[file->archiveIndex];
  if (OpenArchiveStream(&file->stream, &entry->record, innerPath, asyncFlag) == 0) return true;
  ReleaseArchiveReference(file->archiveIndex);
  return false;
}

}  // namespace

ArchiveTableEntry* OpenArchiveTable[kOpenArchiveSlots];
int OpenArchiveCount = 0;

int CloseUnreferencedArchives() {
  const int occupied = OpenArchiveCount;
  int met = 0;
  for (int slot = 0; slot < kOpenArchiveSlots && met < occupied; ++slot) {
    ArchiveTableEntry* entry = OpenArchiveTable[slot];
    if (entry == nullptr) continue;
    ++met;
    if (entry->refCount >= 1) continue;
    CloseArchive(&entry->record);
    KitFree(entry);
    OpenArchiveTable[slot] = nullptr;
    --OpenArchiveCount;
  }
  return met;
}

StreamHandle RoutedOpen(const char16_t* path, int cacheFlag, int unused, int asyncFlag) {
  (void)unused;
  if (path == nullptr) return 0;
  EnsureArchiveLayer();
  EnterArchiveLayerLock();
  if (RoutedFileCount == kRoutedFileSlots) {
    LeaveArchiveLayerLock();
    KitLogText("同時に開けるファイルの数が限界を超えました\n");
    return 0;
  }
  const int slot = LowestEmptySlot();
  auto* file = static_cast<RoutedFile*>(KitAlloc(sizeof(RoutedFile), __FILE__, __LINE__));
  if (file == nullptr || slot < 0) {
    KitFree(file);
    LeaveArchiveLayerLock();
    KitLogText("ファイルの情報を格納するメモリの確保に失敗しました\n");
    return 0;
  }
  std::memset(file, 0, sizeof *file);
  file->archiveIndex = -1;
  // The archive is always tried first: a file both in an archive and on disk is read from the
  // archive.
  if (OpenInArchive(file, path, asyncFlag)) {
    file->inArchive = 1;
  } else {
    file->plainHandle = PlainOpen(path, cacheFlag, 1, asyncFlag);
    if (file->plainHandle == 0) {
      KitFree(file);
      LeaveArchiveLayerLock();
      return 0;
    }
  }
  RoutedFileTable[slot].store(file, std::memory_order_release);
  FirstMaybeEmptySlot = slot + 1;
  ++RoutedFileCount;
  LeaveArchiveLayerLock();
  return static_cast<StreamHandle>(slot) | kStreamHandleTag;
}

int RoutedClose(StreamHandle handle) {
  const std::uint64_t slot = handle & 0x0FFFFFFFu;
  if (slot >= static_cast<std::uint64_t>(kRoutedFileSlots)) return -1;
  EnsureArchiveLayer();
  EnterArchiveLayerLock();
  RoutedFile* file = RoutedFileTable[slot].load(std::memory_order_relaxed);
  if (file == nullptr) {
    LeaveArchiveLayerLock();
    return -1;
  }
  if (file->inArchive == 1) {
    ReleaseArchiveReference(file->archiveIndex);  // the archive itself stays open
    CloseArchiveStream(&file->stream);
  } else {
    PlainClose(file->plainHandle);
  }
  KitFree(file);
  RoutedFileTable[slot].store(nullptr, std::memory_order_release);
  if (static_cast<int>(slot) < FirstMaybeEmptySlot) FirstMaybeEmptySlot = static_cast<int>(slot);
  --RoutedFileCount;
  LeaveArchiveLayerLock();
  return 0;
}

std::size_t RoutedRead(void* destination, std::uint32_t elementSize, std::uint32_t elementCount,
                       StreamHandle handle) {
  RoutedFile* file = FileOf(handle);
  if (file == nullptr) return static_cast<std::size_t>(-1);
  if (file->inArchive == 0)
    return PlainRead(destination, elementSize, elementCount, file->plainHandle);
  if (elementSize == 0) return 0;
  // A trailing part of an element is delivered and consumed but not counted.
  const std::uint64_t wanted = static_cast<std::uint64_t>(elementSize) * elementCount;
  return static_cast<std::size_t>(ReadArchiveStream(&file->stream, destination, wanted) /
                                  elementSize);
}

int RoutedSeek(StreamHandle handle, std::int64_t offset, int origin) {
  RoutedFile* file = FileOf(handle);
  if (file == nullptr) return -1;
  if (file->inArchive == 0) return PlainSeek(file->plainHandle, offset, origin) == 0 ? 0 : -1;
  return SeekArchiveStream(&file->stream, offset, origin);
}

std::uint64_t RoutedTell(StreamHandle handle) {
  RoutedFile* file = FileOf(handle);
  if (file == nullptr) return kBadPosition;
  if (file->inArchive == 0) return PlainTell(file->plainHandle);
  return TellArchiveStream(&file->stream);
}

int RoutedEof(StreamHandle handle) {
  RoutedFile* file = FileOf(handle);
  if (file == nullptr) return -1;
  if (file->inArchive == 0) return PlainEof(file->plainHandle);
  return EofArchiveStream(&file->stream);
}

int RoutedIdle(StreamHandle handle) {
  RoutedFile* file = FileOf(handle);
  if (file == nullptr) return -1;
  if (file->inArchive == 0) return PlainIdle(file->plainHandle);
  return 1;  // reads inside an archive finish before they return
}

const ArchiveRecord* RoutedFileArchive(StreamHandle handle) {
  RoutedFile* file = FileOf(handle);
  if (file == nullptr || file->inArchive == 0) return nullptr;
  return file->stream.archive;
}
