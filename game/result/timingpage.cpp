// timingpage.cpp -- the result's timing page (Tab on the complete result): every note's distance
// against the song's time, a histogram over the grade windows, the figures, and the audio offset
// the play suggests
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit.h"
#include "play/play.h"
#include "replay/replay.h"
#include "replay/timing.h"
#include "result/result.h"
#include "shell/shell.h"

TimingPage timingPage;

namespace {

constexpr int kGraphLeft = 80, kGraphRight = 944, kGraphTop = 70, kGraphBottom = 330;
constexpr int kHistLeft = 80, kHistRight = 500, kHistTop = 390, kHistBottom = 640;
constexpr int kFiguresLeft = 540, kFiguresTop = 384, kFigurePitch = 30;
constexpr int kMarkSize = 2;  // half a hit's dot
// The grade colours, best first, as the play's hit-error bar draws them.
const unsigned kGradeColour[4] = {kit::Colour(255, 214, 90), kit::Colour(110, 220, 120),
                                  kit::Colour(90, 170, 255), kit::Colour(200, 110, 210)};
const unsigned kWhite = kit::Colour(255, 255, 255);
const unsigned kMissColour = kit::Colour(255, 60, 60);

double MsPerTick() { return 1000.0 / playState.ticksPerSecond; }
double ReachMs() { return kJudgeWindows[3].below * MsPerTick(); }

bool TabDown() { return kit::CheckKey(kit::KeyTab) == 1; }
bool EnterDown() { return kit::CheckKey(kit::KeyReturn) == 1; }

void DrawWindows(int left, int right, int top, int bottom, bool across) {
  // Widest first, the narrower ones over its middle; across: the windows run along y.
  kit::SetBlend(kit::BlendAlpha, 60);
  for (int g = 3; g >= 0; g--) {
    const double reach = kJudgeWindows[g].below * MsPerTick();
    if (across) {
      kit::DrawBox(left, TimingGraphY(reach), right, TimingGraphY(-reach), kGradeColour[g], true);
    } else {
      kit::DrawBox(TimingHistogramX(-reach), top, TimingHistogramX(reach), bottom, kGradeColour[g],
                   true);
    }
  }
  kit::SetBlend(kit::BlendOpaque, 0);
}

void DrawGraph() {
  DrawWindows(kGraphLeft, kGraphRight, kGraphTop, kGraphBottom, true);
  kit::DrawBox(kGraphLeft, kGraphTop, kGraphRight, kGraphBottom, kWhite, false);
  kit::DrawBox(kGraphLeft, TimingGraphY(0), kGraphRight, TimingGraphY(0) + 1, kWhite, true);
  const TimingPlay& p = timingPage.play;
  for (const TimingEvent& e : p.events) {
    const int x = TimingGraphX(e.songMs, timingPage.lastMs);
    if (e.kind == kTimingMiss) {
      kit::DrawBox(x, kGraphTop, x + 1, kGraphBottom, kMissColour, true);
    } else if (e.kind == kTimingHit) {
      const int y = TimingGraphY(e.distanceMs);
      kit::DrawBox(x - kMarkSize, y - kMarkSize, x + kMarkSize, y + kMarkSize,
                   kGradeColour[std::clamp<int>(e.grade, 0, 3)], true);
    }
  }
  kit::DrawText(kGraphLeft, kGraphTop - 34, "タイミング / every note: early below, late above",
                kWhite, Assets.font24);
}

void DrawHistogram() {
  DrawWindows(kHistLeft, kHistRight, kHistTop, kHistBottom, false);
  kit::DrawBox(kHistLeft, kHistTop, kHistRight, kHistBottom, kWhite, false);
  int bins[kTimingHistogramBins] = {};
  int most = 1;
  for (const TimingEvent& e : timingPage.play.events) {
    if (e.kind != kTimingHit) continue;
    const int b = TimingHistogramBin(e.distanceMs);
    most = std::max(most, ++bins[b]);
  }
  const int width = (kHistRight - kHistLeft) / kTimingHistogramBins;
  for (int b = 0; b < kTimingHistogramBins; b++) {
    if (bins[b] == 0) continue;
    const int x = kHistLeft + b * width;
    const int h = (kHistBottom - kHistTop - 4) * bins[b] / most;
    kit::DrawBox(x + 1, kHistBottom - h, x + width, kHistBottom, kWhite, true);
  }
}

void DrawFigures() {
  const TimingSummary& s = timingPage.summary;
  char line[160];
  int y = kFiguresTop;
  auto say = [&](unsigned colour) {
    kit::DrawText(kFiguresLeft, y, line, colour, Assets.font24);
    y += kFigurePitch;
  };
  std::snprintf(line, sizeof line, "押し presses %d  見逃し misses %d", s.presses, s.misses);
  say(kWhite);
  std::snprintf(line, sizeof line, "平均 mean %+.1f ms  SD %.1f ms", s.meanMs, s.sdMs);
  say(kWhite);
  std::snprintf(line, sizeof line, "早い early %d  遅い late %d", s.early, s.late);
  say(kWhite);
  for (int lane = 0; lane < kChartLanes; lane++) {
    if (s.laneCount[lane] == 0) {
      std::snprintf(line, sizeof line, "%s: -", PlayKeyName(lane));
    } else {
      std::snprintf(line, sizeof line, "%s: %+.1f ms (%d)", PlayKeyName(lane), s.laneMeanMs[lane],
                    s.laneCount[lane]);
    }
    say(kGradeColour[0]);
  }
  if (timingPage.taken) {
    std::snprintf(line, sizeof line, "audio offset now %+d ms", Options.audioOffsetMs);
    say(kGradeColour[1]);
    std::snprintf(line, sizeof line, "音声オフセットを設定しました");
    say(kGradeColour[1]);
  } else if (s.proposes) {
    std::snprintf(line, sizeof line, "set the audio offset by %+d ms", s.proposedMs);
    say(kGradeColour[1]);
    std::snprintf(line, sizeof line, "Enter: 設定する / take it");
    say(kGradeColour[1]);
  }
  y = kHistBottom + 40;
  std::snprintf(line, sizeof line, "Tab: 戻る / back");
  kit::DrawText(kHistLeft, y, line, kWhite, Assets.font24);
}

}  // namespace

