// Stand-ins for the operating-system calls the game makes: the single-instance lock, the
// Yes/No/Cancel question, screen metrics, the Enter-released wait, file helpers, profile values
// (not kept) and the game's direct file reads. Every path arrives as CP932 and reaches the file
// system as UTF-8.
#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/kit.h"
#include "platform/codepage.h"
#include "platform/file_write.h"
#include "platform/headless_settings.h"
#include "platform/os.h"
#include "platform/question_box.h"
#include "platform/video_start.h"
#include "platform/window.h"

namespace fs = std::filesystem;

namespace {

bool HeadlessRun() { return kit::Headless().headless; }

// A name that is safe inside a file name: letters, digits, '.', '_' and '-' as they are,
// every other byte as %XX, so distinct names never share a file.
std::string FileNameSafe(const char* name) {
  std::string safe;
  for (const char* p = name; *p != 0; ++p) {
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (std::isalnum(byte) || byte == '_' || byte == '-' || byte == '.') {
      safe += static_cast<char>(byte);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      safe += escaped;
    }
  }
  return safe;
}

}  // namespace

namespace kit {

bool FileSystemPath(const char* cp932Path, std::string& utf8Path) {
  utf8Path.clear();
  if (cp932Path == nullptr) return false;
  if (!ConvertText(cp932Path, kCodePageShiftJis, kCodePageUtf8, utf8Path)) return false;
  // After the conversion 0x5C can only be a separator (never the second byte of a character).
  std::replace(utf8Path.begin(), utf8Path.end(), '\\', '/');
  return true;
}

}  // namespace kit

// ---- The named lock --------------------------------------------------------------------------
// A lock file in the user's runtime directory, held with flock: the system drops the lock when
// the process ends however it ends, so a crash never leaves the game refusing to start.

namespace {

std::mutex lockRegistryMutex;
std::map<std::intptr_t, int>& LockRegistry() {  // handle -> descriptor of the locked file
  static auto* registry = new std::map<std::intptr_t, int>;
  return *registry;
}
std::intptr_t lastLockHandle = 0;

std::string LockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info;
  if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
    return runtime;
  // A private folder under /tmp, refused when another user (or a link) holds the name.
  std::string folder = "/tmp/velquor-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
    return {};
  return folder;
}

}  // namespace

std::intptr_t CreateNamedMutex(const char* name, int* alreadyExists) {
  if (alreadyExists != nullptr) *alreadyExists = 0;
  if (name == nullptr || name[0] == 0) return 0;
  const std::string folder = LockDirectory();
  if (folder.empty()) return 0;
  const std::string path = folder + "/velquor-" + FileNameSafe(name) + ".lock";
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return 0;
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (alreadyExists != nullptr && errno == EWOULDBLOCK) *alreadyExists = 1;
    close(descriptor);
    return 0;
  }
  std::lock_guard lock(lockRegistryMutex);
  const std::intptr_t handle = ++lastLockHandle;
  LockRegistry()[handle] = descriptor;
  return handle;
}

void ReleaseNamedMutex(std::intptr_t mutex) {
  std::lock_guard lock(lockRegistryMutex);
  auto found = LockRegistry().find(mutex);
  if (found == LockRegistry().end()) return;
  close(found->second);  // closing the only descriptor drops the flock
  LockRegistry().erase(found);
}

// ---- The Yes/No/Cancel question --------------------------------------------------------------
// VELQUOR_WINDOW_ANSWER (yes, no or cancel) answers without showing anything. Otherwise the kit
// draws the question itself (question_box.cpp); the system's box is the last resort, and where
// nothing at all can be shown the answer is Yes, the button a player confirms with Enter.

namespace {

int AnswerFromEnvironment() {
  const char* value = std::getenv("VELQUOR_WINDOW_ANSWER");
  if (value == nullptr) return 0;
  std::string answer(value);
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (answer == "yes") return kMessageBoxYes;
  if (answer == "no") return kMessageBoxNo;
  if (answer == "cancel") return kMessageBoxCancel;
  return 0;
}

int AskInSystemBox(const std::string& message, const std::string& title) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kMessageBoxYes, "はい"},
      {0, kMessageBoxNo, "いいえ"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kMessageBoxCancel, "キャンセル"},
  };
  const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION,
                                  kit::Window(),
                                  title.c_str(),
                                  message.c_str(),
                                  3,
                                  buttons,
                                  nullptr};
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return kMessageBoxYes;  // nothing could be shown
  return pressed < 0 ? kMessageBoxCancel : pressed;
}

}  // namespace

