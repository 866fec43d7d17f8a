// The loaded script's lines and the reading position: the script loader fills the buffer, the
// interpreter runs it, and the message window, the window buttons, the choices and the saves read
// where it stands and how far it has been read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kScriptMaxLines = 30000;  // lines a script may hold
inline constexpr int kScriptLineSize = 2000;   // bytes of a line, terminator included

// The lines of the loaded script. Reading any index gives a NUL-terminated line: the stored
// text, or an empty line outside the stored lines, so a jump or an index run past the end never
// reads outside the script.
class ScriptLines {
 public:
  const char* operator[](std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= offsets_.size()) return "";
    return text_.data() + offsets_[static_cast<std::size_t>(index)];
  }
  // Stored lines, a last line without a line end included (it is not part of lineCount).
  std::int32_t Stored() const { return static_cast<std::int32_t>(offsets_.size()); }
  void Clear() {
    text_.clear();
    offsets_.clear();
  }
  void Append(const char* line, std::size_t length) {
    offsets_.push_back(static_cast<std::uint32_t>(text_.size()));
    text_.insert(text_.end(), line, line + length);
    text_.push_back('\0');
  }
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }

 private:
  std::vector<char> text_;
  std::vector<std::uint32_t> offsets_;
};

// The one loaded script.
struct ScriptBuffer {
  std::int32_t lineCount = 0;            // stored lines ended by a line end
  std::int32_t lineIndex = 0;            // the line the story pass runs next
  char nowScript[kScriptLineSize] = {};  // the path as passed to LoadScript (CP932)
  std::string baseName;                  // nowScript without "./script/", for trace lines
  ScriptLines lines;
};

// Read-only: the loader fills a buffer of its own, and the story changes the one loaded through
// the verbs below.
extern const ScriptBuffer& TheScriptBuffer;
// A script read in full (a new route, a next script, a save's or a resume's) becomes the one
// loaded.
void UseLoadedScript(ScriptBuffer&& loaded);
// The story runs the given line next (a jump, a picked choice's label, a restored save's line).
void JumpToScriptLine(std::int32_t line);
// The line the story ran is done: it goes on with the next one.
void StepToNextScriptLine();
// The index of the first stored line whose first two blank-separated words are "@@label" and the
// label, or -1. The jump command, an answered choice and the resume's replay go on there.
int FindScriptLabel(const char* label, const ScriptBuffer& buffer);
// t_scenario.currentLine of the loaded script: lines up to it count as read. Read-only: the
// loader sets it when it loads a script.
extern const std::int32_t& ReadThroughLine;
void SetReadThroughLine(std::int32_t line);
