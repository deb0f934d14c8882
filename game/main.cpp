// main.cpp -- the game's program entry: its command line, then the game.
#include "scenes.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  GameLogWanted = true;
  return KestruneCommand(argc, argv, KESTRUNE_INSTALLED_DATA);
}
