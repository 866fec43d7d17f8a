// SDL's key events name the key and the character it types unshifted, which is all the game needs
// but one: '@' is typed with Shift on most layouts (Shift+2), and the game reads it by what it
// types. X11 tells the whole character of a press: its key event, looked up with the modifiers
// the press was made with, as the layout maps them. No input method is involved.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/typed_character.h"

namespace kit {

void WatchWindowSystemKeys() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

char32_t CharacterTypedBy(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return 0;
  XEvent press = event.syswm.msg->msg.x11.event;
  if (press.type != KeyPress) return 0;
  char text[8] = {};
  KeySym symbol = NoSymbol;
  XLookupString(&press.xkey, text, sizeof text, &symbol, nullptr);
  return symbol == XK_at ? U'@' : 0;
}

}  // namespace kit
