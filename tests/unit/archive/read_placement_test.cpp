// Large reads into destinations at every place in a page, for a plain file and for a file stored
// plain in an archive. Where the kernel would copy slowly, both readers land the bytes a little
// further on and shift them back; the bytes must arrive in place either way, nothing past the
// read may change, and a file that shrinks after its open must report what really arrived.
#include <unistd.h>

#include <random>

#include "archive/archive_writer.h"
#include "archive_test_support.h"

namespace {

constexpr std::size_t kPage = 4096;
constexpr std::uint8_t kCanary = 0xA5;

Bytes RandomBytes(std::size_t size) {
  std::mt19937 random(23);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// A page-aligned scratch area with room for a read at any place in the first two pages.
class Scratch {
 public:
  explicit Scratch(std::size_t bytes) : storage_(bytes + 3 * kPage) {}
  std::uint8_t* At(std::size_t offsetInPage) {
    const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
    return storage_.data() + (kPage - address % kPage) + offsetInPage;
  }
  void Fill() { std::fill(storage_.begin(), storage_.end(), kCanary); }

 private:
  Bytes storage_;
};

class ReadPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    ArchiveLayerInit();
    SetArchiveFileExtension("rvk5");
    SetArchiveKey("ab");
  }
  void TearDown() override { ArchiveLayerTerminate(); }

  // big.bin on disk, and the same bytes stored plain (not compressed) in pack.rvk5.
  void WriteBoth(const Bytes& content) {
    WriteFileBytes(dir_.Path() / "big.bin", content);
    ArchiveSourceEntry root, file;
    root.isDirectory = true;
    file.name = "big.bin";
    file.data = content;
    root.children.push_back(file);
    ArchiveWriteOptions options;
    options.keyString = "ab";
    options.compress = false;
    Bytes archive;
    std::string error;
    ASSERT_TRUE(BuildArchive(root, options, &archive, &error)) << error;
    WriteFileBytes(dir_.Path() / "pack.rvk5", archive);
  }

  struct Reader {
    const char* name;
    std::u16string path;
    std::filesystem::path backing;  // the file on disk that holds the bytes
  };
  std::vector<Reader> Readers() {
    return {{"plain file", Wide(dir_.Path() / "big.bin"), dir_.Path() / "big.bin"},
            {"stored entry", Wide(dir_.Path() / "pack" / "big.bin"), dir_.Path() / "pack.rvk5"}};
  }

  // Where in its file the handle's byte 0 lies: the archive holds one file, at the start of
  // its data area.
  static std::uint64_t DataStart(StreamHandle file) {
    const ArchiveRecord* record = RoutedFileArchive(file);
    return record == nullptr ? 0 : record->header.dataAreaOffset;
  }

  // The offset in a page that puts a read at position `lead` bytes past the source's place.
  static std::size_t PlaceFor(std::uint64_t lead, std::uint64_t fileOffset) {
    return static_cast<std::size_t>((lead + fileOffset) % kPage);
  }

  TempWorkDir dir_;
};

TEST_F(ReadPlacement, BytesArriveInPlaceAtEveryLead) {
  const Bytes content = RandomBytes(96 * 1024 + 5);
  WriteBoth(content);
  Scratch scratch(content.size());
  for (const Reader& reader : Readers()) {
    const StreamHandle file = RoutedOpen(reader.path.c_str(), 0, 1, 0);
    ASSERT_NE(file, 0u) << reader.name;
    ASSERT_EQ(RoutedFileArchive(file) != nullptr, reader.backing.extension() == ".rvk5");
    for (const std::uint64_t position : {0ull, 4093ull}) {
      const std::size_t length = content.size() - position;
      for (std::uint64_t lead = 0; lead < 128; ++lead) {
        scratch.Fill();
        std::uint8_t* destination = scratch.At(PlaceFor(lead, DataStart(file) + position));
        ASSERT_EQ(RoutedSeek(file, static_cast<std::int64_t>(position), 0), 0);
        ASSERT_EQ(RoutedRead(destination, 1, static_cast<std::uint32_t>(length), file), length)
            << reader.name << " lead " << lead;
        ASSERT_TRUE(std::equal(destination, destination + length, content.begin() + position))
            << reader.name << " position " << position << " lead " << lead;
        EXPECT_EQ(destination[-1], kCanary) << reader.name << " lead " << lead;
        for (std::size_t i = 0; i < 64; ++i)
          ASSERT_EQ(destination[length + i], kCanary) << reader.name << " lead " << lead;
      }
    }
    EXPECT_EQ(RoutedClose(file), 0);
  }
}

TEST_F(ReadPlacement, AFileThatShrinksAfterItsOpenReportsWhatArrived) {
  const Bytes content = RandomBytes(64 * 1024);
  // Leads that read straight in, and those where the bulk lands further on.
  for (const std::uint64_t lead : {0ull, 8ull, 40ull, 100ull}) {
    WriteBoth(content);
    Scratch scratch(content.size());
    for (const Reader& reader : Readers()) {
      const StreamHandle file = RoutedOpen(reader.path.c_str(), 0, 1, 0);
      ASSERT_NE(file, 0u) << reader.name;
      const std::uint64_t start = DataStart(file);
      // Cut the file 20000 bytes into the content.
      ASSERT_EQ(truncate(reader.backing.c_str(), static_cast<off_t>(start + 20000)), 0);
      scratch.Fill();
      std::uint8_t* destination = scratch.At(PlaceFor(lead, start));
      EXPECT_EQ(RoutedRead(destination, 1, static_cast<std::uint32_t>(content.size()), file),
                20000u)
          << reader.name << " lead " << lead;
      EXPECT_TRUE(std::equal(destination, destination + 20000, content.begin()))
          << reader.name << " lead " << lead;
      EXPECT_EQ(RoutedTell(file), 20000u) << reader.name;
      EXPECT_EQ(RoutedClose(file), 0);
    }
  }
}

}  // namespace
