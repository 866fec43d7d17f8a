// The kit's start and end: every module of the kit is started here and ended here, in one order.
// Start: the headless settings, the single-instance lock, the default stream set and the current
// directory, the window, input, the headless run, sound. End: the modules' own steps (images,
// fonts, scratch textures), sound, the window, the current directory, the lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "platform/automation.h"
#include "platform/font_faces.h"
#include "platform/headless_settings.h"
#include "platform/input.h"
#include "platform/kit_heap.h"
#include "platform/kit_phase.h"
#include "platform/row_blend.h"
#include "platform/sound.h"
#include "platform/still_frame.h"
#include "platform/stream_table.h"
#include "platform/video_start.h"
#include "platform/window.h"
#include "platform/kit.h"

namespace kit {
namespace {

bool allowSecondInstance = true;
int instanceLock = -1;
char16_t SavedDirectory[3072 / sizeof(char16_t)] = {};

std::string InstanceLockPath() {
  std::error_code ignored;
  const std::string key = std::filesystem::read_symlink("/proc/self/exe", ignored).string() + "|" +
                          std::filesystem::current_path(ignored).string();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime != nullptr && runtime[0] == '/' ? runtime : "/tmp";
  return folder + "/velquor-kit-" + std::to_string(std::hash<std::string>{}(key)) + ".lock";
}

bool TakeInstanceLock() {
  instanceLock = open(InstanceLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (instanceLock < 0) return true;  // no place for a lock: do not keep the game from running
  if (flock(instanceLock, LOCK_EX | LOCK_NB) == 0) return true;
  close(instanceLock);
  instanceLock = -1;
  return false;
}

void ReleaseInstanceLock() {
  if (instanceLock >= 0) close(instanceLock);
  instanceLock = -1;
}

void SaveDirectory() {
  SavedDirectory[0] = u'\0';
  if (TheStreamTable.getDirSized != nullptr)
    TheStreamTable.getDirSized(SavedDirectory, sizeof SavedDirectory);
  else if (TheStreamTable.getDir != nullptr) TheStreamTable.getDir(SavedDirectory);
  SavedDirectory[std::size(SavedDirectory) - 1] = u'\0';
}

void RestoreDirectory() {
  if (SavedDirectory[0] != u'\0' && TheStreamTable.changeDir != nullptr)
    TheStreamTable.changeDir(SavedDirectory);
}

}  // namespace
}  // namespace kit

int AllowSecondInstance(int allow) {
  if (kit::Ended()) return -1;  // settings change nothing once the kit has ended
  kit::allowSecondInstance = allow != 0;
  return 0;
}

int StartupKit() {
  if (kit::Running()) return 0;
  if (kit::Ended()) return -1;
  kit::ReadHeadlessSettings();
  kit::ReturnLargeBlocksWhenFreed();
  if (!kit::allowSecondInstance && !kit::TakeInstanceLock()) return -1;
  ReplaceStreamTable(nullptr);
  kit::SaveDirectory();
  // fontconfig starts beside the window, once the video has started: that start sets the
  // environment, which no other thread may read meanwhile, and the search is over before the
  // kit's caller may set it again.
  const bool video = kit::StartGameVideo();
  if (video) kit::StartFontSearch();
  const bool opened = video && kit::OpenWindow();
  kit::AwaitFontSearch();
  if (!opened) {
    kit::CloseWindow();
    kit::RestoreDirectory();
    kit::ReleaseInstanceLock();
    return -1;
  }
  kit::SetPhase(kit::Phase::Running);
  kit::StartBlendCheck();  // runs while the game loads
  kit::ForgetFrames();
  kit::ResetInput();
  kit::StartHeadlessRun();
  if (!kit::StartSoundSystem()) KitLogText("the sound system did not start; the game runs silent");
  return 0;
}

int ShutdownKit() {
  if (!kit::Running()) return 0;
  kit::ForgetFrames();  // the draws of an unfinished frame are not shown
  // Images (movies among them) go first, as a release while running would, then the sound.
  kit::RunShutdownSteps();
  kit::StopSoundSystem();
  kit::CloseWindow();
  kit::SetPhase(kit::Phase::Ended);
  kit::RestoreDirectory();
  kit::ReleaseInstanceLock();
  return 0;
}
