// command.cpp -- the game's command line (--help, --version, --data DIR) and where its files live
#include <cstdio>
#include <cstring>

#include "scenes.h"
#include "shell/shell.h"

namespace {

const char* kUsage = R"(usage: kestrune [--data DIR]

Kestrune, a keyboard rhythm game: press D F J K L as the notes reach the line.
Title: Left/Right volume, any other key starts. Select: D/F song, J/K level, L play.
F12 back to the title, Escape quits.

  --data DIR   keep the settings, songs and scores in DIR (it must exist); the demo songs
               are copied into it when it has no Musics/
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
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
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
    status = KestruneMain();
  StopGameLog();
  return status;
}
