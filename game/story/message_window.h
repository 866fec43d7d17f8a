// The message window of the story screen: up to three lines of CP932 text typed one character
// per pass, ruby over them, the speaker's name, the window frame with its seven buttons and the
// click-wait icon; in centre mode the lines stand in the middle of the screen without a frame.
#pragma once

#include <cstdint>

#include "game/core/core.h"
#include "platform/kit.h"

inline constexpr int kMessageLines = 3;
inline constexpr int kMessageLineSize = 53;  // 52 bytes and the terminator
inline constexpr int kRubyLineSize = 209;    // 208 bytes and the terminator
inline constexpr int kSpeakerSize = 21;      // 20 bytes and the terminator

// The current message and its typing state.
struct MessageWindowState {
  char messageLines[kMessageLines][kMessageLineSize];
  char rubyLines[kMessageLines][kRubyLineSize];  // revealed 4 ruby bytes per byte of its line
  char speakerName[kSpeakerSize];                // set by @@name, shown from the next message
  char shownSpeaker[kSpeakerSize];               // "mess" means no name
  std::int32_t lastLine;                         // 0..2, the message's last line
  std::int32_t lastLineLength;                   // bytes of the last line
  std::int32_t typingLine;      // the line being typed; those before it are shown whole
  std::int32_t typingPos;       // bytes of the typing line shown
  std::uint8_t typingDone;      // the whole message is out
  std::int32_t typingDoneTime;  // MillisecondClock when it came out (auto advance waits 2 s)
  std::uint8_t centreMode;
  std::uint8_t whiteCentreMode;  // black text on the white page (only with centreMode)
  std::uint8_t rubyPending;      // a @@ruby waits for the next @@message
  std::uint8_t rubyShown;
};
// Read-only: the window changes it through the verbs below.
extern const MessageWindowState& MessageState;

// Read-only: the window makes its colours and loads its images in InitMessageWindow.
extern const std::uint8_t& EdgedTextMode;  // the E key: message and name drawn edged
extern const ColourValue& TextColour;      // the read or unread colour of this pass
extern const ColourValue& TextWhite;
extern const ColourValue& TextBlack;
extern const ColourValue& BacklogTextColour;
extern const ColourValue& ReadTextColour;
extern const KitHandle (&WindowSkins)[3];  // by viewpoint 0..2
extern const KitHandle& ShownWindowSkin;
extern const KitHandle& ClickWaitImage;
extern const std::uint8_t& BacklogJustLeft;  // the first pass after the view closed

struct BacklogEntry;

// Resets the viewpoint, makes the colours, loads the window's images (once; later calls reuse
// them) and empties the message.
void InitMessageWindow();
// Draws the window and types one character; once per pass.
void UpdateMessageWindow();
// Shows the whole message at once (the story pass's click and the skip).
void CompleteMessage();
// What a click on a shown message leaves for the story: the click wait ends and the ruby set for
// that message does not carry over to the next one.
void AdvancePastMessage();
// Appends up to three parts to the message on screen from its last line on; a part "emp" ends
// the list. Always 1.
int AppendMessage(const char (&parts)[kMessageLines][kMessageLineSize],
                  const char (&rubyParts)[kMessageLines][kRubyLineSize], bool withRuby);
// WindowAlpha from OpacityLevel (an out-of-range level becomes 5).
void ApplyWindowOpacity();

// A new message: lines 0..lastLine replace the window's and type from the start under the name
// @@name set, with the ruby set for it; it also goes into the backlog.
void ShowMessage(const char (&lines)[kMessageLines][kMessageLineSize], int lastLine);
// A loaded save's message: the lines stand fully typed under the saved name (both the shown
// name and the one for the next message), and go into the backlog.
void RestoreMessageFromSave(const char* const (&lines)[kMessageLines], const char* speaker,
                            int lastLine);
// Leaving the backlog view: the newest entry (if any) goes back into the window, and the next
// pass shows it typed as far as it was.
void ReturnFromBacklog(const BacklogEntry* newest);
// The route ended: no lines and no name; the typing starts over.
void ClearMessageWindow();
// The message is done with: the next one types afresh and the ruby set for this one does not
// carry over.
void ReleaseShownMessage();
// @@name: the speaker shown from the next message on.
void SetSpeakerName(const char* name);
// The window shows no name until the next message.
void HideSpeakerName();
// @@ruby: the ruby lines for the next message.
void SetRubyForNextMessage(const char (&ruby)[kMessageLines][kRubyLineSize]);
// A skip drops the ruby that waits for the next message.
void DropPendingRuby();
// A centre message: the lines stand in the middle of the screen. With keptBackground (the white
// page) the text turns black and that background is kept for the next "normal".
void BeginCentreMode(const char* keptBackground);
// Back to the window with white text.
void EndCentreModes();
// A new script file leaves centre mode; the white page's flag stays until a "normal" message.
void EndCentreModeKeepingWhitePage();
// The centre modes as a save row or the backlog view kept them.
void RestoreCentreModes(std::uint8_t centre, std::uint8_t white);
// The E key: the message and the name drawn edged, or plain again.
void ToggleEdgedText();
// The window frame of viewpoint 0..2.
void ShowWindowSkin(int viewpoint);

// The background kept by a centre message (and by a failed @@back) for the next "normal".
extern const char (&SavedBackground)[200];
void SaveBackground(const char* file);
void ForgetSavedBackground();
