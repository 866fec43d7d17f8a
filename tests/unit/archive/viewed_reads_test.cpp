// Large reads of a file stored plain unscramble straight from a view of the archive file. The
// bytes must be those a read through the file gives whatever the read's length, position and
// destination, across the end of one view and the start of the next, after seeks back and
// forth and at the end of the entry; the view goes once the end is read; and an archive cut
// short while a view is held reports what arrived instead of bringing the process down.
#include <unistd.h>

#include <memory>
#include <random>

#include "archive/archive_writer.h"
#include "archive_test_support.h"

namespace {

constexpr std::uint8_t kCanary = 0x5C;
constexpr std::int64_t kNoSeek = -1;
constexpr std::uint64_t kView = kStoredViewBytes;
constexpr std::uint64_t kLarge = kViewedReadMinBytes;

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// One step of a read script: an optional seek from the start, then a read of length bytes.
struct Step {
  std::int64_t seekTo;
  std::uint64_t length;
};

struct Script {
  const char* name;
  std::vector<Step> steps;
};

class ViewedReads : public ::testing::TestWithParam<int> {
 protected:
  // A short file first, so the big one starts at an odd offset inside a page.
  void SetUp() override {
    content_ = RandomBytes(2 * kView + 12345, 7);
    ArchiveSourceEntry root, small, big;
    root.isDirectory = true;
    small.name = "a.txt";
    small.data = BytesOf("thirteen byte");
    big.name = "big.bin";
    big.data = content_;
    root.children = {small, big};
    ArchiveWriteOptions options;
    options.version = GetParam();
    options.keyString = "ab";
    options.compress = false;
    Bytes archive;
    std::string error;
    ASSERT_TRUE(BuildArchive(root, options, &archive, &error)) << error;
    WriteFileBytes("pack.rvk5", archive);
    std::memset(record_.get(), 0, sizeof(ArchiveRecord));
    ASSERT_EQ(OpenArchiveFile(record_.get(), u"pack.rvk5", "ab"), 0);
    ASSERT_EQ(OpenArchiveStream(&stream_, record_.get(), "BIG.BIN", 0), 0);
    ASSERT_NE(stream_.dataStart % 4096, 0u);
  }
  void TearDown() override {
    CloseArchiveStream(&stream_);
    CloseArchive(record_.get());
  }

  // Reads length bytes at an odd place in a fresh buffer; checks them against the content from
  // position and that nothing after them was written. Answers the bytes delivered.
  std::uint64_t ReadAndCheck(std::uint64_t length, const std::string& context) {
    const std::uint64_t position = TellArchiveStream(&stream_);
    Bytes buffer(length + 67, kCanary);
    std::uint8_t* destination = buffer.data() + 3;
    const std::uint64_t delivered = ReadArchiveStream(&stream_, destination, length);
    EXPECT_TRUE(std::equal(destination, destination + delivered, content_.begin() + position))
        << context;
    EXPECT_EQ(buffer[2], kCanary) << context;
    for (std::uint64_t i = delivered; i < length + 64; ++i)
      if (destination[i] != kCanary) {
        ADD_FAILURE() << context << ": byte " << i << " written past the read";
        break;
      }
    return delivered;
  }

