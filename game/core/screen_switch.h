// The one way to change the screen the main loop runs. Only the top includes it: the main loop
// shows the next ScreenState each screen answers, and the scene reset shows the title. The
// folders below answer their next state instead of changing it.
#pragma once

#include <cstdint>

void ShowScreen(std::int32_t state);
