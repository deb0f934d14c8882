// command.cpp -- the game's command line (--help, --version, --data DIR) and where its files live
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scenes.h"
#include "shell/shell.h"
#include "testplay/testplay.h"

namespace {

const char* kUsage = R"(usage: kestrune [--data DIR]
       kestrune [--data DIR] --test-play LEVEL MUSIC TICK SPEED

Kestrune, a keyboard rhythm game: press D F J K L as the notes reach the line.
Title: Left/Right volume, any other key starts. Select: D/F song, J/K level, L play.
F12 back to the title, Escape quits.

  --data DIR   keep the settings, songs and scores in DIR (it must exist); the demo songs
               are copied into it when it has no Musics/
  --test-play LEVEL MUSIC TICK SPEED
               play the level file with the music from TICK (1/100 s) at SPEED, as the
               chart editor's test play does; Escape or the music's end stops it, and one
               line on standard output says where (stop=TICK) and how it went
  --help       show this and end
  --version    show the version and end

Installed, the game keeps Setting.txt, Musics/ and the scores in $XDG_DATA_HOME/kestrune
(~/.local/share/kestrune), made on first start with the demo songs, and reads its pictures
and sounds from the installed Date/ unless that folder's own Date/ holds the file. Run from a
folder holding its own Date/ (the build's game folder, a copied folder), it works in the
folder it is started in.
)";

int Usage(const char* problem, const char* argument) {
  std::fprintf(stderr, "kestrune: %s%s\n\n%s", problem, argument, kUsage);
  return 2;
}

// A whole decimal number in lo..hi, nothing else.
bool ReadWhole(const char* text, long lo, long hi, std::int32_t* out) {
  if (text[0] == 0) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != 0 || v < lo || v > hi) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

kit::DataFolderSetup GameDataFolders(const char* installedData, const std::string& given) {
  kit::DataFolderSetup setup;
  setup.program = "kestrune";
  setup.installedData = installedData;
  setup.given = given;
  setup.userFolder = "kestrune";
  setup.seeds = {"Musics"};
  setup.seedGiven = true;
  return setup;
}

int KestruneCommand(int argc, char** argv, const char* installedData) {
  std::string data;
  bool dataGiven = false;
  bool testPlay = false;
  TestPlayRequest request;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--test-play") == 0) {
      if (argc - i < 5) return Usage("--test-play needs LEVEL MUSIC TICK SPEED", "");
      if (testPlay) return Usage("--test-play given twice", "");
      request.level = argv[i + 1];
      request.music = argv[i + 2];
      if (!ReadWhole(argv[i + 3], 0, 2147483647L, &request.startTick)) {
        return Usage("--test-play: not a tick: ", argv[i + 3]);
      }
      if (!ReadWhole(argv[i + 4], 1, 2147483647L, &request.speed)) {
        return Usage("--test-play: not a speed: ", argv[i + 4]);
      }
      testPlay = true;
      i += 4;
      continue;
    }
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("kestrune %s\n", KESTRUNE_VERSION);
      return 0;
    }
    const char* value = nullptr;
    if (std::strcmp(arg, "--data") == 0) {
      if (i + 1 == argc) return Usage("--data needs a folder", "");
      value = argv[++i];
    } else if (std::strncmp(arg, "--data=", 7) == 0) {
      value = arg + 7;
    } else {
      return Usage("unexpected argument ", arg);
    }
    if (dataGiven) return Usage("--data given twice", "");
    if (!value[0]) return Usage("--data needs a folder", "");
    data = value;
    dataGiven = true;
  }
  // From here on what standard error says is kept in the log too.
  if (GameLogWanted) StartGameLog();
  int status = 1;
  if (kit::EnterDataFolder(GameDataFolders(installedData, data)) != kit::DataFailed)
    status = testPlay ? TestPlayMain(request) : KestruneMain();
  StopGameLog();
  return status;
}
