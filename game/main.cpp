// The velquor program. It reads no command line and no environment.
#include "game/game_state.h"

int main() { return GameMain(); }
