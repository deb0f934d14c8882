// main.cpp -- the game's program entry: its command line, then the game.
#include "scenes.h"

int main(int argc, char** argv) { return KestruneCommand(argc, argv, KESTRUNE_INSTALLED_DATA); }
