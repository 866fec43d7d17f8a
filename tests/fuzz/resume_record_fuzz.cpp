// The resume record's reader and the page query's row callback on any bytes: every field comes
// back terminated within its size, and nothing is read outside the input.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/saves/save_data.h"

namespace {

// The input's bytes as up to eight NUL-separated column texts, each possibly missing.
void FeedPageRow(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size && parts.size() <= 8; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  char* values[8] = {};
  for (std::size_t i = 0; i < 8 && i < parts.size(); ++i) {
    if (parts[i] != "NULL") values[i] = parts[i].data();
  }
  SaveSlotRecord page[kSlotsPerPage + 1];
  OnSaveListRow(page, 8, values, nullptr);
  for (const SaveSlotRecord& r : page) {
    if (strnlen(r.speaker, sizeof r.speaker) == sizeof r.speaker) __builtin_trap();
    if (strnlen(r.messageHead, sizeof r.messageHead) == sizeof r.messageHead) __builtin_trap();
    if (strnlen(r.scriptPath, sizeof r.scriptPath) == sizeof r.scriptPath) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so a read past it is caught.
  std::vector<unsigned char> bytes(data, data + size);
  SaveSlotRecord record;
  if (DecodeResumeRecord(bytes.data(), bytes.size(), record)) {
    if (size < kResumeNeededSize || record.line < 0) __builtin_trap();
    if (strnlen(record.scriptPath, sizeof record.scriptPath) == sizeof record.scriptPath ||
        strnlen(record.speaker, sizeof record.speaker) == sizeof record.speaker ||
        strnlen(record.messageHead, sizeof record.messageHead) == sizeof record.messageHead) {
      __builtin_trap();
    }
  } else if (size >= kResumeNeededSize && static_cast<std::int8_t>(data[3]) >= 0) {
    __builtin_trap();  // a long enough record with a line of 0 or more is taken
  }
  FeedPageRow(data, size);
  return 0;
}
