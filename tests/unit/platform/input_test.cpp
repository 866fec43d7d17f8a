// Input: scan codes from SDL keys, Alt+Enter, buttons, the wheel, and the pointer mapped through
// the letterbox of a resized or full-screen window. Events go through SDL's queue and the kit's
// message pump, as a player's do.
#include <cmath>

#include "tests/unit/platform/kit_fixture.h"

namespace {

using kit_test::KitTest;

// Each helper builds an SDL event and stamps it with the kit window's ID. It then pushes it onto
// SDL's queue, where SDL_PushEvent answers 1 on success. The kit sees none of it until
// PumpMessages drains the queue, so a test can push several events and have them handled together,
// in order.
class InputTest : public KitTest {
 protected:
  static void PushKey(SDL_Scancode scancode, SDL_Keycode keycode, bool down, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(kit::Window());
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    // A full queue or filtered event fails here rather than leaving the later IsKeyDown checks to
    // fail without saying why.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  // The window manager's answer to the player maximising the window.
  static void PushMaximised() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(kit::Window());
    event.window.event = SDL_WINDOWEVENT_MAXIMIZED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so comparing the masked
  // flags with the whole value counts only desktop full screen, not the exclusive kind.
  static bool FullScreen() {
    return (SDL_GetWindowFlags(kit::Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
  }

  static void PushButton(Uint8 button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(kit::Window());
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  // Both the whole-notch y (truncated, so 0.5 gives 0) and preciseY are filled in. The wheel
  // test's half notches only add up if the kit reads the precise value.
  static void PushWheel(float notches, bool flipped = false) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(kit::Window());
    event.wheel.y = static_cast<Sint32>(notches);
    event.wheel.preciseY = notches;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  static void PushMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(kit::Window());
    event.motion.x = x;
    event.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }

  static void ResizeWindow(int width, int height) {
    SDL_SetWindowSize(kit::Window(), width, height);
    int w = 0, h = 0;
    SDL_GetWindowSize(kit::Window(), &w, &h);
    // The size is checked before pumping, because a window that refused the size would make every
    // mapped pointer expectation meaningless.
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    PumpMessages();
  }

  // Sums all 256 entries. A held key reads 1, so the total is the number of keys down, and a stray
  // second code would show as 2.
  static int KeysDown() {
    unsigned char keys[256];
    EXPECT_EQ(ReadAllKeys(keys), 0);
    int down = 0;
    for (unsigned char key : keys) down += key;
    return down;
  }
};

struct KeyCase {
  SDL_Scancode scancode;
  SDL_Keycode keycode;  // SDLK_UNKNOWN: the key the US layout gives
  int expected;
};

// Each key is pressed and released alone. This shows both that its one scan code is set and that
// nothing else is.
TEST_F(InputTest, SdlKeysReportTheirDirectInputScanCodes) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_RETURN, 0, 0x1C},
      {SDL_SCANCODE_ESCAPE, 0, 0x01},
      {SDL_SCANCODE_LCTRL, 0, 0x1D},
      {SDL_SCANCODE_RCTRL, 0, 0x9D},
      {SDL_SCANCODE_UP, 0, 0xC8},
      {SDL_SCANCODE_DOWN, 0, 0xD0},
      {SDL_SCANCODE_LEFT, 0, 0xCB},
      {SDL_SCANCODE_RIGHT, 0, 0xCD},
      {SDL_SCANCODE_A, 0, 0x1E},
      {SDL_SCANCODE_S, 0, 0x1F},
      {SDL_SCANCODE_E, 0, 0x12},
      {SDL_SCANCODE_M, 0, 0x32},
      {SDL_SCANCODE_Z, 0, 0x2C},
      {SDL_SCANCODE_Q, 0, 0x10},
      {SDL_SCANCODE_LSHIFT, 0, 0x2A},
      {SDL_SCANCODE_RSHIFT, 0, 0x36},
      {SDL_SCANCODE_LALT, 0, 0x38},
      {SDL_SCANCODE_RALT, 0, 0xB8},
      {SDL_SCANCODE_1, 0, 0x02},
      {SDL_SCANCODE_0, 0, 0x0B},
      {SDL_SCANCODE_F1, 0, 0x3B},
      {SDL_SCANCODE_F10, 0, 0x44},
      {SDL_SCANCODE_F11, 0, 0x57},
      {SDL_SCANCODE_F12, 0, 0x58},
      {SDL_SCANCODE_SPACE, 0, 0x39},
      {SDL_SCANCODE_BACKSPACE, 0, 0x0E},
      {SDL_SCANCODE_TAB, 0, 0x0F},
      {SDL_SCANCODE_KP_ENTER, 0, 0x9C},
      {SDL_SCANCODE_KP_5, 0, 0x4C},
      {SDL_SCANCODE_HOME, 0, 0xC7},
      {SDL_SCANCODE_DELETE, 0, 0xD3},
      {SDL_SCANCODE_PAGEDOWN, 0, 0xD1},
      {SDL_SCANCODE_SEMICOLON, 0, 0x27},
      {SDL_SCANCODE_SLASH, 0, 0x35},
      {SDL_SCANCODE_INTERNATIONAL3, 0, 0x7D},  // yen
      {SDL_SCANCODE_INTERNATIONAL1, 0, 0x73},  // ro
      {SDL_SCANCODE_LEFTBRACKET, 0, 0x1A},
      // A JIS keyboard types '@', ':' and '^' on the keys where US has '[', '\'' and '='.
      {SDL_SCANCODE_LEFTBRACKET, SDLK_AT, 0x91},
      {SDL_SCANCODE_APOSTROPHE, SDLK_COLON, 0x92},
      {SDL_SCANCODE_EQUALS, SDLK_CARET, 0x90},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << SDL_GetScancodeName(c.scancode) << " -> 0x" << std::hex << c.expected);
    // A zero keycode falls back to what SDL maps for the scancode. The left-bracket scancode
    // therefore reports 0x1A with its usual key but 0x91 with SDLK_AT, so the kit's choice depends
    // on the keycode as well as the scancode.
    const SDL_Keycode keycode = c.keycode != 0 ? c.keycode : SDL_GetKeyFromScancode(c.scancode);
    PushKey(c.scancode, keycode, true);
    PumpMessages();
    EXPECT_EQ(IsKeyDown(c.expected), 1);
    EXPECT_EQ(KeysDown(), 1);
    PushKey(c.scancode, keycode, false);
    PumpMessages();
    EXPECT_EQ(IsKeyDown(c.expected), 0);
    EXPECT_EQ(KeysDown(), 0);
  }
  // Codes outside 0..255 answer 0 instead of reading past the key table.
  EXPECT_EQ(IsKeyDown(-1), 0);
  EXPECT_EQ(IsKeyDown(256), 0);
}

