// Files inside an open archive: a position over UncompressedSize bytes, read from the archive's
// data area and unscrambled, or decoded whole at open when the file is LZ-packed.
//
// Reads, from the file entry found by the lookup (archive_format.cpp):
//   DataOffset        stored bytes start at DataAreaOffset + DataOffset
//   UncompressedSize  the file size S
//   StoredSize        all ones: S plain bytes; else the size of the LZ stream stored there
// and from the LZ stream's header: its decoded size (must be S) and its total size (at most
// StoredSize). The stored bytes must lie inside the archive file, and a stream may claim no more
// output than its tokens can make, so a small hostile file cannot demand a huge allocation.
#include <algorithm>
#include <cstring>

#include "archive/archive_reader.h"
#include "platform/kit.h"
#include "platform/plain_file.h"

namespace {

bool InsideFile(const ArchiveRecord& record, std::uint64_t start, std::uint64_t size) {
  return start <= record.fileSize && size <= record.fileSize - start;
}

// Keyed from the start of the stored bytes in versions 5 and 6, by file offset before.
std::uint64_t DataKeyPosition(const ArchiveStream& stream, std::uint64_t offsetInData) {
  if (LayoutOfVersion(stream.archive->version).keyedByOwnOffset)
    return stream.entry.uncompressedSize + offsetInData;
  return stream.dataStart + offsetInData;
}

bool DecodeWhole(ArchiveStream* stream) {
  const std::uint64_t size = stream->entry.uncompressedSize;
  const std::uint64_t stored = stream->entry.storedSize;
  if (stored < kLzHeaderBytes || !InsideFile(*stream->archive, stream->dataStart, stored))
    return false;
  if (size / kLzMaxExpansion > stored) return false;
  std::uint8_t* packed = static_cast<std::uint8_t*>(KitAlloc(stored, __FILE__, __LINE__));
  stream->decodedData = static_cast<std::uint8_t*>(KitAlloc(size, __FILE__, __LINE__));
  bool ok = packed != nullptr && stream->decodedData != nullptr &&
            PlainSeek(stream->ownFile, static_cast<std::int64_t>(stream->dataStart), 0) == 0 &&
            ReadArchiveBytes(packed, stored, stream->ownFile, stream->archive->key,
                             DataKeyPosition(*stream, 0)) == stored;
  ok = ok && LzDecode(packed, stored, nullptr, 0) == static_cast<std::int64_t>(size) &&
       LzDecode(packed, stored, stream->decodedData, size) == static_cast<std::int64_t>(size);
  KitFree(packed);
  return ok;
}

void ReleaseStream(ArchiveStream* stream) {
  KitFree(stream->decodedData);
  if (stream->ownFile != 0) PlainClose(stream->ownFile);
  std::memset(stream, 0, sizeof *stream);
}

}  // namespace

int OpenArchiveStream(ArchiveStream* stream, ArchiveRecord* record, const char* path,
                      int asyncFlag) {
  (void)asyncFlag;  // every read finishes before it returns
  std::memset(stream, 0, sizeof *stream);
  if (record == nullptr || path == nullptr) return -1;
  stream->archive = record;
  stream->ownFile = PlainOpen(record->archivePath, 0, 1, 0);
  if (stream->ownFile == 0) return ReleaseStream(stream), -1;
  const std::uint8_t* entry =
      record->is32BitLayout ? FindFileEntry32(record, path) : FindFileEntry64(record, path);
  if (entry == nullptr) return ReleaseStream(stream), -1;
  stream->entry = ReadFileEntry(*record, entry);
  const std::uint64_t dataArea = record->header.dataAreaOffset;
  if (stream->entry.dataOffset > ~std::uint64_t{0} - dataArea) return ReleaseStream(stream), -1;
  stream->dataStart = dataArea + stream->entry.dataOffset;
  stream->compressed = stream->entry.IsCompressed();
  if (!stream->compressed) {
    if (!InsideFile(*record, stream->dataStart, stream->entry.uncompressedSize))
      return ReleaseStream(stream), -1;
    return 0;
  }
  if (!DecodeWhole(stream)) return ReleaseStream(stream), -1;
  return 0;
}

std::uint64_t ReadArchiveStream(ArchiveStream* stream, void* destination, std::uint64_t length) {
  if (stream->atEnd == 1) return 0;
  const std::uint64_t size = stream->entry.uncompressedSize;
  if (stream->position >= size) {
    stream->atEnd = 1;
    return 0;
  }
  if (length > size - stream->position) length = size - stream->position;
  std::uint64_t delivered = length;
  if (stream->compressed) {
    std::memcpy(destination, stream->decodedData + stream->position, length);
  } else if (length > 0) {
    const std::uint64_t fileOffset = stream->dataStart + stream->position;
    if (PlainTell(stream->ownFile) != fileOffset &&
        PlainSeek(stream->ownFile, static_cast<std::int64_t>(fileOffset), 0) != 0)
      return 0;
    delivered = ReadArchiveBytes(destination, length, stream->ownFile, stream->archive->key,
                                 DataKeyPosition(*stream, stream->position));
  }
  stream->atEnd = 0;
  stream->position += delivered;
  return delivered;
}

int SeekArchiveStream(ArchiveStream* stream, std::int64_t offset, int origin) {
  const std::uint64_t size = stream->entry.uncompressedSize;
  std::uint64_t base = 0;
  if (origin == 1) base = stream->position;
  if (origin == 2) base = size;
  std::uint64_t target;
  if (offset < 0) {
    const std::uint64_t back = 0 - static_cast<std::uint64_t>(offset);
    target = back > base ? 0 : base - back;
  } else {
    const std::uint64_t forward = static_cast<std::uint64_t>(offset);
    target = forward > size - std::min(base, size) ? size : base + forward;
  }
  stream->position = target > size ? size : target;
  stream->atEnd = 0;
  return 0;
}

std::uint64_t TellArchiveStream(const ArchiveStream* stream) { return stream->position; }

int EofArchiveStream(const ArchiveStream* stream) { return stream->atEnd == 1 ? -1 : 0; }

int CloseArchiveStream(ArchiveStream* stream) {
  ReleaseStream(stream);
  return 0;
}
