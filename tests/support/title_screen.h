// The title screen as the input scripts of headless runs press it: where its Start button is in
// the headless window, and the lines that begin a new game from it.
#pragma once

#include <string>

namespace test_support {

// The Start button of the title, as an input script writes a point.
inline const std::string kTitleStartPoint = "900 350";

// Presses Start: the pointer moves onto it at frame 5 and clicks at frame 10.
inline const std::string kPressTitleStart =
    "f5 mouse move " + kTitleStartPoint + "\nf10 mouse click left\n";

}  // namespace test_support
