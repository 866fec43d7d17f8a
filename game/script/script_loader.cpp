// Loading a scenario script: the two shifts from "vector", the file unscrambled into lines, and
// the script's read-through line from t_scenario in "Description".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/core/core.h"
#include "game/script/script.h"
#include "codec/script_codec.h"

namespace {

constexpr std::size_t kScriptFolderLength = 9;  // "./script/"
constexpr std::size_t kMaxLineBytes = kScriptLineSize - 1;

// elem and key of the first m_pass row; 0 and 0 (the file taken as it is) when there is none.
ScriptShifts ReadScriptShifts() {
  ScriptShifts shifts;
  GameDatabase connection(kVectorFile);
  if (!connection.IsOpen()) {
    Trace("vectorが読めないから、スクリプトはそのまま読むね\n");
    return shifts;
  }
  PreparedStatement statement(connection, "SELECT elem, key FROM m_pass");
  if (statement.Step() == kDatabaseRow) {
    shifts.elem = statement.ColumnInt(0);
    shifts.key = statement.ColumnInt(1);
  }
  return shifts;
}

// The most a script can hold: every line slot full, each with its line end. Reading stops
// there, so a name that leads to an endless or huge file cannot grow memory without bound.
constexpr std::size_t kScriptLineEndBytes = 2;  // "\r\n"
constexpr std::size_t kScriptFileCap =
    static_cast<std::size_t>(kScriptMaxLines) * (kMaxLineBytes + kScriptLineEndBytes);

bool ReadWholeFile(const char* cp932Path, std::vector<unsigned char>& bytes) {
  KitFile* file = OpenKitFile(cp932Path);
  if (!file) return false;
  bytes.clear();
  unsigned char chunk[1 << 16];
  std::size_t got = 0;
  while (bytes.size() < kScriptFileCap &&
         (got = ReadKitFileBlock(file, chunk,
                                 std::min(sizeof chunk, kScriptFileCap - bytes.size()))) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool ok = !KitFileFailed(file);
  if (ok && bytes.size() == kScriptFileCap && ReadKitFileByte(file) >= 0)
    Trace("スクリプトが%zuバイトを超えたから、そこで止めるね\n", kScriptFileCap);
  CloseKitFile(file);
  return ok;
}

// Fills the buffer's lines. Lines longer than a line slot are cut and lines past the last slot
// are left out, each with a trace line.
void StoreScriptLines(const std::vector<unsigned char>& bytes, ScriptShifts shifts,
                      ScriptBuffer& buffer) {
  buffer.lines.Reserve(bytes.size() + bytes.size() / 16);
  std::int32_t terminated = 0;
  bool full = false;
  DecodeScriptLines(
      bytes.data(), bytes.size(), shifts, [&](std::string_view line, bool hasLineEnd) {
        if (buffer.lines.Stored() >= kScriptMaxLines) {
          if (!full) Trace("スクリプトが%d行を超えたから、そこで止めるね\n", kScriptMaxLines);
          full = true;
          return;
        }
        std::size_t length = line.size();
        if (length > kMaxLineBytes) {
          Trace("%d行目が長すぎるから、%zuバイトで切るね\n", buffer.lines.Stored(), kMaxLineBytes);
          std::string cut(line);
          length = CharacterBoundary(cut.c_str(), kMaxLineBytes);
        }
        buffer.lines.Append(line.data(), length);
        if (hasLineEnd) ++terminated;
      });
  buffer.lineCount = terminated;
}

void ClearScriptBuffer(ScriptBuffer& buffer) {
  buffer.lineCount = 0;
  buffer.lineIndex = 0;
  buffer.nowScript[0] = '\0';
  buffer.baseName.clear();
  buffer.lines.Clear();
}

// t_scenario.currentLine of the script, with the loader's trace lines.
void FetchReadThroughLine(const char* path, const std::string& baseName) {
  std::string utf8Path(std::strlen(path) * 3 + 1, '\0');
  if (ConvertCodePage(path, kCodePageShiftJis, utf8Path.data(), utf8Path.size(), kCodePageUtf8) <
      0) {
    utf8Path.assign(path);
  }
  utf8Path.resize(std::strlen(utf8Path.c_str()));

  int rc = kDatabaseCantOpen;
  std::int32_t value = 0;
  GameDatabase connection(kDescriptionFile);
  if (!connection.IsOpen()) {
    Trace("error\n\n");
  } else {
    PreparedStatement statement(connection,
                                "SELECT currentLine FROM t_scenario WHERE scriptName =  ?");
    rc = statement.Ready() ? kDatabaseOk : connection.LastError();
    if (statement.Ready()) {
      statement.BindText(1, utf8Path.c_str());
      rc = statement.Step();
      if (rc == kDatabaseRow) value = statement.ColumnInt(0);
    }
  }
  connection.Close();
  SetReadThroughLine(value);
  if (rc == kDatabaseRow || rc == kDatabaseDone) {
    Trace("読み込んだ既読行数は%d、\n", value);
    Trace("%sの既読行数は%dだね\n", baseName.c_str(), ReadThroughLine);
  } else {
    Trace("%d?シナリオ%sの既読行数が取得できないね......\n", rc, baseName.c_str());
  }
}

}  // namespace

int LoadScript(const char* path, ScriptBuffer& buffer) {
  if (!path) path = "";
  const std::string baseName =
      std::strlen(path) > kScriptFolderLength ? path + kScriptFolderLength : "";
  const ScriptShifts shifts = ReadScriptShifts();
  ClearScriptBuffer(buffer);

  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, bytes)) {
    Trace("あれ？スクリプト%sを読み込めなかったよ\n", path);
    return -1;
  }
  StoreScriptLines(bytes, shifts, buffer);
  buffer.lineIndex = 0;
  CopyTextField(buffer.nowScript, path);
  buffer.baseName = baseName;
  FetchReadThroughLine(path, baseName);
  return 0;
}

int LoadStoryScript(const char* path) {
  ScriptBuffer loaded;
  const int result = LoadScript(path, loaded);
  UseLoadedScript(std::move(loaded));
  return result;
}
