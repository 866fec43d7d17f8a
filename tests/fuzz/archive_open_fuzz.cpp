// Opening an archive and reading everything in it, on any bytes: a damaged archive fails to
// open or reports no entry; nothing is read outside the file's bytes or the reader's buffers.
// The input is the archive file as it lies on disk (scrambled with the key "ab", the key of the
// seed corpus).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_reader.h"

namespace {

int ArchiveFd() {
  static const int fd = memfd_create("archive", 0);
  return fd;
}

void ReadAll(ArchiveRecord* record, const char* path) {
  ArchiveStream stream;
  if (OpenArchiveStream(&stream, record, path, 0) != 0) return;
  std::uint8_t buffer[997];
  std::uint64_t total = 0;
  for (std::uint64_t got; (got = ReadArchiveStream(&stream, buffer, sizeof buffer)) > 0;)
    total += got;
  if (total > stream.entry.uncompressedSize) __builtin_trap();
  SeekArchiveStream(&stream, -7, 2);
  ReadArchiveStream(&stream, buffer, sizeof buffer);
  CloseArchiveStream(&stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ArchiveFd();
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::u16string wide(path.begin(), path.end());

  static ArchiveRecord record;
  std::memset(&record, 0, sizeof record);
  if (OpenArchiveFile(&record, wide.c_str(), "ab") != 0) return 0;
  std::vector<std::string> paths = {"DATA.BIN", "IMG/X.PNG", "A/B/C", "..", "IMG/../X", "/"};
  auto visit = [](void* context, const char* entryPath, const ArchiveEntryFields&,
                  const ArchiveEntryReach&) {
    auto* list = static_cast<std::vector<std::string>*>(context);
    if (list->size() < 256) list->push_back(entryPath);
  };
  ForEachArchiveEntry(record, visit, &paths);
  ArchiveSearchKey key;
  for (const char* directory : {"IMG", "..", "IMG/SUB", "/"})
    ChangeArchiveDirectory(&record, directory, 1, &key);
  record.currentDirectory = 0;
  for (const std::string& entryPath : paths) ReadAll(&record, entryPath.c_str());
  CloseArchive(&record);
  return 0;
}
