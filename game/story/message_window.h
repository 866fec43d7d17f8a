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
extern MessageWindowState MessageState;

extern std::uint8_t EdgedTextMode;  // the E key: message and name drawn edged
extern ColourValue TextColour;      // the read or unread colour of this pass
extern ColourValue TextWhite;
extern ColourValue TextBlack;
extern ColourValue BacklogTextColour;
extern ColourValue ReadTextColour;
extern KitHandle WindowSkins[3];  // by viewpoint 0..2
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
// What a click on a shown message leaves for the story: the click wait ends and the ruby set for
// that message does not carry over to the next one.
void AdvancePastMessage();
// Appends up to three parts to the message on screen from its last line on; a part "emp" ends
// the list. Always 1.
int AppendMessage(const char (&parts)[kMessageLines][kMessageLineSize],
                  const char (&rubyParts)[kMessageLines][kRubyLineSize], bool withRuby);
// WindowAlpha from OpacityLevel (an out-of-range level becomes 5).
void ApplyWindowOpacity();

// The background kept by a centre message (and by a failed @@back) for the next "normal".
extern char SavedBackground[200];
