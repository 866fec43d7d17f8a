// The draw journal of headless runs (draw_journal.cpp): one line per draw operation, with the
// frame it fell in. Never included outside platform/.
#pragma once

#include <string>

namespace kit {

// Writes one line when a draw journal is on; nothing otherwise.
void JournalLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A draw's line: written when a draw journal is on, and answered either way.
std::string NoteDraw(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kit
