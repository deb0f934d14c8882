// overlay.cpp -- the play screen's 2D layers: background, spotlights, combo, intro, gauge, fade-in
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "play/play.h"
#include "shell/shell.h"

namespace {

constexpr int kGaugeHeight = 700;
constexpr int kScoreDigits = 9;
constexpr int kFadeInFrames = 64;

int Digit(std::int32_t value) { return std::abs(value % 10); }

}  // namespace

double ClearThreshold(std::int32_t clearRate, std::int32_t maxScore) {
  std::int64_t product = static_cast<std::int64_t>(clearRate) * maxScore;
  return static_cast<double>(product) / 10000.0;
}

int GaugeFill(std::int32_t score, std::int32_t maxScore) {
  if (maxScore <= 0) return 0;
  std::int64_t fill = static_cast<std::int64_t>(score) * kGaugeHeight / maxScore;
  return static_cast<int>(std::clamp<std::int64_t>(fill, 0, kGaugeHeight));
}

void DrawPlayBackground() { kit::DrawImage(0, 0, Assets.titleSky, true); }

void DrawSpotlights() {
  kit::SetBlend(kit::BlendAdd, 32);
  unsigned colour = kit::Colour(255, 255, 128);
  float degrees = playState.playTime * 0.9f;
  double s = std::sin(degrees * kPi / 180.0);
  // The beam swings between 60 and 90 degrees below the horizontal, once every 400 ticks.
  float a = static_cast<float>(kPi / 2.0 - (s + 1.0) * kPi / 12.0);
  float b = static_cast<float>(a - 20.0 * kPi / 180.0);
  kit::DrawTriangle(0, 0, static_cast<int>(1200.0 * std::cos(a)),
                    static_cast<int>(1200.0 * std::sin(a)), static_cast<int>(1200.0 * std::cos(b)),
                    static_cast<int>(1200.0 * std::sin(b)), colour, true);
  float a2 = static_cast<float>(kPi) - a;
  float b2 = static_cast<float>(a2 + 20.0 * kPi / 180.0);
  kit::DrawTriangle(768, 0, static_cast<int>(1200.0 * std::cos(a2) + 768.0),
                    static_cast<int>(1200.0 * std::sin(a2)),
                    static_cast<int>(1200.0 * std::cos(b2) + 768.0),
                    static_cast<int>(1200.0 * std::sin(b2)), colour, true);
  kit::SetBlend(kit::BlendOpaque, 0);
}

void DrawComboNumber() {
  if (playState.combo < 5) return;
  int digits = playState.combo < 10 ? 1 : playState.combo < 100 ? 2 : 3;
  kit::SetBlend(kit::BlendAlpha, std::clamp(playState.comboFlash, 0, 255));
  std::int32_t rest = playState.combo;
  for (int j = 0; j < digits; j++) {
    kit::DrawImageRotated(384 + 48 * (digits - 1) - 96 * j, 128, playState.comboScale, 0.0,
                          Assets.comboDigits[Digit(rest)], true);
    rest /= 10;
  }
  kit::SetBlend(kit::BlendOpaque, 0);
}

void DrawIntro() {
  int f = playState.frame;
  kit::SetBlend(kit::BlendAlpha, f < 336 ? 192 : (kIntroFrames - f) * 3);
  kit::DrawBox(0, 0, kScreenWidth, kScreenHeight, kit::Colour(0, 0, 0), true);
  if (f >= 60) {
    float h = f < 90 ? static_cast<float>((f - 60) * (f - 60)) / 900.0f * 90.0f : 90.0f;
    kit::SetBlend(kit::BlendAlpha, f < 340 ? 255 : std::abs(f - kIntroFrames) * 255 / 60);
    kit::SetColourMultiplier(0, 255, 0);
    kit::DrawImageStretchedF(32.0f, 368.0f - h, 736.0f, 368.0f + h, Assets.introBand, true);
    kit::SetColourMultiplier(255, 255, 255);
  }
  if (f >= 121 && f <= 339) {
    float x = 0.0f;
    if (f < 150) {
      x = 64.0f - static_cast<float>((f - 150) * (f - 150)) / 45.0f * 32.0f;
    } else if (f < 300) {
      x = static_cast<float>(f - 150) * 0.13333334f + 64.0f;
    } else {
      x = static_cast<float>((f - 300) * (f - 300)) / 90.0f * 64.0f + 84.0f;
    }
    kit::DrawImageF(x, 320.0f, ReadySignImage(), true);
  }
  kit::SetBlend(kit::BlendOpaque, 0);
}

void DrawGaugeAndScore() {
  int g = GaugeFill(playResult.score, chart.maxScore);
  bool aboveLine = static_cast<double>(playResult.score) >=
                   ClearThreshold(playState.playClearRate, chart.maxScore);
  kit::DrawImage(780, 49, aboveLine ? Assets.gaugeAboveLine : Assets.gauge, true);
  kit::SetBlend(kit::BlendAdd, 128);
  kit::DrawImage(780, 749 - 32 * (playState.frame % 120), Assets.gaugeShine, true);
  kit::SetBlend(kit::BlendOpaque, 0);
  // Grey covers the gauge above its fill, so it fills upwards from y 749.
  kit::DrawBox(780, 49, 854, 749 - g, kit::Colour(100, 100, 100), true);
  kit::DrawImage(0, 0, Assets.playScreenFrame, true);
  DrawLegendKeys();
  float lineY = static_cast<float>(10000 - playState.playClearRate) * 700.0f / 10000.0f + 33.0f;
  kit::DrawImageF(832.0f, lineY, Assets.clearLine, true);
  std::int32_t rest = playResult.score;
  for (int d = 0; d < kScoreDigits; d++) {
    kit::DrawImage(980 - 24 * d, 606, Assets.scoreDigits[Digit(rest)], true);
    rest /= 10;
  }
}

void DrawFadeIn() {
  if (playState.frame >= kFadeInFrames) {
    // The opening is over: its last frame is no longer needed.
    FreeBurnFramesExcept(-1);
    return;
  }
  const int k = 31 - playState.frame / 2;
  // Each frame is made for its two frames of the opening and freed once they have passed.
  FreeBurnFramesExcept(k);
  kit::DrawImageStretched(0, 0, kScreenWidth, kScreenHeight, BurnFrameImage(k), true);
}
