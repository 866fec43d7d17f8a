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
  std::uint64_t (*tell)(StreamHandle handle);  // all ones on failure
  int (*seek)(StreamHandle handle, std::int64_t offset, int origin);  // 0 start, 1 current, 2 end
  std::size_t (*read)(void* destination, std::uint32_t elementSize, std::uint32_t elementCount,
                      StreamHandle handle);  // elements read
  int (*eof)(StreamHandle handle);           // -1 at the end, 0 otherwise
  int (*idle)(StreamHandle handle);          // 1 when no read is pending
  int (*changeDir)(const char16_t* path);
  int (*getDir)(char16_t* destination);
  int (*getDirSized)(char16_t* destination, std::size_t sizeInBytes);
  std::intptr_t (*findFirst)(const char16_t* pattern, KitFindData* info);  // -1 on failure
  int (*findNext)(std::intptr_t search, KitFindData* info);               // -1 at the end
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
int SetArchiveKey(const char* text);            // nullptr: no key
int StoreArchiveKey(const char* text);
int ArchiveLayerInit();
int ArchiveLayerTerminate();
