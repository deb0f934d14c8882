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
// A proposal whose presses scatter more than this is no measure of the player's machine.
constexpr double kMaxTrustedSpreadMs = 50.0;
// Pressing earlier than this before a click is taken for a press meant for the click before.
constexpr double kEarliestPlausibleMs = 100.0;
struct OffsetProposal {
  bool made = false;      // too few presses make none
  bool trusted = false;   // the spread is small enough to take it
  double offsetMs = 0.0;  // the mean press-to-beat distance, late positive
  double spreadMs = 0.0;  // the standard deviation of the distances kept
};
// The mean of the press-to-beat distances with the two farthest from their median dropped, and
// the spread of the rest; at least four presses are needed.
OffsetProposal ProposeOffset(const double* distancesMs, int count);
// The press-to-beat distances (late positive) of the presses that answer a beat, into
// latencyMs (room for kMaxCalibrationPresses); returns how many. Presses and beats are moments
// in ms on one clock, the beats in order and about evenly spaced. The distance is not folded
// into half a beat: a latency up to kMaxOffsetMs is found whole, one beat or more included.
int MeasureLatencies(const double* pressMs, int presses, const double* beatMs, int beats,
                     double* latencyMs);

//---------------------------------------------------------------- optionsscene.cpp

enum OptionsRow : int {
  RowAudioOffset,
  RowVisualOffset,
  RowKey1,
  RowKey5 = RowKey1 + 4,
  RowJudgement,
  RowHitErrorBar,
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
  char noticeText[192] = {};             // a line under the help: a refused key, a result taken
  // The calibration: frames since it began, the beats' and the presses' moments in ms (on the
  // click track's own clock for the ear, on the frame clock for the eye).
  std::int32_t calibrationFrame = 0;
  double startClock = 0.0;     // kit::ClockSeconds() when it began
  double previousClock = 0.0;  // kit::ClockSeconds() of the frame before
  double trackStart = 0.0;     // the ear's: kit::ClockSeconds() at the track's first sample
  bool clicking = false;       // the ear's click track still sounds
  bool lit = false;            // the eye's marker is lit in this frame
  double beatMs[kCalibrationBeats] = {};
  std::int32_t beats = 0;  // beats given so far
  double pressMs[kMaxCalibrationPresses] = {};
  std::int32_t presses = 0;
  double distancesMs[kMaxCalibrationPresses] = {};
  std::int32_t answered = 0;  // presses that answered a beat
  OffsetProposal proposal;
};
extern OptionsState optionsState;
// The beat sound (one beat of click, looped), loaded on the first visit.
extern int BeatSound;
void OptionsInit();  // scene 22
void OptionsStep();  // scene 23
// What a row does, said in the lower panel while it is chosen: a Japanese line, two English.
constexpr int kHelpLines = 3;
constexpr int kHelpBytes = 160;
constexpr int kHelpLeft = 104;
constexpr int kHelpRight = 940;  // the lower panel's inner edge
void OptionsRowHelp(int row, char lines[kHelpLines][kHelpBytes]);
// Whether Escape belongs to the scene now (it goes back) rather than ending the program.
bool OptionsTakesEscape();
