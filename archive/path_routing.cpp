// Routing an asset path to the archive that holds its folder.
//
// The path is made full (POSIX: "/" is the root) and each directory prefix from the root down
// is tried as an archive file named prefix + "." + extension, opened with the path's own letter
// case: /game/01/x.png tries /game.rvk5, then /game/01.rvk5; the file name itself is never a
// candidate. The first archive that opens takes the rest of the path, upper-cased ('a'..'z'
// only) and converted to the archive's name code page, and only that archive is asked for it.
// The last archive found is remembered, so files of one folder skip the probing.
//
// Runs only inside RoutedOpen, under ArchiveLayerLock.
#include <cstring>

#include "archive/archive_reader.h"
#include "platform/kit.h"

namespace {

// The last archive found by probing: its full path, the length in units of the directory
// prefix that led to it (0: empty) and its OpenArchiveTable slot, used as a hint.
char16_t LastArchivePath[kPathUnits];
std::size_t LastArchiveDirUnits = 0;
int LastArchiveIndex = -1;

bool IsSeparator(char16_t unit) { return unit == u'/' || unit == u'\\'; }

std::uint64_t PathHash(const char16_t* path) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the units
  for (; *path != 0; ++path) hash = (hash ^ *path) * 1099511628211ull;
  return hash;
}

bool SamePath(const ArchiveTableEntry& entry, const char16_t* path, std::uint64_t hash) {
  if (entry.lookupHash != hash) return false;
  const char16_t* a = entry.lookupPath;
  for (; *a != 0 || *path != 0; ++a, ++path)
    if (*a != *path) return false;
  return true;
}

void CopyPath(char16_t* destination, const char16_t* source) {
  std::size_t i = 0;
  for (; source[i] != 0 && i + 1 < kPathUnits; ++i) destination[i] = source[i];
  destination[i] = 0;
}

// candidate = the first prefixUnits of path + "." + the extension ("ARC" when none is set).
bool MakeCandidate(const char16_t* path, std::size_t prefixUnits, char16_t* candidate) {
  const char16_t* extension = ArchiveExtensionLength == 0 ? u"ARC" : ArchiveExtension;
  std::size_t extensionUnits = 0;
  while (extension[extensionUnits] != 0) ++extensionUnits;
  if (prefixUnits + 1 + extensionUnits + 1 > kPathUnits) return false;
  std::memcpy(candidate, path, prefixUnits * sizeof(char16_t));
  candidate[prefixUnits] = u'.';
  std::memcpy(candidate + prefixUnits + 1, extension, extensionUnits * sizeof(char16_t));
  candidate[prefixUnits + 1 + extensionUnits] = 0;
  return true;
}

// Upper-cases the inner path and writes it in the archive's code page; false when it cannot be
// written there whole.
bool WriteInnerPath(const char16_t* inner, const ArchiveRecord& record, char* destination,
                    std::size_t destinationBytes) {
  char16_t upper[kPathUnits];
  std::size_t units = 0;
  for (; inner[units] != 0 && units + 1 < kPathUnits; ++units)
    upper[units] = static_cast<char16_t>(UpperCaseAscii(inner[units]));
  upper[units] = 0;
  // Converted with room to spare, so a cut-off result is seen rather than looked up.
  char converted[kPathUnits * 4 + 4];
  const int written =
      ConvertCodePage(upper, kCodePageUtf16, converted, sizeof converted, record.effectiveCodePage);
  const bool wide = record.effectiveCodePage == kCodePageUtf16 || record.effectiveCodePage == 1201;
  const std::size_t terminator = wide ? 2 : 1;
  if (written < 0 || static_cast<std::size_t>(written) + terminator > destinationBytes)
    return false;
  std::memcpy(destination, converted, static_cast<std::size_t>(written) + terminator);
  return true;
}

