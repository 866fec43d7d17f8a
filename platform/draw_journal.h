// The draw journal of headless runs (draw_journal.cpp): one line per draw operation, with the
// frame it fell in. Never included outside platform/.
#pragma once

namespace kit {

// Writes one line when a draw journal is on; nothing otherwise.
void JournalLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kit
