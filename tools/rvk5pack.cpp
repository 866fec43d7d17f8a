// rvk5pack: packs a folder into an asset archive, lists an archive and extracts it.
//
// Listing and extracting open the archive with the game's reader and read every file with its
// streams, so both also check an archive by hand. Every entry is looked up by its own name with
// the reader's search, so both refuse an archive holding an entry the game could never find, and
// an entry hidden by an earlier one of the same name is named and left out of an extraction.
// Extraction then takes each entry as the listing found it: a name whose bytes would not survive
// a conversion to Unicode and back is still found.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/routed_stream_set.h"
#include "platform/kit.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  rvk5pack pack [--version N] [--key TEXT] [--store] [--code-page P] FOLDER ARCHIVE\n"
    "      Packs FOLDER (with its subfolders) into ARCHIVE. --version 0..6 (default 6);\n"
    "      --key TEXT scrambles with that key string (UTF-8 here, used as CP932 bytes, at most\n"
    "      the first 12 count; default: no key string); --store writes every file plain,\n"
    "      otherwise a file is LZ-packed when that makes it smaller (versions 2 to 6).\n"
    "      Names are stored in CP932, or in code page P (65001, 1200, 1201, 1252, 936, 949,\n"
    "      950; versions 4 to 6). The same folder always gives the same bytes.\n"
    "  rvk5pack list [--key TEXT] ARCHIVE\n"
    "      One line per entry: \"d\" or \"f\", the size, \"lz\" and the packed size or "
    "\"stored\",\n"
    "      and the path inside the archive in UTF-8, control characters written as \\xNN.\n"
    "  rvk5pack extract [--key TEXT] ARCHIVE FOLDER\n"
    "      Writes every file of ARCHIVE under FOLDER, read with the game's archive reader.\n"
    "      Of entries with one name the first is written, the one the game reads; the later\n"
    "      ones are named as shadowed. An entry the game's lookup can never find (its name\n"
    "      record fails the lookup's checks) refuses the archive, for list and extract alike.\n"
    "      Names are converted to UTF-8 from the archive's code page (kept as bytes where no\n"
    "      conversion exists). The game reads ./01/x.png from 01.rvk5.\n"
    "Errors name the file and what is wrong; the exit status is then 1 (2 for a bad command).\n";

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& file, const std::string& what) {
  throw Failure{file + ": " + what};
}

