// hitbar.cpp -- the hit-error bar under the judgement line: the grade windows in their colours, a
// tick for each press at its distance (early left, late right) fading out, and the running mean
#include <algorithm>
#include <cmath>

#include "play/play.h"
#include "shell/shell.h"

HitErrorBar hitErrorBar;

namespace {

constexpr int kBarTop = 680;
constexpr int kBarBottom = 686;
constexpr int kTickReach = 6;  // above and below the bar
constexpr int kMeanTop = 666;
constexpr int kMeanWidth = 6;
// The grade colours, best first.
const unsigned kGradeColour[4] = {kit::Colour(255, 214, 90), kit::Colour(110, 220, 120),
                                  kit::Colour(90, 170, 255), kit::Colour(200, 110, 210)};

double MsPerTick() { return 1000.0 / playState.ticksPerSecond; }

// Half the bar: the widest window, where ticks beyond it are held.
double BarReachMs() { return kJudgeWindows[3].below * MsPerTick(); }

}  // namespace

void AddHitBarTick(float distanceMs) {
  HitBarTick& t = hitErrorBar.ticks[hitErrorBar.next];
  t.distanceMs = distanceMs;
  t.frame = playState.frame;
  hitErrorBar.next = (hitErrorBar.next + 1) % kHitBarTicks;
}

int HitBarX(double distanceMs) {
  const double reach = BarReachMs();
  const double ms = std::clamp(distanceMs, -reach, reach);
  return kHitBarCentre + static_cast<int>(std::lround(ms * kHitBarPixelsPerMs));
}

void DrawHitErrorBar() {
  // Widest window first: each narrower one lies over the middle of the one before.
  kit::SetBlend(kit::BlendAlpha, 170);
  for (int g = 3; g >= 0; g--) {
    const double reach = kJudgeWindows[g].below * MsPerTick();
    kit::DrawBox(HitBarX(-reach), kBarTop, HitBarX(reach), kBarBottom, kGradeColour[g], true);
  }
  kit::SetBlend(kit::BlendOpaque, 0);
  kit::DrawBox(kHitBarCentre, kBarTop - 2, kHitBarCentre + 1, kBarBottom + 2,
               kit::Colour(255, 255, 255), true);
  for (const HitBarTick& t : hitErrorBar.ticks) {
    const int age = playState.frame - t.frame;
    if (t.frame < 0 || age < 0 || age >= kHitBarFadeFrames) continue;
    kit::SetBlend(kit::BlendAlpha, 255 - 255 * age / kHitBarFadeFrames);
    const int x = HitBarX(t.distanceMs);
    kit::DrawBox(x - 1, kBarTop - kTickReach, x + 1, kBarBottom + kTickReach,
                 kit::Colour(255, 255, 255), true);
  }
  kit::SetBlend(kit::BlendOpaque, 0);
  if (playState.hitOffsetCount > 0) {
    const double meanMs = playState.hitOffsetSum / playState.hitOffsetCount * MsPerTick();
    const int x = HitBarX(meanMs);
    kit::DrawTriangle(x - kMeanWidth, kMeanTop, x + kMeanWidth, kMeanTop, x, kBarTop - 2,
                      kit::Colour(255, 80, 60), true);
  }
}
