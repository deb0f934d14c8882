// optionsscene.cpp -- the options screen: offsets, play keys and pad inputs, judgement moment and
// calibration
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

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
constexpr int kValueRight = 940;  // the upper panel's inner edge
constexpr int kValueDrop = 6;
constexpr int kStatusLeft = kHelpLeft;
constexpr int kStatusTop = 584;
constexpr int kBeatLeft = 464;
constexpr int kBeatTop = 614;
// The lower panel's lines while browsing: what the chosen row does, then the latest notice.
constexpr int kHelpPitch = 30;
constexpr int kNoticeTop = kStatusTop + kHelpLines * kHelpPitch;

static_assert(PictureCells(kPictures[PictureOptionsLabels]) == RowLibrary, "a label a row");
static_assert(kRowTop + kOptionsRows * kRowPitch <= 526, "the rows stay inside their panel");
constexpr int kRepeatAfterFrames = 20;
constexpr int kCoarseStepMs = 10;  // a step with Shift held
// The calibration listens on for a second after its last beat: a press up to the longest offset
// late still answers it.
constexpr int kListenFrames = 60 * kMaxOffsetMs / 1000 + 1;
constexpr int kCalibrationFrames = (kCalibrationBeats - 1) * kFramesPerBeat + kListenFrames;
constexpr int kFlashFrames = 4;
// The click track is stopped this far into its last beat's silence, before the loop would
// sound a click more.
constexpr double kLastBeatHeard = kCalibrationBeats - 0.25;

bool Edge(const char now[kit::kKeyCount], int key) {
  return now[key] != 0 && optionsState.keysBefore[key] == 0;
}

void SetNotice(const char* text) {
  std::snprintf(optionsState.noticeText, sizeof optionsState.noticeText, "%s", text);
}

void Leave() {
  kit::StopSound(BeatSound);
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
  s.startClock = s.previousClock = kit::ClockSeconds();
  s.trackStart = s.startClock;
  s.beats = 0;
  s.presses = 0;
  s.answered = 0;
  s.lit = false;
  s.proposal = OffsetProposal{};
  SetNotice("");
  s.clicking = false;
  if (visual) return;
  const int rate = kit::GetSoundRate(BeatSound);
  const long beatFrames = kit::GetSoundLength(BeatSound);
  if (rate <= 0 || beatFrames <= 0) return;
  // The ear's beats are the clicks' places on the track itself.
  for (int k = 0; k < kCalibrationBeats; k++) s.beatMs[k] = k * 1000.0 * beatFrames / rate;
  s.beats = kCalibrationBeats;
  s.clicking = true;
  kit::SetSoundVolume(BeatSound, Settings.volume);
  kit::PlaySound(BeatSound, kit::PlayLoop, true);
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
  const bool coarse = now[kit::KeyLShift] != 0 || now[kit::KeyRShift] != 0;
  const int by = (step ? (right ? 1 : 0) - (left ? 1 : 0) : 0) * (coarse ? kCoarseStepMs : 1);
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
  if (s.row == RowHitErrorBar && (enter || (s.heldFrames == 1 && by != 0))) {
    Options.hitErrorBar = !Options.hitErrorBar;
    OptionsToSave = true;
  }
  const bool keyRow = s.row >= RowKey1 && s.row <= RowKey5;
  if (keyRow && Edge(now, kit::KeyDelete) && Options.pads[s.row - RowKey1] != 0) {
    Options.pads[s.row - RowKey1] = 0;
    OptionsToSave = true;
    SetNotice("パッドの入力を外しました / Pad input taken off");
  }
  if (!enter) return;
  if (keyRow) {
    s.mode = ModeRebind;
    SetNotice("新しいキーかパッドの入力を / Press the new key or pad input (Esc: keep)");
  }
  if (s.row == RowCalibrateAudio) StartCalibration(false);
  if (s.row == RowCalibrateVisual) StartCalibration(true);
}

// A pad input bound to the button, unless another button has it.
void RebindPad(int button, int input, const std::string& padName) {
  OptionsState& s = optionsState;
  s.mode = ModeBrowse;
  for (int b = 0; b < kButtonCount; b++) {
    if (b != button && Options.pads[b] == input) {
      SetNotice("ほかのボタンのパッド入力です / Already another button's pad input");
      return;
    }
  }
  Options.pads[button] = input;
  OptionsToSave = true;
  std::snprintf(s.noticeText, sizeof s.noticeText, "パッド Pad: %.60s %s", padName.c_str(),
                kit::PadInputName(input).c_str());
}

