// The sound system (sound.cpp), started and ended with the kit. Never included outside platform/.
#pragma once

namespace kit {

bool StartSoundSystem();
void StopSoundSystem();

}  // namespace kit
