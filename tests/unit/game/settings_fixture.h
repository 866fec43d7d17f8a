// The settings screen's tests: every image of the screen as a tiny file, a settings row in a real
// "Description", and the real kit headless. The row read sets the back buffer, so a row's window
// size decides the pixels the pointer is placed at (PointAt converts from design pixels).
#pragma once

#include <string>

#include "game/core/core_fixture.h"
#include "game/core/screen_switch.h"
#include "game/core/settings.h"
#include "game/screens/menu_input.h"
#include "game/screens/screens.h"
#include "game/screens/settings_screen.h"
#include "tests/unit/game/story_fixture.h"

// dgm_vol, se_vol, main_vol, window_size, window_pct, mouse_design, mouse_auto, speed, font,
// skip, check_flg, right_flg
inline constexpr const char* kPlainRow = "5, 5, 10, 3, 5, 1, 0, 2, 'FaceA', 0, 0, ''";

class SettingsFixture : public StoryFixture {
 protected:
  static void WriteSettingsImages() {
    for (const char* name : {"Size1", "Size2", "Size3", "gS_ON", "gS_OFF", "voL", "pG", "pT",
                             "vol_off", "T_Speed1", "T_Speed2", "T_Speed3", "init", "exit"}) {
      for (const char* state : {"off", "on", "over"}) {
        Image(std::string("./02/") + name + "_" + state + ".png", 2, 2);
      }
    }
    for (const char* name : {"ReturnToTitile", "GameEnd", "fontField"}) {
      for (const char* state : {"Off", "On", "Over"})
        Image(std::string("./02/") + name + state + ".png", 2, 2);
    }
    // The decoder goes by the bytes, so PNG bytes stand in for the two JPEG backgrounds.
    Image("./02/bg_g.jpg", 4, 4);
    Image("./02/bg_t.jpg", 4, 4);
  }

  // The screen as it stands right after opening, without its loop: the row read, the images
  // loaded, the lock clear. With leftHeld the left button is down from the first pump on.
  void Open(const std::string& row, bool leftHeld, const std::string& moreInput = "") {
    WriteSettingsImages();
    MakeSettingsRow(row);
    StartKit(1920, 1080, (leftHeld ? "f0 mouse down left\n" : "") + moreInput);
    PumpMessages();
    LoadSettings();
    LoadSettingsImages();
    UnlockInput();
    ShowScreen(6);
  }

  static void PointAt(double x, double y) {
    fixture::PointAt(static_cast<int>(x * ScaleX), static_cast<int>(y * ScaleY));
  }

  // Points at a design position and lets the controls take it.
  static void Act(double x, double y) {
    PointAt(x, y);
    HandleSettingsInput();
  }

  // Which of its three images the control shows: kImageOff, kImageOn, kImageOver, or -1.
  static int Showing(int control) {
    for (int image : {kImageOff, kImageOn, kImageOver}) {
      if (SettingsShown[control] == ControlImage(control, image)) return image;
    }
    return -1;
  }

  // Segments of the bar that show their on image; -1 when any shows something else than on or off.
  static int Lit(int bar) {
    int lit = 0;
    for (int segment = 0; segment < kBarSegments; ++segment) {
      if (SegmentShown[bar][segment] == SegmentImage(kImageOn)) {
        ++lit;
      } else if (SegmentShown[bar][segment] != SegmentImage(kImageOff)) {
        return -1;
      }
    }
    return lit;
  }

  // The centre of a segment of a bar, in design pixels.
  static void PointAtSegment(int bar, int segment) {
    const DesignRect r = SegmentRect(bar, segment);
    PointAt((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  }

  static void PointAtControl(int control) {
    const DesignRect& r = ControlRect(control);
    PointAt((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  }

  static void ActOn(int control) {
    PointAtControl(control);
    HandleSettingsInput();
  }
};