void Rebind(const char now[kit::kKeyCount]) {
  OptionsState& s = optionsState;
  const int button = s.row - RowKey1;
  std::string padName;
  if (const int input = kit::TakePadPress(&padName)) {
    RebindPad(button, input, padName);
    return;
  }
  for (int key = 1; key < kit::kKeyCount; key++) {
    if (!Edge(now, key)) continue;
    s.mode = ModeBrowse;
    if (key == kit::KeyEscape) {
      SetNotice("そのまま / Kept");
      return;
    }
    if (KeyRefusedForPlay(key)) {
      SetNotice(kit::KeyNameOf(key) == nullptr
                    ? "名前のないキーは使えません / That key has no name to save it by"
                    : "そのキーは使えません / That key keeps its own role");
      return;
    }
    for (int b = 0; b < kButtonCount; b++) {
      if (b != button && Options.keys[b] == key) {
        SetNotice("ほかのボタンのキーです / Already bound to another button");
        return;
      }
    }
    Options.keys[button] = key;
    OptionsToSave = true;
    SetNotice("");
    return;
  }
}

// The ear's clock is the click track's own heard position, whole loops counted from the frame
// clock; once the track has stopped, the frame clock carries it on.
void FollowClickTrack(double clock) {
  OptionsState& s = optionsState;
  if (!s.clicking) return;
  const int rate = kit::GetSoundRate(BeatSound);
  const double beatFrames = static_cast<double>(kit::GetSoundLength(BeatSound));
  const double position = static_cast<double>(kit::GetSoundPosition(BeatSound));
  const double loops =
      std::max(0.0, std::round(((clock - s.startClock) * rate - position) / beatFrames));
  const double heard = loops * beatFrames + position;
  s.trackStart = clock - heard / rate;
  if (heard >= kLastBeatHeard * beatFrames) {
    kit::StopSound(BeatSound);
    s.clicking = false;
  }
}

// Each press of a play button at its own moment, whatever judge_at says: on the click track's
// clock for the ear, on the frame clock for the eye.
void TakePresses(double clock) {
  OptionsState& s = optionsState;
  const double zero = s.visual ? s.startClock : s.trackStart;
  for (int b = 0; b < kButtonCount; b++) {
    if (!AskButton(3 + 10 * b) || s.presses >= kMaxCalibrationPresses) continue;
    const double down = ButtonDownMoment(b);
    const double age = down < 0.0 ? 0.0 : std::clamp(clock - down, 0.0, 0.5);
    s.pressMs[s.presses++] = (clock - age - zero) * 1000.0;
  }
}

void FinishCalibration() {
  OptionsState& s = optionsState;
  kit::StopSound(BeatSound);
  s.clicking = false;
  s.answered = MeasureLatencies(s.pressMs, s.presses, s.beatMs, s.beats, s.distancesMs);
  s.proposal = ProposeOffset(s.distancesMs, s.answered);
  s.mode = s.proposal.made && s.proposal.trusted ? ModeProposal : ModeBrowse;
  if (!s.proposal.made) {
    SetNotice("押した回数が足りません。もう一度 / Too few presses: try again");
  } else if (!s.proposal.trusted) {
    std::snprintf(s.noticeText, sizeof s.noticeText,
                  "ばらつき %.0f ms: 不確かです。もう一度 / Too uneven to trust: try again",
                  s.proposal.spreadMs);
  }
}

void Calibrate(const char now[kit::kKeyCount]) {
  OptionsState& s = optionsState;
  if (Edge(now, kit::KeyEscape)) {
    kit::StopSound(BeatSound);
    s.clicking = false;
    s.lit = false;
    s.mode = ModeBrowse;
    SetNotice("測定をやめました / Calibration stopped");
    return;
  }
  const double clock = kit::ClockSeconds();
  const int frame = s.calibrationFrame;
  const int beat = frame / kFramesPerBeat;
  s.lit = s.visual && beat < kCalibrationBeats && frame % kFramesPerBeat < kFlashFrames;
  // The marker lit in this frame shows the moment of the frame before, as the play draws its
  // notes with the clock of the frame before: the proposal then holds that frame too.
  if (s.visual && beat < kCalibrationBeats && frame % kFramesPerBeat == 0 && s.beats == beat) {
    s.beatMs[s.beats++] = (s.previousClock - s.startClock) * 1000.0;
  }
  FollowClickTrack(clock);
  TakePresses(clock);
  s.previousClock = clock;
  s.calibrationFrame++;
  if (s.calibrationFrame >= kCalibrationFrames) FinishCalibration();
}

