// The backlog: the last twenty messages in a ring, and the view that scrolls back through them
// with its scrollbar.
#pragma once

#include <cstdint>

#include "game/story/message_window.h"
#include "platform/kit.h"

struct BacklogEntry {
  BacklogEntry* older;
  BacklogEntry* newer;
  char entrySpeaker[kSpeakerSize];
  char entryLines[kMessageLines][kMessageLineSize];
  std::int32_t entryLastLength;
  std::int32_t entryLineCount;
};
// The newest entry; nullptr when the backlog is empty.
const BacklogEntry* NewestBacklogEntry();
// The backlog view (logMode) replaces the window.
extern const std::uint8_t& BacklogOpen;
// The message window's centre modes as the view was opened, put back as it closes.
extern const std::uint8_t& SavedCentreMode;
extern const std::int32_t& SavedWhiteCentreMode;
void KeepCentreModesForBacklog();

void AppendBacklog(const char* speaker, const char (&lines)[kMessageLines][kMessageLineSize],
                   int lastLength, int lineCount);
void ClearBacklog();
void DrawBacklogView();
// The backlog view's images (loaded with the message window's).
void LoadBacklogImages();
// The last steps of both ways into the view: only with an entry, opens logMode and answers true
// (the story then answers the backlog state). The wheel names its level after the fill.
bool OpenBacklogView(const char* levelTrace = nullptr);
// One pass of the backlog view (ScreenState 2), before the frame; answers the next ScreenState,
// the story once the view closes.
int RunBacklogPass();

inline constexpr int kBacklogCapacity = 20;
inline constexpr int kBacklogViewRows = 12;
// Read-only views: the messages, the view's fill and its scrolling change them.
extern const BacklogEntry (&BacklogRing)[kBacklogCapacity];  // the only storage of entries
extern const std::int32_t& BacklogNextSlot;  // 0..20, the slot of the next message; 20 wraps to 0
extern const char (&BacklogViewLines)[kBacklogViewRows][kMessageLineSize];  // row 0 at the top
extern const std::int32_t& BacklogPage;      // lines the view is scrolled back from the newest
extern const std::uint8_t& OldestLineShown;  // the view reaches the oldest line

// The scrollbar of the backlog view, shared with the settings screen's font list. Positions
// count from 1 at the bottom; y is the top of the thumb. Design-space values.
struct Slider {
  std::int32_t x, y, widht, height;
  std::int32_t divNum;    // number of positions
  std::int32_t position;  // 1..divNum
  std::int32_t top, bottom;
  std::uint8_t drag;
};
extern const Slider& slider;
// Places the slider on a track from top to bottom cut into divNum positions, at the given one,
// not dragged.
void PlaceSlider(int x, int width, int top, int bottom, int divNum, int position);
// Writes the slider's place to the trace.
void TraceSlider();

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
