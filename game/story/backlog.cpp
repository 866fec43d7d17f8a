// The backlog: a ring of the last twenty messages and logMode, the view that shows twelve of
// their lines over the stage with a slider to scroll and a Close button.
//
// The ring is the only storage (no allocation): entries are linked newest to oldest from
// backlogHead, and once twenty are in use each new message takes the slot of the oldest. The
// view lists the non-empty lines from the oldest entry to the newest; backlogPage is how many
// lines it is scrolled back from the newest, and slider position p always shows page p - 1.
#include <cstring>

#include "game/core/core.h"
#include "game/story/backlog.h"
#include "game/story/message_window.h"
#include "game/story/story_screen.h"
#include "game/story/window_buttons.h"

namespace {

BacklogEntry backlogRing[kBacklogCapacity];
BacklogEntry* backlogHead = nullptr;
std::int32_t backlogNextSlot = 0;
char backlogViewLines[kBacklogViewRows][kMessageLineSize];
std::int32_t backlogPage = 0;
std::uint8_t oldestLineShown = 0;

std::uint8_t backlogOpen = 0;
std::uint8_t savedCentre = 0;
std::int32_t savedWhiteCentre = 0;
Slider theSlider;

}  // namespace

const BacklogEntry (&BacklogRing)[kBacklogCapacity] = backlogRing;
const std::int32_t& BacklogNextSlot = backlogNextSlot;
const char (&BacklogViewLines)[kBacklogViewRows][kMessageLineSize] = backlogViewLines;
const std::int32_t& BacklogPage = backlogPage;
const std::uint8_t& OldestLineShown = oldestLineShown;
const std::uint8_t& BacklogOpen = backlogOpen;

const BacklogEntry* NewestBacklogEntry() { return backlogHead; }
const std::uint8_t& SavedCentreMode = savedCentre;
const std::int32_t& SavedWhiteCentreMode = savedWhiteCentre;
const Slider& slider = theSlider;

