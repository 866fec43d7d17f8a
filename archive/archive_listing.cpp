// Walking every entry of an open archive, for listings and extraction.
//
// Reads, inside the table block (see archive_format.cpp for the layouts):
//   directory record   entry count and first entry, checked by the format's record reader
//   file entry         NameOffset, attributes, DataOffset (a directory's record)
//   name record        Units at NameOffset; the stored name after Units*4 key bytes, which
//                      must end with its terminator inside the block
// A directory reached twice (a cycle or a shared record) ends the walk as inconsistent. Each entry
// is also looked up by its own name with the reader's search, so a listing shows what the game
// can read: an entry whose name record fails the lookup's checks, or that an earlier entry of the
// same name hides, is marked so (and a directory of either kind is not walked).
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive/archive_reader.h"
#include "platform/kit.h"

namespace {

bool IsWideCodePage(int codePage) { return codePage == 1200 || codePage == 1201; }

// The stored name of an entry (letter case kept), without its terminator; false when the name
// record or its terminator lies outside the block.
bool StoredName(const ArchiveRecord& record, std::uint64_t nameOffset, std::string* name) {
  const std::uint64_t blockSize = record.header.tableBlockSize;
  if (nameOffset > blockSize || blockSize - nameOffset < 4) return false;
  const std::uint8_t* p = record.tableBlock + nameOffset;
  const std::uint64_t units = static_cast<std::uint64_t>(p[0] | (p[1] << 8));
  const std::uint64_t start = nameOffset + 4 + units * 4;
  if (start > blockSize) return false;
  const std::uint8_t* text = record.tableBlock + start;
  const std::uint64_t room = blockSize - start;
  std::uint64_t length = 0;
  if (IsWideCodePage(record.effectiveCodePage)) {
    while (length + 1 < room && (text[length] != 0 || text[length + 1] != 0)) length += 2;
    if (length + 1 >= room) return false;
  } else {
    const void* end = std::memchr(text, 0, static_cast<std::size_t>(room));
    if (end == nullptr) return false;
    length = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(end) - text);
  }
  name->assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  return true;
}

// The entry's place in the file table.
std::uint64_t EntryIndex(const ArchiveRecord& record, const std::uint8_t* entry) {
  const std::uint8_t* table = record.tableBlock + record.header.fileTableOffset;
  return static_cast<std::uint64_t>(entry - table) / LayoutOfVersion(record.version).fileEntryBytes;
}

// Looks the entry up by its own name in its directory, as the game would. The lookup is run only
// when an earlier entry of the directory has the same kind and the same name record (units,
// parity and upper-case name), since only such an entry can be found in its place; names holds
// those of the entries met so far.
ArchiveEntryReach Reach(const ArchiveRecord& record, std::uint64_t directory,
                        const std::uint8_t* entry, const ArchiveEntryFields& fields,
                        const std::string& name, std::unordered_set<std::string>* names) {
  std::string terminated = name;
  terminated.append(2, '\0');
  ArchiveEntryReach reach{
      EntryIndex(record, entry),
      ArchiveNameFault(record, fields.nameOffset, terminated.c_str(), name.size()), kNotShadowed};
  // The listing read the stored name after the record, so the record lies in the block. An
  // entry with a fault still takes its record's place: a lookup would find it first.
  const std::uint8_t* nameRecord = record.tableBlock + fields.nameOffset;
  std::string identity(fields.IsDirectory() ? "d" : "f");
  identity.append(reinterpret_cast<const char*>(nameRecord),
                  4 + 4 * static_cast<std::size_t>(nameRecord[0] | nameRecord[1] << 8));
  const bool firstOfItsName = names->insert(std::move(identity)).second;
  if (reach.fault != nullptr || firstOfItsName) return reach;
  ArchiveSearchKey key{};
  MakeArchiveSearchKey(&record, &key, terminated.c_str(), nullptr);
  const std::uint8_t* found = FindArchiveEntryIn(record, directory, key, fields.IsDirectory());
  if (found != nullptr && found != entry) reach.shadowedBy = EntryIndex(record, found);
  return reach;
}

struct Pending {
  std::uint64_t directory;  // record offset in the directory table
  std::string path;         // its path from the root, with a trailing separator
};

}  // namespace

bool ForEachArchiveEntry(const ArchiveRecord& record, ArchiveEntryVisitor visit, void* context) {
  if (record.tableBlock == nullptr || visit == nullptr) return false;
  char separator[4] = {};
  const int separatorBytes = WriteCharCode(separator, '/', record.effectiveCodePage);
  const std::uint32_t entryBytes = LayoutOfVersion(record.version).fileEntryBytes;
  std::unordered_set<std::uint64_t> seen{0};
  std::vector<Pending> pending{{0, std::string()}};
  while (!pending.empty()) {
    Pending current = std::move(pending.back());
    pending.pop_back();
    ArchiveDirectoryRecord entries;
    if (!ReadArchiveDirectory(record, current.directory, &entries)) return false;
    std::vector<Pending> children;
    std::unordered_set<std::string> names;
    for (std::uint64_t i = 0; i < entries.count; ++i) {
      const std::uint8_t* entry = record.tableBlock + entries.firstEntry + i * entryBytes;
      const ArchiveEntryFields fields = ReadFileEntry(record, entry);
      std::string name;
      if (!StoredName(record, fields.nameOffset, &name))
        return RefuseArchive(record, "stored name runs past the table block");
      std::string path = current.path + name;
      std::string terminated = path;
      terminated.append(2, '\0');  // a terminator in any code page
      const ArchiveEntryReach reach = Reach(record, current.directory, entry, fields, name, &names);
      visit(context, terminated.c_str(), fields, reach);
      const bool reachable = reach.fault == nullptr && reach.shadowedBy == kNotShadowed;
      if (fields.IsDirectory() && reachable) {
        if (!seen.insert(fields.dataOffset).second)
          return RefuseArchive(record, "directory reached twice");
        children.push_back({fields.dataOffset, path.append(separator, separatorBytes)});
      }
    }
    // Subdirectories are walked in file-table order.
    for (auto child = children.rbegin(); child != children.rend(); ++child)
      pending.push_back(std::move(*child));
  }
  return true;
}
