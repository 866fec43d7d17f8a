// The scenario script: the loaded script buffer, the line tokens and the command table.
#pragma once

#include <cstdint>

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
