// The message window: its frame and buttons, the typing of the message one character per pass,
// and the drawing of the lines, the ruby and the speaker's name.
#include "game/story/message_window.h"

#include <cstring>

#include "game/core/core.h"
#include "game/scene/scene.h"
#include "game/story/backlog.h"
#include "game/story/window_buttons.h"

namespace {

// The one message state; other files see it only through the const reference MessageState, so they
// change it through the functions defined in this file.
MessageWindowState message = {};
// Flipped by ToggleEdgedText; while it is nonzero, the lines and the speaker's name use the edge
// fonts with a black edge.
std::uint8_t edgedText = 0;
// The skin that is drawn as the frame. InitMessageWindow picks it from windowSkins by Viewpoint,
// and ShowWindowSkin picks it later.
KitHandle windowSkin = 0;
// Set by ReturnFromBacklog and cleared by the next StepTyping, which then puts the typing position
// where the newest backlog entry ended instead of typing a character.
std::uint8_t backlogJustLeft = 0;
// A file name copied in by SaveBackground; ForgetSavedBackground empties it by zeroing the first
// byte.
char savedBackground[200] = {};
// Chosen again in every UpdateMessageWindow pass: readTextColour on a line already read while
// skip-read-only is on, textWhite otherwise.
ColourValue textColour = 0;
ColourValue textWhite = 0;
ColourValue textBlack = 0;
ColourValue backlogTextColour = 0;
ColourValue readTextColour = 0;
KitHandle windowSkins[3] = {};
KitHandle clickWaitImage = 0;

}  // namespace

// Each reference aliases the variable itself, so readers see every later change while the compiler
// keeps them from writing.
const MessageWindowState& MessageState = message;
const std::uint8_t& EdgedTextMode = edgedText;
const ColourValue& TextColour = textColour;
const ColourValue& TextWhite = textWhite;
const ColourValue& TextBlack = textBlack;
const ColourValue& BacklogTextColour = backlogTextColour;
const ColourValue& ReadTextColour = readTextColour;
const KitHandle (&WindowSkins)[3] = windowSkins;
const KitHandle& ShownWindowSkin = windowSkin;
const KitHandle& ClickWaitImage = clickWaitImage;
const std::uint8_t& BacklogJustLeft = backlogJustLeft;
const char (&SavedBackground)[200] = savedBackground;

