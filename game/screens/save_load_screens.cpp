// The save screen (ScreenState 4) and the load screen (ScreenState 5): one page of ten slots with
// their thumbnails and texts, ten page tabs along the bottom and the exit button. A click on a
// slot of the save screen saves into it at once; a click on a filled slot of the load screen
// ends the screen, which then loads the slot.
//
// Each control has an off, an on and an over image. The input step of a pass shows the over or
// on image of the control under the pointer, the frame is drawn, and AnimateSaveLoadButtons puts
// the off image back after the present. Both screens hit their controls through one table; what
// a press does differs only where the screens' rules say so. The input step answers the state
// the pass asks for, and each screen answers its next state to the main loop.
#include <string>
#include <vector>

#include "game/core/core.h"
#include "game/saves/saves.h"
#include "game/screens/hit_table.h"
#include "game/screens/modal_screen.h"
#include "game/screens/screens.h"
#include "game/story/story.h"

namespace {

// The screens' record: the page shown and the slot the load screen ended with.
struct SaveLoadRecord {
  std::int32_t CurrentSavePage = 1;
  std::int32_t ChosenSlotId = 0;  // 1..100 once LoadSlotChosen is set
  std::uint8_t LoadSlotChosen = 0;
};
SaveLoadRecord Pages;

}  // namespace

const std::int32_t& CurrentSavePage = Pages.CurrentSavePage;
const std::uint8_t& LoadSlotChosen = Pages.LoadSlotChosen;

