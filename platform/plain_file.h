// The kit's plain read-only file operations: the stream table's plain set, and what the archive
// reader uses to read archive files. Paths are UTF-16; handles are pointer-sized, 0 on failure.
#pragma once

#include <cstddef>
#include <cstdint>

struct KitFindData {
  char16_t name[260];
  std::uint64_t size;
  int isDirectory;
};

std::uintptr_t PlainOpen(const char16_t* path, int cacheFlag, int unused, int asyncFlag);
int PlainClose(std::uintptr_t handle);
std::uint64_t PlainTell(std::uintptr_t handle);
int PlainSeek(std::uintptr_t handle, std::int64_t offset, int origin);
// Where a seek of offset from origin (0 start, 1 position, 2 end) lands in a file of size bytes,
// clamped to 0..size. False, with target untouched, for any other origin. Plain files and files
// inside archives seek through this one rule.
bool ClampedSeekTarget(std::uint64_t position, std::uint64_t size, std::int64_t offset, int origin,
                       std::uint64_t* target);
std::size_t PlainRead(void* destination, std::uint32_t elementSize, std::uint32_t elementCount,
                      std::uintptr_t handle);
// How many bytes further on a read of size bytes at the file's position should land for the
// kernel to copy it at full speed: 0, or a small shift well below size. A caller that makes a
// pass over the bytes anyway can read there and shift them back in that pass.
std::size_t PlainReadShift(const void* destination, std::uint64_t size, std::uintptr_t handle);
int PlainEof(std::uintptr_t handle);

// A read-only view of bytes of a plain file, mapped from the page cache: a reader that makes a
// pass over the bytes anyway reads them from there in that pass, where a read would copy them
// first. Only the pages it touches are faulted in, and they count in the resident set until the
// view is let go. The view holds no reference to the handle.
struct PlainFileView {
  const std::uint8_t* bytes;  // the byte at offset; nullptr: no view
  std::uint64_t offset;       // file offset of the first viewed byte
  std::uint64_t size;
  void* mapping;  // the pages as mapped
  std::size_t mappedBytes;
};
// Views size bytes from offset; false, with view empty, when the file no longer holds them all
// (touching a page past the end of a file kills the process) or the system cannot map it.
bool MapPlainFile(std::uintptr_t handle, std::uint64_t offset, std::uint64_t size,
                  PlainFileView* view);
void UnmapPlainFile(PlainFileView* view);  // an empty view is left as it is
// True while the file still holds every byte of the view: it may be read another time.
bool PlainFileViewIntact(std::uintptr_t handle, const PlainFileView& view);
int PlainIdle(std::uintptr_t handle);
int PlainChangeDir(const char16_t* path);
int PlainGetDir(char16_t* destination);
int PlainGetDirSized(char16_t* destination, std::size_t sizeInBytes);
std::intptr_t PlainFindFirst(const char16_t* pattern, KitFindData* info);
int PlainFindNext(std::intptr_t search, KitFindData* info);
int PlainFindClose(std::intptr_t search);