namespace {

constexpr double kLineSpacing = 67.5;  // design units between message lines
constexpr int kTextX = 206;
constexpr int kNameX = 116;
constexpr int kNameY = 800;
constexpr int kNormalBaseY = 870;
constexpr int kCentreBaseY = 540;

constexpr DesignRect kWindowFrame = {0, 770, 1920, 1090};
constexpr DesignRect kClickWaitRect = {1340, 1000, 1396, 1054};

// The scale from the 1280×720 size the text is drawn at to the screen; at 1920×1080 both rates are
// 1.5.
double TextRateX() { return ScreenWidth / 1280.0; }
double TextRateY() { return ScreenHeight / 720.0; }

bool MessageIsEmpty() {
  const MessageWindowState& m = MessageState;
  const int last = m.lastLine >= 0 && m.lastLine < kMessageLines ? m.lastLine : kMessageLines - 1;
  for (int i = 0; i <= last; ++i) {
    if (m.messageLines[i][0] != '\0') return false;
  }
  return true;
}

bool OverlayStartingUp() { return OverlayActive && ScreenEffect == 2; }

// The time is stamped only when the message first comes out. Later passes over a finished message
// keep that first time, and the automatic advance waits from it.
void MarkMessageOut() {
  if (!message.typingDone) message.typingDoneTime = MillisecondClock();
  message.typingDone = 1;
}

// Viewpoint 3 draws no frame. The buttons are drawn unless an overlay is active, but they still
// show once the battle monitor has started.
void DrawFrameAndButtons() {
  if (Viewpoint != 3) {
    SetBlendState(1, WindowAlpha);
    BlitDesignRect(kWindowFrame, ShownWindowSkin);
  }
  if (!OverlayActive || IsBattleMonitorStarted()) {
    SetBlendState(0, 0);
    for (int kind = 0; kind < kWindowButtonCount; ++kind)
      BlitDesignRect(WindowButtonRects[kind], ShownButtonImage[kind]);
  }
}

// The byte the typing looks at; past the field it reads as a line end.
unsigned char TypingByte() {
  const MessageWindowState& m = MessageState;
  if (m.typingLine < 0 || m.typingLine >= kMessageLines) return 0;
  if (m.typingPos < 0 || m.typingPos >= kMessageLineSize) return 0;
  return static_cast<unsigned char>(m.messageLines[m.typingLine][m.typingPos]);
}

// One character more per pass; a line end costs a pass of its own.
void TypingStep() {
  SetBlendState(0, 0);
  MessageWindowState& m = message;
  if (m.typingPos < m.lastLineLength || m.typingLine < m.lastLine) {
    const unsigned char byte = TypingByte();
    if (byte != 0) {
      // A CP932 lead byte takes its trail byte along, so a double-byte character is never split; a
      // lead byte at position 4 moves the position to 6.
      m.typingPos += IsLeadByte(byte) ? 2 : 1;
      return;
    }
    // A terminator on the last line short of lastLineLength falls through to the finished case.
    if (m.typingLine < m.lastLine) {
      m.typingLine += 1;
      m.typingPos = 0;
      return;
    }
  }
  // Reached in each pass once the message is out. The click-wait icon is drawn then, except in
  // centre mode or while the overlay starts up.
  MarkMessageOut();
  if (!m.centreMode && !OverlayStartingUp()) BlitDesignRect(kClickWaitRect, clickWaitImage);
}

void ReleaseClickWaitWhileSkipping() {
  CompleteMessage();
  ClearClickWaitUnlessHeld();
}

bool OnUnreadLine() { return TheScriptBuffer.lineIndex > ReadThroughLine; }

// The branches are taken in order. A Ctrl skip always completes the message. A button skip
// completes it unless read-only skipping reaches an unread line, which ends the skip. Otherwise,
// the first pass after the backlog restores the typing position. Only when none of these apply is
// a character typed.
void StepTyping() {
  if (SkipActive && CtrlSkip) {
    ReleaseClickWaitWhileSkipping();
  } else if (SkipActive) {
    // A skip from the button stops at the first line not yet read when only read text may pass.
    if (SkipReadOnly && OnUnreadLine()) {
      EndSkip();
      ShowWindowButton(kSkipButton, kButtonOff);
    } else {
      ReleaseClickWaitWhileSkipping();
    }
  } else if (backlogJustLeft) {
    backlogJustLeft = 0;
    // With no backlog entry, the message is shown whole.
    if (const BacklogEntry* newest = NewestBacklogEntry()) {
      message.typingPos = newest->entryLastLength;
      message.typingLine = newest->entryLineCount - 1;
    } else {
      CompleteMessage();
    }
  } else {
    TypingStep();
  }
}

// The fonts, colours and ruby scale that one pass draws with. The plain styles pass 0 as the edge
// colour.
struct TextStyle {
  KitHandle lineFont;
  ColourValue lineColour;
  ColourValue lineEdge;
  KitHandle rubyFont;
  ColourValue rubyColour;
  double rubyRateX;
  double rubyRateY;
};

// White-centre mode wins over the other modes: black text in the plain fonts. Otherwise, edged
// mode, centre mode or viewpoint 1 choose the edge fonts with a black edge; any other case uses
// the plain fonts with no edge.
TextStyle CurrentTextStyle() {
  const MessageWindowState& m = MessageState;
  if (m.whiteCentreMode) {
    return {MessageFont, textBlack, 0, RubyFont, textBlack, TextRateX(), TextRateY()};
  }
  // The ruby fonts are made at half the text's size, so ruby is drawn at the text's scale.
  if (EdgedTextMode || m.centreMode || Viewpoint == 1) {
    return {MessageEdgeFont, textColour,  textBlack,  RubyEdgeFont,
            textColour,      TextRateX(), TextRateY()};
  }
  return {MessageFont, textColour, 0, RubyFont, textColour, TextRateX(), TextRateY()};
}

// The visible part of a line: the whole line, or its first `shown` bytes on a character boundary.
template <std::size_t N>
void VisiblePart(char (&destination)[N], const char* line, int shown) {
  // A negative `shown` counts as 0 and is capped at N-1, and one more is passed for the
  // terminator; with N 53 and shown 7, the size passed is 8.
  const std::size_t limit = shown < 0 ? 0 : static_cast<std::size_t>(shown);
  CopyTextField(destination, (limit < N - 1 ? limit : N - 1) + 1, line);
}

void DrawSpeakerName() {
  const MessageWindowState& m = MessageState;
  // A shownSpeaker of "mess" means no name. The name is also left out in centre mode and while the
  // overlay starts up.
  if (FieldEquals(m.shownSpeaker, "mess") || m.centreMode || OverlayStartingUp()) return;
  DrawTextScaled(DesignX(kNameX), DesignY(kNameY), TextRateX(), TextRateY(), m.shownSpeaker,
                 textColour, EdgedTextMode ? MessageEdgeFont : MessageFont,
                 EdgedTextMode ? textBlack : 0);
}

// Lines before the typing line are copied whole, and the typing line up to typingPos. Ruby shows 4
// bytes per shown byte, so typingPos 5 reveals 20 ruby bytes. Lines after the typing line are
// neither copied nor drawn.
void DrawMessageText(int baseY) {
  const MessageWindowState& m = MessageState;
  const int typingLine =
      m.typingLine < 0 ? 0 : (m.typingLine >= kMessageLines ? kMessageLines - 1 : m.typingLine);
  char lines[kMessageLines][kMessageLineSize];
  char ruby[kMessageLines][kRubyLineSize];
  for (int i = 0; i <= typingLine; ++i) {
    const bool typing = i == typingLine;
    VisiblePart(lines[i], m.messageLines[i], typing ? m.typingPos : kMessageLineSize);
    if (m.rubyShown) VisiblePart(ruby[i], m.rubyLines[i], typing ? 4 * m.typingPos : kRubyLineSize);
  }
  DrawSpeakerName();
  const TextStyle style = CurrentTextStyle();
  const int x = DesignX(kTextX);
  // Ruby sits 14 units of a 720-high screen above its line, which is 21 pixels at a height of
  // 1080.
  const int rubyLift = static_cast<int>(ScreenHeight * 14 / 720.0);
  for (int i = 0; i <= typingLine; ++i) {
    const int y = DesignY(baseY + kLineSpacing * i);
    DrawTextScaled(x, y, TextRateX(), TextRateY(), lines[i], style.lineColour, style.lineFont,
                   style.lineEdge);
    if (m.rubyShown) {
      DrawTextScaled(x, y - rubyLift, style.rubyRateX, style.rubyRateY, ruby[i], style.rubyColour,
                     style.rubyFont, 0);
    }
  }
}

}  // namespace

