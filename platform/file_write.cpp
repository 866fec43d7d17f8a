// Whole-file writes that report every failure: a full disk or an I/O error at any write, at the
// sync or at the close leaves the target untouched and no temporary file behind.
#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/kit.h"
#include "platform/os.h"

namespace kit {

namespace {

bool WriteAll(int descriptor, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Delayed allocation may first report a full disk here; a target that cannot sync (a device)
// has nothing to flush.
bool SyncToDisk(int descriptor) { return fsync(descriptor) == 0 || errno == EINVAL; }

int OpenForWriting(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Writes the bytes to the open file, syncs and closes it: true only when all of them are on the
// disk.
bool FinishWrite(int descriptor, const void* bytes, std::size_t size) {
  bool written = WriteAll(descriptor, static_cast<const unsigned char*>(bytes), size) &&
                 SyncToDisk(descriptor);
  if (close(descriptor) != 0) written = false;
  return written;
}

// Renames a wholly written temporary into place; else removes it, and the target keeps its old
// bytes.
bool PlaceTemporary(const std::string& temporary, const std::string& path, bool written) {
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) {
    SyncFolderOf(path);
    return true;
  }
  (void)std::remove(temporary.c_str());
  return false;
}

// "<name>.tmp<pid>" of a process other than this one: a write that was killed or failed half
// way. Only one game runs at a time, so no other process still writes it.
bool IsStaleTemporaryName(const std::string& name) {
  const std::size_t mark = name.rfind(".tmp");
  if (mark == std::string::npos || mark == 0 || mark + 4 == name.size()) return false;
  const std::string digits = name.substr(mark + 4);
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return digits != std::to_string(getpid());
}

}  // namespace

int RemoveStaleTemporaries(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  int removed = 0;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_regular_file(error) && IsStaleTemporaryName(entry->path().filename()) &&
        fs::remove(entry->path(), error)) {
      ++removed;
    }
  }
  return removed;
}

std::string TemporaryNameFor(const std::string& path) {
  return path + ".tmp" + std::to_string(getpid());
}

bool WriteSyncedFile(const std::string& path, const void* bytes, std::size_t size) {
  const int descriptor = OpenForWriting(path);
  return descriptor >= 0 && FinishWrite(descriptor, bytes, size);
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int descriptor =
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;  // the file is in place; only its lasting is not ensured
  SyncToDisk(descriptor);
  close(descriptor);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFileReplacing(const std::string& path, const void* bytes, std::size_t size) {
  const std::string temporary = TemporaryNameFor(path);
  return PlaceTemporary(temporary, path, WriteSyncedFile(temporary, bytes, size));
}

bool WriteFileReplacing(const std::string& path,
                        const std::function<bool(std::vector<unsigned char>&)>& make) {
  const std::string temporary = TemporaryNameFor(path);
  const int descriptor = OpenForWriting(temporary);
  if (descriptor < 0) return false;
  std::vector<unsigned char> bytes;
  if (!make(bytes)) {
    (void)close(descriptor);  // nothing was written; the temporary goes below
    return PlaceTemporary(temporary, path, false);
  }
  return PlaceTemporary(temporary, path, FinishWrite(descriptor, bytes.data(), bytes.size()));
}

}  // namespace kit

int RemoveStaleTemporaries(const char* folder) {
  std::string path;
  return kit::FileSystemPath(folder, path) ? kit::RemoveStaleTemporaries(path) : 0;
}
