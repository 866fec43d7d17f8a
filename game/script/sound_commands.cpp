// The sound commands: effect sounds in the ring, the music, the chime and the sound part of
// "@@mescat".
#include "game/core/core.h"
#include "game/script/command_tokens.h"
#include "game/script/script.h"

// Loads the named sound into the effect-sound ring. The result is 1 whether or not the file token
// is there.
int CommandSeLoad(const ScriptTokens& tokens) {
  const char* file = RequireToken(tokens, 1);
  if (file) LoadIntoSeRing(file);
  return 1;
}

// Halts every handle held in SeRing, whichever command loaded it.
int CommandSeStop(const ScriptTokens&) {
  for (KitHandle entry : SeRing) HaltSound(entry);
  return 1;
}

// Token 1 is a ring position from 0 to kSeRingSize - 1. An index out of range, or sounds that are
// silenced, play nothing, and the result is still 1.
int CommandSePlay(const ScriptTokens& tokens) {
  if (!RequireToken(tokens, 1)) return 1;
  const int index = TokenNumber(tokens, 1);
  if (!NumberInRange("SEの番号", index, 0, kSeRingSize - 1)) return 1;
  if (!SoundsAreSilenced()) StartSound(SeRing[index], kPlayOnce, 1);
  return 1;
}

// A file token of "NULL" fades the music out. Otherwise a third token of "noLoop" plays the music
// once, and anything else, or no third token, loops it.
int CommandBgm(const ScriptTokens& tokens) {
  const char* file = RequireToken(tokens, 1);
  if (!file) return 1;
  if (TokenIs(tokens, 1, "NULL")) {
    StartMusicFade();
    return 1;
  }
  StartMusic(file, !TokenIs(tokens, 2, "noLoop"));
  return 1;
}

// Token 3 "SE" or "BGM" picks the kind and token 4 is the file. Any other token 3 is itself a
// sound file for the ring, so "@@mescat,text,null,door.wav" loads door.wav.
void RunMesCatSound(const ScriptTokens& tokens) {
  const char* kind = Token(tokens, 3);
  if (!kind) return;
  if (TokenIs(tokens, 3, "SE") || TokenIs(tokens, 3, "BGM")) {
    const char* file = RequireToken(tokens, 4);
    if (!file) return;
    if (TokenIs(tokens, 3, "SE")) {
      LoadIntoSeRing(file);
    } else {
      StartMusic(file, true);
    }
    return;
  }
  LoadIntoSeRing(kind);
}

int CommandChaim(const ScriptTokens& tokens) {
  Trace("変わったチャイムっぽい！\n");
  if (!RequireToken(tokens, 1)) return 0;
  // During a replay only the trace runs. Otherwise input is locked and a click-wait is set.
  if (ReplayActive) return 1;
  StartChime(TokenIs(tokens, 1, "wait"));
  LockInput();
  SetClickWait();
  // Dates the last action 6000 ms before the current clock.
  NoteActionAt(MillisecondClock() - 6000);
  return 1;
}
