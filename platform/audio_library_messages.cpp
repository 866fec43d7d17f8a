// SDL loads ALSA itself when it looks for a sound device; on a machine without one, ALSA explains
// at length on standard error. The same library, loaded here first, takes a handler for those
// messages. Without ALSA on the machine there is nothing to route.
#include <dlfcn.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/kit.h"
#include "platform/audio_library_messages.h"
#include "platform/format_text.h"

namespace kit {
namespace {

using MessageHandler = void (*)(const char* file, int line, const char* function, int error,
                                const char* format, ...);
using SetHandler = int (*)(MessageHandler);

void TraceMessage(const char* file, int line, const char* function, int error, const char* format,
                  ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::string text = format != nullptr ? FormatText(format, arguments) : std::string();
  va_end(arguments);
  if (error != 0) text += std::string(": ") + std::strerror(error < 0 ? -error : error);
  Trace("%s\n", ("ALSA lib " + std::string(file != nullptr ? file : "") + ":" +
                 std::to_string(line) + ":(" + (function != nullptr ? function : "") + ") " + text)
                    .c_str());
}

SetHandler HandlerSetter() {
  static const SetHandler setter = [] {
    void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);  // kept: SDL shares it
    return library == nullptr
               ? nullptr
               : reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
  }();
  return setter;
}

}  // namespace

void TraceAudioLibraryMessages(bool on) {
  if (const SetHandler setter = HandlerSetter(); setter != nullptr)
    setter(on ? &TraceMessage : nullptr);  // nullptr: ALSA's own handler again
}

}  // namespace kit
