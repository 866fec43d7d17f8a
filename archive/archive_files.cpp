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

// The first reason the packed file cannot be decoded whole, or nullptr once it is.
const char* DecodeWhole(ArchiveStream* stream) {
  const std::uint64_t size = stream->entry.uncompressedSize;
  const std::uint64_t stored = stream->entry.storedSize;
  if (stored < kLzHeaderBytes || !InsideFile(*stream->archive, stream->dataStart, stored))
    return "packed bytes outside the file";
  if (size / kLzMaxExpansion > stored) return "packed file claims more than its bytes can make";
  std::uint8_t* packed = static_cast<std::uint8_t*>(KitAlloc(stored, __FILE__, __LINE__));
  stream->decodedData = static_cast<std::uint8_t*>(KitAlloc(size, __FILE__, __LINE__));
  const char* failure = nullptr;
  if (packed == nullptr || stream->decodedData == nullptr) {
    failure = "no memory for a packed file";
  } else if (PlainSeek(stream->ownFile, static_cast<std::int64_t>(stream->dataStart), 0) != 0 ||
             ReadArchiveBytes(packed, stored, stream->ownFile, stream->archive->key,
                              DataKeyPosition(*stream, 0)) != stored) {
    failure = "packed bytes cut short";
  } else if (LzDecode(packed, stored, nullptr, 0) != static_cast<std::int64_t>(size)) {
    failure = "LZ size differs from the entry's";
  } else if (LzDecode(packed, stored, stream->decodedData, size) !=
             static_cast<std::int64_t>(size)) {
    failure = "LZ stream damaged";
  }
  KitFree(packed);
  return failure;
}

// ---- Stored bytes -------------------------------------------------------------------------------
// A read through the file copies the bytes into the destination and the unscrambling pass goes
// over them again there, which left stored files a fifth slower than plain ones. Large reads
// view the archive file instead and unscramble straight from the page cache into the
// destination, so every byte is read once and written once. A view covers at most
// kStoredViewBytes of the entry and is let go once a read leaves it for the file, the entry's
// end is read or the stream closes, so it costs the resident set no more than that while reads
// use it.

bool InView(const PlainFileView& view, std::uint64_t fileOffset) {
  return view.bytes != nullptr && fileOffset >= view.offset && fileOffset - view.offset < view.size;
}

// Views the entry from fileOffset on; false when the file cannot be viewed there.
bool MoveView(ArchiveStream* stream, std::uint64_t fileOffset) {
  UnmapPlainFile(&stream->view);
  const std::uint64_t entryEnd = stream->dataStart + stream->entry.uncompressedSize;
  const std::uint64_t size = std::min(entryEnd - fileOffset, kStoredViewBytes);
  return MapPlainFile(stream->ownFile, fileOffset, size, &stream->view);
}

// Reads through views from the stream's position; answers the bytes delivered, fewer than
// length when the file cannot be viewed (the rest is then read through the file).
std::uint64_t ReadThroughViews(ArchiveStream* stream, std::uint8_t* out, std::uint64_t length) {
  // A file cut short since the view was made would kill the process when read through it.
  if (stream->view.bytes != nullptr && !PlainFileViewIntact(stream->ownFile, stream->view))
    UnmapPlainFile(&stream->view);
  std::uint64_t delivered = 0;
  while (delivered < length) {
    const std::uint64_t position = stream->position + delivered;
    const std::uint64_t fileOffset = stream->dataStart + position;
    if (!InView(stream->view, fileOffset) && !MoveView(stream, fileOffset)) break;
    const PlainFileView& view = stream->view;
    const std::uint64_t count = std::min(view.offset + view.size - fileOffset, length - delivered);
    XorArchiveBytesInto(out + delivered, view.bytes + (fileOffset - view.offset), count,
                        DataKeyPosition(*stream, position), stream->archive->key);
    delivered += count;
  }
  return delivered;
}