void Propose(const char now[kit::kKeyCount]) {
  OptionsState& s = optionsState;
  bool any = false;
  for (int key = 1; key < kit::kKeyCount; key++) any = any || Edge(now, key);
  if (!any) return;
  s.mode = ModeBrowse;
  if (!Edge(now, kit::KeyReturn)) {
    SetNotice("提案は使いませんでした / Proposal left");
    return;
  }
  const int ms = static_cast<int>(std::lround(s.proposal.offsetMs));
  int* field = s.visual ? &Options.visualOffsetMs : &Options.audioOffsetMs;
  *field = std::clamp(ms, -kMaxOffsetMs, kMaxOffsetMs);
  OptionsToSave = true;
  SetNotice("提案を使いました / Proposal taken");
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
    case RowHitErrorBar:
      std::snprintf(text, size, "%s", Options.hitErrorBar ? "オン / on" : "オフ / off");
      return;
    case RowCalibrateAudio:
    case RowCalibrateVisual:
      std::snprintf(text, size, "Enter");
      return;
    case RowLibrary:
      std::snprintf(text, size, "%s",
                    Options.libraryAll ? "全部 / every song" : "16 曲 / the first 16");
      return;
    default: {
      const std::string pad = PlayPadName(row - RowKey1);
      std::snprintf(text, size, pad.empty() ? "%s" : "%s  +  %s", PlayKeyName(row - RowKey1),
                    pad.c_str());
      return;
    }
  }
}

void ComposeRowHelp(int row, const char* keysJa, const char* keysEn,
                    char lines[kHelpLines][kHelpBytes]) {
  // Frame judging stamps a press up to a frame after it happened, the calibrations never do.
  const char* const last = Options.judgeAtPress
                               ? "Then Enter takes the proposal, any other key leaves it."
                               : "Judged at the frame, your presses count ~8 ms later.";
  switch (row) {
    case RowAudioOffset:
      std::snprintf(lines[0], kHelpBytes,
                    "音の遅れ。＋ は音が遅れて聞こえる (Bluetooth: +150〜250)");
      std::snprintf(lines[1], kHelpBytes, "Later (+): your sound reaches you late; presses are");
      std::snprintf(lines[2], kHelpBytes, "judged that much later.  ←→ 1 ms, Shift + ←→ 10 ms");
      return;
    case RowVisualOffset:
      std::snprintf(lines[0], kHelpBytes, "画面の遅れ。＋ は画面が遅れて映る: ノーツを先に描く");
      std::snprintf(lines[1], kHelpBytes, "Later (+): your display shows frames late; the notes");
      std::snprintf(lines[2], kHelpBytes, "are drawn that much ahead.  ←→ 1 ms, Shift + ←→ 10 ms");
      return;
    case RowJudgement:
      std::snprintf(lines[0], kHelpBytes,
                    "フレーム: 押しを見たフレームで / 押した瞬間: その瞬間で");
      std::snprintf(lines[1], kHelpBytes, "the frame: a press is judged at the frame that sees it");
      std::snprintf(lines[2], kHelpBytes, "(about 8 ms late on average); the press: at its moment");
      return;
    case RowHitErrorBar:
      std::snprintf(lines[0], kHelpBytes, "判定ラインの下に押しのずれを表示 (早い: 左 / 遅い: 右)");
      std::snprintf(lines[1], kHelpBytes, "on: a bar under the judgement line shows each press,");
      std::snprintf(lines[2], kHelpBytes, "early left, late right, and their mean.  Enter, ←→");
      return;
    case RowCalibrateAudio:
      std::snprintf(lines[0], kHelpBytes, "Enter で 16 回のクリック: 鳴るたびに %s", keysJa);
      std::snprintf(lines[1], kHelpBytes, "Enter: 16 clicks; press %s on each.  Esc: stop", keysEn);
      std::snprintf(lines[2], kHelpBytes, "%s", last);
      return;
    case RowCalibrateVisual:
      std::snprintf(lines[0], kHelpBytes, "Enter で 16 回光る (無音): 光るたびに %s", keysJa);
      std::snprintf(lines[1], kHelpBytes, "Enter: 16 silent flashes; press %s on each.  Esc: stop",
                    keysEn);
      std::snprintf(lines[2], kHelpBytes, "%s", last);
      return;
    case RowLibrary:
      std::snprintf(lines[0], kHelpBytes,
                    "全部: Musics の曲とパックをすべて一覧に (検索・並び替え)");
      std::snprintf(lines[1], kHelpBytes, "every song: all song folders and packs, searched and");
      std::snprintf(lines[2], kHelpBytes, "sorted.  16: the first 16 folders.  Enter or ←→");
      return;
    default:
      std::snprintf(lines[0], kHelpBytes, "ボタン%d のキー: Enter を押してから新しいキー",
                    row - RowKey1 + 1);
      std::snprintf(lines[1], kHelpBytes, "The key of button %d: Enter, then the new key",
                    row - RowKey1 + 1);
      std::snprintf(lines[2], kHelpBytes,
                    "(Esc keeps it), or a pad input; Delete takes the pad's off");
      return;
  }
}

}  // namespace

