// The stream table and its two default sets, the archive configuration, the archive layer's
// set-up and tear-down, the routed set's directory slots and the full-path builder.
#include "archive/routed_stream_set.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "archive/archive_reader.h"
#include "platform/kit.h"

namespace {

constexpr StreamTable kRoutedSet = {
    RoutedOpen,      RoutedClose,    RoutedTell,      RoutedSeek,   RoutedRead,
    RoutedEof,       RoutedIdle,     RoutedChangeDir, RoutedGetDir, RoutedGetDirSized,
    RoutedFindFirst, RoutedFindNext, RoutedFindClose,
};

const StreamTable& SelectedDefaultSet() { return ArchivesOff == 1 ? PlainStreamSet() : kRoutedSet; }

// The layer's state. The lock pointer is written only during set-up and tear-down, which the
// ready flag publishes; setupGuard keeps a first open racing another from setting up twice.
std::atomic<int> ArchiveLayerReady{0};
void* ArchiveLayerLock = nullptr;
std::mutex setupGuard;

void SetUpLayerLocked() {
  ArchiveLayerLock = KitLockCreate();
  CloseUnreferencedArchives();
  ArchiveLayerReady.store(1, std::memory_order_release);
}

bool IsSeparator(char16_t unit) { return unit == u'/' || unit == u'\\'; }

std::size_t UnitLength(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// The result of BuildFullPath while it grows, bounded by its capacity in units (terminator
// included). Overflow is remembered and reported at the end.
class PathBuilder {
 public:
  PathBuilder(char16_t* out, std::size_t capacityUnits) : out_(out), capacity_(capacityUnits) {}
  void Append(const char16_t* units, std::size_t count) {
    if (length_ + count + 1 > capacity_) {
      overflow_ = true;
      return;
    }
    std::memcpy(out_ + length_, units, count * sizeof(char16_t));
    length_ += count;
  }
  void AppendElement(const char16_t* element, std::size_t count) {
    const char16_t slash = u'/';
    Append(&slash, 1);
    Append(element, count);
  }
  void DropLastElement() {
    while (length_ > 0 && out_[length_ - 1] != u'/') --length_;
    if (length_ > 0) --length_;  // the separator itself
  }
  int Finish() {
    if (length_ == 0) Append(u"/", 1);
    if (overflow_ || capacity_ == 0) {
      if (capacity_ > 0) out_[0] = 0;
      return -1;
    }
    out_[length_] = 0;
    return 0;
  }

 private:
  char16_t* out_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  bool overflow_ = false;
};

// The base of a relative path: the given directory, or the current one from the table.
bool ReadBaseDirectory(const char16_t* base, char16_t (&directory)[kPathUnits]) {
  if (base != nullptr) {
    const std::size_t length = UnitLength(base);
    if (length >= kPathUnits) return false;
    std::memcpy(directory, base, (length + 1) * sizeof(char16_t));
    return true;
  }
  directory[0] = 0;
  if (TheStreamTable.getDirSized != nullptr) {
    TheStreamTable.getDirSized(directory, sizeof directory);
  } else if (TheStreamTable.getDir != nullptr) {
    TheStreamTable.getDir(directory);
  } else {
    return false;
  }
  directory[kPathUnits - 1] = 0;
  return true;
}

}  // namespace

int ArchivesOff = 0;
char16_t ArchiveExtension[kArchiveExtensionUnits] = {};
int ArchiveExtensionLength = 0;
int ArchiveKeySet = 0;
char ArchiveKeyString[kArchiveKeyStringBytes + 1] = {};

// ---- The routed set as the kit's default -----------------------------------------------------

namespace {

// Whatever reads through the kit's table reads archives first, from program load on.
const bool routedSetChosen =
    (ChooseDefaultStreamSet(SelectedDefaultSet()), InstallDefaultStreamTable(nullptr), true);

}  // namespace

// ---- Configuration ---------------------------------------------------------------------------

int SetArchivesEnabled(int enable) {
  const int wanted = enable == 0 ? 1 : 0;
  if (wanted == ArchivesOff) return 0;
  const bool heldDefault = IsDefaultStreamTable() == 1;
  ArchivesOff = wanted;
  ChooseDefaultStreamSet(SelectedDefaultSet());
  if (heldDefault) InstallDefaultStreamTable(nullptr);
  return 0;
}

int SetArchiveFileExtension(const char* text) {
  char16_t wide[1024] = {};  // 2048 bytes
  if (text == nullptr ||
      ConvertCodePage(text, NarrowCodePage, wide, sizeof wide, kCodePageUtf16) < 0)
    wide[0] = 0;
  return StoreArchiveExtension(wide);
}

int StoreArchiveExtension(const char16_t* text) {
  const std::size_t length = text == nullptr ? 0 : UnitLength(text);
  std::memset(ArchiveExtension, 0, sizeof ArchiveExtension);
  if (length == 0 || length >= kArchiveExtensionUnits) {
    ArchiveExtensionLength = 0;
    return 0;
  }
  std::memcpy(ArchiveExtension, text, length * sizeof(char16_t));
  ArchiveExtensionLength = static_cast<int>(length);
  return 0;
}

int SetArchiveKey(const char* text) { return StoreArchiveKey(text); }

int StoreArchiveKey(const char* text) {
  std::memset(ArchiveKeyString, 0, sizeof ArchiveKeyString);
  if (text == nullptr) {
    ArchiveKeySet = 0;
    return 0;
  }
  ArchiveKeySet = 1;
  // Counted in bytes: a double-byte character across byte 12 is cut in two, as stored archives
  // were scrambled with exactly these bytes.
  const std::size_t length = std::strlen(text);
  std::memcpy(ArchiveKeyString, text,
              length < kArchiveKeyStringBytes ? length : kArchiveKeyStringBytes);
  return 0;
}

// ---- The layer -------------------------------------------------------------------------------

int ArchiveLayerInit() {
  std::lock_guard guard(setupGuard);
  if (ArchiveLayerReady.load(std::memory_order_acquire) == 1) return -1;
  SetUpLayerLocked();
  return 0;
}

int ArchiveLayerTerminate() {
  std::lock_guard guard(setupGuard);
  if (ArchiveLayerReady.load(std::memory_order_acquire) == 0) return -1;
  CloseUnreferencedArchives();
  KitLockDelete(ArchiveLayerLock);
  ArchiveLayerLock = nullptr;
  ArchiveLayerReady.store(0, std::memory_order_release);
  return 0;
}

void EnsureArchiveLayer() {
  if (ArchiveLayerReady.load(std::memory_order_acquire) == 1) return;
  std::lock_guard guard(setupGuard);
  if (ArchiveLayerReady.load(std::memory_order_acquire) == 0) SetUpLayerLocked();
}

void EnterArchiveLayerLock() { KitLockEnter(ArchiveLayerLock); }
void LeaveArchiveLayerLock() { KitLockLeave(ArchiveLayerLock); }

// ---- Directory slots of the routed set -------------------------------------------------------

int RoutedChangeDir(const char16_t* path) {
  if (path != nullptr) KitSetCurrentDir(path);
  return 0;
}

int RoutedGetDir(char16_t* destination) {
  return RoutedGetDirSized(destination, kDirectoryTextBytes);
}

int RoutedGetDirSized(char16_t* destination, std::size_t sizeInBytes) {
  if (destination != nullptr && sizeInBytes >= sizeof(char16_t))
    KitGetCurrentDir(destination, sizeInBytes);
  return 0;
}

std::intptr_t RoutedFindFirst(const char16_t* pattern, KitFindData* info) {
  return PlainFindFirst(pattern, info);
}
int RoutedFindNext(std::intptr_t search, KitFindData* info) { return PlainFindNext(search, info); }
int RoutedFindClose(std::intptr_t search) { return PlainFindClose(search); }

// ---- Full paths ------------------------------------------------------------------------------

namespace {

// The base directory as it is, with its separators made '/'; false when it cannot be read.
bool AppendBaseDirectory(PathBuilder& result, const char16_t* base) {
  char16_t directory[kPathUnits];
  if (!ReadBaseDirectory(base, directory)) return false;
  std::size_t length = UnitLength(directory);
  while (length > 0 && IsSeparator(directory[length - 1])) --length;
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t unit = IsSeparator(directory[i]) ? u'/' : directory[i];
    result.Append(&unit, 1);
  }
  return true;
}

// An empty destination and the failure.
int NoFullPath(PathBuilder& result, char16_t* destination) {
  result.Finish();
  destination[0] = 0;
  return -1;
}

}  // namespace