namespace {

constexpr int kLeaveWait = 600;  // ms before the story takes input again

// Design-space layout. Rows r = 0..4 start at 130 + 162r; slot s = r is in the left column,
// s = r + 5 in the right one.
constexpr int kRowCount = 5;
constexpr int kFirstRowTop = 130;
constexpr int kRowPitch = 162;
constexpr int kBarHeight = 135;
constexpr int kColumnLeft[2] = {96, 1008};
constexpr int kBarWidth = 816;
constexpr int kThumbnailLeft = 139;  // from the bar's left edge
constexpr int kThumbnailWidth = 236;
constexpr int kTextLeft = 390;
constexpr int kIdTextLeft = 30;
constexpr int kTabLeft = 103;
constexpr int kTabPitch = 182;
constexpr int kTabSize = 75;
constexpr int kTabTop[kSavePageCount] = {987, 970, 959, 952, 946, 946, 952, 959, 970, 987};
constexpr DesignRect kExitRect = {852, 1043, 1067, 1080};

// Hover ids put back after the frame.
constexpr int kHoverTabBase = 11;
constexpr int kHoverExit = 21;

// The images of one of the two screens, loaded once and kept.
struct ScreenImages {
  const char* background;
  const char* tabPrefix;
  KitHandle backgroundImage;
  KitHandle tabs[kSavePageCount][kMenuImageCount];
};
ScreenImages SaveScreenImages = {"./04/bg.jpg", "./04/p", 0, {}};
ScreenImages LoadScreenImages = {"./03/bg.jpg", "./03/p", 0, {}};

KitHandle SlotBarImages[kMenuImageCount] = {};
KitHandle (*PageTabImages)[kMenuImageCount] = SaveScreenImages.tabs;
KitHandle ShownBarImages[kSlotsPerPage] = {};
KitHandle ShownTabImages[kSavePageCount] = {};

int RowTop(int slot) { return kFirstRowTop + kRowPitch * (slot % kRowCount); }
int BarLeft(int slot) { return kColumnLeft[slot / kRowCount]; }
DesignRect BarRect(int slot) {
  return {BarLeft(slot), RowTop(slot), BarLeft(slot) + kBarWidth, RowTop(slot) + kBarHeight};
}
DesignRect TabRect(int k) {
  const int left = kTabLeft + kTabPitch * k;
  return {left, kTabTop[k], left + kTabSize, kTabTop[k] + kTabSize};
}

void Stretch(int x1, int y1, int x2, int y2, KitHandle image) {
  BlitImageStretched(DesignX(x1), DesignY(y1), DesignX(x2), DesignY(y2), image, 1);
}

void Text(int x, int y, const char* text) {
  DrawTextScaled(DesignX(x), DesignY(y), ScreenWidth / 1920.0, ScreenHeight / 1080.0, text,
                 PackColour(255, 255, 255), MessageEdgeFont, PackColour(0, 0, 0));
}

int PageFirstId() { return (Pages.CurrentSavePage - 1) * kSlotsPerPage + 1; }

bool RightButtonDown() { return (ReadMouseButtons() & kRightButton) != 0; }
bool EnterDown() { return MenuKeys[kScanEnter] == 1; }

void LoadScreenImageSet(ScreenImages& set) {
  LoadMenuImageOnce(set.backgroundImage, set.background);
  static const char* const kSuffixes[kMenuImageCount] = {"_off.png", "_on.png", "_over.png"};
  for (int k = 0; k < kSavePageCount; ++k) {
    for (int i = 0; i < kMenuImageCount; ++i) {
      const std::string path = set.tabPrefix + std::to_string(k + 1) + kSuffixes[i];
      LoadMenuImageOnce(set.tabs[k][i], path.c_str());
    }
  }
}

// ---- Drawing ----

void DrawSlotTexts(int s) {
  const int left = BarLeft(s);
  const int top = RowTop(s);
  const SaveSlotRecord& record = PageSlots[s];
  if (SlotHasData[s] == 1) {
    if (!FieldEquals(record.speaker, "mess")) Text(left + kTextLeft, top + 60, record.speaker);
    Text(left + kTextLeft, top + 100, record.messageHead);
  } else {
    Text(left + kTextLeft, top + 100, "NoData");
  }
}

void DrawThumbnail(int s) {
  const int left = BarLeft(s) + kThumbnailLeft;
  const int top = RowTop(s);
  const KitHandle picture = SlotHasData[s] == 1 ? SlotThumbnails[s] : NoDataImage;
  Stretch(left, top + 2, left + kThumbnailWidth, top + 131, picture);
}

void DrawBar(int s) { BlitDesignRect(BarRect(s), ShownBarImages[s]); }
void DrawTab(int k) { BlitDesignRect(TabRect(k), ShownTabImages[k]); }

// ---- Input ----

// Where the two screens differ in what a press does: the save screen saves into any slot and
// notes the time of every action; the load screen takes a press on a filled slot only, leaves
// with it, and only locks the input.
struct ScreenRules {
  int state;                   // the screen's ScreenState, answered while it stays
  bool onlyFilledSlots;        // a press on an empty slot only shows the hover image
  bool notesActions;           // a press sets LastActionTime as well as the lock
  int (*pressSlot)(int slot);  // a pressed slot, its on image shown: the state asked for
  int (*exitTo)();             // the state the exit button leaves for
};

// The pass being handled: the screen's rules, the left button as read at its start, and the
// state it asks for.
struct InputPass {
  const ScreenRules* screen;
  bool pressed;
  int next;
};
InputPass ThisPass = {nullptr, false, 0};

// A tab press: the page it names is shown and queried.
void ChoosePage(int k) {
  ShownTabImages[Pages.CurrentSavePage - 1] = PageTabImages[Pages.CurrentSavePage - 1][kMenuOff];
  Pages.CurrentSavePage = k + 1;
  ShownTabImages[k] = PageTabImages[k][kMenuOn];
  QuerySavePage(k);
}

// The press acts once: the input stays locked until the button is up.
void EndPress() {
  if (ThisPass.screen->notesActions) NoteAction();
  LockInput();
}

void SlotControl(int slot) {
  const ScreenRules& screen = *ThisPass.screen;
  if (ThisPass.pressed && (!screen.onlyFilledSlots || SlotHasData[slot] == 1)) {
    ShownBarImages[slot] = SlotBarImages[kMenuOn];
    ThisPass.next = screen.pressSlot(slot);
    return;
  }
  ShownBarImages[slot] = SlotBarImages[kMenuOver];
  MarkMenuHover(slot + 1);
}

// Enter or the left button on the exit leaves the screen.
void ExitControl() {
  MarkMenuHover(kHoverExit);
  if (!EnterDown() && !ThisPass.pressed) {
    ShowExitButton(kMenuOver);
    return;
  }
  ShowExitButton(kMenuOn);
  ThisPass.next = ThisPass.screen->exitTo();
  EndPress();
}

// Enter or the left button on another page's tab opens that page; the shown page's tab does
// nothing.
void TabControl(int tab) {
  if (tab + 1 == Pages.CurrentSavePage) return;
  if (EnterDown() || ThisPass.pressed) {
    ChoosePage(tab);
    EndPress();
    return;
  }
  ShownTabImages[tab] = PageTabImages[tab][kMenuOver];
  MarkMenuHover(kHoverTabBase + tab);
}

// Each column of bars is tested as a whole first, so a point between two bars hits nothing; then
// the exit button and the tabs.
const std::vector<HitGroup>& Controls() {
  static const std::vector<HitGroup> table = [] {
    std::vector<HitGroup> groups;
    for (int column = 0; column < 2; ++column) {
      const int first = column * kRowCount;
      const int last = first + kRowCount - 1;
      const DesignRect span = {BarLeft(first), RowTop(first), BarRect(last).right,
                               BarRect(last).bottom};
      HitGroup bars = {span, kRows, {}};
      for (int slot = first; slot <= last; ++slot) {
        bars.parts.push_back({BarRect(slot), [slot] { SlotControl(slot); }});
      }
      groups.push_back(bars);
    }
    groups.push_back({kExitRect, kWholeSpan, {{kExitRect, ExitControl}}});
    for (int k = 0; k < kSavePageCount; ++k) {
      groups.push_back({TabRect(k), kWholeSpan, {{TabRect(k), [k] { TabControl(k); }}}});
    }
    return groups;
  }();
  return table;
}

// No confirmation: a filled slot is overwritten. It shows as filled once the save stood.
int SaveIntoSlot(int slot) {
  SaveToSlot(PageFirstId() + slot);
  NoteAction();
  LockInput();
  return kSaveState;
}

// The screen ends after this pass and loads the slot; the trace names it as id - 1.
int ChooseSlot(int slot) {
  Pages.ChosenSlotId = PageFirstId() + slot;
  if (slot == 0) Trace("Load対象は %d だね\n", Pages.ChosenSlotId - 1);
  Pages.LoadSlotChosen = 1;
  return kStoryState;
}

// The chosen slot is loaded as the save screen saves, here, with "Now Loading..." on the screen
// while it loads. A slot that cannot be loaded leaves the scene as it was and goes back to the
// title.
int LoadChosenSlot() {
  ClearTarget(0);
  DrawTextScaled(ScreenWidth / 2, ScreenHeight / 2, ScreenWidth / 1280.0, ScreenHeight / 720.0,
                 "Now Loading...", TextWhite, MessageFont, TextBlack);
  PresentFrame();
  return LoadFromSlot(Pages.ChosenSlotId) ? kStoryState : kTitleState;
}

constexpr ScreenRules kSaveRules = {kSaveState, false, true, SaveIntoSlot,
                                    []() -> int { return kStoryState; }};
constexpr ScreenRules kLoadRules = {kLoadState, true, false, ChooseSlot,
                                    []() -> int { return ReturnScreen; }};

// One pass: the control under the pointer shows its over image or acts. A press that stays on
// the screen acts once; a pass that leaves it does nothing more.
int HandleInput(const ScreenRules& screen) {
  ThisPass = {&screen, modal::LeftButtonDown(), screen.state};
  WalkHitTable(Controls());
  if (ThisPass.pressed && ThisPass.next == screen.state) EndPress();
  return ThisPass.next;
}

// ---- The loops ----

// One pass's reading, cursor and the release of the opening lock; false when the screen takes
// no input this pass.
bool StartPass(modal::SystemCursorAbove& cursorAbove) {
  ClearTarget(0);
  ReadMenuInput();
  cursorAbove.Follow(MenuMouseY);
  if (!InputLock) return true;
  modal::ReleaseLockWhenUp(MenuKeys);
  return false;
}

void FinishPass(const modal::SystemCursorAbove& cursorAbove) {
  DrawSaveSlots();
  modal::DrawCustomCursor(MenuMouseX, MenuMouseY, cursorAbove);
  Sleep(FrameDelay);
  PresentFrame();
  if (MenuHoverPending) AnimateSaveLoadButtons();
}

bool PumpOrEscape() { return PumpMessages() != 0 || MenuKeys[kScanEscape] == 1; }

void OpenScreen() {
  ResetMenuInput();
  LoadSaveLoadImages();
  LockInput();
  if (!FullScreenFlag) Trace("ここからしばらくは僕はサポートから離れるよ\n");
  QuerySavePage(Pages.CurrentSavePage - 1);
}

// Back to the story or the title after a right click or the exit: the story takes no input for
// a moment and the system cursor stands as the settings want it.
void LeaveScreen() {
  LockInput();
  SleepPumping(kLeaveWait);
  NoteAction();
  ShowSystemCursor(CustomCursor ? 0 : 1);
}

}  // namespace

