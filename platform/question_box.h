// The window-size question drawn by the kit (question_box.cpp). Never included outside platform/.
#pragma once

#include <optional>
#include <string>

#include "platform/rects.h"

namespace kit {

// Asks in a window the kit draws itself; nothing when no window or face could be had.
std::optional<int> AskInDrawnBox(const std::string& utf8Text, const std::string& utf8Caption);
inline constexpr int kQuestionMinimumWidth = 600;
inline constexpr int kQuestionHeight = 200;
IRect QuestionButtonRect(int boxWidth, int index);  // Yes, No, Cancel from the left

}  // namespace kit
