// optionsscene.cpp -- the options screen: offsets, play keys, judgement moment and calibration
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit.h"
#include "options/options.h"
#include "shell/pictures.h"

OptionsState optionsState;
int BeatSound = -1;

namespace {

const unsigned kWhite = kit::Colour(255, 255, 255);
const unsigned kGold = kit::Colour(236, 200, 110);
const unsigned kDim = kit::Colour(150, 160, 200);
// Laid out to the frame picture: the rows inside its upper panel, the calibration's status line
// and beat marker inside its lower one.
constexpr int kRowTop = 126;
// The rows share the panel's 400 pixels: 40 a row for the ten rows the labels picture letters.
constexpr int kRowPitch = 400 / kOptionsRows >= 40 ? 40 : 400 / kOptionsRows;
constexpr int kCursorLeft = 72;
constexpr int kLabelLeft = 96;
constexpr int kValueLeft = 560;
constexpr int kValueDrop = 6;
constexpr int kStatusLeft = 104;
constexpr int kStatusTop = 582;
constexpr int kBeatLeft = 464;
constexpr int kBeatTop = 614;
static_assert(PictureCells(kPictures[PictureOptionsLabels]) == RowLibrary, "a label a row");
static_assert(kRowTop + kOptionsRows * kRowPitch <= 526, "the rows stay inside their panel");
constexpr int kRepeatAfterFrames = 20;
// The calibration runs its 16 beats and half a beat more for a late last press.
constexpr int kCalibrationFrames = kCalibrationBeats * kFramesPerBeat + kFramesPerBeat / 2;
constexpr int kFlashFrames = 4;

bool Edge(const char now[kit::kKeyCount], int key) {
  return now[key] != 0 && optionsState.keysBefore[key] == 0;
}

void Leave() {
  WriteOptions();
  SceneCode = SceneSelectInit;
}

void ChangeOffset(int* ms, int by) {
  *ms = std::clamp(*ms + by, -kMaxOffsetMs, kMaxOffsetMs);
  OptionsToSave = true;
}

void StartCalibration(bool visual) {
  OptionsState& s = optionsState;
  s.mode = ModeCalibrate;
  s.visual = visual;
  s.calibrationFrame = 0;
  s.presses = 0;
  s.proposal = OffsetProposal{};
  s.notice = "";
  if (!visual) {
    kit::SetSoundVolume(BeatSound, Settings.volume);
    kit::PlaySound(BeatSound, kit::PlayLoop, true);
  }
}

void Browse(const char now[kit::kKeyCount]) {
  OptionsState& s = optionsState;
  if (Edge(now, kit::KeyEscape) || Edge(now, kit::KeyTab)) {
    Leave();
    return;
  }
  if (Edge(now, kit::KeyUp)) s.row = (s.row + kOptionsRows - 1) % kOptionsRows;
  if (Edge(now, kit::KeyDown)) s.row = (s.row + 1) % kOptionsRows;
  const bool left = now[kit::KeyLeft] != 0, right = now[kit::KeyRight] != 0;
  s.heldFrames = left || right ? s.heldFrames + 1 : 0;
  // One step a press, then one a frame while held.
  const bool step = s.heldFrames == 1 || s.heldFrames > kRepeatAfterFrames;
  const int by = step ? (right ? 1 : 0) - (left ? 1 : 0) : 0;
  if (s.row == RowAudioOffset && by != 0) ChangeOffset(&Options.audioOffsetMs, by);
  if (s.row == RowVisualOffset && by != 0) ChangeOffset(&Options.visualOffsetMs, by);
  const bool enter = Edge(now, kit::KeyReturn);
  if (s.row == RowJudgement && (enter || (s.heldFrames == 1 && by != 0))) {
    Options.judgeAtPress = !Options.judgeAtPress;
    OptionsToSave = true;
  }
  if (s.row == RowLibrary && (enter || (s.heldFrames == 1 && by != 0))) {
    Options.libraryAll = !Options.libraryAll;
    OptionsToSave = true;
  }
  if (!enter) return;
  if (s.row >= RowKey1 && s.row <= RowKey5) {
    s.mode = ModeRebind;
    s.notice = "新しいキーを押してください / Press the new key (Esc: keep)";
  }
  if (s.row == RowCalibrateAudio) StartCalibration(false);
  if (s.row == RowCalibrateVisual) StartCalibration(true);
}

void Rebind(const char now[kit::kKeyCount]) {
  OptionsState& s = optionsState;
  const int button = s.row - RowKey1;
  for (int key = 1; key < kit::kKeyCount; key++) {
    if (!Edge(now, key)) continue;
    s.mode = ModeBrowse;
    if (key == kit::KeyEscape) {
      s.notice = "そのまま / Kept";
      return;
    }
    if (KeyRefusedForPlay(key)) {
      s.notice = "そのキーは使えません / That key keeps its own role";
      return;
    }
    for (int b = 0; b < kButtonCount; b++) {
      if (b != button && Options.keys[b] == key) {
        s.notice = "ほかのボタンのキーです / Already bound to another button";
        return;
      }
    }
    Options.keys[button] = key;
    OptionsToSave = true;
    s.notice = "";
    return;
  }
}

// Where each press of a play button falls from its nearest beat: on the beat sound's own heard
// position for the ear, on the flashes' frames for the eye; always at the press's own moment.
void TakePresses() {
  OptionsState& s = optionsState;
  const double clock = kit::ClockSeconds();
  const long position = s.visual ? 0 : kit::GetSoundPosition(BeatSound);
  const int rate = kit::GetSoundRate(BeatSound);
  const long beatFrames = kit::GetSoundLength(BeatSound);
  for (int b = 0; b < kButtonCount; b++) {
    if (!AskButton(3 + 10 * b) || s.presses >= kMaxCalibrationPresses) continue;
    const double down = kit::KeyDownMoment(Options.keys[b]);
    const double age = down < 0.0 ? 0.0 : std::clamp(clock - down, 0.0, 0.5);
    double distance = 0.0;
    if (s.visual) {
      const double sinceFlash = clock - age - s.beatMoment;
      distance = DistanceFromBeat(sinceFlash * 1000.0, kFramesPerBeat * 1000.0 / 60.0, 1000);
    } else if (rate > 0 && beatFrames > 0) {
      distance = DistanceFromBeat(position - age * rate, static_cast<double>(beatFrames), rate);
    }
    s.distancesMs[s.presses++] = distance;
  }
}

void Calibrate(const char now[kit::kKeyCount]) {
  OptionsState& s = optionsState;
  if (Edge(now, kit::KeyEscape)) {
    kit::StopSound(BeatSound);
    s.mode = ModeBrowse;
    s.notice = "測定をやめました / Calibration stopped";
    return;
  }
  if (s.calibrationFrame % kFramesPerBeat == 0) s.beatMoment = kit::ClockSeconds();
  TakePresses();
  s.calibrationFrame++;
  if (s.calibrationFrame < kCalibrationFrames) return;
  kit::StopSound(BeatSound);
  s.proposal = ProposeOffset(s.distancesMs, s.presses);
  s.mode = s.proposal.made ? ModeProposal : ModeBrowse;
  if (!s.proposal.made) s.notice = "押した回数が足りません / Too few presses";
}

void Propose(const char now[kit::kKeyCount]) {
  OptionsState& s = optionsState;
  bool any = false;
  for (int key = 1; key < kit::kKeyCount; key++) any = any || Edge(now, key);
  if (!any) return;
  s.mode = ModeBrowse;
  if (!Edge(now, kit::KeyReturn)) {
    s.notice = "提案は使いませんでした / Proposal left";
    return;
  }
  const int ms = static_cast<int>(std::lround(s.proposal.offsetMs));
  int* field = s.visual ? &Options.visualOffsetMs : &Options.audioOffsetMs;
  *field = std::clamp(ms, -kMaxOffsetMs, kMaxOffsetMs);
  OptionsToSave = true;
  s.notice = "提案を使いました / Proposal taken";
}

// The value shown beside a row's label; the labels themselves are the pictures' cells.
void RowValue(int row, char* text, int size) {
  switch (row) {
    case RowAudioOffset:
      std::snprintf(text, size, "%+d ms", Options.audioOffsetMs);
      return;
    case RowVisualOffset:
      std::snprintf(text, size, "%+d ms", Options.visualOffsetMs);
      return;
    case RowJudgement:
      std::snprintf(text, size, "%s",
                    Options.judgeAtPress ? "押した瞬間 / the press" : "フレーム / the frame");
      return;
    case RowCalibrateAudio:
    case RowCalibrateVisual:
      std::snprintf(text, size, "Enter");
      return;
    case RowLibrary:
      std::snprintf(text, size, "%s",
                    Options.libraryAll ? "全部 / every song" : "16 曲 / the first 16");
      return;
    default:
      std::snprintf(text, size, "%s", PlayKeyName(row - RowKey1));
      return;
  }
}

void DrawRows() {
  const OptionsState& s = optionsState;
  for (int row = 0; row < kOptionsRows; row++) {
    const int y = kRowTop + row * kRowPitch;
    if (row == s.row) {
      // The cursor pulses between white and gold.
      const int pulse = static_cast<int>(std::fabs(std::sin(s.frame * 0.05)) * 90.0);
      kit::SetColourMultiplier(255, 255 - pulse / 3, 255 - pulse * 2);
      kit::DrawImage(kCursorLeft, y, Assets.optionsCursor, true);
      kit::SetColourMultiplier(255, 255, 255);
    }
    if (row < RowLibrary) {
      kit::DrawImage(kLabelLeft, y, Assets.optionsLabels[row], true);
    } else {
      kit::DrawText(kLabelLeft + 8, y + kValueDrop, "曲の一覧  Song library", kWhite,
                    Assets.font24);
    }
    char text[96] = {};
    RowValue(row, text, sizeof text);
    const bool waiting = s.mode == ModeRebind && row == s.row;
    const bool dim = row == RowCalibrateAudio || row == RowCalibrateVisual;
    kit::DrawText(kValueLeft, y + kValueDrop, waiting ? "... ?" : text,
                  row == s.row ? kGold : (dim ? kDim : kWhite), Assets.font24);
  }
}

void DrawCalibration() {
  const OptionsState& s = optionsState;
  char text[160] = {};
  if (s.mode == ModeCalibrate) {
    // The eye's test lights the marker on the beat, in silence; the ear's keeps it at rest.
    const bool flash = s.visual && s.calibrationFrame % kFramesPerBeat < kFlashFrames;
    kit::DrawImage(kBeatLeft, kBeatTop, Assets.optionsBeat[flash ? 1 : 0], true);
    std::snprintf(
        text, sizeof text, "拍に合わせてボタンを押してください  Press on each beat  %d / %d",
        std::min(s.calibrationFrame / kFramesPerBeat + 1, kCalibrationBeats), kCalibrationBeats);
    kit::DrawText(kStatusLeft, kStatusTop, text, kGold, Assets.font24);
    return;
  }
  if (s.mode == ModeProposal) {
    std::snprintf(text, sizeof text,
                  "提案 Proposed %+.1f ms  (ばらつき spread %.1f ms)  Enter: 使う take",
                  s.proposal.offsetMs, s.proposal.spreadMs);
    kit::DrawText(kStatusLeft, kStatusTop, text, kGold, Assets.font24);
    return;
  }
  kit::DrawText(kStatusLeft, kStatusTop, s.notice, kDim, Assets.font24);
}

}  // namespace