void LoadSaveLoadImages() {
  LoadNoDataImage();
  Pages.CurrentSavePage = 1;
  ScreenImages& set = ScreenState == kLoadState ? LoadScreenImages : SaveScreenImages;
  LoadScreenImageSet(set);
  ShowMenuBackground(set.backgroundImage);
  PageTabImages = set.tabs;
  LoadMenuImageOnce(SlotBarImages[kMenuOff], "./04/bar_off.png");
  LoadMenuImageOnce(SlotBarImages[kMenuOn], "./04/bar_on.png");
  LoadMenuImageOnce(SlotBarImages[kMenuOver], "./04/bar_over.png");
  for (int k = 0; k < kSavePageCount; ++k) {
    ShownTabImages[k] = PageTabImages[k][kMenuOff];
    ShownBarImages[k] = SlotBarImages[kMenuOff];
  }
  LoadExitButtonImages();
  ShownTabImages[0] = PageTabImages[0][kMenuOn];
}

void DrawSaveSlots() {
  Stretch(0, 0, 1920, 1080, MenuBackground);
  for (int r = 0; r < kRowCount; ++r) {
    const int left = r;
    const int right = r + kRowCount;
    DrawBar(left);
    DrawThumbnail(left);
    DrawSlotTexts(left);
    DrawBar(right);
    DrawSlotTexts(right);
    DrawThumbnail(right);
    DrawTab(4 - r);
    DrawTab(5 + r);
    Text(BarLeft(left) + kIdTextLeft, RowTop(left) + 67, PageSlots[left].idText);
    Text(BarLeft(right) + kIdTextLeft, RowTop(right) + 67, PageSlots[right].idText);
  }
  BlitDesignRect(kExitRect, ShownExitImage);
}

