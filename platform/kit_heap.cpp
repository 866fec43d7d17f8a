// The kit's heap, its critical sections and the process current directory, as the archive
// reader uses them.
#include "platform/kit_heap.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include "platform/kit.h"

namespace kit {

// The C library otherwise raises its mapping threshold each time a mapped block is freed, so that
// after a few full-screen pictures were released every later one lands in the main heap, whose
// freed middle it keeps: over a long session, with pictures replaced scene after scene, resident
// memory grew by hundreds of megabytes that nothing used. A fixed threshold keeps every block of
// this size or more in its own mapping.
void ReturnLargeBlocksWhenFreed() {
  constexpr int kLargestHeapBlock = 256 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
}

}  // namespace kit

void* KitAlloc(std::size_t size, const char* file, int line) {
  // The source position is kept by the Windows kit for its leak report; the system allocator's
  // own tools (sanitizers) report leaks here.
  (void)file;
  (void)line;
  return std::malloc(size == 0 ? 1 : size);
}

void KitFree(void* memory) { std::free(memory); }

void* KitLockCreate() { return new (std::nothrow) std::mutex; }

void KitLockEnter(void* lock) {
  if (lock != nullptr) static_cast<std::mutex*>(lock)->lock();
}

void KitLockLeave(void* lock) {
  if (lock != nullptr) static_cast<std::mutex*>(lock)->unlock();
}

void KitLockDelete(void* lock) { delete static_cast<std::mutex*>(lock); }

int KitGetCurrentDir(char16_t* destination, std::size_t sizeInBytes) {
  if (destination == nullptr || sizeInBytes < sizeof(char16_t)) return -1;
  destination[0] = 0;
  std::string directory(256, '\0');
  while (getcwd(directory.data(), directory.size()) == nullptr) {
    if (errno != ERANGE) return -1;
    directory.resize(directory.size() * 2);
  }
  directory.resize(directory.find('\0'));
  // A bounded conversion would cut the path; one that does not fit is refused whole.
  std::u16string wide(directory.size() + 1, u'\0');
  const int written = ConvertCodePage(directory.c_str(), kCodePageUtf8, wide.data(),
                                      wide.size() * sizeof(char16_t), kCodePageUtf16);
  if (written < 0 || static_cast<std::size_t>(written) + sizeof(char16_t) > sizeInBytes) return -1;
  std::copy(wide.begin(), wide.begin() + written / 2 + 1, destination);
  return written / 2;
}

int KitSetCurrentDir(const char16_t* path) {
  if (path == nullptr) return -1;
  std::size_t units = 0;
  while (path[units] != 0) ++units;
  std::string narrow(units * 3 + 1, '\0');
  if (ConvertCodePage(path, kCodePageUtf16, narrow.data(), narrow.size(), kCodePageUtf8) < 0)
    return -1;
  return chdir(narrow.c_str()) == 0 ? 0 : -1;
}
