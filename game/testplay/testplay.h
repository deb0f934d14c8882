// testplay.h -- the game's test play for the chart editor: a level and its music from a tick.
#pragma once

#include <cstdint>
#include <string>

struct TestPlayRequest {
  std::string level;  // a level file, as the songs' levelN.txt
  std::string music;
  std::int32_t startTick = 0;
  std::int32_t speed = 1;
};
// Plays the level from startTick in the play's own code and look, with the player's options and
// keys, until Escape or the end of the music, then prints one line on standard output:
// "test-play stop=TICK score=S grades=A/B/C/D miss=M max_combo=C". Returns 0, 1 without a
// window, 2 when the level or the music cannot be read.
int TestPlayMain(const TestPlayRequest& request);
