// The stream table: the thirteen operations through which every kit loader reads an asset,
// the two default sets that fill it (routed: archive first; plain: the file system), and the
// configuration entry points the game calls once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/plain_file.h"

using StreamHandle = std::uintptr_t;  // 0 means failure

struct StreamTable {
  StreamHandle (*open)(const char16_t* path, int cacheFlag, int unused, int asyncFlag);
  int (*close)(StreamHandle handle);
  std::uint64_t (*tell)(StreamHandle handle);                         // all ones on failure
  int (*seek)(StreamHandle handle, std::int64_t offset, int origin);  // 0 start, 1 current, 2 end
  std::size_t (*read)(void* destination, std::uint32_t elementSize, std::uint32_t elementCount,
                      StreamHandle handle);  // elements read
  int (*eof)(StreamHandle handle);           // -1 at the end, 0 otherwise
  int (*idle)(StreamHandle handle);          // 1 when no read is pending
  int (*changeDir)(const char16_t* path);
  int (*getDir)(char16_t* destination);
  int (*getDirSized)(char16_t* destination, std::size_t sizeInBytes);
  std::intptr_t (*findFirst)(const char16_t* pattern, KitFindData* info);  // -1 on failure
  int (*findNext)(std::intptr_t search, KitFindData* info);                // -1 at the end
  int (*findClose)(std::intptr_t search);
};

// The process-wide table; holds the routed set from program load.
extern StreamTable TheStreamTable;

int InstallDefaultStreamTable(const StreamTable* table);
int ReplaceStreamTable(const StreamTable* table);
int IsDefaultStreamTable();

int SetArchivesEnabled(int enable);
int SetArchiveFileExtension(const char* text);  // narrow text in NarrowCodePage
int StoreArchiveExtension(const char16_t* text);
int SetArchiveKey(const char* text);  // nullptr: no key
int StoreArchiveKey(const char* text);
int ArchiveLayerInit();       // -1 when the layer is already set up
int ArchiveLayerTerminate();  // -1 when it is not; archives with open files stay open

// The configuration, written only on the main thread while no asset is being read.
extern int ArchivesOff;  // 1: the plain set is the default
inline constexpr int kArchiveExtensionUnits = 64;
extern char16_t ArchiveExtension[kArchiveExtensionUnits];
extern int ArchiveExtensionLength;  // 0: not set, "ARC" is used
inline constexpr int kArchiveKeyStringBytes = 12;
extern int ArchiveKeySet;
extern char ArchiveKeyString[kArchiveKeyStringBytes + 1];

// The routed set's directory slots: the process current directory. Destinations of the
// unsized form must hold kDirectoryTextBytes.
inline constexpr std::size_t kDirectoryTextBytes = 3072;
int RoutedChangeDir(const char16_t* path);  // 0; a failure is ignored
int RoutedGetDir(char16_t* destination);
int RoutedGetDirSized(char16_t* destination, std::size_t sizeInBytes);
// The listing slots list the file system, as the plain set does.
std::intptr_t RoutedFindFirst(const char16_t* pattern, KitFindData* info);
int RoutedFindNext(std::intptr_t search, KitFindData* info);
int RoutedFindClose(std::intptr_t search);

// Makes source a full POSIX path: relative paths start at base (nullptr: the current directory
// read through the table's directory slot); a backslash and '/' both separate; empty elements
// and "." are dropped and ".." removes the element before it (never above the root); a last
// element is kept as it is, even "." or "..". The result uses '/'. 0, or -1 when the result,
// or one element, does not fit destinationBytes.
int BuildFullPath(const char16_t* source, char16_t* destination, std::size_t destinationBytes,
                  const char16_t* base);
