// constants.h -- the numbers the whole game shares: the screen, the 32-bit limit, pi, the tick
// Nothing but constants, so that the asset generator and the tests can read them too.
#pragma once

#include <cstdint>

// The game's screen; the full-screen pictures are drawn to this size.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// The largest number the game's files, scores and counters hold; longer digit runs stop here.
constexpr std::int32_t kLargestValue = 2147483647;

constexpr double kPi = 3.14159265358979323846;

// Sample frames of the music in one tick of chart time.
constexpr int kTickFrames = 441;