int AskYesNoCancel(const char* text, const char* caption) {
  if (const int answer = AnswerFromEnvironment(); answer != 0) return answer;
  const std::string message = kit::Cp932ToUtf8(text != nullptr ? text : "");
  const std::string title = kit::Cp932ToUtf8(caption != nullptr ? caption : "");
  if (const std::optional<int> answer = kit::AskInDrawnBox(message, title)) return *answer;
  if (HeadlessRun()) return kMessageBoxYes;
  return AskInSystemBox(message, title);
}

// ---- Screen metrics --------------------------------------------------------------------------
// VELQUOR_VIRTUAL_SCREEN=WxH sets both the virtual and the primary screen (one monitor); headless
// runs without it see one 1920x1080 monitor.

namespace {

struct ScreenSizes {
  int virtualWidth = 1920, virtualHeight = 1080, primaryWidth = 1920, primaryHeight = 1080;
};

bool SizeFromEnvironment(ScreenSizes& sizes) {
  const char* value = std::getenv("VELQUOR_VIRTUAL_SCREEN");
  if (value == nullptr) return false;
  char* end = nullptr;
  const long width = std::strtol(value, &end, 10);
  if (end == value || *end != 'x') return false;
  const char* second = end + 1;
  const long height = std::strtol(second, &end, 10);
  if (end == second || *end != '\0') return false;
  if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return false;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  sizes = {w, h, w, h};
  return true;
}

void SizeFromDisplays(ScreenSizes& sizes) {
  if (!kit::StartGameVideo()) return;
  SDL_Rect united{0, 0, 0, 0};
  const int displays = SDL_GetNumVideoDisplays();
  for (int i = 0; i < displays; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (i == 0) {
      sizes.primaryWidth = bounds.w;
      sizes.primaryHeight = bounds.h;
      united = bounds;
    } else {
      SDL_UnionRect(&united, &bounds, &united);
    }
  }
  if (united.w > 0 && united.h > 0) {
    sizes.virtualWidth = united.w;
    sizes.virtualHeight = united.h;
  }
}

ScreenSizes ReadScreenSizes() {
  ScreenSizes sizes;
  if (SizeFromEnvironment(sizes) || HeadlessRun()) return sizes;
  SizeFromDisplays(sizes);
  return sizes;
}

}  // namespace

int VirtualScreenWidth() { return ReadScreenSizes().virtualWidth; }
int VirtualScreenHeight() { return ReadScreenSizes().virtualHeight; }
int PrimaryScreenWidth() { return ReadScreenSizes().primaryWidth; }
int PrimaryScreenHeight() { return ReadScreenSizes().primaryHeight; }

// The keyboard can only be read through a window of ours, and before the kit starts there is
// none; when there is one, wait (at most three seconds) until Enter is up.
void WaitWhileEnterHeld() {
  if (HeadlessRun() || SDL_WasInit(SDL_INIT_VIDEO) == 0 || kit::Window() == nullptr) return;
  const Uint32 giveUp = SDL_GetTicks() + 3000;
  for (;;) {
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const bool held = keys[SDL_SCANCODE_RETURN] != 0 || keys[SDL_SCANCODE_KP_ENTER] != 0;
    if (!held || SDL_TICKS_PASSED(SDL_GetTicks(), giveUp)) return;
    SDL_Delay(10);
  }
}

// ---- File helpers (results as the C runtime gives them: 0 done, -1 failed) ---------------------

int FileExists(const char* path) {
  std::string file;
  std::error_code error;
  return kit::FileSystemPath(path, file) && fs::exists(file, error) ? 1 : 0;
}