int BuildFullPath(const char16_t* source, char16_t* destination, std::size_t destinationBytes,
                  const char16_t* base) {
  if (destination == nullptr) return -1;
  PathBuilder result(destination, destinationBytes / sizeof(char16_t));
  if (source == nullptr) return NoFullPath(result, destination);
  const char16_t* rest = source;
  if (IsSeparator(*rest)) {
    ++rest;  // from the root
  } else if (!AppendBaseDirectory(result, base)) {
    return NoFullPath(result, destination);
  }
  while (*rest != 0) {
    const char16_t* end = rest;
    while (*end != 0 && !IsSeparator(*end)) ++end;
    const std::size_t count = static_cast<std::size_t>(end - rest);
    if (count >= kPathUnits) return NoFullPath(result, destination);
    const bool last = *end == 0;
    const bool dot = count == 1 && rest[0] == u'.';
    const bool dotDot = count == 2 && rest[0] == u'.' && rest[1] == u'.';
    if (last) {  // NOLINT(bugprone-branch-clone): the last element is kept before . and .. count
      result.AppendElement(rest, count);  // kept as it is, even "." or ".."
    } else if (dotDot) {
      result.DropLastElement();
    } else if (count != 0 && !dot) {
      result.AppendElement(rest, count);
    }
    rest = last ? end : end + 1;
  }
  return result.Finish();
}
