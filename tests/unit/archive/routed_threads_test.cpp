// Many threads open, read and close routed files at once, as the kit's loaders do on their
// workers: archives in several folders (stored and LZ-packed files) and plain files.
#include <atomic>
#include <thread>

#include "archive/archive_writer.h"
#include "archive_test_support.h"

namespace {

Bytes Content(int folder, int file) {
  // The content depends only on folder and file, so each worker can rebuild the expected bytes
  // itself and share nothing but the mismatch count. For example, file 5 gets 1000 + 997 * 5 =
  // 5985 bytes.
  Bytes bytes(1000 + 997 * file);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i % (7 + folder) + file);
  if (file % 2 == 1)  // some files do not compress and are stored plain
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] ^= static_cast<std::uint8_t>(i * 2654435761u >> 13);
  return bytes;
}

constexpr int kFolders = 4;
constexpr int kFiles = 6;
constexpr int kThreads = 8;
constexpr int kRounds = 60;

TEST(RoutedFilesThreads, OpensReadsAndClosesFromManyThreads) {
  TempWorkDir dir;
  // Each folder n gets an archive a<n>.rvk5 and a directory plain<n>, both holding the same six
  // files f0 to f5 with the same bytes.
  for (int folder = 0; folder < kFolders; ++folder) {
    ArchiveSourceEntry root;
    root.isDirectory = true;
    for (int file = 0; file < kFiles; ++file) {
      ArchiveSourceEntry entry;
      entry.name = "f" + std::to_string(file);
      entry.data = Content(folder, file);
      root.children.push_back(entry);
      WriteFileBytes("plain" + std::to_string(folder) + "/f" + std::to_string(file),
                     Content(folder, file));
    }
    ArchiveWriteOptions options;
    options.keyString = "ab";
    Bytes archive;
    std::string error;
    ASSERT_TRUE(BuildArchive(root, options, &archive, &error));
    WriteFileBytes("a" + std::to_string(folder) + ".rvk5", archive);
  }
  // The layer is set up, and its extension and key are set to match the archives just written,
  // before any worker starts, so no thread races the configuration.
  ArchiveLayerInit();
  SetArchiveFileExtension("rvk5");
  SetArchiveKey("ab");

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int round = 0; round < kRounds; ++round) {
        // For example, t = 3 and round = 5 give folder 0 and file (21 + 5) % 6 = 2. Every third
        // round goes to the plain directory and the rest go through an archive.
        const int folder = (t + round) % kFolders;
        const int file = (t * 7 + round) % kFiles;
        const std::string prefix = round % 3 == 0 ? "plain" : "a";
        const std::u16string path =
            Wide("./" + prefix + std::to_string(folder) + "/f" + std::to_string(file));
        const StreamHandle handle = TheStreamTable.open(path.c_str(), 0, 1, 0);
        // A failed open answers handle 0; it counts as a mismatch, and the loop skips the read and
        // the close for that round.
        if (handle == 0) {
          ++mismatches;
          continue;
        }
        const Bytes expected = Content(folder, file);
        Bytes got(expected.size());
        // Two reads with a seek between them, so positions are exercised too.
        const std::size_t half = got.size() / 2;
        std::size_t n =
            TheStreamTable.read(got.data(), 1, static_cast<std::uint32_t>(half), handle);
        TheStreamTable.seek(handle, static_cast<std::int64_t>(half), 0);
        n += TheStreamTable.read(got.data() + half, 1,
                                 static_cast<std::uint32_t>(got.size() - half), handle);
        // n adds up both reads, so a short read fails here even when the bytes that did arrive are
        // right.
        if (n != expected.size() || got != expected) ++mismatches;
        TheStreamTable.close(handle);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  // After every close, the number of open archives still equals the number of folders, and each
  // one's reference count is back to 0.
  EXPECT_EQ(OpenArchiveCount, kFolders);
  for (int slot = 0; slot < kOpenArchiveSlots; ++slot) {
    if (OpenArchiveTable[slot] != nullptr) {
      EXPECT_EQ(OpenArchiveTable[slot]->refCount, 0);
    }
  }
  EXPECT_EQ(ArchiveLayerTerminate(), 0);
  // Terminate must close every archive it holds, leaving the count at zero.
  EXPECT_EQ(OpenArchiveCount, 0);
}

}  // namespace
