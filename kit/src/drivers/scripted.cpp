// scripted.cpp -- the scripted driver: no window, input from a script, a virtual 60 Hz clock
#include <SDL2/SDL.h>

#include <algorithm>

#include "internal.h"

namespace kit {
namespace {

// Set by UseScriptedDriver; the run's script, position and outcome.
struct ScriptedState {
  bool on = false;
  ScriptedOptions options;
  size_t nextEvent = 0;
  long step = 0;  // message steps made so far
  std::string stopReason;
  std::vector<std::string> pendingShots;
  std::vector<std::string> messages;
  Answer answer = AnswerNo;
  bool answerSet = false;  // the script or a test has chosen the answer
};
ScriptedState scripted;

// A down between frames is stamped that much before the moment of the frame that applies it.
double EventMoment(const ScriptEvent& e) {
  if (e.moment < 0.0) return -1.0;
  return detail::Now() - (e.frame - e.moment) / 60.0;
}

// A pad verb as the event the live driver would hand over.
void ApplyPadEvent(const ScriptEvent& e) {
  InputEvent pad;
  pad.pad = e.a;
  pad.moment = EventMoment(e);
  switch (e.verb) {
    case ScriptEvent::PadAdd:
      pad.kind = InputEvent::PadAdded;
      pad.standard = e.b != 0;
      break;
    case ScriptEvent::PadRemove:
      pad.kind = InputEvent::PadRemoved;
      break;
    case ScriptEvent::PadDown:
    case ScriptEvent::PadUp:
      pad.kind =
          e.verb == ScriptEvent::PadDown ? InputEvent::PadButtonDown : InputEvent::PadButtonUp;
      pad.code = e.b % kPadInputIndexes;
      pad.standard = e.b / kPadInputIndexes == PadStandardButton;
      break;
    case ScriptEvent::PadAxis:
    case ScriptEvent::PadHat:
      pad.kind = e.verb == ScriptEvent::PadAxis ? InputEvent::PadAxis : InputEvent::PadHat;
      pad.code = e.b % kPadInputIndexes;
      pad.standard = e.b / kPadInputIndexes == PadStandardAxisPlus;
      pad.value = e.c;
      break;
    default:
      return;
  }
  ApplyInputEvent(pad);
}

void ApplyEvent(const ScriptEvent& e) {
  switch (e.verb) {
    case ScriptEvent::PadAdd:
    case ScriptEvent::PadRemove:
    case ScriptEvent::PadDown:
    case ScriptEvent::PadUp:
    case ScriptEvent::PadAxis:
    case ScriptEvent::PadHat:
      ApplyPadEvent(e);
      break;
    case ScriptEvent::Down:
      detail::KeyEvent(e.a, true, EventMoment(e));
      break;
    case ScriptEvent::Up:
      detail::KeyEvent(e.a, false);
      break;
    case ScriptEvent::Move:
      detail::SetMouseTarget(e.a, e.b);
      break;
    case ScriptEvent::Press:
      detail::MouseButtonEvent(e.a, true);
      break;
    case ScriptEvent::Release:
      detail::MouseButtonEvent(e.a, false);
      break;
    case ScriptEvent::Wheel:
      detail::AddWheel(e.a);
      break;
    case ScriptEvent::Shot:
      scripted.pendingShots.push_back(e.file);
      break;
    case ScriptEvent::Quit:
      scripted.stopReason = "quit";
      break;
    case ScriptEvent::SetAnswer:
      scripted.answer = static_cast<Answer>(e.a);
      scripted.answerSet = true;
      break;
    case ScriptEvent::Close:
      if (!detail::CloseHeldForProgram()) scripted.stopReason = "closed";
      break;
  }
}

}  // namespace

namespace detail {

bool Scripted() { return scripted.on; }

bool DrawingSkipped() { return scripted.on && scripted.options.skipDrawing; }

long ScriptFrame() { return scripted.step - 1; }

bool ScriptedCreateWindow(int w, int h) {
  SDL_Window* window = SDL_CreateWindow("kit", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return false;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    SDL_DestroyWindow(window);
    return false;
  }
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(0);
  return true;
}

int ScriptedProcessMessages() {
  BeginInputStep();
  if (!scripted.stopReason.empty()) return 1;
  long frame = scripted.step;
  if (scripted.options.maxFrames >= 0 && frame >= scripted.options.maxFrames) {
    scripted.stopReason = "frames";
    return 1;
  }
  const std::vector<ScriptEvent>& events = scripted.options.events;
  while (scripted.nextEvent < events.size() && events[scripted.nextEvent].frame <= frame) {
    ApplyEvent(events[scripted.nextEvent++]);
    if (!scripted.stopReason.empty()) return 1;
  }
  ++scripted.step;
  return 0;
}

void ScriptedPresent() {
  AdvanceSoundFrame();
  for (const std::string& file : scripted.pendingShots) {
    if (!SaveScreenshot(file.c_str())) std::fprintf(stderr, "kit: cannot write %s\n", file.c_str());
  }
  scripted.pendingShots.clear();
}

void ScriptedRecordMessage(const std::string& textUtf8, const std::string& captionUtf8) {
  std::string line = captionUtf8 + ": " + textUtf8;
  scripted.messages.push_back(line);
  std::printf("message box: %s\n", line.c_str());
  std::fflush(stdout);
}

Answer ScriptedAnswerQuestion(const std::string& textUtf8, const std::string& captionUtf8,
                              Answer unanswered) {
  static const char* const kAnswerNames[3] = {"yes", "no", "cancel"};
  const Answer answer = scripted.answerSet ? scripted.answer : unanswered;
  std::string line = captionUtf8 + ": " + textUtf8 + " -> " + kAnswerNames[answer];
  scripted.messages.push_back(line);
  std::printf("message box: %s\n", line.c_str());
  std::fflush(stdout);
  return answer;
}

void ScriptedShutdown() { StopTrace(); }

}  // namespace detail

namespace {
// By frame, and within a frame in the order the events happened: downs between frames first.
void SortEvents(std::vector<ScriptEvent>::iterator from, std::vector<ScriptEvent>::iterator to) {
  auto when = [](const ScriptEvent& e) { return e.moment >= 0.0 ? e.moment : e.frame; };
  std::stable_sort(from, to, [&](const ScriptEvent& a, const ScriptEvent& b) {
    return a.frame != b.frame ? a.frame < b.frame : when(a) < when(b);
  });
}
}  // namespace

void UseScriptedDriver(const ScriptedOptions& options) {
  scripted = ScriptedState{};
  scripted.on = true;
  scripted.options = options;
  SortEvents(scripted.options.events.begin(), scripted.options.events.end());
  detail::ClearInput();
  detail::StartTrace(options.trace, options.tracePath);
}

bool IsScripted() { return scripted.on; }
std::string StopReason() { return scripted.stopReason; }
long ScriptFramesRun() { return scripted.step; }
void ScriptSetKey(int scanCode, bool down) { detail::SetKeyState(scanCode, down); }
void ScriptKeyDownBefore(int scanCode, double frames) {
  detail::KeyEvent(scanCode, true, detail::Now() - frames / 60.0);
}
void ScriptQueue(const std::vector<ScriptEvent>& events) {
  std::vector<ScriptEvent>& all = scripted.options.events;
  all.insert(all.end(), events.begin(), events.end());
  // Only the events still to come are put in order again.
  SortEvents(all.begin() + static_cast<long>(scripted.nextEvent), all.end());
}
void ScriptSetMouse(int x, int y) { detail::SetMouseTarget(x, y); }
void ScriptSetMouseButton(int button, bool down) { detail::SetMouseButton(button, down); }
void ScriptAddWheel(int notches) { detail::AddWheel(notches); }
void ScriptSetAnswer(Answer answer) {
  if (answer == AnswerYes || answer == AnswerNo || answer == AnswerCancel) {
    scripted.answer = answer;
    scripted.answerSet = true;
  }
}
void ScriptRequestClose() {
  ScriptEvent close;
  close.verb = ScriptEvent::Close;
  ApplyEvent(close);
}
const std::vector<std::string>& RecordedMessages() { return scripted.messages; }

}  // namespace kit
