// Writing an archive (the layouts are in archive_format.cpp). The file is laid out as
//   header | data area (each file's stored bytes, in file-table order) | table block
// and the table block as
//   name table (4-byte aligned records) | file table | directory table
// with every directory's entries consecutive in the file table, directories in breadth-first
// order, and the root's record at offset 0. A directory record's first word is the offset of
// the directory's own entry in the file table (all ones for the root).
#include "archive/archive_writer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

#include "archive/archive_reader.h"
#include "platform/kit.h"

namespace {

struct PlacedDirectory {
  const ArchiveSourceEntry* source;
  std::uint64_t parentRecord;  // kNoParentDirectory for the root
  std::uint64_t ownEntry;      // index in the file table, kNoParentDirectory for the root
  std::uint64_t firstEntry = 0;
};

struct PlacedEntry {
  const ArchiveSourceEntry* source;
  std::uint64_t nameOffset = 0;
  std::uint64_t directoryIndex = 0;  // a directory's index among the records
  std::uint64_t dataOffset = 0;
  std::uint64_t storedSize = kStoredPlain;
};

// Writes the low bytes of value into out starting at at, least significant first; out must already
// hold at + bytes bytes. Higher bits beyond bytes are not written, so 4-byte fields rely on Fits
// having been checked first.
void PutLittle(std::vector<std::uint8_t>& out, std::uint64_t at, std::uint64_t value,
               unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

class Layout {
 public:
  // keyRecord_ is a zeroed record whose only set field is the name code page. It is handed to
  // MakeArchiveSearchKey so names are upper-cased and measured as the reader will see them.
  Layout(const ArchiveWriteOptions& options, std::string* error)
      : options_(options), layout_(LayoutOfVersion(options.version)), error_(error) {
    std::memset(&keyRecord_, 0, sizeof keyRecord_);
    keyRecord_.effectiveCodePage = options.nameCodePage;
  }

  // Breadth-first placement. The loop runs over directories_ while it grows, so subdirectories
  // found here are placed later. Each directory's children land consecutively, and firstEntry is
  // entries_.size() when its turn comes. Example: a root with children a (file) and B (folder)
  // gives the root firstEntry 0. B then gets directoryIndex 1, parentRecord 0 and ownEntry 1, the
  // slot its entry is about to take.
  bool Place(const ArchiveSourceEntry& root) {
    directories_.push_back({&root, kNoParentDirectory, kNoParentDirectory});
    for (std::size_t d = 0; d < directories_.size(); ++d) {
      directories_[d].firstEntry = entries_.size();
      const ArchiveSourceEntry& directory = *directories_[d].source;
      // One set per folder: letter-case twins are refused only among siblings, matching the
      // lookup's upper-cased comparison.
      std::set<std::string> upperNames;
      for (const ArchiveSourceEntry& child : directory.children) {
        PlacedEntry entry{&child};
        if (!AddName(child.name, &entry.nameOffset, &upperNames)) return false;
        if (child.isDirectory) {
          entry.directoryIndex = directories_.size();
          directories_.push_back({&child, d * layout_.directoryRecordBytes, entries_.size()});
        }
        entries_.push_back(entry);
      }
    }
    return true;
  }

  // Appends each file's stored bytes in file-table order, skipping directories. It records one
  // DataPosition per file in that same order, which BuildArchive later uses to scramble each one.
  // The LZ form is kept only when it is strictly smaller. The size limit keeps both LZ header
  // fields within their u32.
  bool StoreData(std::vector<std::uint8_t>* dataArea) {
    for (PlacedEntry& entry : entries_) {
      if (entry.source->isDirectory) continue;
      const std::vector<std::uint8_t>& data = entry.source->data;
      entry.dataOffset = dataArea->size();
      const std::vector<std::uint8_t>* stored = &data;
      std::vector<std::uint8_t> packed;
      if (options_.compress && layout_.hasStoredSize && data.size() < 0xFFFFFFF0u) {
        packed = LzEncode(data.data(), data.size());
        if (packed.size() < data.size()) {
          entry.storedSize = packed.size();
          stored = &packed;
        }
      }
      // Both the plain size and the data offset must fit a 4-byte word before anything is
      // appended.
      if (!Fits(data.size(), entry.source->name) || !Fits(entry.dataOffset, entry.source->name))
        return false;
      const std::size_t start = dataArea->size();
      dataArea->insert(dataArea->end(), stored->begin(), stored->end());
      positions_.push_back({start, stored->size(), data.size()});
    }
    return true;
  }

  // The table block: names, then entries, then directory records.
  std::vector<std::uint8_t> TableBlock() const {
    const std::uint64_t fileTable = names_.size();
    const std::uint64_t directoryTable = fileTable + entries_.size() * layout_.fileEntryBytes;
    std::vector<std::uint8_t> block(directoryTable +
                                    directories_.size() * layout_.directoryRecordBytes);
    std::copy(names_.begin(), names_.end(), block.begin());  // no names: an empty folder
    for (std::size_t i = 0; i < entries_.size(); ++i)
      WriteEntry(block, fileTable + i * layout_.fileEntryBytes, entries_[i]);
    for (std::size_t d = 0; d < directories_.size(); ++d)
      WriteDirectory(block, directoryTable + d * layout_.directoryRecordBytes, directories_[d]);
    return block;
  }

  std::uint64_t FileTableOffset() const { return names_.size(); }
  std::uint64_t DirectoryTableOffset() const {
    return names_.size() + entries_.size() * layout_.fileEntryBytes;
  }

  struct DataPosition {
    std::uint64_t start;
    std::uint64_t storedBytes;
    std::uint64_t uncompressedSize;
  };
  const std::vector<DataPosition>& Positions() const { return positions_; }

  // Layouts with 8-byte words accept any value. Otherwise a value must stay below all ones, which
  // is what kStoredPlain and the root's missing parent become in 4 bytes.
  bool Fits(std::uint64_t value, const std::string& name) {
    if (layout_.wordBytes == 8 || value < 0xFFFFFFFFu) return true;
    *error_ = "\"" + name + "\": too large for archive version " + std::to_string(options_.version);
    return false;
  }

 private:
  // Refuses empty, "." and ".." names, and names the key builder rejects or stops short of, such
  // as one holding a separator. The upper-cased key bytes serve as the duplicate test. The record
  // is u16 units, u16 parity, units*4 key bytes, the name as given, its terminator, then zero
  // padding to a multiple of 4. Example: units 2 and a 5-byte narrow name give 4+8+5+1 = 18,
  // padded to 20.
  bool AddName(const std::string& name, std::uint64_t* offset, std::set<std::string>* seen) {
    ArchiveSearchKey key{};
    int length = 0;
    std::string terminated = name;
    terminated.append(2, '\0');  // a terminator in any code page, UTF-16 too
    if (name.empty() || name == "." || name == ".." ||
        MakeArchiveSearchKey(&keyRecord_, &key, terminated.c_str(), &length) != 0 ||
        static_cast<std::size_t>(length) != name.size()) {
      *error_ = "\"" + name + "\": not a name an archive can hold";
      return false;
    }
    // units*4 bytes take in the key's trailing zero bytes, so twins compare over the same span the
    // record stores.
    const std::string upper(reinterpret_cast<const char*>(key.name), key.units * 4u);
    if (!seen->insert(upper).second) {
      *error_ = "\"" + name + "\": another name in its folder differs only in letter case";
      return false;
    }
    *offset = names_.size();
    std::vector<std::uint8_t> record(4);
    PutLittle(record, 0, key.units, 2);
    PutLittle(record, 2, key.parity, 2);
    record.insert(record.end(), key.name, key.name + key.units * 4u);
    record.insert(record.end(), name.begin(), name.end());
    // Code pages 1200 and 1201 are UTF-16, so their names end with two zero bytes; every other
    // page ends with one.
    const bool wide = options_.nameCodePage == 1200 || options_.nameCodePage == 1201;
    record.insert(record.end(), wide ? 2 : 1, 0);  // the terminator in the names' code page
    while (record.size() % 4 != 0) record.push_back(0);
    names_.insert(names_.end(), record.begin(), record.end());
    return true;
  }

  // A directory's data offset is its record's byte offset in the directory table; a file gets
  // attribute 0x20 and its place in the data area. Fields are at 0, 8, 40, 48 and 56 for 8-byte
  // words, or 0, 4, 32, 36 and 40 otherwise. The stored-size field is absent in versions 0 and 1.
  void WriteEntry(std::vector<std::uint8_t>& block, std::uint64_t at,
                  const PlacedEntry& entry) const {
    const bool directory = entry.source->isDirectory;
    const std::uint64_t attributes = directory ? kDirectoryAttribute : 0x20;
    const std::uint64_t dataOffset =
        directory ? entry.directoryIndex * layout_.directoryRecordBytes : entry.dataOffset;
    const std::uint64_t size = directory ? 0 : entry.source->data.size();
    const std::uint64_t stored = directory ? kStoredPlain : entry.storedSize;
    if (layout_.wordBytes == 8) {
      PutLittle(block, at, entry.nameOffset, 8);
      PutLittle(block, at + 8, attributes, 8);
      PutLittle(block, at + 40, dataOffset, 8);
      PutLittle(block, at + 48, size, 8);
      PutLittle(block, at + 56, stored, 8);
      return;
    }
    PutLittle(block, at, entry.nameOffset, 4);
    PutLittle(block, at + 4, attributes, 4);
    PutLittle(block, at + 32, dataOffset, 4);
    PutLittle(block, at + 36, size, 4);
    if (layout_.hasStoredSize) PutLittle(block, at + 40, stored, 4);
  }

  // The four words are: the directory's own entry as a byte offset into the file table, the
  // parent's record offset, the child count, and the first child's byte offset (index times entry
  // size).
  void WriteDirectory(std::vector<std::uint8_t>& block, std::uint64_t at,
                      const PlacedDirectory& directory) const {
    const unsigned w = layout_.wordBytes;
    const std::uint64_t own = directory.ownEntry == kNoParentDirectory
                                  ? kNoParentDirectory
                                  : directory.ownEntry * layout_.fileEntryBytes;
    PutLittle(block, at, own, w);
    PutLittle(block, at + w, directory.parentRecord, w);
    PutLittle(block, at + 2 * w, directory.source->children.size(), w);
    PutLittle(block, at + 3 * w, directory.firstEntry * layout_.fileEntryBytes, w);
  }

  // Held by reference: the options passed to the constructor must outlive this Layout.
  const ArchiveWriteOptions& options_;
  const ArchiveLayout& layout_;
  std::string* error_;
  ArchiveRecord keyRecord_;
  std::vector<std::uint8_t> names_;
  // Place indexes this container while appending to it. A deque keeps existing elements in place
  // as it grows.
  std::deque<PlacedDirectory> directories_;
  std::vector<PlacedEntry> entries_;
  std::vector<DataPosition> positions_;
};

// The data area starts right after the header, so its offset is headerBytes. The words follow at 8
// + k*w, and the code page word exists only from version 4 on.
std::vector<std::uint8_t> Header(const ArchiveWriteOptions& options, const ArchiveLayout& layout,
                                 std::uint64_t tableBlockSize, std::uint64_t tableBlockOffset,
                                 std::uint64_t fileTable, std::uint64_t directoryTable) {
  std::vector<std::uint8_t> header(layout.headerBytes, 0);
  PutLittle(header, 0, kArchiveMagic, 2);
  PutLittle(header, 2, static_cast<std::uint64_t>(options.version), 2);
  PutLittle(header, 4, tableBlockSize, 4);
  const unsigned w = layout.wordBytes;
  PutLittle(header, 8, layout.headerBytes, w);  // the data area follows the header
  PutLittle(header, 8 + w, tableBlockOffset, w);
  PutLittle(header, 8 + 2 * w, fileTable, w);
  PutLittle(header, 8 + 3 * w, directoryTable, w);
  if (options.version >= 4) PutLittle(header, 8 + 4 * w, options.nameCodePage, w);
  return header;
}

}  // namespace

// Checks version and code page, places names and entries, stores data, builds the table block,
// checks sizes, then scrambles and concatenates. archive is cleared only after every check has
// passed, so a failure leaves it as it was.
bool BuildArchive(const ArchiveSourceEntry& root, const ArchiveWriteOptions& options,
                  std::vector<std::uint8_t>* archive, std::string* error) {
  if (options.version < 0 || options.version > kNewestArchiveVersion) {
    *error = "archive version " + std::to_string(options.version) + " does not exist (0 to 6)";
    return false;
  }
  if (AcceptedNameCodePage(options.nameCodePage) != options.nameCodePage ||
      (options.version < 4 && options.nameCodePage != kCodePageShiftJis)) {
    *error = "names in code page " + std::to_string(options.nameCodePage) +
             " cannot be stored in archive version " + std::to_string(options.version);
    return false;
  }
  const ArchiveLayout& layout = LayoutOfVersion(options.version);
  Layout placed(options, error);
  std::vector<std::uint8_t> dataArea;
  if (!placed.Place(root) || !placed.StoreData(&dataArea)) return false;
  std::vector<std::uint8_t> block = placed.TableBlock();
  const std::uint64_t tableBlockOffset = layout.headerBytes + dataArea.size();
  // When only the table block offset is too large, Fits has already written the message.
  if (block.size() >= 0xFFFFFFFFu || !placed.Fits(tableBlockOffset, "the data area")) {
    if (block.size() >= 0xFFFFFFFFu) *error = "the archive's tables are too large";
    return false;
  }
  std::vector<std::uint8_t> header =
      Header(options, layout, block.size(), tableBlockOffset, placed.FileTableOffset(),
             placed.DirectoryTableOffset());

  // The header is keyed at position 0. Versions 5 and 6 key each file at its uncompressed size and
  // the block at 0. Other versions key both at their file offsets. Example: for version 4 (28-byte
  // header), a file stored at 100 in the data area is keyed at 128.
  ArchiveKey key;
  DeriveArchiveKey(options.keyString, &key);
  XorArchiveBytes(header.data(), header.size(), 0, key);
  for (const auto& position : placed.Positions()) {
    const std::uint64_t keyPosition =
        layout.keyedByOwnOffset ? position.uncompressedSize : layout.headerBytes + position.start;
    XorArchiveBytes(dataArea.data() + position.start, position.storedBytes, keyPosition, key);
  }
  XorArchiveBytes(block.data(), block.size(), layout.keyedByOwnOffset ? 0 : tableBlockOffset, key);

  archive->clear();
  archive->reserve(header.size() + dataArea.size() + block.size());
  archive->insert(archive->end(), header.begin(), header.end());
  archive->insert(archive->end(), dataArea.begin(), dataArea.end());
  archive->insert(archive->end(), block.begin(), block.end());
  return true;
}