namespace {

// The view's pictures. The On pictures of the slider and the arrows are loaded with the set but
// never shown; the arrows are pictures only.
KitHandle BacklogBackImage = -1;
KitHandle SliderImage = -1;
KitHandle SliderOnImage = -1;
KitHandle UpperArrowImage = -1;
KitHandle UpperArrowOnImage = -1;
KitHandle BottomArrowImage = -1;
KitHandle BottomArrowOnImage = -1;
KitHandle CloseButtonImages[2] = {-1, -1};
KitHandle ShownCloseImage = -1;

constexpr int kTrackX = 1369;
constexpr int kTrackWidth = 38;
constexpr int kTrackTop = 89;
constexpr int kTrackBottom = 989;
constexpr int kCloseX = 1586, kCloseY = 539, kCloseW = 160, kCloseH = 52;

bool backlogImagesLoaded = false;

BacklogEntry* OldestEntry() {
  BacklogEntry* entry = backlogHead;
  while (entry != nullptr && entry->older != nullptr) entry = entry->older;
  return entry;
}

// The view's line list: the non-empty lines from the oldest entry to the newest.
int CollectViewLines(const char* lines[kBacklogCapacity * 3]) {
  int count = 0;
  for (BacklogEntry* entry = OldestEntry(); entry != nullptr; entry = entry->newer)
    for (int l = 0; l < 3; ++l)
      if (entry->entryLines[l][0] != '\0') lines[count++] = entry->entryLines[l];
  return count;
}

int SumOfLineCounts() {
  int sum = 0;
  for (BacklogEntry* entry = backlogHead; entry != nullptr; entry = entry->older)
    sum += entry->entryLineCount;
  return sum;
}

void CopyLines(char (&destination)[kMessageLines][kMessageLineSize],
               const char (&source)[kMessageLines][kMessageLineSize]) {
  for (int l = 0; l < kMessageLines; ++l) CopyTextField(destination[l], source[l]);
}

// Line counts and lengths can come from a save slot; keep them within the entry's own lines so
// the restored message never types past its text.
void StoreMessage(BacklogEntry& entry, const char (&lines)[kMessageLines][kMessageLineSize],
                  int lastLength, int lineCount) {
  CopyLines(entry.entryLines, lines);
  if (lineCount < 1 || lineCount > 3) {
    Trace("バックログの行数%dはおかしいね\n", lineCount);
    lineCount = lineCount < 1 ? 1 : 3;
  }
  std::int32_t actual = static_cast<std::int32_t>(std::strlen(entry.entryLines[lineCount - 1]));
  entry.entryLineCount = lineCount;
  entry.entryLastLength = lastLength < 0 || lastLength > actual ? actual : lastLength;
}

void SetSliderPosition(int position) {
  theSlider.position = position;
  theSlider.y = theSlider.bottom - position * theSlider.height;
}

bool PointerOnClose(int x, int y) {
  return x >= DesignX(kCloseX) && x <= DesignX(kCloseX) + DesignX(kCloseW) &&
         y >= DesignY(kCloseY) && y <= DesignY(kCloseY) + DesignY(kCloseH);
}

// Answers the story state the view leaves for.
int CloseBacklogView() {
  ReturnFromBacklog(backlogHead);
  backlogOpen = 0;
  SetClickWait();
  NoteAction();
  LockInput();
  LoadWindowButtons();
  oldestLineShown = 0;
  theSlider.drag = 0;
  if (savedWhiteCentre == 1) Trace("黒文字化の症状が出てるね\n");
  RestoreCentreModes(savedCentre, savedWhiteCentre == 1);
  return kStoryState;
}

// The wheel in the open view: towards the player goes one line newer (and closes at the newest
// lines), away from the player one line older until the oldest line is shown. Answers the next
// ScreenState.
int ScrollByWheel(int wheel) {
  if (wheel < 0) {
    if (backlogPage == 0) {
      Trace("logModeを終わりにするね\n");
      return CloseBacklogView();
    }
    --backlogPage;
    oldestLineShown = FillBacklogView(backlogPage);
    SetSliderPosition(slider.position > 1 ? slider.position - 1 : 1);
  } else if (wheel > 0) {
    if (oldestLineShown) return kBacklogState;
    ++backlogPage;
    oldestLineShown = FillBacklogView(backlogPage);
    SetSliderPosition(slider.position + 1);
  } else {
    return kBacklogState;
  }
  TraceSlider();
  theSlider.drag = 0;
  return kBacklogState;
}

void PickSliderCell(int py) {
  int cell = SliderCellAt(py);
  NoteAction();
  LockInput();
  if (cell == 0) {
    theSlider.drag = 0;
    return;
  }
  SetSliderPosition(cell);
  theSlider.drag = 1;
  Trace("返却値は%dだね\n", cell);
}

}  // namespace

void LoadBacklogImages() {
  if (!backlogImagesLoaded) {
    BacklogBackImage = OpenImage("./01/Log_Back.png");
    SliderImage = OpenImage("./01/Slider_Off.png");
    SliderOnImage = OpenImage("./01/Slider_On.png");
    BottomArrowImage = OpenImage("./01/Bottom_Off.png");
    BottomArrowOnImage = OpenImage("./01/Bottom_On.png");
    UpperArrowImage = OpenImage("./01/Upper_Off.png");
    UpperArrowOnImage = OpenImage("./01/Upper_On.png");
    CloseButtonImages[0] = OpenImage("./01/Close_Off.png");
    CloseButtonImages[1] = OpenImage("./01/Close_On.png");
    backlogImagesLoaded = true;
  }
  ShownCloseImage = CloseButtonImages[0];
}

