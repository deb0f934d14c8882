// help.cpp -- the F1 panel listing every key and mouse control, in Japanese with English
#include "editor.h"
#include "kit.h"

namespace {

// The panel covers the timeline's strip and the note list.
constexpr int kPanelLeft = kTimeline.x1;
constexpr int kPanelTop = kTimeline.y1;
constexpr int kPanelBottom = kTimeline.y2 + 1;
constexpr int kKeysX = kHelpKeysX;
constexpr int kTextX = kHelpTextX;
constexpr int kFirstRowY = 44;
constexpr int kRowHeight = 15;

struct HelpLine {
  const char* keys;
  const char* text;
};

constexpr HelpLine kHelpLines[] = {
    {"F1 / Escape", "このヘルプを閉じる  Close help"},
    {"Ctrl+O  読込", "読込番号の組を読み込む  Load"},
    {"Ctrl+S  保存", "保存番号で保存する  Save"},
    {"Ctrl+Z", "元に戻す  Undo"},
    {"Ctrl+Y  Ctrl+Shift+Z", "やり直す  Redo"},
    {"Ctrl+C  Ctrl+V", "コピー / カーソル位置に貼り付け  Copy / Paste"},
    {"Ctrl+A  Ctrl+D", "すべて選択 / 選択解除  Select all / none"},
    {"Delete  /  M", "選択ノーツを削除 / 左右反転  Delete / Mirror"},
    {"Ctrl+↑↓  Ctrl+←→", "選択を 1 グリッド / 1 レーン移動  Move selection"},
    {"Space  再生  停止", "再生 / 停止  Play / Stop"},
    {"  + Shift", "曲の頭から / その場で止める  From start / Stay"},
    {"  + Ctrl", "メトロノーム付きで再生  With metronome"},
    {"先頭 Home  /  End", "カーソルを 0 / 曲の終わりへ  Cursor to 0 / End"},
    {"Ctrl+W  /  C  /  I", "波形 / スナップ色 / 密度  Wave / Snap / Density"},
    {"F5  /  B  1 2 3", "テストプレイ / 曲のテンポ検出  Test play / Tempo"},
    {"R (Shift+R)  /  N", "再生速度 100-25% / ノーツ音  Rate / Note clicks"},
    {"左ドラッグ", "置く（上へ: 長さ） / 選択を移動  Place / Move"},
    {"  + Alt  / A", "終点 / 始点をグリッドに合わせない  Off grid"},
    {"右クリック  (+Ctrl)", "近いノーツを選択（Ctrl: 加える / 外す）  Select"},
    {"Ctrl+- =  +ホイール", "ズーム 0.25-4（Ctrl+0: 1）  Zoom out / in"},
    {"Ctrl+左ドラッグ", "範囲選択（Shift で解除）  Box select"},
    {"ホイール  PgUp/PgDn", "時間（Shift: 1 ずつ） / 1 小節  Scroll / Measure"},
    {"リスト  左 / 右", "ノーツを選択 / その時間へ  Select / Go to"},
    {"シークバー", "曲の位置へ移動  Seek"},
    {"パネル  左 / 右", "値 +1 / -1（押し続けで連続）  Value up / down"},
    {"T / Shift+T  Ctrl+T", "タップ / 採用、区間追加（Shift 削除） Tap, Section"},
    {"Escape", "終了（未保存なら確認）  Quit"},
};
constexpr int kHelpLineCount = static_cast<int>(sizeof kHelpLines / sizeof kHelpLines[0]);

// Hidden at start and by every reset.
bool helpShown = false;

}  // namespace

bool HelpShown() { return helpShown; }

void HideHelp() { helpShown = false; }

void RunHelpKey() {
  if (Pressed(editorInput.keys[kit::KeyF1])) helpShown = !helpShown;
}

void MuteEditorInput() {
  for (std::int32_t& key : editorInput.keys) key = 0;
  editorInput.left = 0;
  editorInput.right = 0;
  editorInput.wheel = 0;
}

int HelpLineCount() { return kHelpLineCount; }

int HelpRowY(int line) { return kFirstRowY + line * kRowHeight; }

const char* HelpKeys(int line) {
  return line >= 0 && line < kHelpLineCount ? kHelpLines[line].keys : "";
}

const char* HelpText(int line) {
  return line >= 0 && line < kHelpLineCount ? kHelpLines[line].text : "";
}

void DrawHelpPanel() {
  if (!helpShown) return;
  kit::SetClip(0, 0, kEditorWidth, kEditorHeight);
  kit::DrawBox(kPanelLeft, kPanelTop, kHelpPanelRight, kPanelBottom, kit::Colour(10, 14, 34), true);
  kit::DrawBox(kPanelLeft, kPanelTop, kHelpPanelRight, kPanelBottom, kit::Colour(200, 168, 96),
               false);
  const unsigned gold = kit::Colour(232, 200, 120);
  const unsigned white = kit::Colour(255, 255, 255);
  kit::DrawText(kKeysX, kPanelTop + 10, "操作一覧  Controls", gold, kit::kDefaultFont);
  for (int i = 0; i < kHelpLineCount; i++) {
    const int y = HelpRowY(i);
    kit::DrawText(kKeysX, y, kHelpLines[i].keys, gold, kit::kDefaultFont);
    kit::DrawText(kTextX, y, kHelpLines[i].text, white, kit::kDefaultFont);
  }
}
