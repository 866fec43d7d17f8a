// The archive layer's side of the kit's stream table: the routed set (archive first), which it
// makes the kit's default from program load, the configuration entry points the game calls once
// at start-up, and the layer's set-up and tear-down, which the game's start-up does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream_table.h"

int SetArchivesEnabled(int enable);
int SetArchiveFileExtension(const char* text);  // narrow text in NarrowCodePage
int StoreArchiveExtension(const char16_t* text);
int SetArchiveKey(const char* text);  // nullptr: no key
int StoreArchiveKey(const char* text);
int ArchiveLayerInit();       // -1 when the layer is already set up
int ArchiveLayerTerminate();  // -1 when it is not; archives with open files stay open

// The configuration, written only on the main thread while no asset is being read.
// Writable by the layer's own files: the routed set's calls (routed_stream_set.cpp) set it and
// its path routing reads it; no file outside archive/ writes it.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
extern int ArchivesOff;  // 1: the plain set is the default
inline constexpr int kArchiveExtensionUnits = 64;
extern char16_t ArchiveExtension[kArchiveExtensionUnits];
extern int ArchiveExtensionLength;  // 0: not set, "ARC" is used
inline constexpr int kArchiveKeyStringBytes = 12;
extern int ArchiveKeySet;
extern char ArchiveKeyString[kArchiveKeyStringBytes + 1];
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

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
