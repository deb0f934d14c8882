// replaycommand.cpp -- kestrune-song replay: a replay file's play, headless, beside what it keeps
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kit.h"
#include "replay/replay.h"
#include "song.h"

namespace songtool {
namespace {

void PrintFigures(const char* label, const ReplayFigures& f) {
  std::printf("%s score=%d grades=%d/%d/%d/%d miss=%d max_combo=%d\n", label, f.score,
              f.gradeCount[0], f.gradeCount[1], f.gradeCount[2], f.gradeCount[3], f.missCount,
              f.maxCombo);
}

void PrintReport(const std::string& file, const ReplayReport& r) {
  std::printf("replay: %s\n", file.c_str());
  std::printf("song: Musics/%s, level %d\n", r.songFolder.c_str(), r.level);
  std::printf("options: %s\n", r.options.c_str());
  PrintFigures("stored:", r.stored);
  PrintFigures("played:", r.played);
  std::printf("timing: %d presses, %d misses, mean %+.1f ms, sd %.1f ms, %d early, %d late\n",
              r.presses, r.misses, r.meanMs, r.sdMs, r.early, r.late);
  std::printf("lanes:");
  for (int l = 0; l < kPlayLanes; l++) {
    if (r.laneCount[l] == 0) {
      std::printf(" %d: -", l + 1);
    } else {
      std::printf(" %d: %+.1f ms (%d)", l + 1, r.laneMeanMs[l], r.laneCount[l]);
    }
  }
  std::printf("\nreproduces the stored score: %s\n", r.reproduces ? "yes" : "NO");
}

// The game folder and the song's folder name: the song folder the file lies in (under a Musics
// folder), else the folder the replay names in the game folder given.
bool PlaceOfSong(const std::string& file, const std::string& bytes, const std::string& game,
                 std::string* gameFolder, std::string* song) {
  const std::string here = ParentPath(AbsolutePath(file));
  const std::string musics = ParentPath(here);
  if (!FindFileNoCase(here, "Setting.txt").empty() && BaseName(musics) == "Musics") {
    *gameFolder = ParentPath(musics);
    *song = BaseName(here);
    return true;
  }
  *gameFolder = game;
  *song = ReplaySongFolder(bytes);
  return !song->empty();
}

bool InSongFolder(const std::string& file) {
  const std::string here = ParentPath(AbsolutePath(file));
  return !FindFileNoCase(here, "Setting.txt").empty() && BaseName(ParentPath(here)) == "Musics";
}

}  // namespace

int ReplayCommand(const std::string& file, const std::string& game, bool gameGiven) {
  std::string bytes;
  std::string error;
  bool tooLarge = false;
  if (!ReadWholeFile(file, kMaxReplayFileBytes, &bytes, &error, &tooLarge)) {
    std::fprintf(stderr, "kestrune-song: %s\n", error.c_str());
    return tooLarge ? kExitProblem : kExitUnreadable;
  }
  std::string gameFolder;
  std::string song;
  std::string given = game;
  if (!gameGiven && !InSongFolder(file)) {
    std::string why;
    if (!DefaultGameFolder(ProgramFolderOfTool(), &given, &why)) {
      std::fprintf(stderr, "kestrune-song: %s (give --game DIR)\n", why.c_str());
      return kExitUnreadable;
    }
  }
  if (!PlaceOfSong(file, bytes, given, &gameFolder, &song)) {
    // The file names no song: the play's own reading says why.
    std::string why;
    if (!ParseReplay(bytes, &replayWatch.replay, &why)) why = "the file is damaged: " + why;
    std::fprintf(stderr, "kestrune-song: %s: %s; not played\n", file.c_str(), why.c_str());
    return kExitProblem;
  }
  char home[4096] = {};
  if (getcwd(home, sizeof home) == nullptr || chdir(gameFolder.c_str()) != 0) {
    std::fprintf(stderr, "kestrune-song: cannot enter the game folder %s\n", gameFolder.c_str());
    return kExitUnreadable;
  }
  std::string why;
  if (!StartHeadlessGame(&why)) {
    std::fprintf(stderr, "kestrune-song: %s\n", why.c_str());
    if (chdir(home) != 0) std::fprintf(stderr, "kestrune-song: cannot return to %s\n", home);
    return kExitUnreadable;
  }
  // Watching writes nothing; with writes refused the game cannot either.
  kit::SetWritesAllowed(false);
  const ReplayReport report = PlayReplayHeadless(bytes, song);
  kit::SetWritesAllowed(true);
  StopHeadlessGame();
  if (chdir(home) != 0) std::fprintf(stderr, "kestrune-song: cannot return to %s\n", home);
  if (!report.refused.empty()) {
    std::fprintf(stderr, "kestrune-song: %s: %s; not played\n", file.c_str(),
                 report.refused.c_str());
    return kExitProblem;
  }
  PrintReport(file, report);
  return report.reproduces ? kExitOk : kExitProblem;
}

}  // namespace songtool
