// Reading a whole asset through the stream table, as every kit loader does.
#include "platform/asset_read.h"

#include <string>

#include "platform/stream_table.h"
#include "platform/kit.h"

namespace kit {

bool ReadWholeAsset(const char* cp932Path, std::vector<unsigned char>& bytes) {
  bytes.clear();
  if (cp932Path == nullptr || *cp932Path == '\0') return false;
  std::u16string widePath(4096, u'\0');
  if (ConvertCodePage(cp932Path, kCodePageShiftJis, widePath.data(),
                      widePath.size() * sizeof(char16_t), kCodePageUtf16) < 0)
    return false;

  // Loaders pass 0 for the cache flag and 0 for the asynchronous flag.
  StreamHandle file = TheStreamTable.open(widePath.c_str(), 0, 0, 0);
  if (file == 0) return false;
  bool ok = TheStreamTable.seek(file, 0, 2) == 0;
  std::uint64_t size = ok ? TheStreamTable.tell(file) : 0;
  ok = ok && size != ~std::uint64_t{0} && size < (std::uint64_t{1} << 31) &&
       TheStreamTable.seek(file, 0, 0) == 0;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got =
        size == 0 ? 0
                  : TheStreamTable.read(bytes.data(), 1, static_cast<std::uint32_t>(size), file);
    ok = got == size;
  }
  TheStreamTable.close(file);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace kit
