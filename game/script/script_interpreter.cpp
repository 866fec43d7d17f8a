// Running script lines: the comma tokenizer, the table of commands and the commands that steer
// the flow of the script (labels, jumps, the next script, the chime and the end of a route).
#include <cstdlib>
#include <cstring>

#include "game/core/core.h"
#include "game/scene/scene.h"
#include "game/script/command_tokens.h"
#include "game/script/script.h"
#include "game/story/story.h"

namespace {

KitHandle endMovieHandle = -1;

constexpr int kMaxTokens = 100;
constexpr int kMaxListParts = 10;
constexpr char kLabelCommand[] = "@@label";
constexpr std::size_t kLabelCommandLength = sizeof kLabelCommand - 1;

// The ScreenState the line being run asks for; the story's line step answers it. A line run
// outside that step (a replay, a restored choice) asks for nothing anyone shows.
std::int32_t ScreenAskedByLine = kStoryState;

// Splits text (a copy in storage) at any of the separators; empty fields collapse.
int SplitInto(const char* text, const char* separators, char* storage, std::size_t storageSize,
              char** items, int maxItems) {
  CopyTextField(storage, storageSize, text);
  int count = 0;
  char* rest = nullptr;
  for (char* item = strtok_r(storage, separators, &rest); item && count < maxItems;
       item = strtok_r(nullptr, separators, &rest)) {
    items[count++] = item;
  }
  return count;
}

bool IsLabelLine(const char* command) {
  return std::strncmp(command, kLabelCommand, kLabelCommandLength) == 0 &&
         (command[kLabelCommandLength] == '\0' || command[kLabelCommandLength] == ' ');
}

struct CommandEntry {
  const char* name;
  int (*run)(const ScriptTokens& tokens);
  bool (*matches)(const char* command) = nullptr;  // instead of an equal name
};

// Compared in this order; the first equal name runs.
constexpr CommandEntry kCommands[] = {
    {"@@message", CommandMessage},
    {"@@name", CommandName},
    {"@@chara", CommandChara},
    {"@@back", CommandBack},
    {"@@ruby", CommandRuby},
    {"@@quake", CommandQuake},
    {"@@fall", CommandFall},
    {"@@charaload", CommandCharaLoad},
    {"@@move", CommandMove},
    {"@@pintout", CommandPintOut},
    {"@@attack", CommandAttack},
    {"@@blood", CommandBlood},
    {"@@shoot", CommandShoot},
    {"@@filter", CommandFilter},
    {"@@changeface", CommandChangeFace},
    {"@@delchara", CommandDelChara},
    {"@@hide", CommandHide},
    {"@@alldel", CommandAllDel},
    {"@@seload", CommandSeLoad},
    {"@@sestop", CommandSeStop},
    {"@@seplay", CommandSePlay},
    {"@@bgm", CommandBgm},
    {"@@mescat", CommandMesCat},
    {"@@chView", CommandChView},
    {"@@armerOn", CommandArmerOn},
    {"@@armerOff", CommandArmerOff},
    {"@@ecm", CommandEcm},
    {"@@usaMode", CommandUsaMode},
    {"@@comWindow", CommandComWindow},
    {"@@zoomWin", CommandZoomWin},
    {"@@usaAlart", CommandUsaAlart},
    {"@@blink", CommandBlink},
    {"@@timePassed", CommandTimePassed},
    {"@@zoom", CommandZoom},
    {"@@run", CommandRun},
    {"@@nescript", CommandNeScript},
    {"@@select", CommandSelect},
    {"@@goto", CommandGoto},
    {"@@chaim", CommandChaim},
    {"@@end", CommandEnd},
    // A label line keeps its blank and name in the first token.
    {"@@label", CommandLabel, IsLabelLine},
};

}  // namespace

const KitHandle& EndMovieHandle = endMovieHandle;

void UseEndMovie(KitHandle movie) { endMovieHandle = movie; }

void SplitScriptLine(const char* line, ScriptTokens& tokens) {
  tokens.count =
      SplitInto(line, ",", tokens.storage, sizeof tokens.storage, tokens.items, kMaxTokens);
}

void SplitScriptList(const char* token, ScriptList& list) {
  list.count = SplitInto(token, "$", list.storage, sizeof list.storage, list.parts, kMaxListParts);
}