void AppendBacklog(const char* speaker, const char (&lines)[kMessageLines][kMessageLineSize],
                   int lastLength, int lineCount) {
  int s = backlogNextSlot >= kBacklogCapacity ? 0 : backlogNextSlot;
  if (backlogHead != nullptr) {
    // Once the ring is full, slot s holds the oldest entry; the one after it becomes the oldest.
    BacklogEntry& next = backlogRing[(s + 1) % kBacklogCapacity];
    next.older = nullptr;
  }
  BacklogEntry& entry = backlogRing[s];
  entry.newer = nullptr;
  CopyTextField(entry.entrySpeaker, speaker);
  StoreMessage(entry, lines, lastLength, lineCount);
  entry.older = backlogHead;
  if (backlogHead != nullptr) backlogHead->newer = &entry;
  backlogHead = &entry;
  backlogNextSlot = s + 1;
}

bool ReplaceNewestBacklogMessage(const char (&lines)[kMessageLines][kMessageLineSize],
                                 int lastLength, int lineCount) {
  if (backlogHead == nullptr) return false;
  StoreMessage(*backlogHead, lines, lastLength, lineCount);
  return true;
}

void ClearBacklog() {
  BacklogEntry* entry = OldestEntry();
  while (entry != nullptr) {
    BacklogEntry* newer = entry->newer;
    std::memset(entry, 0, sizeof *entry);
    entry = newer;
  }
  if (backlogHead != nullptr) {
    backlogHead = nullptr;
    Trace("ふぅ......あ、提督、バックログの掃除が終わったよ！\n");
  }
}

void ClearBacklogView() { std::memset(backlogViewLines, 0, sizeof backlogViewLines); }

std::uint8_t FillBacklogView(std::int32_t n) {
  if (n < 0) n = 0;
  ClearBacklogView();
  const char* lines[kBacklogCapacity * 3];
  int total = CollectViewLines(lines);
  int first = total - n - kBacklogViewRows;
  if (first < 0) first = 0;
  for (int position = first, row = 0; position < total - n; ++position, ++row)
    CopyTextField(backlogViewLines[row], lines[position]);

  std::uint8_t result = 0;
  BacklogEntry* oldest = OldestEntry();
  if (total - n < kBacklogViewRows) {
    Trace("\n10\n");
    result = 1;
  } else if (oldest != nullptr && lines[first] == oldest->entryLines[0]) {
    Trace("\n1\n");
    result = 1;
  }
  Trace("ホイールを回した数すら覚えられないなんて……はぁ、%d回だよ\n", backlogPage);
  if (oldestLineShown) Trace("ログの最後まで見せたみたいだね\n\n");
  backlogPage = n;
  return result;
}

bool OpenBacklogView(const char* levelTrace) {
  if (backlogHead == nullptr) return false;
  backlogOpen = 1;
  backlogPage = 0;
  oldestLineShown = FillBacklogView(0);
  if (levelTrace) Trace("%s", levelTrace);
  int divisions = SumOfLineCounts() - 11;
  PlaceSlider(kTrackX, kTrackWidth, kTrackTop, kTrackBottom, divisions < 1 ? 1 : divisions, 1);
  Trace("logModeに移行するよ\n");
  return true;
}

int SliderCellAt(int py) {
  for (int i = 1; i <= slider.divNum; ++i) {
    const int lower = DesignY(slider.bottom - i * slider.height);
    const int upper = DesignY(slider.bottom - (i - 1) * slider.height);
    if (py >= lower && py <= upper) return i;
  }
  return 0;
}

void HandleBacklogScrollbar() {
  const int px = MouseX;
  const int py = MouseY;
  if ((ReadMouseButtons() & kLeftButton) == 0) {
    theSlider.drag = 0;
    return;
  }
  int top = DesignY(slider.top);
  int bottom = DesignY(slider.bottom);
  if (slider.drag) {
    // While dragging only the height of the pointer matters.
    if (py < top) {
      theSlider.y = slider.top;
      NoteAction();
    } else if (py > bottom) {
      theSlider.y = slider.bottom - slider.height;
      NoteAction();
    } else {
      PickSliderCell(py);
    }
    return;
  }
  if (py > bottom || py < top || px > DesignX(slider.x + slider.widht) || px < DesignX(slider.x)) {
    theSlider.drag = 0;
    return;
  }
  PickSliderCell(py);
}

