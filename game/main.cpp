// main.cpp -- the game's program entry.
#include "scenes.h"

int main() { return KestruneMain(); }
