// Helpers for the archive reader's tests: a fresh working directory, files, UTF-16 paths, and
// archives laid out byte by byte from the format's tables (independent of the archive writer,
// so the writer and the reader cannot share a mistake).
//
// Narrow literals here are CP932 (these tests are compiled like archive/); file-system names
// are UTF-8 and use u8"" literals.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/routed_stream_set.h"
#include "platform/kit.h"
#include "tests/support/scratch_folder.h"

using Bytes = std::vector<std::uint8_t>;

class TempWorkDir : public test_support::ScratchWorkingFolder {
 public:
  TempWorkDir() : ScratchWorkingFolder("archive") { EXPECT_TRUE(Ready()); }
};

inline void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// UTF-8 (as a file-system path) to the UTF-16 the stream table takes.
inline std::u16string Wide(const std::string& utf8) {
  std::vector<char16_t> out(utf8.size() + 2);
  EXPECT_GE(
      ConvertCodePage(utf8.c_str(), kCodePageUtf8, out.data(), out.size() * 2, kCodePageUtf16), 0);
  return out.data();
}

inline std::u16string Wide(const std::filesystem::path& path) { return Wide(path.string()); }

// ---- Archives written out from the format tables ---------------------------------------------

// Little-endian fields at explicit offsets.
class Layout {
 public:
  explicit Layout(std::size_t size) : bytes_(size, 0) {}
  void U16(std::size_t at, std::uint64_t v) { Put(at, v, 2); }
  void U32(std::size_t at, std::uint64_t v) { Put(at, v, 4); }
  void U64(std::size_t at, std::uint64_t v) { Put(at, v, 8); }
  void Word(std::size_t at, std::uint64_t v, unsigned bytes) { Put(at, v, bytes); }
  void Raw(std::size_t at, const Bytes& b) { std::memcpy(bytes_.data() + at, b.data(), b.size()); }
  Bytes& Data() { return bytes_; }