// text ends at its first zero byte (the sources here are narrow); the result may be UTF-16.
std::string Convert(const std::string& text, int from, int to) {
  std::vector<char> out(text.size() * 4 + 4);
  const int written = ConvertCodePage(text.c_str(), from, out.data(), out.size(), to);
  if (written < 0) return {};
  return std::string(out.data(), static_cast<std::size_t>(written));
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
  int codePage = kCodePageShiftJis;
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
    } else if (argument == "--code-page" && hasValue) {
      const std::string value = argv[++i];
      // Read back below: a value that is not the number written is refused.
      options.codePage = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
      if (AcceptedNameCodePage(static_cast<std::uint64_t>(options.codePage)) != options.codePage ||
          std::to_string(options.codePage) != value)
        throw Failure{"rvk5pack: --code-page " + value + ": not a name code page of archives"};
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

void AddFolder(const fs::path& folder, int codePage, ArchiveSourceEntry* into) {
  std::error_code error;
  std::vector<fs::directory_entry> items;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    items.push_back(*it);
  if (error) Fail(folder.string(), "cannot be listed: " + error.message());
  for (const fs::directory_entry& item : items) {
    ArchiveSourceEntry entry;
    const std::string utf8Name = item.path().filename().string();
    entry.name = Convert(utf8Name, kCodePageUtf8, codePage);
    if (entry.name.empty())
      Fail(item.path().string(),
           "the name cannot be written in code page " + std::to_string(codePage));
    if (item.is_symlink() && item.is_directory())
      Fail(item.path().string(), "a symbolic link to a folder is not packed");
    if (item.is_directory()) {
      entry.isDirectory = true;
      AddFolder(item.path(), codePage, &entry);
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
  AddFolder(folder, options.codePage, &root);
  ArchiveWriteOptions write;
  write.version = options.version;
  write.keyString = KeyOf(options);
  write.compress = !options.store;
  write.nameCodePage = options.codePage;
  std::vector<std::uint8_t> archive;
  std::string error;
  if (!BuildArchive(root, write, &archive, &error)) Fail(folder.string(), Cp932ToUtf8(error));
  WriteWhole(options.operands[1], archive);
  return 0;
}

// ---- list and extract ------------------------------------------------------------------------

// An entry's path as a file name here: UTF-8 when the archive's code page converts, otherwise
// its bytes as they are (a file name is bytes on this system).
std::string NameForDisk(const char* path, int codePage) {
  const bool wide = codePage == kCodePageUtf16 || codePage == 1201;
  std::size_t bytes = 0;
  while (wide ? (path[bytes] != 0 || path[bytes + 1] != 0) : path[bytes] != 0)
    bytes += wide ? 2 : 1;
  std::vector<char> out(bytes * 4 + 4);
  if (ConvertCodePage(path, codePage, out.data(), out.size(), kCodePageUtf8) >= 0)
    return out.data();
  return std::string(path, bytes);
}

// A name as a terminal may show it: control characters (C0, DEL, C1), bytes that are not UTF-8
// and the backslash itself are written as escapes.
std::string Shown(const std::string& name) {
  std::string shown;
  char escape[8];
  for (std::size_t at = 0; at < name.size();) {
    int width = 0;
    const unsigned code = ReadCharCode(name.c_str() + at, kCodePageUtf8, &width);
    if (width <= 0) width = 1;  // an embedded zero byte
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) ||
        (width == 1 && code > 0x7F)) {
      for (int i = 0; i < width; ++i) {
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(name[at + i]));
        shown += escape;
      }
    } else if (code == '\\') {
      shown += "\\\\";
    } else {
      shown.append(name, at, static_cast<std::size_t>(width));
    }
    at += static_cast<std::size_t>(width);
  }
  return shown;
}

struct Listed {
  std::string path;  // NameForDisk: '/' separators
  ArchiveEntryFields fields;
  ArchiveEntryReach reach;
};

std::string Described(const Listed& entry) {
  return "entry " + std::to_string(entry.reach.index) + " \"" + Shown(entry.path) + "\"";
}

// An archive opened with the game's reader, closed at the end of the scope.
class OpenedArchive {
 public:
  OpenedArchive(const fs::path& path, const Options& options) : shown_(path.string()) {
    const std::u16string wide = Utf8ToUtf16(fs::absolute(path).string());
    ForgetArchiveRefusal();
    if (OpenArchiveFile(&record_, wide.c_str(), KeyOf(options)) != 0) {
      const std::string reason = LastArchiveRefusal();
      Fail(shown_, reason.empty()
                       ? "cannot be opened"
                       : "not an archive that opens with this key (refused: " + reason + ")");
    }
  }
  ~OpenedArchive() { CloseArchive(&record_); }
  OpenedArchive(const OpenedArchive&) = delete;
  OpenedArchive& operator=(const OpenedArchive&) = delete;