  Bytes content_;
  std::unique_ptr<ArchiveRecord> record_ = std::make_unique<ArchiveRecord>();
  ArchiveStream stream_{};
  TempWorkDir dir_;
};

TEST_P(ViewedReads, BytesMatchTheFileForEveryReadPattern) {
  const std::uint64_t size = 2 * kView + 12345;
  const std::vector<Script> scripts = {
      {"the whole entry in one read", {{kNoSeek, size + 100}}},
      {"odd chunks across views",
       {{kNoSeek, (1u << 20) + 7},
        {kNoSeek, (1u << 20) + 7},
        {kNoSeek, (1u << 20) + 7},
        {kNoSeek, (1u << 20) + 7},
        {kNoSeek, 3 * kView}}},
      {"straddling the end of a view, then small reads in the next",
       {{static_cast<std::int64_t>(kView) - 5, kLarge + 11}, {kNoSeek, 10}, {kNoSeek, 1}}},
      {"small reads inside the view of a large one, and back to its start",
       {{kNoSeek, kLarge}, {kNoSeek, 1}, {kNoSeek, 100}, {0, 17}, {kNoSeek, kLarge - 1}}},
      {"back before a view that moved on",
       {{static_cast<std::int64_t>(kView) + 100, kLarge}, {10, kLarge + 3}, {kNoSeek, 5}}},
      {"the end of the entry", {{static_cast<std::int64_t>(size) - 1000, kLarge}}},
  };
  for (const Script& script : scripts) {
    SeekArchiveStream(&stream_, 0, 0);
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
      const Step& step = script.steps[i];
      if (step.seekTo != kNoSeek) SeekArchiveStream(&stream_, step.seekTo, 0);
      const std::uint64_t position = TellArchiveStream(&stream_);
      const std::string context = std::string(script.name) + ", step " + std::to_string(i);
      EXPECT_EQ(ReadAndCheck(step.length, context), std::min(step.length, size - position))
          << context;
    }
  }
  // Reading up to the end let the view go; a further read delivers nothing and marks the end.
  EXPECT_EQ(stream_.view.bytes, nullptr);
  EXPECT_EQ(ReadAndCheck(kLarge, "past the end"), 0u);
  EXPECT_EQ(EofArchiveStream(&stream_), -1);
}

TEST_P(ViewedReads, AViewIsHeldOnlyWhileReadsUseIt) {
  const std::uint64_t size = content_.size();
  ASSERT_EQ(ReadAndCheck(kLarge, "a large read"), kLarge);
  ASSERT_NE(stream_.view.bytes, nullptr);
  EXPECT_EQ(stream_.view.offset, stream_.dataStart);
  EXPECT_EQ(stream_.view.size, kView);
  ASSERT_EQ(ReadAndCheck(100, "a small read inside the view"), 100u);
  EXPECT_EQ(stream_.view.offset, stream_.dataStart);
  SeekArchiveStream(&stream_, static_cast<std::int64_t>(kView) + 10, 0);
  ASSERT_EQ(ReadAndCheck(100, "a small read past the view"), 100u);
  EXPECT_EQ(stream_.view.bytes, nullptr);
  ASSERT_EQ(ReadAndCheck(kLarge, "a large read there"), kLarge);
  EXPECT_EQ(stream_.view.offset, stream_.dataStart + kView + 110);
  SeekArchiveStream(&stream_, -static_cast<std::int64_t>(kLarge) - 5, 2);
  ASSERT_EQ(ReadAndCheck(2 * kLarge, "a large read up to the end"), kLarge + 5);
  EXPECT_EQ(TellArchiveStream(&stream_), size);
  EXPECT_EQ(stream_.view.bytes, nullptr);
}

TEST_P(ViewedReads, AnArchiveCutShortReportsWhatArrived) {
  const std::string path = (dir_.Path() / "pack.rvk5").string();
  struct Case {
    const char* name;
    std::uint64_t readFirst;  // bytes read (and viewed) before the cut
    std::uint64_t cutAt;      // bytes of the entry left in the file
  } cases[] = {
      {"cut before any view", 0, 300000},
      {"cut inside a view already held", kLarge, (1u << 20) + 3},
      {"cut before the view held", kLarge + 5, kLarge},
  };
  for (const Case& c : cases) {
    TearDown();  // each case on a fresh archive
    SetUp();
    if (c.readFirst > 0) {
      ASSERT_EQ(ReadAndCheck(c.readFirst, c.name), c.readFirst);
    }
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(stream_.dataStart + c.cutAt)), 0);
    const std::uint64_t expected = c.cutAt > c.readFirst ? c.cutAt - c.readFirst : 0;
    EXPECT_EQ(ReadAndCheck(2u << 20, c.name), expected) << c.name;
    EXPECT_EQ(TellArchiveStream(&stream_), std::max(c.cutAt, c.readFirst)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, ViewedReads, ::testing::Values(6, 4));

}  // namespace