 private:
  void Put(std::size_t at, std::uint64_t v, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  Bytes bytes_;
};

// The key "ab" derives, step by step from the derivation table (masks 5A A7 3E 91 D4):
//   a=61 b=62 repeated; ~61, rot4 62, 61^5A, ~rot4 62, ~61, 62^A7, ~61, ~ror3 62, rol3 61,
//   62^3E, rot4 61 ^ 91, 62^D4
inline constexpr std::uint8_t kKeyOfAb[12] = {0x9E, 0x26, 0x3B, 0xD9, 0x9E, 0xC5,
                                              0x9E, 0xB3, 0x0B, 0x5C, 0x87, 0xB6};

inline void XorWith(Bytes& bytes, std::size_t from, std::size_t count, std::uint64_t position,
                    const std::uint8_t (&key)[12]) {
  for (std::size_t i = 0; i < count; ++i) bytes[from + i] ^= key[(position + i) % 12];
}

// A name record: Units, Parity, the upper-case key padded with 1 to 4 zeros, the stored name.
inline Bytes NameRecord(const std::string& stored, const std::string& upper) {
  const std::size_t padded = (upper.size() + 4) & ~std::size_t{3};
  Layout record(4 + padded + stored.size() + 1);
  std::uint16_t parity = 0;
  for (unsigned char c : upper) parity = static_cast<std::uint16_t>(parity + c);
  record.U16(0, padded / 4);
  record.U16(2, parity);
  record.Raw(4, BytesOf(upper));
  record.Raw(4 + padded, BytesOf(stored));
  Bytes out = record.Data();
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

// The LZ stream that decodes to "abcabcabcabc" (escape FF: three literals, then a match of
// length 9 at distance 3).
inline const Bytes kAbcStream = {0x0C, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00,
                                 0xFF, 0x61, 0x62, 0x63, 0xFF, 0x28, 0x02};

// The bytes of the hand-written data.bin: 100 bytes, byte i = i * 7 + 3.
inline Bytes DataBinContent() {
  Bytes bytes(100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// A hand-laid archive of version 6 or 4:
//   /data.bin   100 bytes stored plain
//   /img/       a directory holding x.png (the abc LZ stream, 12 bytes decoded)
//   /黒.txt     "kur" stored plain
//   /DATA.BIN   a second entry with data.bin's upper-case name, pointing at "kur"
// codePage goes into the header's NameCodePage; key scrambles everything at the positions the
// version uses.
inline Bytes HandWrittenArchive(int version, std::uint64_t codePage,
                                const std::uint8_t (&key)[12]) {
  const bool v6 = version == 6;
  const std::size_t headerBytes = v6 ? 48 : 28;
  const std::size_t entryBytes = v6 ? 64 : 44;
  const std::size_t dirBytes = v6 ? 32 : 16;
  const unsigned w = v6 ? 8 : 4;

  // Data area: data.bin at 0 (100), x.png's stream at 100 (15), 黒.txt at 115 (3).
  const std::size_t dataArea = headerBytes;
  const std::size_t dataBytes = 118;
  const std::size_t block = dataArea + dataBytes;

  // Name table.
  Bytes names;
  auto addName = [&](const std::string& stored, const std::string& upper) {
    const std::size_t at = names.size();
    const Bytes record = NameRecord(stored, upper);
    names.insert(names.end(), record.begin(), record.end());
    return at;
  };
  const std::size_t nData = addName("data.bin", "DATA.BIN");
  const std::size_t nImg = addName("img", "IMG");
  const std::size_t nX = addName("x.png", "X.PNG");
  const std::size_t nKuro = addName("黒.txt", "黒.TXT");
  const std::size_t nDup = addName("DATA.BIN", "DATA.BIN");

  // File table: root's four entries, then img's one. Directory table: root, img.
  const std::size_t fileTable = names.size();
  const std::size_t dirTable = fileTable + 5 * entryBytes;
  const std::size_t blockSize = dirTable + 2 * dirBytes;
  Layout file(block + blockSize);

  // Header.
  file.U16(0, 0x5844);
  file.U16(2, version);
  file.U32(4, blockSize);
  file.Word(8, dataArea, w);
  file.Word(8 + w, block, w);
  file.Word(8 + 2 * w, fileTable, w);
  file.Word(8 + 3 * w, dirTable, w);
  file.Word(8 + 4 * w, codePage, w);

  // Data.
  file.Raw(dataArea, DataBinContent());
  file.Raw(dataArea + 100, kAbcStream);
  file.Raw(dataArea + 115, BytesOf("kur"));

  // Entries: name, attributes, data offset, uncompressed size, stored size (all ones: plain).
  auto entry = [&](std::size_t index, std::size_t name, std::uint64_t attributes,
                   std::uint64_t dataOffset, std::uint64_t size, std::uint64_t stored) {
    const std::size_t at = block + fileTable + index * entryBytes;
    if (v6) {
      file.U64(at, name);
      file.U64(at + 8, attributes);
      file.U64(at + 40, dataOffset);
      file.U64(at + 48, size);
      file.U64(at + 56, stored);
    } else {
      file.U32(at, name);
      file.U32(at + 4, attributes);
      file.U32(at + 32, dataOffset);
      file.U32(at + 36, size);
      file.U32(at + 40, stored);
    }
  };
  const std::uint64_t plain = v6 ? ~std::uint64_t{0} : 0xFFFFFFFFu;
  entry(0, nData, 0x20, 0, 100, plain);
  entry(1, nImg, 0x10, dirBytes, 0, plain);  // its record is the second one
  entry(2, nKuro, 0x20, 115, 3, plain);
  entry(3, nDup, 0x20, 115, 3, plain);
  entry(4, nX, 0x20, 100, 12, kAbcStream.size());

  // Directory records: (unused), parent, count, first entry's offset in the file table.
  const std::uint64_t none = v6 ? ~std::uint64_t{0} : 0xFFFFFFFFu;
  const std::size_t root = block + dirTable;
  file.Word(root, none, w);
  file.Word(root + w, none, w);
  file.Word(root + 2 * w, 4, w);
  file.Word(root + 3 * w, 0, w);
  const std::size_t img = root + dirBytes;
  file.Word(img, 1 * entryBytes, w);
  file.Word(img + w, 0, w);
  file.Word(img + 2 * w, 1, w);
  file.Word(img + 3 * w, 4 * entryBytes, w);
  file.Raw(block, names);

  // Scrambling: header by file offset; version 6 keys the table block from its start and each
  // file's bytes from its uncompressed size; version 4 keys everything by file offset.
  Bytes& bytes = file.Data();
  XorWith(bytes, 0, headerBytes, 0, key);
  if (v6) {
    XorWith(bytes, block, blockSize, 0, key);
    XorWith(bytes, dataArea, 100, 100, key);
    XorWith(bytes, dataArea + 100, 15, 12, key);
    XorWith(bytes, dataArea + 115, 3, 3, key);
  } else {
    XorWith(bytes, headerBytes, bytes.size() - headerBytes, headerBytes, key);
  }
  return bytes;
}
