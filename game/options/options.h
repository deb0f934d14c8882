// options.h -- the options screen reached from the select with Tab: the player's offsets, play
// keys and judgement moment, and the calibration of both offsets.
#pragma once

#include <cstdint>

#include "shell/shell.h"

//---------------------------------------------------------------- calibrate.cpp

// 120 beats a minute: a beat every 30 frames, 16 beats a calibration.
constexpr int kCalibrationBeats = 16;
constexpr int kFramesPerBeat = 30;
constexpr int kMaxCalibrationPresses = 32;
struct OffsetProposal {
  bool made = false;      // too few presses make none
  double offsetMs = 0.0;  // the mean press-to-beat distance, late positive
  double spreadMs = 0.0;  // the standard deviation of the distances kept
};
// The mean of the press-to-beat distances with the two farthest from their median dropped, and
// the spread of the rest; at least four presses are needed.
OffsetProposal ProposeOffset(const double* distancesMs, int count);
// The signed distance in ms of a press from its nearest beat, from where the press falls in a
// beat of beatFrames sample frames (any whole number, wrapped).
double DistanceFromBeat(double positionInBeat, double beatFrames, int rate);

//---------------------------------------------------------------- optionsscene.cpp

enum OptionsRow : int {
  RowAudioOffset,
  RowVisualOffset,
  RowKey1,
  RowKey5 = RowKey1 + 4,
  RowJudgement,
  RowCalibrateAudio,
  RowCalibrateVisual,
  RowLibrary,  // the first 16 songs or the whole library; labelled in text, not in the pictures
  kOptionsRows,
};
enum OptionsMode : int { ModeBrowse, ModeRebind, ModeCalibrate, ModeProposal };
// The options screen's state, reset by the set-up.
struct OptionsState {
  std::int32_t frame = 0;
  std::int32_t row = 0;
  std::int32_t mode = ModeBrowse;
  bool visual = false;                   // the calibration under way is the eye's, with flashes
  char keysBefore[kit::kKeyCount] = {};  // the keys as the frame before saw them
  std::int32_t heldFrames = 0;           // how long Left or Right has been held, for repeats
  const char* notice = "";               // a line under the rows: a refused key, a result taken
  // The calibration: frames since it began, the beat clock's last position, the presses.
  std::int32_t calibrationFrame = 0;
  double beatMoment = 0.0;  // kit::ClockSeconds() of the latest flash
  double distancesMs[kMaxCalibrationPresses] = {};
  std::int32_t presses = 0;
  OffsetProposal proposal;
};
extern OptionsState optionsState;
// The beat sound (one beat of click, looped), loaded on the first visit.
extern int BeatSound;
void OptionsInit();  // scene 22
void OptionsStep();  // scene 23
// Whether Escape belongs to the scene now (it goes back) rather than ending the program.
bool OptionsTakesEscape();
