// The stream table: the thirteen operations through which every kit loader reads an asset. The
// kit fills it with its plain set (the file system); a layer that reads other sources (the
// archive reader) installs its own set as the default. Used by the kit, the archive layer, the
// game and the tools.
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

// The process-wide table; holds the default set.
// Writable by design: the kit's file interface is a table of functions that another layer
// installs (the archive reader's routed set), and the kit's loaders call through it.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
extern StreamTable TheStreamTable;

// The kit's own set: the file system.
const StreamTable& PlainStreamSet();
// The set that InstallDefaultStreamTable puts in the table: the plain set until another is
// chosen. Choosing does not change the table itself.
void ChooseDefaultStreamSet(const StreamTable& set);

int InstallDefaultStreamTable(const StreamTable* table);
int ReplaceStreamTable(const StreamTable* table);
int IsDefaultStreamTable();  // 1 when the table holds the default set (the idle slot aside)
