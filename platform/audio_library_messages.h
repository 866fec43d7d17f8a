// The sound library's own messages (audio_library_messages.cpp). Never included outside platform/.
#pragma once

namespace kit {

// While on, the messages ALSA would write to standard error (which the launcher leaves on the
// player's terminal) are trace lines instead, which the launcher keeps in the log.
void TraceAudioLibraryMessages(bool on);

}  // namespace kit
