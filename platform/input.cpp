// Keyboard, mouse buttons, pointer and wheel, as the window's events leave them.
//
// Keys are reported by DirectInput scan code. SDL scancodes name key positions, so the table
// below is positional, as DirectInput is; three keys of the Japanese layout are recognised by the
// character they type instead ('@' 0x91, ':' 0x92, '^' 0x90), since on a JIS keyboard they sit
// where other layouts have '[', '\'' and '='. '@' is also down while any key that types it with
// its modifiers is down (Shift+2 on most layouts), that key keeping its own position code too.
//
// A press is kept until the game has read it: a key or button pressed and released between two
// passes still reads as down for the pass after it, and a read lets the next pass forget it.
//
// The pointer is kept in window coordinates and mapped to back-buffer pixels when read, so a
// window resized since the last motion still reads right. A window that moves or changes size
// under a pointer that stays put gets no motion event: the pointer is then asked of the desktop.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/kit.h"
#include "platform/headless_settings.h"
#include "platform/input.h"
#include "platform/typed_character.h"
#include "platform/window.h"

namespace kit {
namespace {

struct KeyEntry {
  SDL_Scancode scancode;
  std::uint8_t scanCode;  // DirectInput
};

// Positional keys. Where two SDL keys share a DirectInput code, the first is used for scripts.
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // ro (\ _)
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // henkan
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // muhenkan
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// Keys of the Japanese layout known by the character they type unshifted.
struct CharacterKey {
  SDL_Keycode keycode;
  SDL_Scancode usualPlace;  // where a JIS keyboard has it, for scripts
  std::uint8_t scanCode;
};
constexpr CharacterKey kCharacterKeys[] = {
    {SDLK_AT, SDL_SCANCODE_LEFTBRACKET, 0x91},
    {SDLK_COLON, SDL_SCANCODE_APOSTROPHE, 0x92},
    {SDLK_CARET, SDL_SCANCODE_EQUALS, 0x90},
};

constexpr std::uint8_t kAtScanCode = 0x91;

struct InputState {
  std::array<std::uint8_t, SDL_NUM_SCANCODES> keyScanCode{};  // 0: up; else the code it set
  std::array<bool, SDL_NUM_SCANCODES> keyTypesAt{};           // down, and typed '@' when pressed
  char32_t nextPressTypes = 0;  // what the next key press types, told just before it arrives
  std::array<std::uint8_t, 256> keyDownCount{};
  std::array<bool, 256> keyTapped{};  // pressed since the game last read the input
  int buttons = 0;
  int buttonsTapped = 0;
  bool readSincePass = false;         // the game read the input since the last pass began
  double pointerX = 0, pointerY = 0;  // window coordinates
  double wheel = 0;                   // notches, away from the player positive
};

InputState input;

void Press(int code) {
  ++input.keyDownCount[code];
  input.keyTapped[code] = true;
}

void KeyDown(SDL_Scancode scancode, SDL_Keycode keycode) {
  const char32_t types = std::exchange(input.nextPressTypes, 0);
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES || input.keyScanCode[scancode] != 0 ||
      input.keyTypesAt[scancode])
    return;  // a repeat
  const int code = ScanCodeOfKey(scancode, keycode);
  if (code != 0) {
    input.keyScanCode[scancode] = static_cast<std::uint8_t>(code);
    Press(code);
  }
  if (types == U'@' && code != kAtScanCode) {
    input.keyTypesAt[scancode] = true;
    Press(kAtScanCode);
  }
}

void KeyUp(SDL_Scancode scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return;
  if (const int code = std::exchange(input.keyScanCode[scancode], 0); code != 0)
    --input.keyDownCount[code];
  if (std::exchange(input.keyTypesAt[scancode], false)) --input.keyDownCount[kAtScanCode];
}

int ButtonBit(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

// The pixel a coordinate falls in, held to a range any int holds.
int WholePixel(double coordinate) {
  return static_cast<int>(std::clamp(std::floor(coordinate), -1e9, 1e9));
}

// Where the desktop has the pointer, in the window's coordinates.
void PointerFromDesktop(SDL_Window* window, double* x, double* y) {
  int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(window, &windowX, &windowY);
  *x = globalX - windowX;
  *y = globalY - windowY;
}

// Where the pointer is in window coordinates: outside the window (above it, on the title bar)
// only the desktop knows, so ask it there.
void PointerInWindow(double* x, double* y) {
  *x = input.pointerX;
  *y = input.pointerY;
  SDL_Window* window = Window();
  if (Headless().headless || window == nullptr || SDL_GetMouseFocus() == window) return;
  PointerFromDesktop(window, x, y);
}

}  // namespace

int ScanCodeOfKey(int sdlScancode, int sdlKeycode) {
  for (const CharacterKey& key : kCharacterKeys)
    if (key.keycode == sdlKeycode) return key.scanCode;
  for (const KeyEntry& key : kKeys)
    if (key.scancode == sdlScancode) return key.scanCode;
  return 0;
}

bool KeyOfScanCode(int scanCode, int* sdlScancode, int* sdlKeycode) {
  for (const CharacterKey& key : kCharacterKeys) {
    if (key.scanCode == scanCode) {
      *sdlScancode = key.usualPlace;
      *sdlKeycode = key.keycode;
      return true;
    }
  }
  for (const KeyEntry& key : kKeys) {
    if (key.scanCode == scanCode) {
      *sdlScancode = key.scancode;
      *sdlKeycode = SDLK_UNKNOWN;
      return true;
    }
  }
  return false;
}

void HandleInputEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      KeyDown(event.key.keysym.scancode, event.key.keysym.sym);
      break;
    case SDL_KEYUP:
      KeyUp(event.key.keysym.scancode);
      break;
    case SDL_SYSWMEVENT:
      if (const char32_t typed = CharacterTypedBy(event); typed != 0) NoteNextPressTypes(typed);
      break;
    case SDL_MOUSEMOTION:
      input.pointerX = event.motion.x;
      input.pointerY = event.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
      input.buttons |= ButtonBit(event.button.button);
      input.buttonsTapped |= ButtonBit(event.button.button);
      break;
    case SDL_MOUSEBUTTONUP:
      input.buttons &= ~ButtonBit(event.button.button);
      break;
    case SDL_MOUSEWHEEL: {
      const double notches = event.wheel.preciseY;
      input.wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches;
      break;
    }
    default:
      break;
  }
}

