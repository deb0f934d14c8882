// trace.cpp -- the draw trace of the scripted driver: one line per draw call, kept and/or written
#include <cstdarg>

#include "internal.h"

namespace kit {
namespace {

// Started by UseScriptedDriver, stopped at Shutdown.
struct TraceState {
  bool keep = false;
  std::FILE* file = nullptr;
  std::vector<std::string> lines;
};
TraceState trace;

}  // namespace

namespace detail {

bool TraceOn() { return trace.keep || trace.file != nullptr; }

void Trace(const char* format, ...) {
  if (!TraceOn()) return;
  char body[512] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(body, sizeof body, format, args);
  va_end(args);
  // Numbered by the script's frame; before the first message step, by the frames presented.
  long frame = ScriptFrame();
  if (frame < 0) frame = FrameCount();
  char line[560] = {};
  std::snprintf(line, sizeof line, "%ld %s", frame, body);
  if (trace.keep) trace.lines.emplace_back(line);
  if (trace.file) std::fprintf(trace.file, "%s\n", line);
}

void StartTrace(bool keep, const std::string& path) {
  StopTrace();
  trace.lines.clear();
  trace.keep = keep;
  if (!path.empty()) {
    trace.file = std::fopen(path.c_str(), "w");
    if (!trace.file) std::fprintf(stderr, "kit: cannot write the trace %s\n", path.c_str());
  }
}

void StopTrace() {
  if (trace.file) std::fclose(trace.file);
  trace.file = nullptr;
}

}  // namespace detail

const std::vector<std::string>& TraceLog() { return trace.lines; }
void ClearTrace() { trace.lines.clear(); }

}  // namespace kit
