// The picture of the screen a save keeps as its slot's thumbnail. While the save screen shows,
// the main loop hands every presented frame over here, and drops the picture when the screen
// closes; a save copies the last one beside its rows. Only this file knows where it is kept.
#include "game/core/core.h"
#include "game/saves/save_data.h"

namespace {

constexpr const char* kScreenPicturePath = "./save/kari.png";

}  // namespace

void KeepSaveScreenPicture() {
  // A frame that could not be written leaves no picture rather than an older one.
  if (CaptureTargetToPng(0, 0, ScreenWidth, ScreenHeight, kScreenPicturePath, -1) != 0) {
    RemoveFile(kScreenPicturePath);
  }
}

void DropSaveScreenPicture() { RemoveFile(kScreenPicturePath); }

bool TakeSaveScreenPicture(const char* thumbnailPath) {
  EnsureSaveFolder();
  return CopyFileTo(kScreenPicturePath, thumbnailPath, 0) == 1;
}
