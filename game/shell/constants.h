// constants.h -- the numbers the whole game shares: the screen and pi (the 32-bit limit and the
// tick length come with the chart formats). Nothing but constants, so that the asset generator and
// the tests can read them too.
#pragma once

#include <cstdint>

// The 32-bit limit and the tick length belong to the chart formats.
#include "chart.h"

// The game's screen; the full-screen pictures are drawn to this size.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

constexpr double kPi = 3.14159265358979323846;

// The face of the game's texts: "ＭＳ 明朝" in Shift-JIS; the kit falls back to an installed
// Japanese serif face.
constexpr const char* kGameFontFace = "\x82\x6c\x82\x72 \x96\xbe\x92\xa9";
