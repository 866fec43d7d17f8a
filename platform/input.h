// Keyboard and pointer state (input.cpp). Never included outside platform/.
#pragma once

union SDL_Event;

namespace kit {

void HandleInputEvent(const SDL_Event& event);
void ResetInput();
void BeginInputPass();  // called by PumpMessages: presses the game has read are forgotten
bool AltKeyDown();
// The character the next key press types on the player's layout, modifiers included; told by the
// window system's key event (or an input script) just before the press itself arrives.
void NoteNextPressTypes(char32_t character);
void SetPointerWindowPosition(double windowX, double windowY);
// The window moved or changed size: the pointer's place in it is asked of the desktop (not
// headless, where the scripted pointer keeps its window coordinates).
void FollowPointerAfterWindowChange();
// DirectInput scan code of an SDL key (scancode and layout keycode); 0 when it has none.
int ScanCodeOfKey(int sdlScancode, int sdlKeycode);
bool KeyOfScanCode(int scanCode, int* sdlScancode, int* sdlKeycode);  // for scripted keys

}  // namespace kit
