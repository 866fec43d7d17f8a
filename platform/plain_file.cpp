// The kit's plain read-only files: the stream table's plain set, and how the archive reader
// reads archive files. Paths arrive as UTF-16 and reach the file system as UTF-8.
//
// Every handle keeps its own position and end flag and reads with pread, so handles on one file
// never disturb each other. Handles on the same file share one descriptor: the reader gives each
// file inside an archive a handle of its own on the archive file, and thousands of them must not
// cost thousands of descriptors.
#include "platform/plain_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "platform/kit.h"

namespace {

struct SharedDescriptor {
  int fd;
  int users;
};

struct PlainFile {
  std::pair<dev_t, ino_t> identity;
  int fd;
  std::uint64_t size;
  std::uint64_t position;
  bool atEnd;
};

std::mutex descriptorsMutex;
std::map<std::pair<dev_t, ino_t>, SharedDescriptor> descriptors;

// The kernel copies file data with a string copy that, on some processors, slows down when the
// destination lies 1 to 63 bytes past the source's place in a page: several times over below 32
// bytes, about a tenth from 32 on. A read that would land there can land kSlowCopyShift bytes
// further on and be shifted back in user space.
constexpr std::uint64_t kPageBytes = 4096;
constexpr std::uint64_t kSlowCopyLeads = 64;
constexpr std::uint64_t kVerySlowCopyLeads = 32;
constexpr std::size_t kSlowCopyShift = 64;
constexpr std::uint64_t kShiftedReadMinBytes = 16 * 1024;

// Reads up to wanted bytes at offset; fewer only at the end of the file or on an error.
std::uint64_t ReadAt(int fd, char* out, std::uint64_t wanted, std::uint64_t offset) {
  std::uint64_t got = 0;
  while (got < wanted) {
    const ssize_t n = pread(fd, out + got, static_cast<std::size_t>(wanted - got),
                            static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the file shrank, or an error: report what arrived
    got += static_cast<std::uint64_t>(n);
  }
  return got;
}

PlainFile* FileOf(std::uintptr_t handle) { return reinterpret_cast<PlainFile*>(handle); }

std::size_t UnitLength(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

bool ToUtf8(const char16_t* path, std::string* out) {
  if (path == nullptr || path[0] == 0) return false;
  out->assign(UnitLength(path) * 3 + 1, '\0');
  const int written =
      ConvertCodePage(path, kCodePageUtf16, out->data(), out->size(), kCodePageUtf8);
  if (written < 0) return false;
  out->resize(static_cast<std::size_t>(written));
  return true;
}

void ToUtf16(const std::string& text, char16_t* destination, std::size_t units) {
  if (ConvertCodePage(text.c_str(), kCodePageUtf8, destination, units * sizeof(char16_t),
                      kCodePageUtf16) < 0)
    destination[0] = 0;
}

// How far the destination lies past the file position's place in a page.
std::uint64_t CopyLead(const void* destination, const PlainFile& file) {
  return (reinterpret_cast<std::uintptr_t>(destination) - file.position) % kPageBytes;
}

// Keeps the descriptor if no other handle has this file open, else shares that one's.
int ShareDescriptor(int fd, std::pair<dev_t, ino_t> identity) {
  std::lock_guard lock(descriptorsMutex);
  auto found = descriptors.find(identity);
  if (found != descriptors.end()) {
    ++found->second.users;
    close(fd);
    return found->second.fd;
  }
  descriptors.emplace(identity, SharedDescriptor{fd, 1});
  return fd;
}

void ReleaseDescriptor(std::pair<dev_t, ino_t> identity) {
  std::lock_guard lock(descriptorsMutex);
  auto found = descriptors.find(identity);
  if (found == descriptors.end()) return;
  if (--found->second.users == 0) {
    close(found->second.fd);
    descriptors.erase(found);
  }
}

struct Search {
  DIR* directory;
  std::string folder;
  std::string pattern;
};

bool NextMatch(Search* search, KitFindData* info) {
  while (dirent* item = readdir(search->directory)) {
    if (fnmatch(search->pattern.c_str(), item->d_name, FNM_PERIOD) != 0) continue;
    struct stat status {};
    const std::string full = search->folder + "/" + item->d_name;
    if (stat(full.c_str(), &status) != 0) continue;
    if (info != nullptr) {
      ToUtf16(item->d_name, info->name, sizeof info->name / sizeof info->name[0]);
      info->size = static_cast<std::uint64_t>(status.st_size);
      info->isDirectory = S_ISDIR(status.st_mode) ? 1 : 0;
    }
    return true;
  }
  return false;
}

}  // namespace

std::uintptr_t PlainOpen(const char16_t* path, int cacheFlag, int unused, int asyncFlag) {
  // Every read is synchronous and goes to the page cache; the flags change nothing here.
  (void)cacheFlag;
  (void)unused;
  (void)asyncFlag;
  std::string narrow;
  if (!ToUtf8(path, &narrow)) return 0;
  const int fd = open(narrow.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return 0;
  }
  auto* file = new (std::nothrow) PlainFile{};
  if (file == nullptr) {
    close(fd);
    return 0;
  }
  file->identity = {status.st_dev, status.st_ino};
  file->size = static_cast<std::uint64_t>(status.st_size);
  file->fd = ShareDescriptor(fd, file->identity);
  return reinterpret_cast<std::uintptr_t>(file);
}

int PlainClose(std::uintptr_t handle) {
  PlainFile* file = FileOf(handle);
  if (file == nullptr) return -1;
  ReleaseDescriptor(file->identity);
  delete file;
  return 0;
}

std::uint64_t PlainTell(std::uintptr_t handle) {
  PlainFile* file = FileOf(handle);
  return file == nullptr ? ~std::uint64_t{0} : file->position;
}

bool ClampedSeekTarget(std::uint64_t position, std::uint64_t size, std::int64_t offset, int origin,
                       std::uint64_t* target) {
  if (origin < 0 || origin > 2) return false;
  const std::uint64_t base = origin == 0 ? 0 : origin == 1 ? std::min(position, size) : size;
  if (offset < 0) {
    const std::uint64_t back = 0 - static_cast<std::uint64_t>(offset);
    *target = back > base ? 0 : base - back;
  } else {
    const std::uint64_t forward = static_cast<std::uint64_t>(offset);
    *target = forward > size - base ? size : base + forward;
  }
  return true;
}

int PlainSeek(std::uintptr_t handle, std::int64_t offset, int origin) {
  PlainFile* file = FileOf(handle);
  if (file == nullptr ||
      !ClampedSeekTarget(file->position, file->size, offset, origin, &file->position))
    return -1;
  file->atEnd = false;
  return 0;
}

std::size_t PlainReadShift(const void* destination, std::uint64_t size, std::uintptr_t handle) {
  PlainFile* file = FileOf(handle);
  if (file == nullptr || size < kShiftedReadMinBytes) return 0;
  const std::uint64_t lead = CopyLead(destination, *file);
  return lead != 0 && lead < kSlowCopyLeads ? kSlowCopyShift : 0;
}

std::size_t PlainRead(void* destination, std::uint32_t elementSize, std::uint32_t elementCount,
                      std::uintptr_t handle) {
  PlainFile* file = FileOf(handle);
  if (file == nullptr || destination == nullptr || elementSize == 0 || elementCount == 0) return 0;
  const std::uint64_t left = file->size > file->position ? file->size - file->position : 0;
  std::uint64_t elements = left / elementSize;
  if (elements > elementCount) elements = elementCount;
  const std::uint64_t wanted = elements * elementSize;
  char* out = static_cast<char*>(destination);
  std::uint64_t got;
  const std::size_t shift = PlainReadShift(out, wanted, handle);
  if (shift != 0 && CopyLead(out, *file) < kVerySlowCopyLeads) {
    // Only where the move costs far less than the slow copy: land the bulk where the copy runs
    // at full speed and move it into place; then read the rest.
    got = ReadAt(file->fd, out + shift, wanted - shift, file->position);
    std::memmove(out, out + shift, static_cast<std::size_t>(got));
    if (got == wanted - shift) got += ReadAt(file->fd, out + got, shift, file->position + got);
  } else {
    got = ReadAt(file->fd, out, wanted, file->position);
  }
  // Whole elements only: the position stays before a partial one.
  const std::uint64_t delivered = got / elementSize;
  file->position += delivered * elementSize;
  if (delivered < elementCount) file->atEnd = true;
  return static_cast<std::size_t>(delivered);
}

namespace {

// The file's size now, which may differ from its size at the open; 0 when it cannot be told.
std::uint64_t CurrentSize(const PlainFile& file) {
  struct stat status {};
  return fstat(file.fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

bool HoldsRange(const PlainFile& file, std::uint64_t offset, std::uint64_t size) {
  const std::uint64_t now = CurrentSize(file);
  return offset <= now && size <= now - offset;
}

}  // namespace

bool MapPlainFile(std::uintptr_t handle, std::uint64_t offset, std::uint64_t size,
                  PlainFileView* view) {
  *view = PlainFileView{};
  const PlainFile* file = FileOf(handle);
  if (file == nullptr || size == 0 || size > SIZE_MAX / 2 || !HoldsRange(*file, offset, size))
    return false;
  static const std::uint64_t pageBytes = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::uint64_t first = offset / pageBytes * pageBytes;
  const std::size_t mappedBytes = static_cast<std::size_t>(offset - first + size);
  // Pages are faulted in as they are read, so a view larger than what is read costs little.
  void* mapping =
      mmap(nullptr, mappedBytes, PROT_READ, MAP_SHARED, file->fd, static_cast<off_t>(first));
  if (mapping == MAP_FAILED) return false;
  *view = {static_cast<const std::uint8_t*>(mapping) + (offset - first), offset, size, mapping,
           mappedBytes};
  return true;
}

void UnmapPlainFile(PlainFileView* view) {
  if (view->mapping != nullptr) munmap(view->mapping, view->mappedBytes);
  *view = PlainFileView{};
}

bool PlainFileViewIntact(std::uintptr_t handle, const PlainFileView& view) {
  const PlainFile* file = FileOf(handle);
  return file != nullptr && view.bytes != nullptr && HoldsRange(*file, view.offset, view.size);
}

int PlainEof(std::uintptr_t handle) {
  PlainFile* file = FileOf(handle);
  if (file == nullptr) return -1;
  return file->atEnd ? -1 : 0;
}

int PlainIdle(std::uintptr_t handle) { return handle == 0 ? -1 : 1; }

int PlainChangeDir(const char16_t* path) { return KitSetCurrentDir(path); }

int PlainGetDir(char16_t* destination) { return PlainGetDirSized(destination, 3072); }

int PlainGetDirSized(char16_t* destination, std::size_t sizeInBytes) {
  return KitGetCurrentDir(destination, sizeInBytes);
}

std::intptr_t PlainFindFirst(const char16_t* pattern, KitFindData* info) {
  std::string narrow;
  if (!ToUtf8(pattern, &narrow)) return -1;
  for (char& c : narrow)
    if (c == '\\') c = '/';
  const std::size_t slash = narrow.rfind('/');
  auto* search = new (std::nothrow) Search{};
  if (search == nullptr) return -1;
  search->folder = slash == std::string::npos ? "." : slash == 0 ? "/" : narrow.substr(0, slash);
  search->pattern = slash == std::string::npos ? narrow : narrow.substr(slash + 1);
  if (search->pattern == "*.*") search->pattern = "*";  // every name, as the Windows listing means
  search->directory = opendir(search->folder.c_str());
  if (search->directory == nullptr || !NextMatch(search, info)) {
    if (search->directory != nullptr) closedir(search->directory);
    delete search;
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(search);
}

int PlainFindNext(std::intptr_t search, KitFindData* info) {
  if (search == -1 || search == 0) return -1;
  return NextMatch(reinterpret_cast<Search*>(search), info) ? 0 : -1;
}

int PlainFindClose(std::intptr_t search) {
  if (search == -1 || search == 0) return -1;
  auto* found = reinterpret_cast<Search*>(search);
  closedir(found->directory);
  delete found;
  return 0;
}
