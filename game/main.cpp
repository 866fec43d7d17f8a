// The velquor program. It reads no command line and no environment.
#include "game/core/game_state.h"

int main() { return GameMain(); }
