// playstep.cpp -- the play scene's frame: the clock, the play window, lane sounds, drawing, the end
#include <cstdint>

#include "play/play.h"
#include "shell/shell.h"
#include "songs/songs.h"

namespace {

void EndPlay() {
  SceneCode = SceneResultInit;
  for (int i = 0; i < kLaneCount; i++) kit::StopSound(LaneSounds[i]);
  kit::StopSound(MusicHandle);
  kit::FreeSound(MusicHandle);
  MusicHandle = 0;
  if (PlayScreenshot != 0) kit::FreeImage(PlayScreenshot);
  PlayScreenshot = kit::MakeScreenImage(kScreenWidth, kScreenHeight, false);
  kit::CaptureScreen(0, 0, kScreenWidth, kScreenHeight, PlayScreenshot);
}

// Everything drawn over the background, with the clock and the window of the frame's start.
void DrawPlayFrame() {
  if (static_cast<double>(score) > ClearThreshold(playClearRate, chart.maxScore)) {
    DrawSpotlights();
  }
  comboScale += 0.1;
  if (comboScale > 1.0) comboScale = 1.0;
  DrawComboNumber();
  kit::SetBlend(kit::BlendOpaque, 0);
  DrawLane();
  kit::SetBlend(kit::BlendOpaque, 0);
  if (playFrame < kIntroFrames) DrawIntro();
  DrawGaugeAndScore();
  if (playFrame < 64) DrawFadeIn();
}

}  // namespace

double HorizonTicks(std::int32_t speed) { return 22800.000339746475 / speed; }
double PassTicks(std::int32_t speed) { return 1200.0000178813934 / speed; }

void UpdateLaneSounds() {
  for (int i = 0; i < kLaneCount; i++) {
    std::int32_t held = ButtonState[i].held;
    if (held == 1) {
      toneVolume[i] = static_cast<std::int32_t>(Settings.volume * 0.5);
    } else if (held >= 2) {
      if (toneVolume[i] > 100) toneVolume[i] -= 10;
    } else {
      toneVolume[i] -= 40;
      if (toneVolume[i] < 0) toneVolume[i] = 0;
    }
    kit::SetSoundVolume(LaneSounds[i], toneVolume[i]);
  }
}

float SamplePlayClock() {
  if (musicWaiting != 0) return -1.0f;
  return static_cast<float>(static_cast<double>(kit::GetSoundPosition(MusicHandle)) / kTickFrames);
}

void MovePlayWindow() {
  double horizon = HorizonTicks(playSpeed);
  while (horizonEnd < kMaxNotes && chart.notes[horizonEnd].time - horizon < playTime) {
    horizonEnd++;
  }
  double pass = PassTicks(playSpeed);
  int last = horizonEnd < kMaxNotes ? horizonEnd : kMaxNotes - 1;
  for (int k = firstLive; k <= last; k++) {
    Note& n = chart.notes[k];
    if (n.time + pass + n.length < playTime) {
      n.live = 0;
      while (firstLive <= k && chart.notes[firstLive].live == 0) firstLive++;
    }
  }
}

void AdvancePlay(float clockSample, void (*drawFrame)()) {
  previousTick = static_cast<std::int32_t>(playTime);
  MovePlayWindow();
  if (drawFrame != nullptr) drawFrame();
  if (playFrame > kIntroFrames) {
    playTime = clockSample;
    if (kit::IsSoundPlaying(MusicHandle) == 0) EndPlay();
  }
  if (playTime != 0.0f) JudgeInput();
  playFrame++;
  comboFlash -= 4;
}

void PlayStep() {
  DrawPlayBackground();
  if (playFrame == kIntroFrames && musicWaiting != 0) {
    kit::PlaySound(MusicHandle, kit::PlayOnce, true);
    musicWaiting = 0;
  }
  UpdateLaneSounds();
  AdvancePlay(SamplePlayClock(), DrawPlayFrame);
}
