// Screenshots: Shift+S only asks for one; right after the frame has been presented the picture
// the player saw goes to "./saved_screen/SS_0<n>.png" under the first number from 1 to 100 that
// no file holds yet. The "0" after "SS_" is part of the name, not a leading zero: SS_01.png,
// SS_010.png, SS_0100.png. Names are compared exactly, so SS_01.PNG does not take number 1.
#include <cstdio>

#include "game/core/core.h"
#include "game/screens/screens.h"

namespace {

constexpr int kScreenshotLimit = 100;
constexpr char kScreenshotFolder[] = "./saved_screen";

struct ScreenshotName {
  char text[40];
};

ScreenshotName NameOf(int number) {
  ScreenshotName name;
  std::snprintf(name.text, sizeof name.text, "./saved_screen/SS_0%d.png", number);
  return name;
}

// Looked up afresh on every call, since the player may remove or add files between shots.
int FirstFreeNumber() {
  for (int number = 1; number <= kScreenshotLimit; ++number) {
    if (!FileExists(NameOf(number).text)) return number;
  }
  return 0;
}

}  // namespace

void TakeScreenshot() {
  MakeDirectory(kScreenshotFolder);  // it usually exists already
  const bool windowed = FullScreenFlag == 0;
  if (windowed) Trace("SSを撮る準備するよ\n");
  const int number = FirstFreeNumber();
  if (number == 0) {
    Trace("少しスクショを整理する必要があるのかもしれない\n");
    return;
  }
  const ScreenshotName name = NameOf(number);
  // The kit writes beside the name and renames into place, so no half file is ever found; a
  // shot that could not be written (a full disk, a read-only folder) is never called saved.
  const bool saved = windowed
                         ? CaptureTargetToPng(0, 0, ScreenWidth, ScreenHeight, name.text, -1) == 0
                         : CaptureTargetToPng(0, 0, 1920, 1080, name.text, -1) == 0;
  if (!windowed) return;
  if (saved) {
    Trace("%d にスクリーンショット %sを保存したよ\n", number, name.text);
  } else {
    Trace("%d にスクリーンショット %sを保存できなかったよ\n", number, name.text);
  }
}
