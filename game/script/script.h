// script/: the scenario script. This header holds the loader, the interpreter, the line tokens
// and the command table (the file scramble is codec/, shared with the script tool);
// command_tokens.h the token readers the handlers share. The handlers live one file per command
// family (text, stage, effect and sound commands); the buffer they run is core/'s.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/core.h"
#include "platform/kit.h"

// Replaces the buffer with the script at path (CP932, relative). 0 when the file was read;
// -1 when it cannot be opened: the buffer is then empty and the caller leaves for the title.
int LoadScript(const char* path, ScriptBuffer& buffer);
// The script at path becomes the story's (core's UseLoadedScript), read as LoadScript reads it:
// 0 when the file was read; -1 when it cannot be opened, and the story's script is then empty.
int LoadStoryScript(const char* path);

// Runs one line in the story's script (core's TheScriptBuffer): a jump or a next script moves
// that script. Answers the command's result, which no caller needs.
int ExecuteScriptLine(const char* line);
// The number (1..41, in the order they are compared) of the command a line's first token
// names, or 0 for no command.
int FindScriptCommand(const char* command);
// The story's last step of a pass: runs the next line of the story's script when the story may
// run it (StoryMayRunNextLine); a script past its last line waits there. Answers the next
// ScreenState: the title's after the route's end or a next script that cannot be read, the end
// movie's while it plays.
int RunNextScriptLine();

// The end-of-route movie, played by the main loop's end-movie state. Read-only: the route's end
// opens it and CloseEndMovie lets it go.
extern const KitHandle& EndMovieHandle;
// The end movie is the given handle (a test stands an image in for the movie).
void UseEndMovie(KitHandle movie);
// Opens "tester.mp4" at the music volume: true when it opened. When it cannot, the scene is
// reset for the title screen.
bool PrepareEndMovie();
// The movie is over: its handle is let go.
void CloseEndMovie();

// The tokens of one script line, split at commas on a copy of the line (empty fields collapse,
// at most 100 tokens). items[0] is the command.
struct ScriptTokens {
  int count = 0;
  char* items[100] = {};
  char storage[2000] = {};
};

// Token i, or nullptr when the line has fewer tokens.
inline const char* Token(const ScriptTokens& tokens, int i) {
  return i >= 0 && i < tokens.count ? tokens.items[i] : nullptr;
}

// Splits a line at commas into tokens (on a copy; the line is untouched).
void SplitScriptLine(const char* line, ScriptTokens& tokens);

// A "$" list token: its parts, split the same way (empty parts collapse), at most 10. Message
// and ruby lists have three parts; "emp" stands for an empty line.
struct ScriptList {
  int count = 0;
  char* parts[10] = {};
  char storage[kScriptLineSize] = {};
};
void SplitScriptList(const char* token, ScriptList& list);

// Part i, or nullptr when the list has fewer parts.
inline const char* ListPart(const ScriptList& list, int i) {
  return i >= 0 && i < list.count ? list.parts[i] : nullptr;
}

// One handler per script command, each owned by the module that does its work. They answer the
// command's result (1, 0 or -1); nothing reads it.
int CommandMessage(const ScriptTokens& tokens);     // @@message
int CommandName(const ScriptTokens& tokens);        // @@name
int CommandChara(const ScriptTokens& tokens);       // @@chara
int CommandBack(const ScriptTokens& tokens);        // @@back
int CommandRuby(const ScriptTokens& tokens);        // @@ruby
int CommandQuake(const ScriptTokens& tokens);       // @@quake
int CommandFall(const ScriptTokens& tokens);        // @@fall
int CommandCharaLoad(const ScriptTokens& tokens);   // @@charaload
int CommandMove(const ScriptTokens& tokens);        // @@move
int CommandPintOut(const ScriptTokens& tokens);     // @@pintout
int CommandAttack(const ScriptTokens& tokens);      // @@attack
int CommandBlood(const ScriptTokens& tokens);       // @@blood
int CommandShoot(const ScriptTokens& tokens);       // @@shoot
int CommandFilter(const ScriptTokens& tokens);      // @@filter
int CommandChangeFace(const ScriptTokens& tokens);  // @@changeface
int CommandDelChara(const ScriptTokens& tokens);    // @@delchara
int CommandHide(const ScriptTokens& tokens);        // @@hide
int CommandAllDel(const ScriptTokens& tokens);      // @@alldel
int CommandSeLoad(const ScriptTokens& tokens);      // @@seload
int CommandSeStop(const ScriptTokens& tokens);      // @@sestop
int CommandSePlay(const ScriptTokens& tokens);      // @@seplay
int CommandBgm(const ScriptTokens& tokens);         // @@bgm
int CommandMesCat(const ScriptTokens& tokens);      // @@mescat
int CommandChView(const ScriptTokens& tokens);      // @@chView
int CommandArmerOn(const ScriptTokens& tokens);     // @@armerOn
int CommandArmerOff(const ScriptTokens& tokens);    // @@armerOff
int CommandEcm(const ScriptTokens& tokens);         // @@ecm
int CommandUsaMode(const ScriptTokens& tokens);     // @@usaMode
int CommandComWindow(const ScriptTokens& tokens);   // @@comWindow
int CommandZoomWin(const ScriptTokens& tokens);     // @@zoomWin
int CommandUsaAlart(const ScriptTokens& tokens);    // @@usaAlart
int CommandBlink(const ScriptTokens& tokens);       // @@blink
int CommandTimePassed(const ScriptTokens& tokens);  // @@timePassed
int CommandZoom(const ScriptTokens& tokens);        // @@zoom
int CommandRun(const ScriptTokens& tokens);         // @@run
int CommandNeScript(const ScriptTokens& tokens);    // @@nescript
int CommandSelect(const ScriptTokens& tokens);      // @@select
int CommandGoto(const ScriptTokens& tokens);        // @@goto
int CommandChaim(const ScriptTokens& tokens);       // @@chaim
int CommandEnd(const ScriptTokens& tokens);         // @@end
int CommandLabel(const ScriptTokens& tokens);       // @@label
// The sound part of @@mescat (its third and fourth tokens).
void RunMesCatSound(const ScriptTokens& tokens);