std::uint64_t ReadThroughFile(ArchiveStream* stream, std::uint8_t* out, std::uint64_t length,
                              std::uint64_t position) {
  const std::uint64_t fileOffset = stream->dataStart + position;
  if (PlainTell(stream->ownFile) != fileOffset &&
      PlainSeek(stream->ownFile, static_cast<std::int64_t>(fileOffset), 0) != 0)
    return 0;
  return ReadArchiveBytes(out, length, stream->ownFile, stream->archive->key,
                          DataKeyPosition(*stream, position));
}

std::uint64_t ReadStoredBytes(ArchiveStream* stream, std::uint8_t* out, std::uint64_t length) {
  const bool viewed =
      length >= kViewedReadMinBytes || InView(stream->view, stream->dataStart + stream->position);
  if (!viewed) UnmapPlainFile(&stream->view);
  std::uint64_t delivered = viewed ? ReadThroughViews(stream, out, length) : 0;
  if (delivered < length)
    delivered +=
        ReadThroughFile(stream, out + delivered, length - delivered, stream->position + delivered);
  if (stream->position + delivered >= stream->entry.uncompressedSize) UnmapPlainFile(&stream->view);
  return delivered;
}

void ReleaseStream(ArchiveStream* stream) {
  UnmapPlainFile(&stream->view);
  KitFree(stream->decodedData);
  if (stream->ownFile != 0) PlainClose(stream->ownFile);
  std::memset(stream, 0, sizeof *stream);
}

// Refuses the entry being opened; answers -1.
int FailStream(ArchiveStream* stream, const char* reason) {
  RefuseArchive(*stream->archive, reason);
  ReleaseStream(stream);
  return -1;
}

}  // namespace

int OpenArchiveStream(ArchiveStream* stream, ArchiveRecord* record, const char* path,
                      int asyncFlag) {
  (void)asyncFlag;  // every read finishes before it returns
  std::memset(stream, 0, sizeof *stream);
  if (record == nullptr || path == nullptr) return -1;
  const std::uint8_t* entry =
      record->is32BitLayout ? FindFileEntry32(record, path) : FindFileEntry64(record, path);
  if (entry == nullptr) return -1;
  return OpenArchiveEntryStream(stream, record, ReadFileEntry(*record, entry));
}

int OpenArchiveEntryStream(ArchiveStream* stream, ArchiveRecord* record,
                           const ArchiveEntryFields& entry) {
  std::memset(stream, 0, sizeof *stream);
  if (record == nullptr || entry.IsDirectory()) return -1;
  stream->archive = record;
  stream->entry = entry;
  stream->ownFile = PlainOpen(record->archivePath, 0, 1, 0);
  if (stream->ownFile == 0) return ReleaseStream(stream), -1;
  const std::uint64_t dataArea = record->header.dataAreaOffset;
  if (entry.dataOffset > ~std::uint64_t{0} - dataArea)
    return FailStream(stream, "data offset overflows");
  stream->dataStart = dataArea + entry.dataOffset;
  stream->compressed = entry.IsCompressed();
  if (!stream->compressed) {
    if (!InsideFile(*record, stream->dataStart, entry.uncompressedSize))
      return FailStream(stream, "stored bytes outside the file");
    return 0;
  }
  if (const char* failure = DecodeWhole(stream)) return FailStream(stream, failure);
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
    delivered = ReadStoredBytes(stream, static_cast<std::uint8_t*>(destination), length);
  }
  stream->atEnd = 0;
  stream->position += delivered;
  return delivered;
}

int SeekArchiveStream(ArchiveStream* stream, std::int64_t offset, int origin) {
  if (!ClampedSeekTarget(stream->position, stream->entry.uncompressedSize, offset, origin,
                         &stream->position))
    return -1;
  stream->atEnd = 0;
  return 0;
}

std::uint64_t TellArchiveStream(const ArchiveStream* stream) { return stream->position; }

int EofArchiveStream(const ArchiveStream* stream) { return stream->atEnd == 1 ? -1 : 0; }

int CloseArchiveStream(ArchiveStream* stream) {
  ReleaseStream(stream);
  return 0;
}
