// The character a key press types on the player's keyboard layout, modifiers included
// (typed_character.cpp). Never included outside platform/.
#pragma once

union SDL_Event;

namespace kit {

// Asks SDL to hand over the window system's own events, which carry what SDL's key events leave
// out: the character a press types with Shift or AltGr held.
void WatchWindowSystemKeys();
// The character a window-system key press types (U'@' for '@'), 0 for any other event.
char32_t CharacterTypedBy(const SDL_Event& event);

}  // namespace kit