void ShowSavePage(int page) {
  if (page >= 1 && page <= kSavePageCount) ChoosePage(page - 1);
}

int HandleSaveInput() { return HandleInput(kSaveRules); }
int HandleLoadInput() { return HandleInput(kLoadRules); }

void AnimateSaveLoadButtons() {
  const int id = MenuHoverId;
  if (id >= 1 && id <= kSlotsPerPage) {
    ShownBarImages[id - 1] = SlotBarImages[kMenuOff];
  } else if (id >= kHoverTabBase && id < kHoverTabBase + kSavePageCount) {
    ShownTabImages[id - kHoverTabBase] = PageTabImages[id - kHoverTabBase][kMenuOff];
  } else if (id == kHoverExit) {
    ShowExitButton(kMenuOff);
  } else {
    return;
  }
  ClearMenuHover();
}

int RunSaveScreen() {
  OpenScreen();
  modal::SystemCursorAbove cursorAbove;
  while (!PumpOrEscape()) {
    int next = kSaveState;
    if (StartPass(cursorAbove)) next = RightButtonDown() ? kStoryState : HandleSaveInput();
    FinishPass(cursorAbove);
    if (next == kSaveState) continue;
    LeaveScreen();
    ClearPageSlots();
    Trace("やあ、ただいま\n");
    ClearTarget(0);
    return next;
  }
  ReleaseSlotThumbnails();
  ClearTarget(0);
  return kStoryState;
}

int RunLoadScreen() {
  const int returnTo = ReturnScreen;
  Pages.LoadSlotChosen = 0;
  OpenScreen();
  modal::SystemCursorAbove cursorAbove;
  int next = kLoadState;
  while (next == kLoadState) {
    if (PumpOrEscape()) break;
    bool leave = false;
    if (StartPass(cursorAbove)) {
      if (RightButtonDown()) {
        leave = true;
      } else {
        next = HandleLoadInput();  // a chosen slot or the exit button leaves at once
      }
    }
    FinishPass(cursorAbove);
    if (!leave) continue;
    ReleaseSlotThumbnails();
    LeaveScreen();
    Trace("やあ、ただいま\n");
    return returnTo;
  }
  ClearTarget(0);
  ReleaseSlotThumbnails();
  if (Pages.LoadSlotChosen) return LoadChosenSlot();
  return returnTo;
}
