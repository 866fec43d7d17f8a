// The velquor program. It reads no command line and no environment.
#include "game/program.h"

int main() { return GameMain(); }
