// Archive read throughput:
//   - a file stored plain (scrambled, not compressed) in an archive, read through the stream
//     table, against the same bytes read from a plain file through the stream table: the same
//     chunk size, the same destination buffer, both files read once before timing;
//   - the unscrambling pass alone over one chunk in the cache: what a stored entry would reach
//     if it were read like a plain file and then unscrambled where it landed (large stored reads
//     unscramble from a view of the archive file instead, reading every byte once);
//   - LZ decoding of the same corpus;
//   - the lz4 command-line tool's own in-memory decode speed on that corpus, run side by side.
// The destination's place in a page changes how fast the kernel copies into it on some
// processors, so both reads run with the buffer at the start of a page, 16 bytes in (where the
// C library puts large blocks) and 64 bytes in.
// Goals: stored reads at 0.9x the plain file or better; LZ decodes at 1 GB/s or more and at
// least a third of lz4's speed.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/routed_stream_set.h"
#include "platform/kit.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCorpusBytes = 32u << 20;
constexpr std::uint32_t kChunk = 1u << 20;
constexpr std::size_t kPageBytes = 4096;
constexpr int kBufferPlacements[] = {0, 16, 64};  // bytes past the start of a page

// A corpus like the game's assets: scenario text, uncompressed picture rows, and noise.
std::vector<std::uint8_t> MakeCorpus() {
  std::vector<std::uint8_t> corpus;
  corpus.reserve(kCorpusBytes);
  std::uint32_t state = 2463534242u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  const char* words[] = {"the ",  "black ", "cat ",  "walked ",  "under ",   "a ",     "pale ",
                         "moon ", "and ",   "said ", "nothing ", "@@chara,", "@@bgm,", "\n"};
  while (corpus.size() < kCorpusBytes) {
    const std::uint32_t kind = next() % 3;
    if (kind == 0) {
      for (int i = 0; i < 4000; ++i) {
        const char* word = words[next() % 14];
        corpus.insert(corpus.end(), word, word + std::char_traits<char>::length(word));
      }
    } else if (kind == 1) {
      const std::uint32_t width = 256 + next() % 512;
      for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
          for (int c = 0; c < 4; ++c)
            corpus.push_back(static_cast<std::uint8_t>((x * (c + 1) + y * 3) / 4));
    } else {
      for (int i = 0; i < 4096; ++i) corpus.push_back(static_cast<std::uint8_t>(next()));
    }
  }
  corpus.resize(kCorpusBytes);
  return corpus;
}

struct Setup {
  fs::path dir;
  std::vector<std::uint8_t> corpus;
  std::vector<std::uint8_t> packed;
  double lz4DecodeMBps = 0;
  // One destination for both sides, so neither gets a better place in the page.
  std::unique_ptr<std::uint8_t[]> destination{new std::uint8_t[kChunk + 2 * kPageBytes]()};