void NoteNextPressTypes(char32_t character) { input.nextPressTypes = character; }

void ResetInput() {
  input = InputState{};
  WatchWindowSystemKeys();
  // The pointer starts in the middle of the picture until the first motion.
  int width = 0, height = 0;
  BackBufferSize(&width, &height);
  BackBufferToWindow(width / 2.0, height / 2.0, &input.pointerX, &input.pointerY);
}

void BeginInputPass() {
  input.nextPressTypes = 0;  // told with a press that never came: it belongs to no later one
  if (!input.readSincePass) return;
  input.keyTapped.fill(false);
  input.buttonsTapped = 0;
  input.readSincePass = false;
}

bool AltKeyDown() { return input.keyDownCount[0x38] != 0 || input.keyDownCount[0xB8] != 0; }

void FollowPointerAfterWindowChange() {
  SDL_Window* window = Window();
  if (Headless().headless || window == nullptr) return;
  PointerFromDesktop(window, &input.pointerX, &input.pointerY);
}

void SetPointerWindowPosition(double windowX, double windowY) {
  input.pointerX = windowX;
  input.pointerY = windowY;
}

}  // namespace kit

using kit::input;

namespace {

// Down now, or pressed since the game last read the input.
bool KeyReadsDown(int code) {
  input.readSincePass = true;
  return input.keyDownCount[code] != 0 || input.keyTapped[code];
}

}  // namespace

int ReadAllKeys(unsigned char keys[256]) {
  if (!kit::Running() || keys == nullptr) return -1;
  for (int code = 0; code < 256; ++code) keys[code] = KeyReadsDown(code) ? 1 : 0;
  return 0;
}

int IsKeyDown(int scanCode) {
  if (!kit::Running() || scanCode < 0 || scanCode > 255) return 0;
  return KeyReadsDown(scanCode) ? 1 : 0;
}

int ReadMouseButtons() {
  if (!kit::Running()) return 0;
  input.readSincePass = true;
  return input.buttons | input.buttonsTapped;
}

int ReadMousePosition(int* x, int* y) {
  if (!kit::Running()) return -1;
  double windowX = 0, windowY = 0, backX = 0, backY = 0;
  kit::PointerInWindow(&windowX, &windowY);
  kit::WindowToBackBuffer(windowX, windowY, &backX, &backY);
  if (x != nullptr) *x = kit::WholePixel(backX);
  if (y != nullptr) *y = kit::WholePixel(backY);
  return 0;
}

int ReadWheelNotches(int consume) {
  if (!kit::Running()) return 0;
  const int notches = static_cast<int>(input.wheel);  // whole notches, toward zero
  if (consume != 0) input.wheel -= notches;
  return notches;
}

int MoveMouseTo(int x, int y) {
  if (!kit::Running()) return -1;
  // The centre of the pixel, so that reading the position back gives the same pixel.
  double windowX = 0, windowY = 0;
  kit::BackBufferToWindow(x + 0.5, y + 0.5, &windowX, &windowY);
  kit::SetPointerWindowPosition(windowX, windowY);
  if (!kit::Headless().headless)
    SDL_WarpMouseInWindow(kit::Window(), kit::WholePixel(windowX), kit::WholePixel(windowY));
  return 0;
}