TEST_F(InputTest, HeldKeysStayDownThroughRepeatsAndTogether) {
  PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  // The auto-repeat of a held Return must not release it.
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true, true);
  PumpMessages();
  unsigned char keys[256];
  ASSERT_EQ(ReadAllKeys(keys), 0);
  EXPECT_EQ(keys[0x1D], 1);
  EXPECT_EQ(keys[0x1C], 1);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
  PumpMessages();
  ASSERT_EQ(ReadAllKeys(keys), 0);
  EXPECT_EQ(keys[0x1C], 0);
  // Releasing Return leaves Ctrl down, so keys are tracked one by one.
  EXPECT_EQ(keys[0x1D], 1);
}

TEST_F(InputTest, AltEnterSwitchesModesOnlyWhenEnabledAndKeepsTheEnter) {
  const auto fullScreen = &FullScreen;
  // Alt is never released in this test, so every later Return press is an Alt+Enter.
  PushKey(SDL_SCANCODE_LALT, SDLK_LALT, true);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  PumpMessages();
  EXPECT_FALSE(fullScreen());
  EXPECT_EQ(IsKeyDown(0x1C), 1);  // not enabled: an ordinary Enter
  // This release is only pumped together with the next press. Both are handled in queue order, so
  // Return is up before it goes down again.
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);

  ASSERT_EQ(EnableModeToggleKey(1, 0, 0), 0);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  PumpMessages();
  EXPECT_TRUE(fullScreen());
  // When the toggle fires, the Enter is not reported as a key.
  EXPECT_EQ(IsKeyDown(0x1C), 0);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
  // A second press toggles back, so each Alt+Enter flips the mode.
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  PumpMessages();
  EXPECT_FALSE(fullScreen());
}

// Maximising is a way into full screen only where the mode key is: elsewhere the window stays a
// window, as the game set it.
TEST_F(InputTest, MaximisingTheWindowGoesFullScreenOnlyWhenEnabled) {
  PushMaximised();
  PumpMessages();
  // Before EnableModeToggleKey the maximise event is ignored.
  EXPECT_FALSE(FullScreen());

  ASSERT_EQ(EnableModeToggleKey(1, 0, 0), 0);
  PushMaximised();
  PumpMessages();
  EXPECT_TRUE(FullScreen());
  // Once full screen, Alt+Enter leads back to the window.
  PushKey(SDL_SCANCODE_LALT, SDLK_LALT, true);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  PumpMessages();
  EXPECT_FALSE(FullScreen());
}

TEST_F(InputTest, ButtonsFormAMask) {
  PushButton(SDL_BUTTON_LEFT, true);
  PumpMessages();
  // Left is bit 1, right bit 2 and middle bit 4.
  EXPECT_EQ(ReadMouseButtons(), 1);
  PushButton(SDL_BUTTON_RIGHT, true);
  PushButton(SDL_BUTTON_MIDDLE, true);
  PumpMessages();
  // 1 + 2 + 4 = 7.
  EXPECT_EQ(ReadMouseButtons(), 7);
  PushButton(SDL_BUTTON_LEFT, false);
  PushButton(SDL_BUTTON_X1, true);
  PumpMessages();
  // Releasing left gives 7 - 1 = 6. X1 adds no bit, so only the three main buttons are in the
  // mask.
  EXPECT_EQ(ReadMouseButtons(), 6);
}

