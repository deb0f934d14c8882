// cli.cpp -- kestrune-song's command line: the commands, their options and the usage text
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert.h"
#include "song.h"

namespace songtool {
namespace {

const char* kUsage = R"(usage: kestrune-song COMMAND ...
       kestrune-song --help | --version

  new FOLDER --music FILE [--title T] [--composer C] [--bpm N] [--offset N]
      [--preview-start SECONDS] [--preview-length SECONDS] [--credit IMAGE.png] [--game DIR]
    Makes Musics/FOLDER under the game folder DIR: Setting.txt, music.ogg (an Ogg Vorbis file
    at 44100 Hz is copied as it is; other rates and WAV, FLAC and other sound files are
    resampled to 44100 Hz and encoded), intro.ogg (the preview: 15 s from a third of the way in,
    faded in and out) and credit.png (400 x 68, from the image or a plate with the title). No
    level is made yet. Without --bpm the tempo is estimated from the music. --offset is the chart
    offset in ticks that the game adds to every note time (default 0).

  edit FOLDER LEVEL [--editor DIR] [--number N] [--game DIR]
    Sets up KestruneScoreMaker's folder DIR for charting level LEVEL (1 to 4) of the song:
    musicN.ogg, configN.txt (the song's tempo as the grid, its measures found in the music) and
    LevelN.txt (the song's levelLEVEL.txt, or empty). Prints N, the number to load.

  import FOLDER LEVEL [--editor DIR] [--number N] [--star S] [--speed V] [--clear C] [--game DIR]
    Copies the editor's LevelN.txt into the song as levelLEVEL.txt (the old one is kept as
    levelLEVEL.txt.bak) and sets the level's Star, Speed and Clear values in Setting.txt when
    given (Clear in hundredths of a percent: 7000 = 70 %). Without --number, N is the editor set
    that holds the song's music.

  convert SOURCE [--game DIR] [--folder NAME] [--lanes 1245] [--keys N=LANES] [--scratch LANE]
      [--charts 1,3,...] [--no-play]
    Makes Musics/NAME from the charts of another game: an .osz, an .osu file or osu! song folder,
    an .sm or .ssc file or its folder, a .bms/.bme/.bml/.bmson file or a folder of them, or a
    folder of such songs (converted one after another). Up to four charts become level1..4;
    the folder gets tempo.txt (the tempo map) beside the levels. The report names the charts,
    the lanes, every note left out and why, then check's report of the result. --lanes: the
    lanes of a 4-column chart (default 1245: D F K L); --keys 7=1233455: folds a chart of 7
    columns onto lanes (0 leaves a column out); --scratch: the lane of the BMS scratch (default
    none); --charts: the chart numbers of the report to take, in level order.

  replay FILE [--game DIR]
    Plays a replay file (a game's Musics/SONG/replayN-NNNNNN.txt) headless through the game's
    own play code, as the game watches it, and prints its options, the score and grades it
    keeps and those the play reached, and the play's timing (presses, misses, mean and spread
    of the distances, early and late, each lane's mean). The song is the folder the file lies
    in, or the one the replay names under DIR's Musics/. Exit status 0 when the play reaches
    the stored score and grades exactly; 1 when it does not, or the file is damaged, or the
    chart, the song's offset or speed or the music's rate changed since.

  check PATH [--json] [--no-play]
    Checks a song folder, a Musics folder or a game folder (one holding Musics/): every level
    as the game reads it, then played headless by a perfect bot through the game's own play
    code (--no-play skips the play). Problems are printed as FILE:LINE: message [kind].

The game folder (--game) is the working folder beside a game built from source, and the game's
data folder ($XDG_DATA_HOME/kestrune, ~/.local/share/kestrune) for the installed tool; the
editor folder (--editor) must be given beside a build, and is the installed editor's data
folder (~/.local/share/kestrune-scoremaker) for the installed tool. Options may be written
--name VALUE or --name=VALUE, before or after the other arguments; after "--" every argument
is taken as it stands.

Exit status: 0 nothing is wrong; 1 something is wrong (a problem found, or input refused with
nothing changed); 2 a path cannot be read or the command line is wrong.
)";

int Usage(const std::string& message) {
  std::fprintf(stderr, "kestrune-song: %s\n\n%s", message.c_str(), kUsage);
  return kExitUnreadable;
}

bool ParseInt(const std::string& text, long low, long high, int* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ParseSeconds(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !(v >= 0) || v > 36000) return false;
  *out = v;
  return true;
}

// The arguments after the command: positionals in order, options by name (the last one given
// counts).
struct Args {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;
};

// Parses argv[first..] with getopt_long: "--name VALUE", "--name=VALUE", flags, and "--" before
// positionals that begin with a dash. Options may stand before or after the positionals.
bool SplitArgs(int argc, char** argv, int first, const std::vector<std::string>& valued,
               const std::vector<std::string>& flags, Args* out, std::string* error) {
  std::vector<option> table;
  std::vector<std::string> names;
  for (const std::string& v : valued) names.push_back(v);
  for (const std::string& f : flags) names.push_back(f);
  for (std::size_t i = 0; i < names.size(); i++) {
    bool hasValue = i < valued.size();
    table.push_back(option{names[i].c_str(), hasValue ? required_argument : no_argument, nullptr,
                           static_cast<int>(i) + 1});
  }
  table.push_back(option{nullptr, 0, nullptr, 0});
  // getopt_long sees the command as its program name; its own messages are replaced by ours.
  std::vector<char*> rest(argv + first - 1, argv + argc);
  rest.push_back(nullptr);
  const int count = static_cast<int>(rest.size()) - 1;
  optind = 0;
  opterr = 0;
  int code = 0;
  while ((code = getopt_long(count, rest.data(), ":", table.data(), nullptr)) != -1) {
    const char* seen = rest[optind - 1];
    if (code == '?') {
      *error = std::string("unknown option ") + seen;
      return false;
    }
    if (code == ':') {
      std::string name = seen;
      *error = name.substr(0, name.find('=')) + " needs a value";
      return false;
    }
    const std::string& name = names[static_cast<std::size_t>(code - 1)];
    out->options.emplace_back("--" + name, optarg != nullptr ? optarg : "");
  }
  for (int i = optind; i < count; i++) out->positional.push_back(rest[i]);
  return true;
}

const std::string* Option(const Args& args, const char* name) {
  const std::string* found = nullptr;
  for (const auto& [key, value] : args.options) {
    if (key == name) found = &value;
  }
  return found;
}

bool HasFlag(const Args& args, const char* name) { return Option(args, name) != nullptr; }

// An integer option within bounds; false with a message when it is given badly.
bool IntOption(const Args& args, const char* name, long low, long high, int* out,
               std::string* error) {
  const std::string* v = Option(args, name);
  if (v == nullptr) return true;
  if (!ParseInt(*v, low, high, out)) {
    *error = std::string(name) + " needs a whole number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", not \"" + *v + "\"";
    return false;
  }
  return true;
}

// A folder option: empty is refused, for it would name the working folder unseen.
bool FolderOption(const Args& args, const char* name, std::string* out, std::string* error) {
  const std::string* v = Option(args, name);
  if (v == nullptr) return true;
  if (v->empty()) {
    *error = std::string(name) + " needs a folder";
    return false;
  }
  *out = *v;
  return true;
}

// The game folder when --game is not given: the working folder beside a game built here, the
// game's own data folder when installed (made, with the demo songs, as the game's first start
// makes it).
bool DefaultGame(std::string* game, std::string* error) {
  std::string why;
  if (!DefaultGameFolder(ProgramFolderOfTool(), game, &why)) {
    *error = why + " (give --game DIR)";
    return false;
  }
  return true;
}

int RunNew(int argc, char** argv) {
  Args args;
  std::string error;
  if (!SplitArgs(argc, argv, 2,
                 {"music", "title", "composer", "bpm", "offset", "preview-start", "preview-length",
                  "credit", "game"},
                 {}, &args, &error)) {
    return Usage(error);
  }
  if (args.positional.size() != 1) return Usage("new takes one FOLDER");
  NewOptions o;
  o.folder = args.positional[0];
  if (const std::string* v = Option(args, "--music")) o.music = *v;
  if (o.music.empty()) return Usage("new needs --music FILE");
  if (const std::string* v = Option(args, "--title")) {
    o.title = *v;
    o.hasTitle = true;
  }
  if (const std::string* v = Option(args, "--composer")) o.composer = *v;
  if (const std::string* v = Option(args, "--credit")) o.credit = *v;
  if (!FolderOption(args, "--game", &o.game, &error)) return Usage(error);
  if (!IntOption(args, "--bpm", 1, 999, &o.bpm, &error) ||
      !IntOption(args, "--offset", 0, 2147483647L, &o.offset, &error)) {
    return Usage(error);
  }
  if (const std::string* v = Option(args, "--preview-start")) {
    if (!ParseSeconds(*v, &o.previewStart))
      return Usage("--preview-start needs seconds, 0 or more");
  }
  if (const std::string* v = Option(args, "--preview-length")) {
    if (!ParseSeconds(*v, &o.previewLength) || o.previewLength < 1) {
      return Usage("--preview-length needs seconds, 1 or more");
    }
  }
  if (Option(args, "--game") == nullptr && !DefaultGame(&o.game, &error)) {
    std::fprintf(stderr, "kestrune-song: %s\n", error.c_str());
    return kExitUnreadable;
  }
  return NewSong(o);
}

bool ParseLevel(const std::string& text, int* level) { return ParseInt(text, 1, kLevels, level); }

// The folders of edit and import: given, or the installed programs' data folders.
bool EditFolders(const Args& args, std::string* game, std::string* editor, std::string* error) {
  if (!FolderOption(args, "--game", game, error) ||
      !FolderOption(args, "--editor", editor, error)) {
    return false;
  }
  if (Option(args, "--game") == nullptr && !DefaultGame(game, error)) return false;
  if (Option(args, "--editor") == nullptr) {
    std::string why;
    if (!DefaultEditorFolder(ProgramFolderOfTool(), editor, &why)) {
      *error = why + " (give --editor DIR)";
      return false;
    }
  }
  return true;
}

int RunEdit(int argc, char** argv) {
  Args args;
  std::string error;
  if (!SplitArgs(argc, argv, 2, {"editor", "number", "game"}, {}, &args, &error)) {
    return Usage(error);
  }
  EditOptions o;
  if (args.positional.size() != 2) return Usage("edit takes FOLDER and LEVEL");
  o.folder = args.positional[0];
  if (!ParseLevel(args.positional[1], &o.level)) return Usage("LEVEL is 1, 2, 3 or 4");
  if (!IntOption(args, "--number", 0, 99999, &o.number, &error)) return Usage(error);
  if (!EditFolders(args, &o.game, &o.editor, &error)) return Usage(error);
  return SetUpEditor(o);
}

int RunImport(int argc, char** argv) {
  Args args;
  std::string error;
  if (!SplitArgs(argc, argv, 2, {"editor", "number", "star", "speed", "clear", "game"}, {}, &args,
                 &error)) {
    return Usage(error);
  }
  ImportOptions o;
  if (args.positional.size() != 2) return Usage("import takes FOLDER and LEVEL");
  o.folder = args.positional[0];
  if (!ParseLevel(args.positional[1], &o.level)) return Usage("LEVEL is 1, 2, 3 or 4");
  if (!IntOption(args, "--number", 0, 99999, &o.number, &error) ||
      !IntOption(args, "--star", 0, 10, &o.star, &error) ||
      !IntOption(args, "--speed", 1, 10000, &o.speed, &error) ||
      !IntOption(args, "--clear", 0, 10000, &o.clear, &error)) {
    return Usage(error);
  }
  if (!EditFolders(args, &o.game, &o.editor, &error)) return Usage(error);
  return ImportLevel(o);
}

int RunCheck(int argc, char** argv) {
  Args args;
  std::string error;
  if (!SplitArgs(argc, argv, 2, {}, {"json", "no-play"}, &args, &error)) return Usage(error);
  if (args.positional.size() != 1) return Usage("check takes one PATH");
  return CheckCommand(args.positional[0], HasFlag(args, "--json"), !HasFlag(args, "--no-play"));
}

// "7=1233455": the lanes of the columns of a 7-column chart.
int RunReplay(int argc, char** argv) {
  Args args;
  std::string error;
  if (!SplitArgs(argc, argv, 2, {"game"}, {}, &args, &error)) return Usage(error);
  if (args.positional.size() != 1) return Usage("replay takes one FILE");
  std::string game;
  if (!FolderOption(args, "--game", &game, &error)) return Usage(error);
  return ReplayCommand(args.positional[0], game, Option(args, "--game") != nullptr);
}

bool ParseKeyMap(const std::string& text, ConvertOptions* o) {
  std::size_t eq = text.find('=');
  int columns = 0;
  if (eq == std::string::npos || !ParseInt(text.substr(0, eq), 1, 18, &columns)) return false;
  std::string lanes = text.substr(eq + 1);
  if (static_cast<int>(lanes.size()) != columns) return false;
  std::vector<int> map;
  for (char c : lanes) {
    if (c < '0' || c > '5') return false;
    map.push_back(c - '0');
  }
  o->keyMaps[columns] = map;
  return true;
}

bool ParseChartList(const std::string& text, std::vector<int>* charts) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    int n = 0;
    if (!ParseInt(text.substr(pos, comma - pos), 1, 9999, &n)) return false;
    charts->push_back(n);
    pos = comma + 1;
  }
  return !charts->empty() && charts->size() <= static_cast<std::size_t>(kLevels);
}

int RunConvert(int argc, char** argv) {
  Args args;
  std::string error;
  if (!SplitArgs(argc, argv, 2, {"game", "folder", "lanes", "keys", "scratch", "charts"},
                 {"no-play"}, &args, &error)) {
    return Usage(error);
  }
  if (args.positional.size() != 1) return Usage("convert takes one SOURCE");
  ConvertOptions o;
  if (!FolderOption(args, "--game", &o.game, &error)) return Usage(error);
  if (const std::string* v = Option(args, "--folder")) o.folder = *v;
  if (const std::string* v = Option(args, "--lanes")) {
    bool ok = v->size() == 4;
    for (int i = 0; ok && i < 4; i++) {
      o.fourLanes[i] = (*v)[i] - '0';
      ok = o.fourLanes[i] >= 1 && o.fourLanes[i] <= kPlayLanes &&
           (i == 0 || o.fourLanes[i] > o.fourLanes[i - 1]);
    }
    if (!ok) return Usage("--lanes needs four lanes from 1 to 5 in order, such as 1245");
  }
  for (const auto& [key, value] : args.options) {
    if (key == "--keys" && !ParseKeyMap(value, &o)) {
      return Usage(
          "--keys needs COLUMNS=LANES with a lane 0..5 for each column, such as 7=1233455");
    }
  }
  if (!IntOption(args, "--scratch", 0, kPlayLanes, &o.scratchLane, &error)) return Usage(error);
  if (const std::string* v = Option(args, "--charts")) {
    if (!ParseChartList(*v, &o.charts))
      return Usage("--charts needs one to four chart numbers, such as 1,3");
  }
  o.play = !HasFlag(args, "--no-play");
  if (Option(args, "--game") == nullptr && !DefaultGame(&o.game, &error)) {
    std::fprintf(stderr, "kestrune-song: %s\n", error.c_str());
    return kExitUnreadable;
  }
  return ConvertCommand(args.positional[0], o);
}

}  // namespace

int SongToolMain(int argc, char** argv) {
  if (argc < 2) return Usage("a command is needed");
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (command == "--version") {
    std::printf("kestrune-song %s\n", KESTRUNE_VERSION);
    return kExitOk;
  }
  for (int i = 2; i < argc && std::strcmp(argv[i], "--") != 0; i++) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
  }
  if (command == "new") return RunNew(argc, argv);
  if (command == "edit") return RunEdit(argc, argv);
  if (command == "import") return RunImport(argc, argv);
  if (command == "check") return RunCheck(argc, argv);
  if (command == "replay") return RunReplay(argc, argv);
  if (command == "convert") return RunConvert(argc, argv);
  return Usage("unknown command " + command);
}

}  // namespace songtool
