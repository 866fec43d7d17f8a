#include "game/core/script_buffer.h"

ScriptBuffer TheScriptBuffer;
std::int32_t ReadThroughLine = 0;
