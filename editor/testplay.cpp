// testplay.cpp -- F5: the chart played in the game from a measure before the cursor
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "chart.h"
#include "editor.h"
#include "kit.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStopMark = "test-play stop=";

bool Runnable(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The level as a file of its own in the temporary folder; empty when it cannot be written.
std::string WriteTemporaryLevel() {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  if (ec) folder = "/tmp";
  std::string name = (folder / "kestrune-test-play-XXXXXX").string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return std::string();
  const std::string text = kit::ToCrLf(FormatLevelText(editChart));
  std::FILE* file = ::fdopen(fd, "wb");
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file == nullptr) {
    ::close(fd);
  } else if (std::fclose(file) != 0) {
    written = false;
  }
  if (!written) {
    fs::remove(name, ec);
    return std::string();
  }
  return name;
}

void SayTestPlayFailed(const std::string& why) {
  std::fprintf(stderr, "KestruneScoreMaker: test play: %s\n", why.c_str());
  kit::ShowMessageBox(("テストプレイできませんでした: " + why).c_str(), "テストプレイ");
}

}  // namespace

std::string FindGameProgram() {
  if (const char* given = std::getenv("KESTRUNE_GAME_PROGRAM"); given != nullptr && given[0]) {
    return Runnable(given) ? std::string(given) : std::string();
  }
  const fs::path own = kit::ProgramFolder();
  if (own.empty()) return std::string();
  // Installed, the game lies beside the editor; in the build, in the game's folder beside it.
  for (const fs::path& candidate : {own / "kestrune", own / ".." / "game" / "Kestrune"}) {
    if (Runnable(candidate)) return fs::weakly_canonical(candidate).string();
  }
  return std::string();
}

std::int32_t TestPlayStartTick() {
  const double measure = MeasureTicksAtCursor();
  const double start = std::floor(static_cast<double>(CursorTime) - measure);
  return start <= 0 ? 0 : static_cast<std::int32_t>(std::min(start, double{kLargestValue}));
}

bool ReadTestPlayStop(const std::string& output, std::int32_t* stop, std::string* summary) {
  const std::size_t at = output.rfind(kStopMark);
  if (at == std::string::npos) return false;
  const std::size_t end = output.find('\n', at);
  *summary = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const char* digits = output.c_str() + at + std::char_traits<char>::length(kStopMark);
  char* after = nullptr;
  const long v = std::strtol(digits, &after, 10);
  if (after == digits || v < 0 || v > kLargestValue) return false;
  *stop = static_cast<std::int32_t>(v);
  return true;
}

void RunTestPlay() {
  if (editorAssets.music == kNoMusic || editorAssets.musicSet < 0) {
    SayTestPlayFailed("音声ファイルが読み込まれていません (no music is loaded)");
    return;
  }
  const std::string game = FindGameProgram();
  if (game.empty()) {
    SayTestPlayFailed("ゲームが見つかりません (the game program was not found)");
    return;
  }
  if (playing) {
    kit::StopSound(editorAssets.music);
    playing = false;
    CursorTime = ResumeTime;
  }
  char musicName[32] = {};
  std::snprintf(musicName, sizeof musicName, "music%d.ogg",
                static_cast<int>(editorAssets.musicSet));
  std::error_code ec;
  const std::string music = fs::absolute(kit::ResolvePath(musicName), ec).string();
  const std::string level = WriteTemporaryLevel();
  if (level.empty()) {
    SayTestPlayFailed("譜面の一時ファイルを書けません (the chart could not be written)");
    return;
  }
  const std::vector<std::string> argv = {game,
                                         "--test-play",
                                         level,
                                         music,
                                         std::to_string(TestPlayStartTick()),
                                         std::to_string(kTestPlaySpeed)};
  std::string output;
  std::string why;
  int status = -1;
  const bool ran =
      kit::RunProgram(argv, fs::path(game).parent_path().string(), &output, &status, &why);
  fs::remove(level, ec);
  std::int32_t stop = 0;
  std::string summary;
  if (!ran) {
    SayTestPlayFailed(game + ": " + why);
  } else if (status != 0 || !ReadTestPlayStop(output, &stop, &summary)) {
    SayTestPlayFailed(game + " ended with status " + std::to_string(status));
  } else {
    CursorTime = stop;
    ResumeTime = stop;
    std::printf("KestruneScoreMaker: %s\n", summary.c_str());
    std::fflush(stdout);
    kit::ShowMessageBox(summary.c_str(), "テストプレイ");
  }
}

void RunTestPlayKey() {
  if (Pressed(editorInput.keys[kit::KeyF5])) RunTestPlay();
}