int ExecuteScriptLine(const char* line) {
  ScriptTokens tokens;
  SplitScriptLine(line, tokens);
  if (tokens.count == 0) return 0;

  const int number = FindScriptCommand(tokens.items[0]);
  if (number == 0) {
    Trace("スクリプトエラー(%d行目)\n", TheScriptBuffer.lineIndex);
    return 0;
  }
  return kCommands[number - 1].run(tokens);
}

int FindScriptCommand(const char* command) {
  if (!command) return 0;
  int number = 0;
  for (const CommandEntry& entry : kCommands) {
    ++number;
    if (entry.matches ? entry.matches(command) : std::strcmp(command, entry.name) == 0) {
      return number;
    }
  }
  return 0;
}

int CommandGoto(const ScriptTokens& tokens) {
  const char* label = RequireToken(tokens, 1);
  if (!label) return 0;
  const int target = FindScriptLabel(label, TheScriptBuffer);
  ClearClickWaitUnlessHeld();
  if (target == -1) {
    // The script goes on with its next line rather than starting over.
    Trace("スクリプトエラー：指定したラベルが見つからなかったよ(%d 行目)\n",
          TheScriptBuffer.lineIndex);
    return 0;
  }
  JumpToScriptLine(target);
  return 1;
}

int CommandLabel(const ScriptTokens&) { return 1; }

int CommandNeScript(const ScriptTokens& tokens) {
  const char* path = RequireToken(tokens, 1);
  if (!path) return 0;
  Trace("シナリオファイル%s に移動するよ\n", path);
  StartSlideTransition("", 1, 0);
  EndCentreModeKeepingWhitePage();
  ClearScreenEffect();
  SetViewpoint(0);
  ResetBattleOverlay();
  // The tokens point into their own copy of the line, which the load does not touch.
  if (LoadStoryScript(path) != 0) ScreenAskedByLine = kTitleState;
  JumpToScriptLine(-1);
  return 1;
}

int CommandEnd(const ScriptTokens& tokens) {
  Trace("このルートはここで終わりだよ\n");
  ClearMessageWindow();
  StopMusic();
  ReleaseEveryWait();
  ClearScreenEffect();
  JumpToScriptLine(-1);
  if (Token(tokens, 1)) {
    if (PrepareEndMovie()) {
      StartMovieGraph(endMovieHandle);
      ScreenAskedByLine = kEndMovieState;
    } else {
      ScreenAskedByLine = kTitleState;
    }
    return 1;
  }
  // Without a movie the route ends as it does after one: back to a fresh title screen.
  ScreenAskedByLine = kTitleState;
  MarkReturnedToTitle();
  RequestSceneReset();
  return 1;
}

bool PrepareEndMovie() {
  if (endMovieHandle > 0) ReleaseHandle(endMovieHandle);
  endMovieHandle = OpenImage("tester.mp4");
  if (endMovieHandle == -1) {
    Trace("うーん、動画ファイルが読み込めないみたいだ\n");
    ReleaseHandle(endMovieHandle);
    endMovieHandle = -1;
    MarkReturnedToTitle();
    RequestSceneReset();
    return false;
  }
  Trace("動画ファイルは準備できたよ\n");
  SetMovieGraphLoudness(AppliedVolume(MasterLevel, BgmVolume), endMovieHandle);
  return true;
}

void CloseEndMovie() {
  ReleaseHandle(endMovieHandle);
  endMovieHandle = -1;
}

namespace {

// The line where the script's end was last reported, so a story waiting there says it once.
std::int32_t ScriptEndReportedAt = -1;

// A script that runs past its last line waits there.
bool AtScriptEnd() {
  const ScriptBuffer& buffer = TheScriptBuffer;
  if (buffer.lineIndex < buffer.lines.Stored()) {
    ScriptEndReportedAt = -1;
    return false;
  }
  if (ScriptEndReportedAt != buffer.lineIndex) {
    Trace("スクリプトの最後まで来たよ(%d 行目)\n", buffer.lineIndex);
    ScriptEndReportedAt = buffer.lineIndex;
  }
  return true;
}

}  // namespace

int RunNextScriptLine() {
  if (!StoryMayRunNextLine() || AtScriptEnd()) return ScreenState;
  ScreenAskedByLine = ScreenState;
  ExecuteScriptLine(TheScriptBuffer.lines[TheScriptBuffer.lineIndex]);
  StepToNextScriptLine();
  return ScreenAskedByLine;
}
