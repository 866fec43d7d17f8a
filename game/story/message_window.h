// The message window of the story screen: up to three lines of CP932 text typed one character
// per pass, ruby over them, the speaker's name, the window frame with its seven buttons and the
// click-wait icon; in centre mode the lines stand in the middle of the screen without a frame.
#pragma once

#include <cstdint>

#include "game/core/design_space.h"
#include "platform/kit.h"

inline constexpr int kMessageLines = 3;
inline constexpr int kMessageLineSize = 53;   // 52 bytes and the terminator
inline constexpr int kRubyLineSize = 209;     // 208 bytes and the terminator
inline constexpr int kSpeakerSize = 21;       // 20 bytes and the terminator

// The current message and its typing state.
struct MessageWindowState {
  char messageLines[kMessageLines][kMessageLineSize];
  char rubyLines[kMessageLines][kRubyLineSize];  // revealed 4 ruby bytes per byte of its line
  char speakerName[kSpeakerSize];                // set by @@name, shown from the next message
  char shownSpeaker[kSpeakerSize];               // "mess" means no name
  std::int32_t lastLine;        // 0..2, the message's last line
  std::int32_t lastLineLength;  // bytes of the last line
  std::int32_t typingLine;      // the line being typed; those before it are shown whole
  std::int32_t typingPos;       // bytes of the typing line shown
  std::uint8_t typingDone;      // the whole message is out
  std::int32_t typingDoneTime;  // MillisecondClock when it came out (auto advance waits 2 s)
  std::uint8_t centreMode;
  std::uint8_t whiteCentreMode;  // black text on the white page (only with centreMode)
  std::uint8_t rubyPending;      // a @@ruby waits for the next @@message
  std::uint8_t rubyShown;
};
extern MessageWindowState MessageState;

extern std::uint8_t EdgedTextMode;  // the E key: message and name drawn edged
extern ColourValue TextColour;      // the read or unread colour of this pass
extern ColourValue TextWhite;
extern ColourValue TextBlack;
extern ColourValue BacklogTextColour;
extern ColourValue ReadTextColour;
extern KitHandle WindowSkins[3];    // by viewpoint 0..2
extern KitHandle ShownWindowSkin;
extern KitHandle ClickWaitImage;
extern std::uint8_t BacklogOpen;      // the backlog view (logMode) replaces the window
extern std::uint8_t BacklogJustLeft;  // the first pass after the view closed

// Resets the viewpoint, makes the colours, loads the window's images (once; later calls reuse
// them) and empties the message.
void InitMessageWindow();
// Draws the window and types one character; once per pass.
void UpdateMessageWindow();
// Shows the whole message at once (the story pass's click and the skip).
void CompleteMessage();
// Appends up to three parts to the message on screen from its last line on; a part "emp" ends
// the list. Always 1.
int AppendMessage(const char (&parts)[kMessageLines][kMessageLineSize],
                  const char (&rubyParts)[kMessageLines][kRubyLineSize], bool withRuby);
// WindowAlpha from OpacityLevel (an out-of-range level becomes 5).
void ApplyWindowOpacity();

// The background kept by a centre message (and by a failed @@back) for the next "normal".
extern char SavedBackground[200];

// ---- Window buttons and viewpoints ----
extern std::int32_t Viewpoint;  // 0..3; 3 is the battle view without a frame

enum WindowButtonKind { kSaveButton, kLoadButton, kAutoButton, kSkipButton, kConfigButton,
                        kLogButton, kReturnButton, kWindowButtonCount };
enum WindowButtonImage { kButtonOff, kButtonOn, kButtonOver, kButtonOut };
extern KitHandle ShownButtonImage[kWindowButtonCount];  // the image drawn this pass, by kind
// Where each button is drawn and hit, by kind; the same in every viewpoint.
extern const DesignRect WindowButtonRects[kWindowButtonCount];

void LoadWindowButtons();
void SetViewpoint(int viewpoint);
// The message window's buttons for this pass: 1 when a click acted.
int HandleWindowButtons();
// Shows the image of a button in the current viewpoint.
void ShowWindowButton(int kind, int image);
// After every present: a hovered or pressed button shows its state image again.
void RestorePressedButton();