TimingSummary SummarizeTiming(const TimingPlay& play) {
  TimingSummary s;
  double sum = 0, squares = 0;
  double laneSum[kChartLanes] = {};
  for (const TimingEvent& e : play.events) {
    if (e.kind == kTimingMiss) s.misses++;
    if (e.kind != kTimingHit) continue;
    s.presses++;
    sum += e.distanceMs;
    squares += static_cast<double>(e.distanceMs) * e.distanceMs;
    if (e.distanceMs < 0) s.early++;
    if (e.distanceMs > 0) s.late++;
    if (e.lane >= 1 && e.lane <= kChartLanes) {
      laneSum[e.lane - 1] += e.distanceMs;
      s.laneCount[e.lane - 1]++;
    }
  }
  if (s.presses == 0) return s;
  s.meanMs = sum / s.presses;
  s.sdMs = std::sqrt(std::max(0.0, squares / s.presses - s.meanMs * s.meanMs));
  for (int lane = 0; lane < kChartLanes; lane++) {
    if (s.laneCount[lane] > 0) s.laneMeanMs[lane] = laneSum[lane] / s.laneCount[lane];
  }
  s.proposedMs = static_cast<int>(std::lround(s.meanMs));
  s.proposes = std::fabs(s.meanMs) > kProposalLeastMeanMs && s.presses >= kProposalLeastPresses &&
               s.proposedMs != 0;
  return s;
}

int TimingGraphX(double songMs, double lastMs) {
  const double span = std::max(lastMs, 1.0);
  const double f = std::clamp(songMs / span, 0.0, 1.0);
  return kGraphLeft + static_cast<int>(std::lround(f * (kGraphRight - kGraphLeft)));
}

int TimingGraphY(double distanceMs) {
  const double reach = ReachMs();
  const double f = std::clamp(distanceMs / reach, -1.0, 1.0);
  const int middle = (kGraphTop + kGraphBottom) / 2;
  return middle - static_cast<int>(std::lround(f * (kGraphBottom - kGraphTop) / 2));
}

int TimingHistogramBin(double distanceMs) {
  const double reach = ReachMs();
  const double f = (distanceMs + reach) / (2 * reach);
  return std::clamp(static_cast<int>(std::floor(f * kTimingHistogramBins)), 0,
                    kTimingHistogramBins - 1);
}

int TimingHistogramX(double distanceMs) {
  const double reach = ReachMs();
  const double f = std::clamp((distanceMs + reach) / (2 * reach), 0.0, 1.0);
  const int width = (kHistRight - kHistLeft) / kTimingHistogramBins * kTimingHistogramBins;
  return kHistLeft + static_cast<int>(std::lround(f * width));
}

bool TimingPageOpens(bool complete) {
  if (timingPage.open) return false;
  const bool tab = TabDown();
  const bool opens = complete && tab && !timingPage.tabWasDown;
  timingPage.tabWasDown = tab;
  if (!opens) return false;
  timingPage.open = true;
  timingPage.enterWasDown = EnterDown();
  timingPage.play = CurrentTimingPlay(0);
  timingPage.summary = SummarizeTiming(timingPage.play);
  // A watched replay's offsets were another play's: nothing is proposed from it.
  if (WatchingReplay()) timingPage.summary.proposes = false;
  timingPage.lastMs = 1.0;
  for (const TimingEvent& e : timingPage.play.events) {
    timingPage.lastMs = std::max(timingPage.lastMs, static_cast<double>(e.songMs));
  }
  return true;
}

void TimingPageStep() {
  kit::DrawImage(0, 0, Assets.titleSky, true);
  kit::SetBlend(kit::BlendAlpha, 190);
  kit::DrawBox(0, 0, kScreenWidth, kScreenHeight, kit::Colour(8, 10, 30), true);
  kit::SetBlend(kit::BlendOpaque, 0);
  DrawGraph();
  DrawHistogram();
  DrawFigures();

  const bool enter = EnterDown();
  if (enter && !timingPage.enterWasDown && timingPage.summary.proposes && !timingPage.taken) {
    Options.audioOffsetMs = std::clamp(Options.audioOffsetMs + timingPage.summary.proposedMs,
                                       -kMaxOffsetMs, kMaxOffsetMs);
    OptionsToSave = true;
    WriteOptions();
    timingPage.taken = true;
  }
  timingPage.enterWasDown = enter;
  const bool tab = TabDown();
  if (tab && !timingPage.tabWasDown) timingPage.open = false;
  timingPage.tabWasDown = tab;
}
