// Script commands that put text into the message window: a new message (also in centre mode over
// a plain page), the speaker, the ruby of the next message, text appended to the message on
// screen, and the window's viewpoint.
#include <cstring>

#include "game/core/core.h"
#include "game/scene/scene.h"
#include "game/script/command_tokens.h"
#include "game/script/script.h"
#include "game/story/story.h"

namespace {

using MessageLines = char[kMessageLines][kMessageLineSize];
using RubyLines = char[kMessageLines][kRubyLineSize];

bool IsEmptyLineMark(const char* part) { return std::strncmp(part, "emp", kMessageLineSize) == 0; }

// Fills the three work lines from a "$" list; "emp" (and a missing part) leaves a line empty.
// Answers the index of the last line that is not "emp" (0 when all are).
template <std::size_t N>
int FillFromList(char (&lines)[kMessageLines][N], const char* listToken) {
  ScriptList list;
  SplitScriptList(listToken, list);
  int last = 0;
  for (int i = 0; i < kMessageLines; ++i) {
    const char* part = ListPart(list, i);
    if (!part || IsEmptyLineMark(part)) {
      lines[i][0] = '\0';
      continue;
    }
    CopyTextField(lines[i], part);
    last = i;
  }
  return last;
}

void ShowBackground(const char* file) {
  RegisterImage(1, file);
  ShowOnStage(1, 1, 0, 0, kEntryFadeIn);
}

void EnterCentreMode(const ScriptTokens& tokens) {
  const char* background = Token(tokens, 3);
  BeginCentreMode(background ? nullptr : ImageRegistry[0].fileName);
  EmptyStage();
  Trace("センターだよ、せんたー！\n");
  if (background) {
    Trace("%s\n", background);
    RegisterImage(1, background);
  } else {
    RegisterImage(1, "./back/white.jpg");
  }
  ShowOnStage(1, 1, 0, 0, kEntryFadeIn);
}

void LeaveCentreMode(const ScriptTokens& tokens) {
  EndCentreModes();
  const char* background = Token(tokens, 3);
  if (TokenIs(tokens, 3, "black")) {
    if (SavedBackground[0] != '\0') ShowBackground(SavedBackground);
  } else if (background) {
    ShowBackground(background);
  } else {
    EmptyStage();
  }
  ForgetSavedBackground();
}

// The message parts as @@mescat passes them on: "emp" stays the text "emp" and ends the list.
void FillAppendParts(MessageLines& lines, const char* listToken) {
  ScriptList list;
  SplitScriptList(listToken, list);
  for (int i = 0; i < kMessageLines; ++i) {
    const char* part = ListPart(list, i);
    CopyTextField(lines[i], part ? part : "emp");
  }
}

}  // namespace

int CommandMessage(const ScriptTokens& tokens) {
  const char* text = RequireToken(tokens, 1);
  if (!text) return 1;
  if (SkipActive) DropPendingRuby();
  MessageLines work = {};
  const int last = FillFromList(work, text);
  if (TokenIs(tokens, 2, "center")) {
    EnterCentreMode(tokens);
  } else if (TokenIs(tokens, 2, "normal")) {
    LeaveCentreMode(tokens);
  }
  ShowMessage(work, last);
  if (!SkipActive) SetClickWait();
  return 1;
}

int CommandName(const ScriptTokens& tokens) {
  const char* speaker = RequireToken(tokens, 1);
  if (speaker) SetSpeakerName(speaker);
  return 1;
}

int CommandRuby(const ScriptTokens& tokens) {
  const char* ruby = RequireToken(tokens, 1);
  if (!ruby) return 0;
  RubyLines work = {};
  FillFromList(work, ruby);
  SetRubyForNextMessage(work);
  return 0;
}

int CommandMesCat(const ScriptTokens& tokens) {
  RunMesCatSound(tokens);
  const char* text = RequireToken(tokens, 1);
  if (!text) return 1;
  MessageLines work = {};
  FillAppendParts(work, text);
  RubyLines ruby = {};
  const char* rubyToken = Token(tokens, 2);
  if (!rubyToken || TokenIs(tokens, 2, "null")) {
    AppendMessage(work, ruby, false);
    return 1;
  }
  ScriptList rubyList;
  SplitScriptList(rubyToken, rubyList);
  const char* first = ListPart(rubyList, 0);
  if (first && std::strncmp(first, "null", kScriptLineSize) == 0) return 1;
  // This command takes at most 53 bytes of each ruby part.
  for (int i = 0; i < kMessageLines; ++i) {
    const char* part = ListPart(rubyList, i);
    CopyTextField(ruby[i], kMessageLineSize + 1, part ? part : "");
  }
  AppendMessage(work, ruby, true);
  return 1;
}

int CommandChView(const ScriptTokens& tokens) {
  if (!Token(tokens, 1)) {
    SetViewpoint((Viewpoint + 1) % 2);
    return 1;
  }
  const int viewpoint = TokenNumber(tokens, 1);
  if (NumberInRange("視点", viewpoint, 1, 4)) SetViewpoint(viewpoint - 1);
  return 1;
}