inline constexpr int kViewpointCount = 4;
inline constexpr int kButtonImageCount = 4;  // Off, On, Over, Out
// Every button picture by viewpoint, kind and image. Viewpoints 0, 2 and 3 share the plain
// files; viewpoint 1 has the "2" pictures (Config and Log keep their plain ones).
extern KitHandle WindowButtonSet[kViewpointCount][kWindowButtonCount][kButtonImageCount];
extern std::int32_t HoveredButton;       // kind + 1 of the button pointed at this pass; 0 none
extern std::uint8_t ButtonHoverPending;  // RestorePressedButton has a picture to put back
// The button whose rectangle holds the back-buffer point, or -1 (the gaps between buttons and
// the space between Log and Return hit none).
int WindowButtonAt(int x, int y);

// ---- Backlog ----
struct BacklogEntry {
  BacklogEntry* older;
  BacklogEntry* newer;
  char entrySpeaker[kSpeakerSize];
  char entryLines[kMessageLines][kMessageLineSize];
  std::int32_t entryLastLength;
  std::int32_t entryLineCount;
};
extern BacklogEntry* BacklogHead;  // the newest entry; nullptr when the backlog is empty
extern std::uint8_t SavedCentreMode;
extern std::int32_t SavedWhiteCentreMode;

void AppendBacklog(const char* speaker, const char (&lines)[kMessageLines][kMessageLineSize],
                   int lastLength, int lineCount);
void ClearBacklog();
void DrawBacklogView();
// The backlog view's images (loaded with the message window's).
void LoadBacklogImages();
// The last steps of both ways into the view: only with an entry, opens logMode.
void OpenBacklogView(const char* levelTrace = nullptr);  // the wheel names its level after the fill
// One pass of the backlog view (ScreenState 2), before the frame.
void RunBacklogPass();

inline constexpr int kBacklogCapacity = 20;
inline constexpr int kBacklogViewRows = 12;
extern BacklogEntry BacklogRing[kBacklogCapacity];  // the only storage of entries
extern std::int32_t BacklogNextSlot;  // 0..20, the slot of the next message; 20 wraps to 0
extern char BacklogViewLines[kBacklogViewRows][kMessageLineSize];  // row 0 at the top
extern std::int32_t BacklogPage;      // lines the view is scrolled back from the newest
extern std::uint8_t OldestLineShown;  // the view reaches the oldest line

// The scrollbar of the backlog view, shared with the settings screen's font list. Positions
// count from 1 at the bottom; y is the top of the thumb. Design-space values.
struct Slider {
  std::int32_t x, y, widht, height;
  std::int32_t divNum;    // number of positions
  std::int32_t position;  // 1..divNum
  std::int32_t top, bottom;
  std::uint8_t drag;
};
extern Slider slider;

// The newest entry takes the message's lines again (@@mescat extends the newest message).
// False when the backlog is empty.
bool ReplaceNewestBacklogMessage(const char (&lines)[kMessageLines][kMessageLineSize],
                                 int lastLength, int lineCount);
// Fills BacklogViewLines scrolled back n lines and sets BacklogPage = n; answers whether the
// oldest line is shown (the caller keeps it in OldestLineShown).
std::uint8_t FillBacklogView(std::int32_t n);
void ClearBacklogView();
// Moves the slider by the pointer and the left button: a click picks the cell under the pointer,
// a drag follows it.
void HandleBacklogScrollbar();
// The slider image in the backlog view; a white track and thumb anywhere else.
void DrawBacklogScrollbar();
// The slider cell (1..divNum) that holds back-buffer height py, searched from the bottom; 0 none.
int SliderCellAt(int py);

// ---- Choices ----
extern std::int32_t ChoicePending;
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
extern ChoiceEntry ChoiceTable[kChoiceCapacity];
extern std::int32_t ChoiceCount;         // items stored by the last "@@select"
extern std::int32_t ChoiceOverlayShown;  // the overlay is drawn and can be picked
extern char ChoiceOverlayTexts[4][100];  // texts of rows 1..3
extern KitHandle ChoiceRowImages[kChoiceRows];
extern ColourValue ChoiceTextColour;
extern KitHandle ChoiceImages[6];  // Off, On, Over, then the same for the edged window
// Shows the stored items in the overlay (up to three rows); a pick then needs a new press.
void ShowChoiceOverlay();
// Ends a pending choice and hides the overlay (a scene reset, a load).
void ClearChoice();
// The overlay row (1..rows) that holds the back-buffer point, or 0. Rows are fixed pixels.
int ChoiceRowAt(int x, int y, int rows);
