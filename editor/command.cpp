// command.cpp -- the editor's command line (--help, --version, --user-data, DIR) and its folder
#include <cstdio>
#include <cstring>
#include <string>

#include "editor.h"
#include "kit.h"

namespace {

// Goes to stdout for --help, and to stderr under the problem line when Usage reports a bad command
// line.
const char* kUsage = R"(usage: kestrune-scoremaker [--user-data] [DIR]

KestruneScoreMaker, the chart editor of Kestrune. It loads musicN.ogg, LevelN.txt and
configN.txt from the folder it works in and saves LevelN.txt and configN.txt there
(Ctrl+O loads, Ctrl+S saves; N is set on the panel's save and load rows).

  DIR          work in DIR (it must exist) instead of the folder it is started in
  --user-data  work in $XDG_DATA_HOME/kestrune-scoremaker (~/.local/share/...), made on
               first start with the demo set: music0.ogg, Level0.txt, config0.txt.
               The menu entry starts the editor this way.
  --help       show this and end
  --version    show the version and end

Installed, the editor reads its pictures and sounds from the installed Date/ unless the
folder it works in has a Date/ holding the file.
)";

// Returns the exit status 2 for the caller to pass on, which keeps it apart from the 1 of a data
// folder that failed. The argument is printed straight after the problem, so a problem that names
// one ends in a space.
int Usage(const char* problem, const char* argument) {
  std::fprintf(stderr, "kestrune-scoremaker: %s%s\n\n%s", problem, argument, kUsage);
  return 2;
}

}  // namespace

kit::DataFolderSetup EditorDataFolders(const char* installedData, const std::string& given,
                                       bool userData) {
  kit::DataFolderSetup setup;
  setup.program = "kestrune-scoremaker";
  setup.installedData = installedData;
  setup.given = given;
  if (userData) setup.userFolder = "kestrune-scoremaker";
  setup.seeds = {"music0.ogg", "Level0.txt", "config0.txt"};
  return setup;
}

// Reads the arguments from left to right, and the first --help, --version or error decides the
// result. No data folder is entered until the whole line has been accepted.
int ScoreMakerCommand(int argc, char** argv, const char* installedData) {
  std::string folder;
  bool folderGiven = false;
  bool userData = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("kestrune-scoremaker %s\n", KESTRUNE_VERSION);
      return 0;
    }
    if (std::strcmp(arg, "--user-data") == 0) {
      // A second folder counts as unexpected even when it is empty, because this test comes before
      // the empty one. A folder whose name starts with a dash has to be given as ./-name.
      userData = true;
    } else if (arg[0] == '-' || folderGiven) {
      return Usage("unexpected argument ", arg);
    } else if (!arg[0]) {
      return Usage("the folder name is empty", "");
    } else {
      folder = arg;
      folderGiven = true;
    }
  }
  // Checked after the loop because the two may come in either order.
  if (folderGiven && userData) return Usage("give a folder or --user-data, not both", "");
  kit::DataFolderSetup setup = EditorDataFolders(installedData, folder, userData);
  setup.userFolderAsked = userData;
  if (kit::EnterDataFolder(setup) == kit::DataFailed) return 1;
  return ScoreMakerMain();
}
