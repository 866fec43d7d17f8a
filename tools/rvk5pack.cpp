// rvk5pack: packs a folder into an asset archive, lists an archive and extracts it.
//
// Listing opens the archive with the game's reader; extracting reads every file through the
// stream table exactly as the kit's loaders do, so both also check an archive by hand.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/stream_table.h"
#include "platform/kit.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  rvk5pack pack [--version N] [--key TEXT] [--store] FOLDER ARCHIVE\n"
    "      Packs FOLDER (with its subfolders) into ARCHIVE. --version 0..6 (default 6);\n"
    "      --key TEXT scrambles with that key string (UTF-8 here, used as CP932 bytes, at most\n"
    "      the first 12 count; default: no key string); --store writes every file plain,\n"
    "      otherwise a file is LZ-packed when that makes it smaller (versions 2 to 6).\n"
    "      Names are stored in CP932; the same folder always gives the same bytes.\n"
    "  rvk5pack list [--key TEXT] ARCHIVE\n"
    "      One line per entry: \"d\" or \"f\", the size, \"lz\" and the packed size or "
    "\"stored\",\n"
    "      and the path inside the archive.\n"
    "  rvk5pack extract [--key TEXT] ARCHIVE FOLDER\n"
    "      Writes every file of ARCHIVE under FOLDER, reading each one through the stream table\n"
    "      as the game does. ARCHIVE is found as <folder>.<extension>: the game reads\n"
    "      ./01/x.png from 01.rvk5.\n"
    "Errors name the file and what is wrong; the exit status is then 1 (2 for a bad command).\n";

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& file, const std::string& what) {
  throw Failure{file + ": " + what};
}

std::string Convert(const std::string& text, int from, int to) {
  std::vector<char> out(text.size() * 4 + 4);
  if (ConvertCodePage(text.c_str(), from, out.data(), out.size(), to) < 0) return {};
  return out.data();
}

std::string Utf8ToCp932(const std::string& text) {
  return Convert(text, kCodePageUtf8, kCodePageShiftJis);
}
std::string Cp932ToUtf8(const std::string& text) {
  return Convert(text, kCodePageShiftJis, kCodePageUtf8);
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::vector<char16_t> out(text.size() + 2);
  if (ConvertCodePage(text.c_str(), kCodePageUtf8, out.data(), out.size() * 2, kCodePageUtf16) < 0)
    return {};
  return out.data();
}

struct Options {
  std::string command;
  int version = 6;
  bool hasKey = false;
  std::string key;  // CP932
  bool store = false;
  std::vector<std::string> operands;
};

Options ParseArguments(int argc, char** argv) {
  Options options;
  if (argc < 2) throw Failure{"rvk5pack: no command\n" + std::string(kUsage)};
  options.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--version" && hasValue) {
      const std::string value = argv[++i];
      if (value.size() != 1 || value[0] < '0' || value[0] > '6')
        throw Failure{"rvk5pack: --version " + value + ": must be 0 to 6"};
      options.version = value[0] - '0';
    } else if (argument == "--key" && hasValue) {
      options.hasKey = true;
      options.key = Utf8ToCp932(argv[++i]);
      if (options.key.empty() && argv[i][0] != '\0')
        throw Failure{"rvk5pack: --key: the key cannot be written in CP932"};
    } else if (argument == "--store") {
      options.store = true;
    } else if (argument.rfind("--", 0) == 0) {
      throw Failure{"rvk5pack: unknown option " + argument + "\n" + kUsage};
    } else {
      options.operands.push_back(argument);
    }
  }
  return options;
}

const char* KeyOf(const Options& options) {
  return options.hasKey && !options.key.empty() ? options.key.c_str() : nullptr;
}

// ---- pack ------------------------------------------------------------------------------------

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path.string(), "cannot be read");
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) Fail(path.string(), "cannot be read: " + error.message());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) Fail(path.string(), "cannot be read");
  return bytes;
}

