// velquor-notice TITLE TEXT: the text in a window of the kit's own drawing, as the game asks its
// start question, with one OK button (Enter, Escape or closing the window ends it). The launcher
// shows a refused start with it when the player started from the desktop menu and no terminal
// shows its line. Status 0 once read, 1 when nothing could be shown (no display), 2 for a wrong
// command line.
#include <cstdio>

#include "platform/kit.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: velquor-notice TITLE TEXT\n", stderr);
    return 2;
  }
  return ShowNotice(argv[2], argv[1]) == 0 ? 0 : 1;
}
