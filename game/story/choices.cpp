// Choices: "@@select" (script/choice_commands.cpp) stores up to four items (a text and the label
// it leads to) and holds the script until the player picks one of the overlay's rows; the story
// pass then jumps to the picked item's label.
//
// The overlay is three rows of 1300 x 100 pixels at 1920x1080, scaled with the design space at
// other sizes (the pointer is hit-tested against the same scaled rows). It shows the stored items
// while a choice is pending, and only a new press of the left button picks: the click that
// finished the message before the choice never picks a row by itself.
#include <cstring>

#include "game/core/core.h"
#include "game/story/choices.h"
#include "game/story/window_buttons.h"

namespace {

ChoiceEntry choiceTable[kChoiceCapacity];
std::int32_t choiceCount = 0;
std::int32_t choicePending = 0;
std::int32_t choiceOverlayShown = 0;
char choiceOverlayTexts[kChoiceOverlayRows][kChoiceOverlayTextSize];
KitHandle choiceRowImages[kChoiceRows] = {-1, -1, -1};
ColourValue choiceTextColour = 0;
KitHandle choiceImages[6] = {-1, -1, -1, -1, -1, -1};  // Off, On, Over, then the edged set

constexpr const char* kChoiceImagePaths[6] = {
    "./01/Choice_Off.png",  "./01/Choice_On.png",  "./01/Choice_Over.png",
    "./01/Choice_Off2.png", "./01/Choice_On2.png", "./01/Choice_Over2.png",
};
constexpr int kChoiceOff = 0;
constexpr int kChoiceOver = 2;
constexpr int kEdgedSet = 3;

constexpr int kRowLeft = 310;
constexpr int kRowWidth = 1300;
constexpr int kRowHeight = 100;
constexpr int kTextIndent = 50;
constexpr int kTextDrop = 30;

bool choiceImagesLoaded = false;
bool pickArmed = false;  // the left button was up since the overlay appeared
int overlayRows = 0;

int RowTop(int row) { return 100 + kRowHeight * row; }

// The plain pictures go with the plain window, the second set with the edged one.
int RowImageBase() { return Viewpoint == 1 ? kEdgedSet : 0; }

void HideOverlay() {
  std::memset(choiceOverlayTexts, 0, sizeof choiceOverlayTexts);
  choiceOverlayShown = 0;
  overlayRows = 0;
}

// The overlay stands exactly while a choice waits: it appears for a pending choice and goes
// when something else (a scene reset, a load) ended the choice.
void MatchOverlayToPending() {
  if (choicePending != 0 && choiceOverlayShown == 0) ShowChoiceOverlay();
  if (choicePending == 0 && choiceOverlayShown != 0) HideOverlay();
}

}  // namespace

const std::int32_t& ChoicePending = choicePending;
const ChoiceEntry (&ChoiceTable)[kChoiceCapacity] = choiceTable;
const std::int32_t& ChoiceCount = choiceCount;
const std::int32_t& ChoiceOverlayShown = choiceOverlayShown;
const char (&ChoiceOverlayTexts)[kChoiceOverlayRows][kChoiceOverlayTextSize] = choiceOverlayTexts;

void LoadChoiceImages() {
  if (!choiceImagesLoaded) {
    for (int i = 0; i < 6; ++i) choiceImages[i] = OpenImage(kChoiceImagePaths[i]);
    choiceImagesLoaded = true;
  }
  choiceTextColour = PackColour(255, 255, 255);
  HideOverlay();
}

void OfferChoices(const ChoiceEntry (&items)[kChoiceCapacity], int count) {
  std::memcpy(choiceTable, items, sizeof choiceTable);
  choiceCount = count;
  if (count == 0) return;
  choicePending = 1;
  ShowChoiceOverlay();
}

void ShowChoiceOverlay() {
  HideOverlay();
  overlayRows = choiceCount < kChoiceRows ? choiceCount : kChoiceRows;
  for (int r = 0; r < kChoiceRows; ++r) {
    if (r < overlayRows) {
      CopyTextField(choiceOverlayTexts[r], choiceTable[r].choiceText);
      choiceRowImages[r] = choiceImages[RowImageBase() + kChoiceOff];
    } else {
      choiceRowImages[r] = -1;
    }
  }
  choiceOverlayShown = 1;
  pickArmed = false;
}

void ClearChoice() {
  choicePending = 0;
  HideOverlay();
}

void AnswerChoice(int row) {
  const char* label = ChoiceLabel(row);
  const int line = label ? FindScriptLabel(label, TheScriptBuffer) : -1;
  ClearChoice();
  if (line == -1) {
    Trace("スクリプトエラー；条件分岐のラベルが間違っているよ(%d 行目 %s )\n",
          TheScriptBuffer.lineIndex, label ? label : "");
    return;
  }
  JumpToScriptLine(line);
}

const char* ChoiceLabel(int row) {
  if (row < 1 || row > choiceCount || row > kChoiceRows) return nullptr;
  return choiceTable[row - 1].choiceLabel;
}

int ChoiceRowAt(int x, int y, int rows) {
  // Unsigned differences: a pointer left of or above the client area is outside every row.
  const auto outside = [](int at, int from, int span) {
    return static_cast<unsigned>(at - from) > static_cast<unsigned>(span);
  };
  if (outside(x, DesignX(kRowLeft), DesignX(kRowLeft + kRowWidth) - DesignX(kRowLeft))) return 0;
  for (int row = 1; row <= rows && row <= kChoiceRows; ++row) {
    const int top = DesignY(RowTop(row));
    if (!outside(y, top, DesignY(RowTop(row) + kRowHeight) - top)) return row;
  }
  return 0;
}

int PickChoice() {
  MatchOverlayToPending();
  if (choiceOverlayShown == 0) return 0;
  if ((ReadMouseButtons() & kLeftButton) == 0) {
    pickArmed = true;
    return 0;
  }
  if (!pickArmed) return 0;
  const int row = ChoiceRowAt(MouseX, MouseY, overlayRows);
  if (row != 0) HideOverlay();
  return row;
}

void DrawChoices() {
  MatchOverlayToPending();
  if (choiceOverlayShown == 0) return;
  int x = 0, y = 0;
  ReadMousePosition(&x, &y);
  const int hovered = ChoiceRowAt(x, y, overlayRows);
  for (int row = 1; row <= overlayRows; ++row) {
    KitHandle picture = choiceRowImages[row - 1];
    if (row == hovered) {
      SetBlendState(1, 255);
      picture = choiceImages[RowImageBase() + kChoiceOver];
    } else {
      SetBlendState(1, 128);
    }
    int width = 0, height = 0;
    QueryImageSize(picture, &width, &height);
    BlitDesignRect({kRowLeft, RowTop(row), kRowLeft + width, RowTop(row) + height}, picture);
  }
  SetBlendState(0, 0);
  for (int row = 1; row <= kChoiceRows; ++row)
    DrawTextDefaultFont(DesignX(kRowLeft + kTextIndent), DesignY(RowTop(row) + kTextDrop),
                        choiceOverlayTexts[row - 1], choiceTextColour, 0);
}
