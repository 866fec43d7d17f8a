// Archive read throughput:
//   - a file stored plain (scrambled, not compressed) in an archive, read through the stream
//     table, against the same bytes read from a plain file through the stream table;
//   - LZ decoding of the same corpus;
//   - the lz4 command-line tool's own in-memory decode speed on that corpus, run side by side.
// Goals: stored reads at 0.9x the plain file or better; LZ decodes at 1 GB/s or more and at
// least a third of lz4's speed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/stream_table.h"
#include "platform/kit.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCorpusBytes = 32u << 20;
constexpr std::uint32_t kChunk = 1u << 20;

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

  Setup() {
    char pattern[] = "/tmp/velquor-bench-XXXXXX";
    dir = mkdtemp(pattern);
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
    return std::atof(output.c_str() + start + 1);
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void ReadThroughStreamTable(benchmark::State& state, const char16_t* path) {
  Setup& setup = TheSetup();
  std::vector<std::uint8_t> buffer(kChunk);
  for (auto _ : state) {
    const StreamHandle file = TheStreamTable.open(path, 0, 1, 0);
    std::size_t total = 0;
    for (std::size_t got; (got = TheStreamTable.read(buffer.data(), 1, kChunk, file)) > 0;)
      total += got;
    TheStreamTable.close(file);
    if (total != setup.corpus.size()) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.corpus.size()));
}

void BM_StoredEntry(benchmark::State& state) {
  ReadThroughStreamTable(state, u"./packed/CORPUS.BIN");
}
void BM_PlainFile(benchmark::State& state) { ReadThroughStreamTable(state, u"./corpus.bin"); }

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

BENCHMARK(BM_PlainFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzDecode)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's bytes per second for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end()) rates[run.benchmark_name()] = found->second.value;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double plain = reporter.rates["BM_PlainFile"];
  const double stored = reporter.rates["BM_StoredEntry"];
  const double lz = reporter.rates["BM_LzDecode"];
  const double lz4 = TheSetup().lz4DecodeMBps * 1e6;
  std::printf("\nstored entry / plain file: %.2fx (goal 0.90x or better)\n",
              plain > 0 ? stored / plain : 0.0);
  std::printf("LZ decode: %.2f GB/s (goal 1 GB/s or more)\n", lz / 1e9);
  if (lz4 > 0) {
    std::printf("lz4 -d on the same corpus: %.2f GB/s; LZ / lz4: %.2fx (goal 0.33x or better)\n",
                lz4 / 1e9, lz / lz4);
  } else {
    std::printf("lz4 could not be run: install it (scripts/install-deps) for the comparison\n");
  }
  benchmark::Shutdown();
  return 0;
}
