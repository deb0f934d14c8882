// random.cpp -- the game's single pseudo-random generator, never reseeded.
#include "shell/shell.h"

std::uint32_t RandomState = 1;

int NextRandom(std::uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return static_cast<int>((*state >> 16) & 0x7fff);
}

int GameRandom() { return NextRandom(&RandomState); }