// The copy is written beside the target, synced, and renamed (or, with failIfExists, linked)
// into place, and the folder is synced: the target is the old file or the whole copy, also
// after a power cut.
int CopyFileTo(const char* from, const char* to, int failIfExists) {
  std::string source, target;
  if (!kit::FileSystemPath(from, source) || !kit::FileSystemPath(to, target)) return 0;
  std::error_code error;
  if (!fs::is_regular_file(source, error)) return 0;
  if (failIfExists != 0 && fs::exists(target, error)) return 0;
  std::string bytes;
  if (!kit::ReadWholeFile(source, bytes)) return 0;
  const std::string temporary = kit::TemporaryNameFor(target);
  bool placed = kit::WriteSyncedFile(temporary, bytes.data(), bytes.size());
  placed = placed && (failIfExists != 0 ? link(temporary.c_str(), target.c_str()) == 0
                                        : std::rename(temporary.c_str(), target.c_str()) == 0);
  (void)std::remove(temporary.c_str());  // after a link the temporary name is still there
  if (placed) kit::SyncFolderOf(target);
  return placed ? 1 : 0;
}

int WriteWholeFile(const char* path, const void* bytes, std::size_t size) {
  std::string file;
  return kit::FileSystemPath(path, file) && kit::WriteFileReplacing(file, bytes, size) ? 1 : 0;
}

int RemoveFile(const char* path) {
  std::string file;
  return kit::FileSystemPath(path, file) && std::remove(file.c_str()) == 0 ? 0 : -1;
}

int MakeDirectory(const char* path) {
  std::string folder;
  return kit::FileSystemPath(path, folder) && mkdir(folder.c_str(), 0777) == 0 ? 0 : -1;
}

int RenameFile(const char* from, const char* to) {
  std::string source, target;
  if (!kit::FileSystemPath(from, source) || !kit::FileSystemPath(to, target)) return -1;
  return std::rename(source.c_str(), target.c_str()) == 0 ? 0 : -1;
}

// ---- Profile values --------------------------------------------------------------------------
// Nothing reads profile values back, so none are kept: the game's settings live in its database.

int WriteProfileValue(const char* section, const char* key, const char* value) {
  return section != nullptr && key != nullptr && value != nullptr ? 1 : 0;
}

// ---- The game's direct file reads ------------------------------------------------------------

struct KitFile {
  std::FILE* stream;
};

// Only regular files: a device or a pipe named where a file belongs (a hostile save row, a
// script name) could be read for ever. Opened without blocking, so a pipe is refused at once.
KitFile* OpenKitFile(const char* path) {
  std::string file;
  if (!kit::FileSystemPath(path, file)) return nullptr;
  const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat info;
  std::FILE* stream = nullptr;
  if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) stream = fdopen(descriptor, "rb");
  if (stream == nullptr) {
    close(descriptor);
    return nullptr;
  }
  return new KitFile{stream};
}

std::size_t ReadKitFileBlock(KitFile* file, void* destination, std::size_t size) {
  if (file == nullptr || destination == nullptr) return 0;
  return std::fread(destination, 1, size, file->stream);
}

int KitFileFailed(KitFile* file) { return file == nullptr || std::ferror(file->stream) ? 1 : 0; }

// As fgets: up to size - 1 bytes, through the first line feed, always terminated. Answers the
// bytes stored (0 at the end of the file).
int ReadKitFileLine(KitFile* file, char* destination, int size) {
  if (file == nullptr || destination == nullptr || size <= 0) return 0;
  int stored = 0;
  while (stored < size - 1) {
    const int c = std::getc(file->stream);
    if (c == EOF) break;
    destination[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  destination[stored] = 0;
  return stored;
}

int ReadKitFileByte(KitFile* file) {
  if (file == nullptr) return -1;
  const int c = std::getc(file->stream);
  return c == EOF ? -1 : c;
}

void CloseKitFile(KitFile* file) {
  if (file == nullptr) return;
  (void)std::fclose(file->stream);  // the kit's files are opened for reading only
  delete file;
}

// A relative path is made absolute against the working directory, so the name stays right
// whatever the working directory becomes later. Answers the bytes written, or -1.
int ToFileSystemPath(const char* cp932Path, char* utf8Destination, std::size_t size) {
  if (utf8Destination == nullptr || size == 0) return -1;
  utf8Destination[0] = 0;
  std::string path;
  if (!kit::FileSystemPath(cp932Path, path) || path.empty()) return -1;
  if (path.front() != '/') {
    std::error_code error;
    const fs::path base = fs::current_path(error);
    if (error) return -1;
    path = (base / path).lexically_normal().string();
  }
  if (path.size() >= size) return -1;
  std::memcpy(utf8Destination, path.c_str(), path.size() + 1);
  return static_cast<int>(path.size());
}