  Setup() {
    dir = test_support::MakeScratchFolder("bench-archive");
    fs::current_path(dir);
    corpus = MakeCorpus();
    std::ofstream("corpus.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(corpus.data()),
               static_cast<std::streamsize>(corpus.size()));
    ArchiveSourceEntry root;
    root.isDirectory = true;
    ArchiveSourceEntry file;
    file.name = "corpus.bin";
    file.data = corpus;
    root.children.push_back(file);
    ArchiveWriteOptions options;
    options.keyString = "bench";
    options.compress = false;
    std::vector<std::uint8_t> archive;
    std::string error;
    if (!BuildArchive(root, options, &archive, &error)) std::abort();
    std::ofstream("packed.rvk5", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));
    packed = LzEncode(corpus.data(), corpus.size());
    ArchiveLayerInit();
    SetArchiveFileExtension("rvk5");
    SetArchiveKey("bench");
    lz4DecodeMBps = MeasureLz4();
    ReadAll(u"./corpus.bin");
    ReadAll(u"./packed/CORPUS.BIN");
  }

  // The chunk buffer, placement bytes past the start of a page.
  std::uint8_t* Buffer(int placement) {
    const auto address = reinterpret_cast<std::uintptr_t>(destination.get());
    const std::uintptr_t page = (address + kPageBytes - 1) / kPageBytes * kPageBytes;
    return destination.get() + (page - address) + placement;
  }

  // Reads the file through the stream table in chunks; answers the bytes read (a failed read,
  // all ones, ends it like the end of the file).
  std::size_t ReadAll(const char16_t* path, int placement = 0) {
    std::uint8_t* buffer = Buffer(placement);
    const StreamHandle file = TheStreamTable.open(path, 0, 1, 0);
    if (file == 0) return 0;
    std::size_t total = 0;
    for (std::size_t got; (got = TheStreamTable.read(buffer, 1, kChunk, file)) - 1 < kChunk;)
      total += got;
    TheStreamTable.close(file);
    return total;
  }
  ~Setup() {
    ArchiveLayerTerminate();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // lz4's benchmark mode prints "... , <compress> MB/s , <decompress> MB/s" (MB = 10^6 bytes).
  static double MeasureLz4() {
    FILE* pipe = popen("lz4 -b1 -i3 corpus.bin 2>&1", "r");
    if (pipe == nullptr) return 0;
    std::string output;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      output.append(buffer, n);
    pclose(pipe);
    const std::size_t last = output.rfind("MB/s");
    if (last == std::string::npos) return 0;
    std::size_t start = output.rfind(',', last);
    if (start == std::string::npos) return 0;
    return std::strtod(output.c_str() + start + 1, nullptr);
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// (<chrono> cannot be compiled with this program's execution character set.)
double NowSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both reads in every iteration, one after the other, so that both meet the same machine: the
// ratio holds even when other work slows the whole run down.
void BM_StoredAgainstPlain(benchmark::State& state) {
  Setup& setup = TheSetup();
  const int placement = static_cast<int>(state.range(0));
  double plainSeconds = 0, storedSeconds = 0;
  auto timed = [&](const char16_t* path, double* seconds) {
    const double start = NowSeconds();
    if (setup.ReadAll(path, placement) != setup.corpus.size()) state.SkipWithError("short read");
    *seconds += NowSeconds() - start;
  };
  for (auto _ : state) {
    timed(u"./corpus.bin", &plainSeconds);
    timed(u"./packed/CORPUS.BIN", &storedSeconds);
  }
  const double bytes = static_cast<double>(state.iterations() * setup.corpus.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(2 * bytes));
  state.counters["plain_GBps"] = bytes / plainSeconds / 1e9;
  state.counters["stored_GBps"] = bytes / storedSeconds / 1e9;
  state.counters["stored/plain"] = plainSeconds / storedSeconds;
}

// One chunk, already in the cache, unscrambled over and over.
void BM_UnscramblePass(benchmark::State& state) {
  Setup& setup = TheSetup();
  ArchiveKey key;
  DeriveArchiveKey("bench", &key);
  std::uint8_t* buffer = setup.Buffer(0);
  std::uint64_t position = 0;
  for (auto _ : state) {
    XorArchiveBytes(buffer, kChunk, position, key);
    position += kChunk;
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}

void BM_LzDecode(benchmark::State& state) {
  Setup& setup = TheSetup();
  std::vector<std::uint8_t> out(setup.corpus.size());
  for (auto _ : state) {
    if (LzDecode(setup.packed.data(), setup.packed.size(), out.data(), out.size()) < 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.corpus.size()));
  state.counters["ratio"] = static_cast<double>(setup.packed.size()) / setup.corpus.size();
}

void PlacementArgs(benchmark::internal::Benchmark* bench) {
  bench->ArgName("placement")->Unit(benchmark::kMillisecond);
  for (int placement : kBufferPlacements) bench->Arg(placement);
}

BENCHMARK(BM_StoredAgainstPlain)->Apply(PlacementArgs);
BENCHMARK(BM_UnscramblePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LzDecode)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's counters for the summary (the median where there are repetitions).
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      auto& kept = counters[run.run_name.str()];
      if (!aggregate && kept.fromMedian) continue;
      kept.fromMedian = aggregate;
      for (const auto& [name, counter] : run.counters) kept.values[name] = counter.value;
    }
  }
  double Value(const std::string& benchmark, const std::string& counter) {
    return counters[benchmark].values[counter];
  }

 private:
  struct Kept {
    bool fromMedian = false;
    std::map<std::string, double> values;
  };
  std::map<std::string, Kept> counters;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double lowest = 0, plainRate = 0;
  for (int placement : kBufferPlacements) {
    const std::string name = "BM_StoredAgainstPlain/placement:" + std::to_string(placement);
    const double ratio = reporter.Value(name, "stored/plain");
    if (ratio <= 0) continue;
    std::printf("\nstored entry / plain file, buffer %d bytes into a page: %.2fx", placement,
                ratio);
    lowest = lowest == 0 ? ratio : std::min(lowest, ratio);
    if (placement == 0) plainRate = reporter.Value(name, "plain_GBps") * 1e9;
  }
  if (lowest > 0)
    std::printf("\nstored entry / plain file, lowest: %.2fx (goal 0.90x or better)\n", lowest);
  const double pass = reporter.Value("BM_UnscramblePass", "bytes_per_second");
  if (pass > 0 && plainRate > 0) {
    // The time per byte of the read plus that of the pass, against the read alone: where a
    // stored read that copied first and unscrambled after would stand.
    std::printf("unscrambling pass: %.1f GB/s; a read followed by such a pass would reach %.2fx\n",
                pass / 1e9, (1 / plainRate) / (1 / plainRate + 1 / pass));
  }
  const double lz = reporter.Value("BM_LzDecode", "bytes_per_second");
  const double lz4 = TheSetup().lz4DecodeMBps * 1e6;
  if (lz > 0) std::printf("LZ decode: %.2f GB/s (goal 1 GB/s or more)\n", lz / 1e9);
  if (lz > 0 && lz4 > 0) {
    std::printf("lz4 -d on the same corpus: %.2f GB/s; LZ / lz4: %.2fx (goal 0.33x or better)\n",
                lz4 / 1e9, lz / lz4);
  } else if (lz4 <= 0) {
    std::printf("lz4 could not be run: install it (scripts/install-deps) for the comparison\n");
  }
  benchmark::Shutdown();
  return 0;
}