// Tries every directory prefix of the full path; the slot of the first archive that opens, with
// the start of the inner path, or -1.
int ProbePrefixes(const char16_t* full, const char16_t** inner) {
  std::size_t at = 1;  // after the root's "/"
  char16_t candidate[kPathUnits];
  for (;;) {
    const std::size_t elementStart = at;
    while (full[at] != 0 && !IsSeparator(full[at])) ++at;
    if (full[at] == 0) return -1;  // the file name is never a candidate
    if (at == elementStart) return -1;
    if (!MakeCandidate(full, at, candidate)) return -1;
    const int slot = AcquireArchive(candidate, -1);
    if (slot >= 0) {
      CopyPath(LastArchivePath, candidate);
      LastArchiveDirUnits = at;
      LastArchiveIndex = slot;
      *inner = full + at + 1;
      return slot;
    }
    ++at;
  }
}

// The archive remembered from the last probing, when the path lies under its folder.
bool CacheCovers(const char16_t* full) {
  if (LastArchiveDirUnits == 0) return false;
  for (std::size_t i = 0; i < LastArchiveDirUnits; ++i)
    if (full[i] != LastArchivePath[i]) return false;
  return IsSeparator(full[LastArchiveDirUnits]);
}

int FindFreeArchiveSlot(int remembered) {
  if (remembered >= 0) return remembered;
  for (int slot = 0; slot < kOpenArchiveSlots; ++slot)
    if (OpenArchiveTable[slot] == nullptr) return slot;
  return -1;
}

}  // namespace

int RouteToArchive(const char16_t* path, int* archiveIndex, char* innerPath,
                   std::size_t innerPathBytes) {
  char16_t full[kPathUnits];
  if (BuildFullPath(path, full, sizeof full, nullptr) != 0) return -1;
  const char16_t* inner = nullptr;
  int slot;
  if (CacheCovers(full)) {
    slot = AcquireArchive(LastArchivePath, LastArchiveIndex);
    if (slot < 0) return -1;
    inner = full + LastArchiveDirUnits + 1;
  } else {
    slot = ProbePrefixes(full, &inner);
    if (slot < 0) return -1;
  }
  if (!WriteInnerPath(inner, OpenArchiveTable[slot]->record, innerPath, innerPathBytes)) {
    --OpenArchiveTable[slot]->refCount;
    return -1;
  }
  *archiveIndex = slot;
  return 0;
}

int AcquireArchive(const char16_t* archivePath, int slotHint) {
  const std::uint64_t hash = PathHash(archivePath);
  if (slotHint >= 0 && slotHint < kOpenArchiveSlots && OpenArchiveTable[slotHint] != nullptr &&
      SamePath(*OpenArchiveTable[slotHint], archivePath, hash)) {
    ++OpenArchiveTable[slotHint]->refCount;
    return slotHint;
  }
  int lastEmpty = -1;
  int met = 0;
  for (int slot = 0; slot < kOpenArchiveSlots && met < OpenArchiveCount; ++slot) {
    ArchiveTableEntry* entry = OpenArchiveTable[slot];
    if (entry == nullptr) {
      lastEmpty = slot;
      continue;
    }
    ++met;
    if (SamePath(*entry, archivePath, hash)) {
      ++entry->refCount;
      return slot;
    }
  }
  if (OpenArchiveCount == kOpenArchiveSlots) {
    CloseUnreferencedArchives();
    if (OpenArchiveCount == kOpenArchiveSlots) return -1;
    lastEmpty = -1;  // the closing may have freed lower slots
  }
  auto* entry =
      static_cast<ArchiveTableEntry*>(KitAlloc(sizeof(ArchiveTableEntry), __FILE__, __LINE__));
  if (entry == nullptr) return -1;
  std::memset(entry, 0, sizeof *entry);
  const char* keyString = ArchiveKeySet == 1 ? ArchiveKeyString : nullptr;
  if (OpenArchiveFile(&entry->record, archivePath, keyString) != 0) {
    KitFree(entry);
    return -1;
  }
  const int slot = FindFreeArchiveSlot(lastEmpty);
  entry->refCount = 1;
  CopyPath(entry->lookupPath, archivePath);
  entry->lookupHash = PathHash(entry->lookupPath);
  OpenArchiveTable[slot] = entry;
  ++OpenArchiveCount;
  return slot;
}
