// playstep.cpp -- the play scene's frame: the clock, the play window, lane sounds, drawing, the end
#include <cstdint>

#include "play/play.h"
#include "replay/replay.h"
#include "replay/timing.h"
#include "shell/shell.h"

void EndPlay() {
  SceneCode = playOptions.practice ? ScenePracticeInit : SceneResultInit;
  for (int i = 0; i < kLaneCount; i++) kit::StopSound(LaneSounds[i]);
  kit::StopSound(MusicHandle);
  kit::FreeSound(MusicHandle);
  MusicHandle = 0;
  if (PlayScreenshot != 0) kit::FreeImage(PlayScreenshot);
  PlayScreenshot = kit::MakeScreenImage(kScreenWidth, kScreenHeight, false);
  kit::CaptureScreen(0, 0, kScreenWidth, kScreenHeight, PlayScreenshot);
}

namespace {

// Everything drawn over the background, with the clock and the window of the frame's start.
void DrawPlayFrame() {
  if (static_cast<double>(playResult.score) >
      ClearThreshold(playState.playClearRate, chart.maxScore)) {
    DrawSpotlights();
  }
  playState.comboScale += 0.1;
  if (playState.comboScale > 1.0) playState.comboScale = 1.0;
  DrawComboNumber();
  kit::SetBlend(kit::BlendOpaque, 0);
  DrawLane();
  kit::SetBlend(kit::BlendOpaque, 0);
  if (Options.hitErrorBar) DrawHitErrorBar();
  if (playState.frame < kIntroFrames) DrawIntro();
  DrawGaugeAndScore();
  DrawPlayMarks();
  DrawFadeIn();
}

}  // namespace

double HorizonTicks(double speed) { return 22800.000339746475 / speed; }
double PassTicks(std::int32_t speed) { return 1200.0000178813934 / speed; }

void UpdateLaneSounds() {
  for (int i = 0; i < kLaneCount; i++) {
    std::int32_t held = ButtonState[i].held;
    if (held == 1) {
      playState.toneVolume[i] = static_cast<std::int32_t>(Settings.volume * 0.5);
    } else if (held >= 2) {
      if (playState.toneVolume[i] > 100) playState.toneVolume[i] -= 10;
    } else {
      playState.toneVolume[i] -= 40;
      if (playState.toneVolume[i] < 0) playState.toneVolume[i] = 0;
    }
    kit::SetSoundVolume(LaneSounds[i], playState.toneVolume[i]);
  }
}

float SamplePlayClock(long* musicFrames) {
  // Presses judged at their moment are placed back from this moment on the music.
  playState.clockMoment = kit::ClockSeconds();
  if (playState.musicWaiting != 0) return -1.0f;
  const long frames = kit::GetSoundPosition(MusicHandle);
  if (musicFrames != nullptr) *musicFrames = frames;
  return static_cast<float>(static_cast<double>(frames) / kTickFrames);
}

void MovePlayWindow() {
  std::int32_t& horizonEnd = playState.horizonEnd;
  std::int32_t& firstLive = playState.firstLive;
  const float playTime = playState.playTime;
  double horizon = HorizonTicks(LaneSpeed());
  while (horizonEnd < kMaxNotes && chart.notes[horizonEnd].time - horizon < playTime) {
    horizonEnd++;
  }
  double pass = PassTicks(playState.playSpeed);
  int last = horizonEnd < kMaxNotes ? horizonEnd : kMaxNotes - 1;
  for (int k = firstLive; k <= last; k++) {
    Note& n = chart.notes[k];
    if (n.time + pass + n.length < playTime) {
      n.live = 0;
      while (firstLive <= k && chart.notes[firstLive].live == 0) firstLive++;
    }
  }
}

float MsToTicks(int ms, int rate) {
  return static_cast<float>(static_cast<double>(ms) * rate / (1000.0 * kTickFrames));
}

void AdvancePlay(float clockSample, void (*drawFrame)()) {
  playState.previousTick = static_cast<std::int32_t>(playState.playTime);
  MovePlayWindow();
  if (drawFrame != nullptr) drawFrame();
  if (playState.frame > kIntroFrames) {
    playState.playTime = clockSample - playState.audioOffsetTicks;
    if (PlayMusicEnded()) EndPlay();
  }
  if (playState.playTime != 0.0f) {
    JudgeInput();
    bool down[kLaneCount] = {};
    for (int i = 0; i < kLaneCount; i++) down[i] = ButtonState[i].held >= 1;
    RecordTimingReleases(down, playState.playTime);
  }
  playState.frame++;
  playState.comboFlash -= 4;
}

void PlayStep() {
  DrawPlayBackground();
  const bool watching = WatchingReplay();
  if (playState.frame <= kIntroFrames && !watching) TakeIntroKeys();
  if (playState.frame == kIntroFrames && playState.musicWaiting != 0) {
    // A practice play's music starts where its count-in is.
    kit::PlaySound(MusicHandle, kit::PlayOnce, !playOptions.practice);
    playState.musicWaiting = 0;
  }
  // A watched replay's buttons are the recorded ones, the bot's included.
  if (watching) {
    TakeReplayButtons();
  } else if (playOptions.autoPlay) {
    TakeBotButtons();
  }
  UpdateLaneSounds();
  AdvancePlay(TakePlayClock(), DrawPlayFrame);
  if (playOptions.practice) StepPracticePlay();
  if (watching) StepWatchedPlay();
}