// ResetViewpoint runs before windowSkin is picked by Viewpoint.
void InitMessageWindow() {
  ResetViewpoint();
  textWhite = PackColour(255, 255, 255);
  textBlack = PackColour(0, 0, 0);
  backlogTextColour = PackColour(155, 155, 155);
  readTextColour = PackColour(136, 255, 255);
  LoadImageOnce(clickWaitImage, "./01/Click_Wait.png");
  LoadImageOnce(windowSkins[0], "./01/Window_Message.png");
  LoadImageOnce(windowSkins[1], "./01/Window_Message2.png");
  LoadImageOnce(windowSkins[2], "06/messageWindow3.png");
  windowSkin = windowSkins[Viewpoint];
  LoadWindowButtons();
  LoadBacklogImages();
  // Only the lines are zeroed; the typing position, the speaker and the centre flags keep their
  // values.
  std::memset(message.messageLines, 0, sizeof message.messageLines);
  message.rubyPending = 0;
  message.rubyShown = 0;
}

void UpdateMessageWindow() {
  // While the backlog view is open, it is drawn instead of the window, and no typing happens.
  if (ScreenState == kBacklogState && BacklogOpen) {
    DrawBacklogView();
    return;
  }
  const bool showRead = SkipReadOnly && TheScriptBuffer.lineIndex <= ReadThroughLine;
  textColour = showRead ? readTextColour : textWhite;
  // The text colour is chosen before the hidden check, so it is already current when the window
  // shows again.
  if (WindowHidden) return;
  if (MessageIsEmpty() && !OverlayActive) {
    // Nothing to show; an empty message still counts as out so the story can go on.
    MarkMessageOut();
    return;
  }
  // The typing step runs before the text is drawn, so each pass shows the character just added.
  if (!MessageState.centreMode) DrawFrameAndButtons();
  StepTyping();
  DrawMessageText(MessageState.centreMode ? kCentreBaseY : kNormalBaseY);
}

// Once the typing position is at the end, the next TypingStep marks the message out and draws the
// click wait.
void CompleteMessage() {
  message.typingPos = message.lastLineLength;
  message.typingLine = message.lastLine;
}

void AdvancePastMessage() {
  ClearClickWait();
  message.typingDone = 0;
  message.rubyPending = 0;
}

int AppendMessage(const char (&parts)[kMessageLines][kMessageLineSize],
                  const char (&rubyParts)[kMessageLines][kRubyLineSize], bool withRuby) {
  MessageWindowState& m = message;
  const int first = m.lastLine >= 0 && m.lastLine < kMessageLines ? m.lastLine : kMessageLines - 1;
  m.lastLine = first;
  for (int i = 0; first + i < kMessageLines; ++i) {
    if (FieldEquals(parts[i], "emp")) break;
    AppendTextField(m.messageLines[first + i], parts[i]);
    m.lastLine = first + i;
    if (withRuby) AppendTextField(m.rubyLines[first + i], rubyParts[i]);
  }
  // The length is bounded by the field, so it is at most 53 even without a terminator.
  m.lastLineLength =
      static_cast<std::int32_t>(strnlen(m.messageLines[m.lastLine], kMessageLineSize));
  // The newest backlog entry is rewritten to hold the whole grown message, not a new entry.
  ReplaceNewestBacklogMessage(m.messageLines, m.lastLineLength, m.lastLine + 1);
  m.typingDone = 0;
  SetClickWait();
  return 1;
}

