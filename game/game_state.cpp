// Defines one global int that starts at zero.
int GameStatePlaceholder = 0;
