// result.h -- the result scene and the ranking update after a play.
#pragma once

#include <cstdint>

//---------------------------------------------------------------- result.cpp

constexpr int kMaxComets = 16;
constexpr int kMaxConfetti = 32;
struct Comet {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t colour = 0;      // 0..4, the lane colours
  std::int32_t direction = -1;  // -1 free, 0 right, 1 left, 2 down, 3 up
};
struct ConfettiPiece {
  std::int32_t r = 0, g = 0, b = 0;
  float x = 0, y = 0;
};
// Scene state, reset by ResultInit.
extern std::int32_t ResultTimer;
extern float ShownScore;
extern Comet Comets[kMaxComets];
extern ConfettiPiece Confetti[kMaxConfetti];

// Whether score clears a level: score above clearRate x maxScore / 10000, exactly.
bool IsCleared(std::int32_t score, std::int32_t clearRate, std::int32_t maxScore);
// Whether a shown score has reached the clear threshold (the bar turns to its second image).
bool ReachesThreshold(double shownScore, std::int32_t clearRate, std::int32_t maxScore);
// The verdict cell: 0 clear, 1 failed, 2 full combo.
int VerdictCell(bool cleared, std::int32_t maxCombo, std::int32_t noteCount);

void ResultInit();  // scene 40
void ResultStep();  // scene 41
