#include "game/core/script_buffer.h"

#include <utility>

ScriptBuffer TheScriptBuffer;

namespace {
std::int32_t readThroughLine = 0;
}  // namespace

const std::int32_t& ReadThroughLine = readThroughLine;

void UseLoadedScript(ScriptBuffer&& loaded) { TheScriptBuffer = std::move(loaded); }
void JumpToScriptLine(std::int32_t line) { TheScriptBuffer.lineIndex = line; }
void SetReadThroughLine(std::int32_t line) { readThroughLine = line; }