void DrawBacklogScrollbar() {
  int x1 = DesignX(slider.x);
  int x2 = DesignX(slider.x + slider.widht);
  int y1 = DesignY(slider.y);
  int y2 = DesignY(slider.y + slider.height);
  if (ScreenState == kBacklogState) {
    BlitImageStretched(x1, y1, x2, y2, SliderImage, 1);
    return;
  }
  PaintBox(x1, DesignY(slider.top), x2, DesignY(slider.bottom), TextWhite, 0);
  PaintBox(x1, y1, x2, y2, TextWhite, 1);
}

void DrawBacklogView() {
  SetBlendState(1, 180);
  BlitImageStretched(0, 0, DesignX(1920), DesignY(1080), BacklogBackImage, 1);
  BlitImageStretched(DesignX(kCloseX), DesignY(kCloseY), DesignX(kCloseX + kCloseW),
                     DesignY(kCloseY + kCloseH), ShownCloseImage, 1);
  BlitImageStretched(DesignX(1360), DesignY(990), DesignX(1407), DesignY(1025), BottomArrowImage,
                     1);
  BlitImageStretched(DesignX(1360), DesignY(54), DesignX(1407), DesignY(89), UpperArrowImage, 1);
  SetBlendState(0, 0);
  double rateX = ScreenWidth / 1280.0;
  double rateY = ScreenHeight / 720.0;
  for (int row = 0; row < kBacklogViewRows; ++row)
    DrawTextScaled(DesignX(116), DesignY(110 + 67.5 * row), rateX, rateY, backlogViewLines[row],
                   BacklogTextColour, MessageFont, TextBlack);
  DrawBacklogScrollbar();
}

int RunBacklogPass() {
  UpdateCursorVisibility();
  HandleBacklogScrollbar();
  ShownCloseImage = CloseButtonImages[0];

  int buttons = ReadMouseButtons();
  if (slider.drag) {
    backlogPage = slider.position - 1;
    SetSliderPosition(slider.position);
    TraceSlider();
    oldestLineShown = FillBacklogView(slider.position - 1);
  } else if (InputLock) {
    bool held = KeyStates[kScanEnter] == 1 || (buttons & kLeftButton) != 0;
    bool keepLock = held && ReadWheelNotches(1) >= 0;
    if (!keepLock && MillisecondClock() - LastActionTime > 100) {
      UnlockInput();
      Trace("ロックを解除したよ\n");
      NoteAction();
    }
  }

  if (buttons & kRightButton) return CloseBacklogView();
  if (PointerOnClose(MouseX, MouseY)) {
    ShownCloseImage = CloseButtonImages[1];
    if (!InputLock && (KeyStates[kScanEnter] == 1 || (buttons & kLeftButton) != 0))
      return CloseBacklogView();
    return kBacklogState;
  }
  return ScrollByWheel(ReadWheelNotches(1));
}

void KeepCentreModesForBacklog() {
  savedCentre = MessageState.centreMode;
  savedWhiteCentre = MessageState.whiteCentreMode;
}

void PlaceSlider(int x, int width, int top, int bottom, int divNum, int position) {
  theSlider.x = x;
  theSlider.widht = width;
  theSlider.top = top;
  theSlider.bottom = bottom;
  theSlider.divNum = divNum;
  theSlider.height = (bottom - top) / divNum;
  SetSliderPosition(position);
  theSlider.drag = 0;
}

void TraceSlider() {
  Trace("slider の位置は%d x = %d y = %d widht = %d height = %d divNum = %dだね\n", slider.position,
        slider.x, slider.y, slider.widht, slider.height, slider.divNum);
}
