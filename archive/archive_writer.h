// Writing archives: the other side of the reader's format, for the packer, the demo data tree
// and the benchmarks. The output is a function of the input alone (no times, no host details).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ArchiveSourceEntry {
  std::string name;  // in the archive's name code page (ArchiveWriteOptions::nameCodePage)
  bool isDirectory = false;
  std::vector<std::uint8_t> data;
  std::vector<ArchiveSourceEntry> children;  // in the order they are written
};

struct ArchiveWriteOptions {
  int version = 6;                  // 0 to 6
  const char* keyString = nullptr;  // CP932 bytes; nullptr or "" for none
  bool compress = true;             // LZ where it makes a file smaller (versions 2 to 6)
  int nameCodePage = 932;           // one the reader accepts; versions 0 to 3 hold 932 only
};

// Lays the tree out as one archive. False, with a message naming the entry, when a name cannot
// be looked up (empty, a separator, too long, a letter-case twin) or a size does not fit the
// version's fields.
bool BuildArchive(const ArchiveSourceEntry& root, const ArchiveWriteOptions& options,
                  std::vector<std::uint8_t>* archive, std::string* error);

// An LZ stream of the bytes (header included), with the least frequent byte as its escape.
std::vector<std::uint8_t> LzEncode(const std::uint8_t* data, std::size_t size);
