// The choices of a "@@select": the stored items, the overlay that shows up to three rows and the
// pick that jumps to a row's label.
#pragma once

#include <cstdint>

#include "platform/kit.h"

// 1 while a "@@select" waits for a pick: no script line runs. Read-only: the choice is offered,
// answered or cleared through the verbs below.
extern const std::int32_t& ChoicePending;
int PickChoice();
// The label of choice row 1..3, or nullptr.
const char* ChoiceLabel(int row);
void LoadChoiceImages();
// The choice overlay; once per pass.
void DrawChoices();

inline constexpr int kChoiceCapacity = 4;  // items a "@@select" stores
inline constexpr int kChoiceRows = 3;      // rows of the overlay that can be picked
inline constexpr int kChoiceFieldSize = 53;
struct ChoiceEntry {
  char choiceText[kChoiceFieldSize];
  char choiceLabel[kChoiceFieldSize];
};
inline constexpr int kChoiceOverlayRows = 4;  // the fourth is never drawn
inline constexpr int kChoiceOverlayTextSize = 100;
// Read-only views; the verbs below change them.
extern const ChoiceEntry (&ChoiceTable)[kChoiceCapacity];
extern const std::int32_t& ChoiceCount;         // items stored by the last "@@select"
extern const std::int32_t& ChoiceOverlayShown;  // the overlay is drawn and can be picked
extern const char (&ChoiceOverlayTexts)[kChoiceOverlayRows][kChoiceOverlayTextSize];  // rows 1..3
// Stores the items of a "@@select" (count 0..kChoiceCapacity); when there is one, the story waits
// for a pick and the overlay shows them.
void OfferChoices(const ChoiceEntry (&items)[kChoiceCapacity], int count);
// Shows the stored items in the overlay (up to three rows); a pick then needs a new press.
void ShowChoiceOverlay();
// Ends a pending choice and hides the overlay (a scene reset, a load).
void ClearChoice();
// The player picked row 1..3: the choice ends and the story goes on at the row's label. A label
// the script does not hold is a script error: the choice ends all the same, so the story goes on.
void AnswerChoice(int row);
// The overlay row (1..rows) that holds the back-buffer point, or 0. Rows scale with the screen.
int ChoiceRowAt(int x, int y, int rows);