void AddFolder(const fs::path& folder, ArchiveSourceEntry* into) {
  std::error_code error;
  std::vector<fs::directory_entry> items;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    items.push_back(*it);
  if (error) Fail(folder.string(), "cannot be listed: " + error.message());
  for (const fs::directory_entry& item : items) {
    ArchiveSourceEntry entry;
    const std::string utf8Name = item.path().filename().string();
    entry.name = Utf8ToCp932(utf8Name);
    if (entry.name.empty()) Fail(item.path().string(), "the name cannot be written in CP932");
    if (item.is_symlink() && item.is_directory())
      Fail(item.path().string(), "a symbolic link to a folder is not packed");
    if (item.is_directory()) {
      entry.isDirectory = true;
      AddFolder(item.path(), &entry);
    } else if (item.is_regular_file()) {
      entry.data = ReadFile(item.path());
    } else {
      Fail(item.path().string(), "neither a file nor a folder");
    }
    into->children.push_back(std::move(entry));
  }
  // Byte order of the stored names, so the output never depends on the file system's order.
  std::sort(
      into->children.begin(), into->children.end(),
      [](const ArchiveSourceEntry& a, const ArchiveSourceEntry& b) { return a.name < b.name; });
}

void WriteWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail(path.string(), "cannot be written");
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) Fail(path.string(), "cannot be written: " + error.message());
}

int Pack(const Options& options) {
  if (options.operands.size() != 2) throw Failure{"rvk5pack pack: FOLDER and ARCHIVE needed"};
  const fs::path folder = options.operands[0];
  if (!fs::is_directory(folder)) Fail(folder.string(), "not a folder");
  ArchiveSourceEntry root;
  root.isDirectory = true;
  AddFolder(folder, &root);
  ArchiveWriteOptions write;
  write.version = options.version;
  write.keyString = KeyOf(options);
  write.compress = !options.store;
  std::vector<std::uint8_t> archive;
  std::string error;
  if (!BuildArchive(root, write, &archive, &error)) Fail(folder.string(), Cp932ToUtf8(error));
  WriteWhole(options.operands[1], archive);
  return 0;
}

// ---- list and extract ------------------------------------------------------------------------

struct Listed {
  std::string path;  // CP932, '/' separators
  ArchiveEntryFields fields;
};

std::vector<Listed> ListEntries(const fs::path& archivePath, const Options& options) {
  ArchiveRecord* record = new ArchiveRecord{};
  const std::u16string wide = Utf8ToUtf16(fs::absolute(archivePath).string());
  if (OpenArchiveFile(record, wide.c_str(), KeyOf(options)) != 0) {
    delete record;
    Fail(archivePath.string(), "not an archive that opens with this key (or a damaged one)");
  }
  if (record->effectiveCodePage != kCodePageShiftJis) {
    CloseArchive(record);
    delete record;
    Fail(archivePath.string(), "names are not in CP932; only CP932 archives are listed");
  }
  std::vector<Listed> listed;
  auto visit = [](void* context, const char* path, const ArchiveEntryFields& fields) {
    static_cast<std::vector<Listed>*>(context)->push_back({path, fields});
  };
  const bool consistent = ForEachArchiveEntry(*record, visit, &listed);
  CloseArchive(record);
  delete record;
  if (!consistent) Fail(archivePath.string(), "its tables are damaged");
  return listed;
}

int List(const Options& options) {
  if (options.operands.size() != 1) throw Failure{"rvk5pack list: ARCHIVE needed"};
  for (const Listed& entry : ListEntries(options.operands[0], options)) {
    const std::string name = Cp932ToUtf8(entry.path);
    if (entry.fields.IsDirectory()) {
      std::printf("d %12s %-16s %s\n", "-", "-", name.c_str());
    } else {
      const std::string stored =
          entry.fields.IsCompressed() ? "lz " + std::to_string(entry.fields.storedSize) : "stored";
      std::printf("f %12llu %-16s %s\n",
                  static_cast<unsigned long long>(entry.fields.uncompressedSize), stored.c_str(),
                  name.c_str());
    }
  }
  return 0;
}