  // Every entry as the game's lookup reaches it. An entry the lookup can never find refuses the
  // archive (each one is named with its reason); an entry hidden by an earlier one of the same
  // name is kept in the list, and the earlier one is said to shadow it.
  std::vector<Listed> Entries() {
    struct Walk {
      int codePage;
      std::vector<Listed> listed;
    } walk{record_.effectiveCodePage, {}};
    auto visit = [](void* context, const char* path, const ArchiveEntryFields& fields,
                    const ArchiveEntryReach& reach) {
      auto* into = static_cast<Walk*>(context);
      into->listed.push_back({NameForDisk(path, into->codePage), fields, reach});
    };
    if (!ForEachArchiveEntry(record_, visit, &walk))
      Fail(shown_, std::string("its tables are damaged: ") + LastArchiveRefusal());
    std::string faults;
    for (const Listed& entry : walk.listed) {
      if (entry.reach.fault == nullptr) continue;
      faults +=
          "\n  " + Described(entry) + ": " + entry.reach.fault + " (the game can never read it)";
    }
    if (!faults.empty()) Fail(shown_, "holds entries the game cannot look up:" + faults);
    for (const Listed& entry : walk.listed) {
      if (entry.reach.shadowedBy == kNotShadowed) continue;
      const auto first = std::find_if(walk.listed.begin(), walk.listed.end(), [&](const Listed& e) {
        return e.reach.index == entry.reach.shadowedBy;
      });
      const std::string shadowing = first == walk.listed.end()
                                        ? "entry " + std::to_string(entry.reach.shadowedBy)
                                        : Described(*first);
      std::fprintf(stderr,
                   "rvk5pack: %s: %s shadows %s of the same name, which the game never reads\n",
                   shown_.c_str(), shadowing.c_str(), Described(entry).c_str());
    }
    return std::move(walk.listed);
  }

  // Writes the file of an entry to target, through a temporary file renamed into place.
  void Extract(const Listed& entry, const fs::path& target, std::vector<char>* buffer) {
    ArchiveStream stream;
    ForgetArchiveRefusal();
    if (OpenArchiveEntryStream(&stream, &record_, entry.fields) != 0)
      Fail(shown_, Shown(entry.path) + " cannot be read: " + LastArchiveRefusal());
    const fs::path temporary = target.string() + ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    std::uint64_t total = 0;
    for (std::uint64_t got;
         (got = ReadArchiveStream(&stream, buffer->data(), buffer->size())) > 0 && out;) {
      out.write(buffer->data(), static_cast<std::streamsize>(got));
      total += got;
    }
    CloseArchiveStream(&stream);
    out.close();
    std::error_code error;
    if (!out || total != entry.fields.uncompressedSize) {
      fs::remove(temporary, error);
      Fail(target.string(), total != entry.fields.uncompressedSize ? "cut short in the archive"
                                                                   : "cannot be written");
    }
    fs::rename(temporary, target, error);
    if (error) Fail(target.string(), "cannot be written: " + error.message());
  }

 private:
  std::string shown_;
  ArchiveRecord record_{};
};

int List(const Options& options) {
  if (options.operands.size() != 1) throw Failure{"rvk5pack list: ARCHIVE needed"};
  OpenedArchive archive(options.operands[0], options);
  for (const Listed& entry : archive.Entries()) {
    const std::string name = Shown(entry.path);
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
void CheckSafePath(const std::string& path, const fs::path& archivePath) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string element = path.substr(start, slash - start);
    if (element.empty() || element == "." || element == ".." ||
        element.find('\\') != std::string::npos)
      Fail(archivePath.string(), "holds an unsafe name \"" + Shown(path) + "\"");
    if (slash == std::string::npos) return;
    start = slash + 1;
  }
}

int Extract(const Options& options) {
  if (options.operands.size() != 2) throw Failure{"rvk5pack extract: ARCHIVE and FOLDER needed"};
  const fs::path archivePath = options.operands[0];
  const fs::path destination = options.operands[1];
  OpenedArchive archive(archivePath, options);
  const std::vector<Listed> entries = archive.Entries();
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) Fail(destination.string(), "cannot be made: " + error.message());
  std::vector<char> buffer(1 << 20);
  for (const Listed& entry : entries) {
    if (entry.reach.shadowedBy != kNotShadowed) continue;  // the game reads the first one
    CheckSafePath(entry.path, archivePath);
    const fs::path target = destination / entry.path;
    if (entry.fields.IsDirectory()) {
      fs::create_directories(target, error);
      if (error) Fail(target.string(), "cannot be made: " + error.message());
      continue;
    }
    archive.Extract(entry, target, &buffer);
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