void OptionsRowHelp(int row, char lines[kHelpLines][kHelpBytes]) {
  // The bound keys by name, or "the play keys" where their names would run past the panel.
  char keys[96] = {};
  std::snprintf(keys, sizeof keys, "%s %s %s %s %s", PlayKeyName(0), PlayKeyName(1), PlayKeyName(2),
                PlayKeyName(3), PlayKeyName(4));
  ComposeRowHelp(row, keys, keys, lines);
  for (int i = 0; i < kHelpLines; i++) {
    if (kHelpLeft + kit::GetTextWidth(lines[i], Assets.font24) > kHelpRight) {
      ComposeRowHelp(row, "プレイのキー", "a play key", lines);
      return;
    }
  }
}

namespace {

// A long key name with a long pad input beside it is lettered smaller, inside the panel.
int ValueFont(const char* text) {
  if (kValueLeft + kit::GetTextWidth(text, Assets.font24) <= kValueRight) return Assets.font24;
  if (Assets.font18 == -1) Assets.font18 = kit::CreateFont(kGameFontFace, 18, 2, 1, true);
  return Assets.font18;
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
    kit::DrawText(kValueLeft, y + kValueDrop, waiting ? "... ?" : text,
                  row == s.row ? kGold : kWhite, ValueFont(text));
  }
}

void DrawHelpLines(const char* const lines[kHelpLines]) {
  for (int i = 0; i < kHelpLines; i++) {
    kit::DrawText(kStatusLeft, kStatusTop + i * kHelpPitch, lines[i], i == 0 ? kWhite : kDim,
                  Assets.font24);
  }
}

void DrawCalibration() {
  const OptionsState& s = optionsState;
  char text[160] = {};
  if (s.mode == ModeCalibrate) {
    // The eye's test lights the marker on the beat, in silence; the ear's keeps it at rest.
    kit::DrawImage(kBeatLeft, kBeatTop, Assets.optionsBeat[s.lit ? 1 : 0], true);
    std::snprintf(
        text, sizeof text, "拍に合わせてボタンを押してください  Press on each beat  %d / %d",
        std::min(s.calibrationFrame / kFramesPerBeat + 1, kCalibrationBeats), kCalibrationBeats);
    kit::DrawText(kStatusLeft, kStatusTop, text, kGold, Assets.font24);
    kit::DrawText(kStatusLeft, kNoticeTop, "Esc: やめる / stop", kDim, Assets.font24);
    return;
  }
  if (s.mode == ModeProposal) {
    std::snprintf(text, sizeof text,
                  "提案 Proposed %+.1f ms  (ばらつき spread %.1f ms)  Enter: 使う take",
                  s.proposal.offsetMs, s.proposal.spreadMs);
    kit::DrawText(kStatusLeft, kStatusTop, text, kGold, Assets.font24);
    kit::DrawText(kStatusLeft, kStatusTop + kHelpPitch,
                  "ほかのキー: 使わない / any other key: leave it", kDim, Assets.font24);
    return;
  }
  char lines[kHelpLines][kHelpBytes] = {};
  OptionsRowHelp(s.row, lines);
  const char* const shown[kHelpLines] = {lines[0], lines[1], lines[2]};
  DrawHelpLines(shown);
  kit::DrawText(kStatusLeft, kNoticeTop, s.noticeText, kGold, Assets.font24);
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
  while (kit::TakePadPress(nullptr) != 0) {
  }
}

void OptionsStep() {
  char now[kit::kKeyCount] = {};
  kit::GetKeyStates(now);
  // Only a pad input pressed while a row waits for one binds it.
  if (optionsState.mode != ModeRebind) {
    while (kit::TakePadPress(nullptr) != 0) {
    }
  }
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
  DrawScreenLine(ScreenLineOptions);
  optionsState.frame++;
}
