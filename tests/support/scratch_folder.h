// Scratch folders for tests, fuzz targets and benchmarks: each gets a fresh folder of its own
// under /tmp, so runs side by side never share files, and nothing is left behind.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

// Makes /tmp/velquor-<tag>-XXXXXX; empty when it cannot.
inline std::filesystem::path MakeScratchFolder(const std::string& tag) {
  std::string pattern = "/tmp/velquor-" + tag + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// A scratch folder removed with all it holds when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag) : path_(MakeScratchFolder(tag)) {}
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A scratch folder that is the working directory while it lives; the previous one comes back
// before the folder is removed.
class ScratchWorkingFolder : public ScratchFolder {
 public:
  explicit ScratchWorkingFolder(const std::string& tag)
      : ScratchFolder(tag), previous_(std::filesystem::current_path()) {
    std::error_code failed;
    if (Made()) std::filesystem::current_path(Path(), failed);
    entered_ = Made() && !failed;
  }
  ~ScratchWorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

  // Made and entered.
  bool Ready() const { return entered_; }

 private:
  std::filesystem::path previous_;
  bool entered_ = false;
};

}  // namespace test_support