TEST_F(InputTest, WheelCountsWholeNotchesUntilConsumed) {
  PushWheel(2);
  PushWheel(-1);
  PumpMessages();
  // 2 - 1 = 1. An argument of 0 reads the count and keeps it; 1 reads it and resets it to zero.
  EXPECT_EQ(ReadWheelNotches(0), 1);
  EXPECT_EQ(ReadWheelNotches(0), 1);  // not consumed
  EXPECT_EQ(ReadWheelNotches(1), 1);
  EXPECT_EQ(ReadWheelNotches(1), 0);
  PushWheel(3, true);  // a flipped device reports away as negative
  PumpMessages();
  EXPECT_EQ(ReadWheelNotches(1), -3);
  PushWheel(0.5f);
  PumpMessages();
  // A half notch reads 0 but is carried over, so the next half makes 1.
  EXPECT_EQ(ReadWheelNotches(1), 0);
  PushWheel(0.5f);
  PumpMessages();
  EXPECT_EQ(ReadWheelNotches(1), 1);
}

struct MouseCase {
  int windowX, windowY;
  int expectedX, expectedY;
};

struct WindowCase {
  int width, height;
  std::vector<MouseCase> points;
};

// The back buffer is 320x240 (4:3).
TEST_F(InputTest, PointerMapsThroughTheLetterboxUnclamped) {
  // The picture keeps 4:3 at the largest scale that fits. For 400x400 the scale is 1.25 with bars
  // of 50, so (200,10) gives ((200-0)/1.25, (10-50)/1.25) = (160, -32), and (200,399) gives
  // 349/1.25 = 279.2, cut to 279. Points on the bars or outside the window give coordinates
  // outside 0..319 or 0..239 instead of being clamped.
  const WindowCase windows[] = {
      // 400x300 picture with bars of 50 above and below
      {400,
       400,
       {{0, 50, 0, 0},
        {200, 200, 160, 120},
        {399, 349, 319, 239},
        {200, 10, 160, -32},
        {200, -10, 160, -48},
        {200, 399, 160, 279},
        {-20, 50, -16, 0}}},
      // 320x240 picture with bars of 240 left and right
      {800, 240, {{240, 0, 0, 0}, {100, 100, -140, 100}, {700, 120, 460, 120}}},
      // smaller than the back buffer: 160x120, half scale
      {160, 120, {{80, 60, 160, 120}, {0, 0, 0, 0}, {159, 119, 318, 238}}},
  };
  for (const WindowCase& window : windows) {
    ResizeWindow(window.width, window.height);
    for (const MouseCase& c : window.points) {
      SCOPED_TRACE(testing::Message() << window.width << "x" << window.height << " at " << c.windowX
                                      << "," << c.windowY);
      PushMotion(c.windowX, c.windowY);
      PumpMessages();
      // Starting from 1234 shows that a call answering 0 did write both outputs.
      int x = 1234, y = 1234;
      ASSERT_EQ(ReadMousePosition(&x, &y), 0);
      EXPECT_EQ(x, c.expectedX);
      EXPECT_EQ(y, c.expectedY);
    }
  }
}

TEST_F(InputTest, PointerMapsThroughFullScreen) {
  // Mode 0 is full screen. The window then takes the display's size, whatever that is.
  ASSERT_EQ(ChangeWindowMode(0), 0);
  PumpMessages();
  int width = 0, height = 0;
  SDL_GetWindowSize(kit::Window(), &width, &height);
  PushMotion(width / 2, height / 2);
  PumpMessages();
  int x = 0, y = 0;
  ASSERT_EQ(ReadMousePosition(&x, &y), 0);
  // The display's centre maps to the back buffer's centre; a tolerance of 1 allows for odd display
  // sizes.
  EXPECT_NEAR(x, 160, 1);
  EXPECT_NEAR(y, 120, 1);
}

// MoveMouseTo takes back-buffer coordinates. Reading them back with no PumpMessages between must
// give the same pixel at scales of 1, above 1 and below 1 (150 wide), so the two mappings must
// round to each other.
TEST_F(InputTest, MovedPointerReadsBackTheSamePixel) {
  for (auto [width, height] : {std::pair{320, 240}, {1000, 1000}, {150, 400}}) {
    ResizeWindow(width, height);
    for (auto [x, y] : {std::pair{0, 0}, {100, 200}, {319, 239}, {7, 3}}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << " " << x << "," << y);
      ASSERT_EQ(MoveMouseTo(x, y), 0);
      int readX = -1, readY = -1;
      ASSERT_EQ(ReadMousePosition(&readX, &readY), 0);
      EXPECT_EQ(readX, x);
      EXPECT_EQ(readY, y);
    }
  }
}

}  // namespace
