// main.cpp -- the game's program entry.
#include "shell/shell.h"

int main() { return KestruneMain(); }
