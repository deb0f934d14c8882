// buttons.cpp -- samples the five play buttons (bound keys and pad inputs) once a frame and answers
// the button questions.
#include <algorithm>

#include "shell/shell.h"

ButtonHold ButtonState[kButtonCount];
const int ButtonKeys[kButtonCount] = {kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL};

void UpdateButtons(ButtonHold state[kButtonCount], const bool down[kButtonCount]) {
  // Every heldBefore is taken before any held changes.
  for (int b = 0; b < kButtonCount; ++b) state[b].heldBefore = state[b].held;
  for (int b = 0; b < kButtonCount; ++b) state[b].held = down[b] ? state[b].held + 1 : 0;
}

bool AskButtonOf(const ButtonHold state[kButtonCount], int query) {
  if (query == 0) {
    for (int b = 0; b < kButtonCount; ++b)
      if (state[b].held == 1) return true;
    return false;
  }
  if (query < 0 || query >= 10 * kButtonCount) return false;
  const int button = query / 10;
  const ButtonHold& s = state[button];
  switch (query % 10) {
    case ButtonShortRelease:
      return s.held == 0 && s.heldBefore >= 1 && s.heldBefore < LongPressFrames;
    case ButtonLongRelease:
      return s.held == 0 && s.heldBefore >= LongPressFrames;
    case ButtonPress:
      return s.held == 1;
    default:
      return false;
  }
}

namespace {
// kit::ClockSeconds() at the poll before the latest one: a down after it belongs to this poll.
double previousPoll = -1.0;
double latestPoll = -1.0;
}  // namespace

int PollButtons() {
  bool down[kButtonCount] = {};
  for (int b = 0; b < kButtonCount; ++b) {
    down[b] = kit::CheckKey(Options.keys[b]) == 1 ||
              (Options.pads[b] != 0 && kit::CheckPadInput(Options.pads[b]) == 1);
  }
  UpdateButtons(ButtonState, down);
  previousPoll = latestPoll;
  latestPoll = kit::ClockSeconds();
  return 0;
}

double ButtonDownMoment(int button) {
  const double key = kit::KeyDownMoment(Options.keys[button]);
  const double pad = Options.pads[button] != 0 ? kit::PadInputDownMoment(Options.pads[button]) : -1;
  // Both went down since the poll before: the press began with the earlier.
  if (key > previousPoll && pad > previousPoll) return std::min(key, pad);
  return std::max(key, pad);
}

bool AskButton(int query) { return AskButtonOf(ButtonState, query); }
