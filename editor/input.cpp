// input.cpp -- samples keyboard and mouse once a frame into hold counters
#include "editor.h"
#include "kit.h"

EditorInput editorInput;

void StepHoldCounter(std::int32_t* counter, bool held) {
  if (!held) {
    *counter = 0;
    return;
  }
  // A key held for years stays "held" rather than wrapping round to pressed again.
  if (*counter < kLargestValue) *counter += 1;
}

int PollEditorInput() {
  char states[kScanCodes] = {};
  kit::GetKeyStates(states);
  for (int code = 0; code < kScanCodes; code++) {
    StepHoldCounter(&editorInput.keys[code], states[code] != 0);
  }
  int x = 0;
  int y = 0;
  kit::GetMousePoint(&x, &y);
  editorInput.pointerX = x;
  editorInput.pointerY = y;
  StepHoldCounter(&editorInput.left, (kit::GetMouseButtons() & kit::MouseLeft) != 0);
  StepHoldCounter(&editorInput.right, (kit::GetMouseButtons() & kit::MouseRight) != 0);
  editorInput.wheel = kit::TakeWheel();
  return 0;
}

bool CtrlHeld() { return Held(editorInput.keys[kScanLCtrl]); }
bool ShiftHeld() { return Held(editorInput.keys[kScanLShift]); }
bool AltHeld() { return Held(editorInput.keys[kScanLAlt]); }

bool PointerIn(int x1, int y1, int x2, int y2) {
  return editorInput.pointerX >= x1 && editorInput.pointerX <= x2 && editorInput.pointerY >= y1 &&
         editorInput.pointerY <= y2;
}

bool PointerIn(const EditorRect& r) { return PointerIn(r.x1, r.y1, r.x2, r.y2); }
