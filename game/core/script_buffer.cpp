#include "game/core/script_buffer.h"

#include <cstring>
#include <utility>

namespace {

ScriptBuffer loadedScript;

std::int32_t readThroughLine = 0;

// The next word of a line from at on: a run of characters other than the blank (a tab is part
// of a word). Answers its start; length 0 at the end of the line.
const char* NextWord(const char* at, std::size_t& length) {
  while (*at == ' ') ++at;
  length = std::strcspn(at, " ");
  return at;
}

bool WordIs(const char* word, std::size_t length, const char* text) {
  return length != 0 && length == std::strlen(text) && std::strncmp(word, text, length) == 0;
}

}  // namespace

const ScriptBuffer& TheScriptBuffer = loadedScript;
const std::int32_t& ReadThroughLine = readThroughLine;

void UseLoadedScript(ScriptBuffer&& loaded) { loadedScript = std::move(loaded); }
void JumpToScriptLine(std::int32_t line) { loadedScript.lineIndex = line; }
void StepToNextScriptLine() { loadedScript.lineIndex += 1; }
void SetReadThroughLine(std::int32_t line) { readThroughLine = line; }

int FindScriptLabel(const char* label, const ScriptBuffer& buffer) {
  if (!label) return -1;
  for (std::int32_t i = 0; i < buffer.lineCount; ++i) {
    std::size_t length = 0;
    const char* word = NextWord(buffer.lines[i], length);
    if (!WordIs(word, length, "@@label")) continue;
    word = NextWord(word + length, length);
    if (WordIs(word, length, label)) return i;
  }
  return -1;
}