void ApplyWindowOpacity() { SetOpacityLevel(OpacityLevel); }

namespace {

// The lines and the name of a message put back (from a save or the backlog); the ruby set for
// the next message shows with it.
void PutBackMessage(const char* const (&lines)[kMessageLines], const char* speaker) {
  for (int i = 0; i < kMessageLines; ++i) CopyTextField(message.messageLines[i], lines[i]);
  CopyTextField(message.shownSpeaker, speaker);
  CopyTextField(message.speakerName, speaker);
  message.rubyShown = message.rubyPending;
}

}  // namespace

void ShowMessage(const char (&lines)[kMessageLines][kMessageLineSize], int lastLine) {
  message.lastLine = lastLine;
  message.lastLineLength = static_cast<std::int32_t>(strnlen(lines[lastLine], kMessageLineSize));
  AppendBacklog(message.speakerName, lines, message.lastLineLength, lastLine + 1);
  message.typingPos = 0;
  message.typingLine = 0;
  std::memcpy(message.messageLines, lines, sizeof message.messageLines);
  std::memcpy(message.shownSpeaker, message.speakerName, sizeof message.shownSpeaker);
  message.typingDone = 0;
  message.rubyShown = message.rubyPending;
}

// With the typing position at the end, the next pass marks the message out without typing. Because
// typingDone is 0, that pass stamps a fresh done time.
void RestoreMessageFromSave(const char* const (&lines)[kMessageLines], const char* speaker,
                            int lastLine) {
  PutBackMessage(lines, speaker);
  const int length = static_cast<int>(std::strlen(message.messageLines[lastLine]));
  message.lastLine = lastLine;
  message.typingLine = lastLine;
  message.lastLineLength = length;
  message.typingPos = length;  // the message stands fully typed
  message.typingDone = 0;
  AppendBacklog(message.speakerName, message.messageLines, length, lastLine + 1);
}

// The flag is set even when there is no entry; in that case the next StepTyping completes the
// message already on screen.
void ReturnFromBacklog(const BacklogEntry* newest) {
  backlogJustLeft = 1;
  if (newest == nullptr) return;
  const char* const lines[kMessageLines] = {newest->entryLines[0], newest->entryLines[1],
                                            newest->entryLines[2]};
  PutBackMessage(lines, newest->entrySpeaker);
}

// Only the first bytes are cleared and lastLine stays. Without an overlay, the next pass finds the
// message empty and only marks it out.
void ClearMessageWindow() {
  message.typingPos = 0;
  message.typingLine = 0;
  for (auto& line : message.messageLines) line[0] = '\0';
  CopyTextField(message.shownSpeaker, "mess");
  message.rubyShown = message.rubyPending;
}

void ReleaseShownMessage() {
  message.typingDone = 0;
  message.rubyPending = 0;
}

void SetSpeakerName(const char* name) { CopyTextField(message.speakerName, name); }

void HideSpeakerName() { CopyTextField(message.shownSpeaker, "mess"); }

// The ruby is stored now but shown only once ShowMessage, PutBackMessage or ClearMessageWindow
// copies rubyPending into rubyShown.
void SetRubyForNextMessage(const char (&ruby)[kMessageLines][kRubyLineSize]) {
  std::memcpy(message.rubyLines, ruby, sizeof message.rubyLines);
  message.rubyPending = 1;
}

void DropPendingRuby() { message.rubyPending = 0; }

// With no background given, only centre mode starts. With one, the file is kept and the
// black-on-white text begins.
void BeginCentreMode(const char* keptBackground) {
  message.centreMode = 1;
  if (keptBackground == nullptr) return;
  SaveBackground(keptBackground);
  message.whiteCentreMode = 1;
}

void EndCentreModes() {
  message.centreMode = 0;
  message.whiteCentreMode = 0;
}

void EndCentreModeKeepingWhitePage() { message.centreMode = 0; }

void RestoreCentreModes(std::uint8_t centre, std::uint8_t white) {
  message.centreMode = centre;
  message.whiteCentreMode = white;
}

void ToggleEdgedText() { edgedText = !edgedText; }

// The viewpoint indexes the three loaded skins; SetViewpoint calls this for every viewpoint except
// 3.
void ShowWindowSkin(int viewpoint) { windowSkin = windowSkins[viewpoint]; }

void SaveBackground(const char* file) { CopyTextField(savedBackground, file); }

void ForgetSavedBackground() { savedBackground[0] = '\0'; }
