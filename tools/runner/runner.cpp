// runner.cpp -- kestrune-run: runs the game or the editor headless on the scripted driver
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit.h"
#ifdef KESTRUNE_RUN_GAME
#include "scenes.h"
#else
#include "editor.h"
#endif

namespace {

#ifdef KESTRUNE_RUN_GAME
const char* kProgram = "game";
int RunProgram() { return KestruneMain(); }
kit::DataFolderSetup DataFolders(const std::string& given) {
  return GameDataFolders(KESTRUNE_INSTALLED_DATA, given);
}
#else
const char* kProgram = "editor";
int RunProgram() { return ScoreMakerMain(); }
// Installed, the editor runs as the menu starts it, in the user's data folder.
kit::DataFolderSetup DataFolders(const std::string& given) {
  return EditorDataFolders(KESTRUNE_INSTALLED_DATA, given, true);
}
#endif

const char* kUsage =
    R"(usage: kestrune-run game|editor [--dir FOLDER] [--frames N] [--trace FILE] SCRIPT
       kestrune-run --help | --version

Runs the program with no window on the scripted driver: input comes from SCRIPT, time is
virtual (1/60 s per frame), message boxes and questions are printed, screenshots are PNG files.

  --dir FOLDER   working folder of the program (default: the staged build folder; installed,
                 the data folder the installed program uses, made on first start)
  --frames N     stop after N frames (message steps, see below)
  --trace FILE   write the draw trace, one line per draw call:
                 "FRAME OP ARGS blend=MODE:P mul=RRGGBB"

SCRIPT has one event per line, "FRAME VERB ARGS"; '#' starts a comment:
  down KEY | up KEY | tap KEY (down in FRAME, up in FRAME+1) | hold KEY COUNT
  move X Y (draw-target pixels) | press left|right | release left|right | wheel N
  shot FILE.png (relative to the folder you run from) | quit
  close (the window's close box) | answer yes|no|cancel (how every later question is answered;
  until the first "answer", questions are answered no)
  pad-add PAD [raw] (a pad plugged in: a game controller, or raw) | pad-remove PAD
  pad-down PAD BUTTON | pad-up PAD BUTTON (a, b, dpup, leftshoulder ..., raw: button3)
  pad-axis PAD AXIS VALUE (leftx, lefttrigger ..., raw: axis2; -32768 to 32767)
  pad-hat PAD HAT centre|up|upright|right|downright|down|downleft|left|upleft (raw pads)
A down, tap, hold, pad-down, pad-axis or pad-hat may come between frames ("1203.5 down D"):
it is applied by the next frame's message step and stamped half a frame before it.
KEY: A..Z, 0..9, Escape, F1..F24, Space, Delete, Left, Right, Up, Down, LCtrl, LShift, LAlt,
RCtrl, RShift, RAlt, Enter, Tab, Back, Home, End, PageUp, PageDown, Insert, Menu, LSuper,
RSuper, Oem102 (the ISO <> key), NumPadEquals, Kana, Ro, Yen, Henkan, Muhenkan, or a scan
code of two or more digits (01 = Escape, 57 = Space).

A frame is one message step: one time the program pumps its window messages, and one 1/60 s
slice of virtual time. Frames count from 0; the events of FRAME are applied in the FRAME-th
message step. Each iteration of the program's loop makes one message step and then reads its
input, except the game's song load, which makes a second step inside its iteration after the
input was read: after each song load the frames run one ahead of the loop's iterations, and
the events of the load's second frame reach the next iteration.
A key or button that goes down and up again before the program reads the input is seen
held by that one read, so "down" and "up" in the same frame make a tap.
"shot" in FRAME saves the first picture presented after that frame's message step.
"quit" in FRAME ends the run in that message step: no iteration of the loop starts after it
(the program shuts down normally and writes its settings); so does --frames N once N message
steps have run.
At the end one line says how many frames ran and why the run stopped (quit, frames, closed,
ended).
)";

std::string Absolute(const std::string& path, const std::string& base) {
  if (path.empty() || path[0] == '/') return path;
  return base + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = KESTRUNE_DEFAULT_DIR;
  bool dirGiven = false;
  std::string tracePath;
  std::string scriptPath;
  long frames = -1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("kestrune-run %s\n", KESTRUNE_VERSION);
      return 0;
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
      dirGiven = true;
    } else if (arg == "--frames" && i + 1 < argc) {
      char* end = nullptr;
      frames = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || frames < 0) {
        std::fprintf(stderr, "kestrune-run: --frames needs a number 0 or more\n");
        return 2;
      }
    } else if (arg == "--trace" && i + 1 < argc) {
      tracePath = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && scriptPath.empty()) {
      scriptPath = arg;
    } else {
      std::fprintf(stderr, "kestrune-run: unexpected argument %s\n\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (scriptPath.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string script;
  if (!kit::ReadWholeFile(scriptPath.c_str(), &script)) {
    std::fprintf(stderr, "kestrune-run: cannot read %s\n", scriptPath.c_str());
    return 2;
  }
  kit::ScriptedOptions options;
  std::string error;
  if (!kit::ParseScript(script, &options.events, &error)) {
    std::fprintf(stderr, "kestrune-run: %s: %s\n", scriptPath.c_str(), error.c_str());
    return 2;
  }
  // Files named by the caller are relative to where the caller stands, not to the program.
  char cwd[4096] = {};
  if (!getcwd(cwd, sizeof cwd)) {
    std::fprintf(stderr, "kestrune-run: no working folder\n");
    return 2;
  }
  for (kit::ScriptEvent& e : options.events) {
    if (e.verb == kit::ScriptEvent::Shot) e.file = Absolute(e.file, cwd);
  }
  options.tracePath = Absolute(tracePath, cwd);
  options.maxFrames = frames;
  // Installed, the runner works where the installed program would; in the build, where it always
  // has.
  kit::DataFolderResult place = kit::EnterDataFolder(DataFolders(dirGiven ? dir : ""));
  if (place == kit::DataFailed) return 2;
  if (place == kit::DataUnchanged && chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "kestrune-run: cannot enter %s\n", dir.c_str());
    return 2;
  }
  kit::UseScriptedDriver(options);
  int result = RunProgram();
  std::string reason = kit::StopReason();
  if (reason.empty()) reason = "ended";
  std::printf("kestrune-run %s: %ld frames, stopped: %s\n", kProgram, kit::ScriptFramesRun(),
              reason.c_str());
  return result;
}
