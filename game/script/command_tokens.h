// Small readers of a script line's tokens shared by the command handlers.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "game/core/core.h"
#include "game/script/script.h"
#include "platform/kit.h"

// Token i, or nullptr with a trace naming the command when the line lacks it.
inline const char* RequireToken(const ScriptTokens& tokens, int i) {
  const char* token = Token(tokens, i);
  if (!token) Trace("%s の引数%dが足りないみたいだ、この行は飛ばすね\n", Token(tokens, 0), i);
  return token;
}

// True when token i exists and is exactly the text.
inline bool TokenIs(const ScriptTokens& tokens, int i, const char* text) {
  const char* token = Token(tokens, i);
  return token && std::strncmp(token, text, 2000) == 0;
}

// Token i read as a number, as NumberInText reads it (0 for a missing token).
inline int TokenNumber(const ScriptTokens& tokens, int i) { return NumberInText(Token(tokens, i)); }

// Ids and slot numbers of the stage and the message lines are 1-based and small; a number
// outside its range is reported and the command does nothing.
inline bool NumberInRange(const char* what, int value, int low, int high) {
  if (value >= low && value <= high) return true;
  Trace("%s %d は範囲外だから使えないよ(%d..%d)\n", what, value, low, high);
  return false;
}