bool OptionsTakesEscape() { return SceneCode == SceneOptions; }

void OptionsInit() {
  // The preview would sound over the click track.
  if (MusicHandle != -1 && MusicHandle != 0) {
    kit::StopSound(MusicHandle);
    kit::FreeSound(MusicHandle);
    MusicHandle = 0;
  }
  if (BeatSound == -1) BeatSound = kit::LoadSound("Date/Sounds/beat.ogg", 1);
  LoadOptionsPictures();
  optionsState = OptionsState{};
  // Keys already down (the Tab that opened the screen) are not presses here.
  kit::GetKeyStates(optionsState.keysBefore);
}

void OptionsStep() {
  char now[kit::kKeyCount] = {};
  kit::GetKeyStates(now);
  switch (optionsState.mode) {
    case ModeBrowse:
      Browse(now);
      break;
    case ModeRebind:
      Rebind(now);
      break;
    case ModeCalibrate:
      Calibrate(now);
      break;
    case ModeProposal:
      Propose(now);
      break;
    default:
      break;
  }
  std::copy(now, now + kit::kKeyCount, optionsState.keysBefore);
  kit::DrawImage(0, 0, Assets.titleSky, true);
  // The frame holds the header, both panels and the key guide.
  kit::DrawImage(0, 0, Assets.optionsFrame, true);
  DrawRows();
  DrawCalibration();
  optionsState.frame++;
}
