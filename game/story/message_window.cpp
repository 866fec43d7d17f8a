// The message window: its frame and buttons, the typing of the message one character per pass,
// and the drawing of the lines, the ruby and the speaker's name.
#include "game/story/message_window.h"

#include <cstring>

#include "game/core/core.h"
#include "game/scene/scene.h"
#include "game/story/backlog.h"
#include "game/story/window_buttons.h"

MessageWindowState MessageState = {};
std::uint8_t EdgedTextMode = 0;
ColourValue TextColour = 0;
ColourValue TextWhite = 0;
ColourValue TextBlack = 0;
ColourValue BacklogTextColour = 0;
ColourValue ReadTextColour = 0;
KitHandle WindowSkins[3] = {};
KitHandle ShownWindowSkin = 0;
KitHandle ClickWaitImage = 0;
std::uint8_t BacklogOpen = 0;
std::uint8_t BacklogJustLeft = 0;
char SavedBackground[200] = {};

namespace {

constexpr double kLineSpacing = 67.5;  // design units between message lines
constexpr int kTextX = 206;
constexpr int kNameX = 116;
constexpr int kNameY = 800;
constexpr int kNormalBaseY = 870;
constexpr int kCentreBaseY = 540;

constexpr DesignRect kWindowFrame = {0, 770, 1920, 1090};
constexpr DesignRect kClickWaitRect = {1340, 1000, 1396, 1054};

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

void MarkMessageOut() {
  if (!MessageState.typingDone) MessageState.typingDoneTime = MillisecondClock();
  MessageState.typingDone = 1;
}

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
  MessageWindowState& m = MessageState;
  if (m.typingPos < m.lastLineLength || m.typingLine < m.lastLine) {
    const unsigned char byte = TypingByte();
    if (byte != 0) {
      m.typingPos += IsLeadByte(byte) ? 2 : 1;
      return;
    }
    if (m.typingLine < m.lastLine) {
      m.typingLine += 1;
      m.typingPos = 0;
      return;
    }
  }
  MarkMessageOut();
  if (!m.centreMode && !OverlayStartingUp()) BlitDesignRect(kClickWaitRect, ClickWaitImage);
}

void ReleaseClickWaitWhileSkipping() {
  CompleteMessage();
  ClearClickWaitUnlessHeld();
}

bool OnUnreadLine() { return TheScriptBuffer.lineIndex > ReadThroughLine; }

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
  } else if (BacklogJustLeft) {
    BacklogJustLeft = 0;
    if (BacklogHead) {
      MessageState.typingPos = BacklogHead->entryLastLength;
      MessageState.typingLine = BacklogHead->entryLineCount - 1;
    } else {
      CompleteMessage();
    }
  } else {
    TypingStep();
  }
}

struct TextStyle {
  KitHandle lineFont;
  ColourValue lineColour;
  ColourValue lineEdge;
  KitHandle rubyFont;
  ColourValue rubyColour;
  double rubyRateX;
  double rubyRateY;
};

TextStyle CurrentTextStyle() {
  const MessageWindowState& m = MessageState;
  if (m.whiteCentreMode) {
    return {MessageFont, TextBlack, 0, RubyFont, TextBlack, TextRateX(), TextRateY()};
  }
  // The ruby fonts are made at half the text's size, so ruby is drawn at the text's scale.
  if (EdgedTextMode || m.centreMode || Viewpoint == 1) {
    return {MessageEdgeFont, TextColour,  TextBlack,  RubyEdgeFont,
            TextColour,      TextRateX(), TextRateY()};
  }
  return {MessageFont, TextColour, 0, RubyFont, TextColour, TextRateX(), TextRateY()};
}

// The visible part of a line: the whole line, or its first `shown` bytes on a character boundary.
template <std::size_t N>
void VisiblePart(char (&destination)[N], const char* line, int shown) {
  const std::size_t limit = shown < 0 ? 0 : static_cast<std::size_t>(shown);
  CopyTextField(destination, (limit < N - 1 ? limit : N - 1) + 1, line);
}

void DrawSpeakerName() {
  const MessageWindowState& m = MessageState;
  if (FieldEquals(m.shownSpeaker, "mess") || m.centreMode || OverlayStartingUp()) return;
  DrawTextScaled(DesignX(kNameX), DesignY(kNameY), TextRateX(), TextRateY(), m.shownSpeaker,
                 TextColour, EdgedTextMode ? MessageEdgeFont : MessageFont,
                 EdgedTextMode ? TextBlack : 0);
}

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

void InitMessageWindow() {
  ResetViewpoint();
  TextWhite = PackColour(255, 255, 255);
  TextBlack = PackColour(0, 0, 0);
  BacklogTextColour = PackColour(155, 155, 155);
  ReadTextColour = PackColour(136, 255, 255);
  LoadImageOnce(ClickWaitImage, "./01/Click_Wait.png");
  LoadImageOnce(WindowSkins[0], "./01/Window_Message.png");
  LoadImageOnce(WindowSkins[1], "./01/Window_Message2.png");
  LoadImageOnce(WindowSkins[2], "06/messageWindow3.png");
  ShownWindowSkin = WindowSkins[Viewpoint];
  LoadWindowButtons();
  LoadBacklogImages();
  std::memset(MessageState.messageLines, 0, sizeof MessageState.messageLines);
  MessageState.rubyPending = 0;
  MessageState.rubyShown = 0;
}

void UpdateMessageWindow() {
  if (ScreenState == kBacklogState && BacklogOpen) {
    DrawBacklogView();
    return;
  }
  const bool showRead = SkipReadOnly && TheScriptBuffer.lineIndex <= ReadThroughLine;
  TextColour = showRead ? ReadTextColour : TextWhite;
  if (WindowHidden) return;
  if (MessageIsEmpty() && !OverlayActive) {
    // Nothing to show; an empty message still counts as out so the story can go on.
    MarkMessageOut();
    return;
  }
  if (!MessageState.centreMode) DrawFrameAndButtons();
  StepTyping();
  DrawMessageText(MessageState.centreMode ? kCentreBaseY : kNormalBaseY);
}

void CompleteMessage() {
  MessageState.typingPos = MessageState.lastLineLength;
  MessageState.typingLine = MessageState.lastLine;
}

void AdvancePastMessage() {
  ClearClickWait();
  MessageState.typingDone = 0;
  MessageState.rubyPending = 0;
}

int AppendMessage(const char (&parts)[kMessageLines][kMessageLineSize],
                  const char (&rubyParts)[kMessageLines][kRubyLineSize], bool withRuby) {
  MessageWindowState& m = MessageState;
  const int first = m.lastLine >= 0 && m.lastLine < kMessageLines ? m.lastLine : kMessageLines - 1;
  m.lastLine = first;
  for (int i = 0; first + i < kMessageLines; ++i) {
    if (FieldEquals(parts[i], "emp")) break;
    AppendTextField(m.messageLines[first + i], parts[i]);
    m.lastLine = first + i;
    if (withRuby) AppendTextField(m.rubyLines[first + i], rubyParts[i]);
  }
  m.lastLineLength =
      static_cast<std::int32_t>(strnlen(m.messageLines[m.lastLine], kMessageLineSize));
  ReplaceNewestBacklogMessage(m.messageLines, m.lastLineLength, m.lastLine + 1);
  m.typingDone = 0;
  SetClickWait();
  return 1;
}

void ApplyWindowOpacity() { SetOpacityLevel(OpacityLevel); }