// Each element of a path inside the archive must be a plain name: nothing may land outside
// the destination folder.
void CheckSafePath(const std::string& utf8Path, const fs::path& archivePath) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = utf8Path.find('/', start);
    const std::string element = utf8Path.substr(start, slash - start);
    if (element.empty() || element == "." || element == ".." ||
        element.find('\\') != std::string::npos)
      Fail(archivePath.string(), "holds an unsafe name \"" + utf8Path + "\"");
    if (slash == std::string::npos) return;
    start = slash + 1;
  }
}

std::vector<std::uint8_t> ReadThroughStreamTable(const std::u16string& path,
                                                 const std::u16string& archivePath,
                                                 const std::string& shownName) {
  const StreamHandle file = TheStreamTable.open(path.c_str(), 0, 1, 0);
  if (file == 0) Fail(shownName, "cannot be opened through the stream table");
  const ArchiveRecord* from = RoutedFileArchive(file);
  if (from == nullptr || archivePath != from->archivePath) {
    TheStreamTable.close(file);
    Fail(shownName, "was not read from the archive");
  }
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> chunk(1 << 20);
  for (;;) {
    const std::size_t got =
        TheStreamTable.read(chunk.data(), 1, static_cast<std::uint32_t>(chunk.size()), file);
    if (got == 0 || got > chunk.size()) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  TheStreamTable.close(file);
  return bytes;
}

int Extract(const Options& options) {
  if (options.operands.size() != 2) throw Failure{"rvk5pack extract: ARCHIVE and FOLDER needed"};
  const fs::path archivePath = fs::absolute(options.operands[0]).lexically_normal();
  const fs::path destination = options.operands[1];
  const std::string extension = archivePath.extension().string();
  if (extension.size() < 2) Fail(archivePath.string(), "has no extension to route by");
  const std::vector<Listed> entries = ListEntries(archivePath, options);

  SetArchivesEnabled(1);
  SetArchiveFileExtension(Utf8ToCp932(extension.substr(1)).c_str());
  SetArchiveKey(options.hasKey ? options.key.c_str() : nullptr);
  const std::u16string wideArchive = Utf8ToUtf16(archivePath.string());
  const std::string folderOfArchive = (archivePath.parent_path() / archivePath.stem()).string();
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) Fail(destination.string(), "cannot be made: " + error.message());
  for (const Listed& entry : entries) {
    const std::string name = Cp932ToUtf8(entry.path);
    CheckSafePath(name, archivePath);
    const fs::path target = destination / name;
    if (entry.fields.IsDirectory()) {
      fs::create_directories(target, error);
      if (error) Fail(target.string(), "cannot be made: " + error.message());
      continue;
    }
    const std::u16string routed = Utf8ToUtf16(folderOfArchive + "/" + name);
    WriteWhole(target, ReadThroughStreamTable(routed, wideArchive, name));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  try {
    const Options options = ParseArguments(argc, argv);
    ArchiveLayerInit();
    int result = 2;
    if (options.command == "pack") {
      result = Pack(options);
    } else if (options.command == "list") {
      result = List(options);
    } else if (options.command == "extract") {
      result = Extract(options);
    } else {
      std::fprintf(stderr, "rvk5pack: unknown command %s\n%s", options.command.c_str(), kUsage);
    }
    ArchiveLayerTerminate();
    return result;
  } catch (const Failure& failure) {
    const bool usage = failure.message.rfind("rvk5pack", 0) == 0;
    std::fprintf(stderr, "%s%s\n", usage ? "" : "rvk5pack: ", failure.message.c_str());
    return usage ? 2 : 1;
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "rvk5pack: %s\n", exception.what());
    return 1;
  }
}
