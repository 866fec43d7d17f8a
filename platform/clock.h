// The kit clock (clock.cpp), real or virtual. Never included outside platform/.
#pragma once

#include <cstdint>

namespace kit {

std::uint32_t NowMilliseconds();          // real or virtual, unmasked
void WaitMilliseconds(int milliseconds);  // a real wait, or the virtual clock moved on
void WaitForVerticalBlank();              // virtual clock: on to the next 1/60 s
void WaitForNextFrameTime();  // a frame not presented: 1/60 s after the last one, real or virtual

}  // namespace kit
