// main.cpp -- runs every image, sound and song job of the generator, in parallel
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "assetgen.h"

namespace assetgen {

void EnsureDir(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
}

std::string JoinPath(const std::string& a, const std::string& b) { return a + "/" + b; }

}  // namespace assetgen

namespace {

const char* kUsage = R"(usage: kestrune_assetgen GAME_DIR EDITOR_DIR
       kestrune_assetgen --icons ICON_DIR

Draws every picture, synthesises every sound and composes the demo songs of the game into
GAME_DIR (Date/, Musics/) and of the editor into EDITOR_DIR (Date/, the demo set); with --icons,
draws the desktop icons of both programs into ICON_DIR/hicolor/NxN/apps at each menu size.
The same sources give the same files on every run.
)";

}  // namespace

int main(int argc, char** argv) {
  using namespace assetgen;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("kestrune_assetgen %s\n", KESTRUNE_VERSION);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) {
    MakeIcons(argv[2]);
    return 0;
  }
  if (argc != 3 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string gameDir = argv[1];
  std::string editorDir = argv[2];
  std::string graphDir = JoinPath(gameDir, "Date/Graph");
  std::string soundDir = JoinPath(gameDir, "Date/Sounds");
  std::string musicsDir = JoinPath(gameDir, "Musics");
  std::string editorDateDir = JoinPath(editorDir, "Date");
  for (const std::string& dir : {graphDir, soundDir, musicsDir, editorDateDir}) EnsureDir(dir);

  auto begin = std::chrono::steady_clock::now();
  // The songs are the longest jobs: they start first and the pictures fill the gaps.
  std::vector<std::function<void()>> jobs = {
      [&] { MakeDemoSongs(musicsDir, editorDir); },
      [&] { MakeGameSounds(soundDir); },
      [&] {
        MakeTitleImages(gameDir);
        MakeSelectImages(gameDir);
        MakePlayImages(gameDir);
        MakeResultImages(gameDir);
        MakeOptionsImages(gameDir);
        MakeEditorImages(editorDir);
        MakeEditorSounds(editorDateDir);
        MakeWindowIcons(gameDir, editorDir);
      },
  };
  std::vector<std::thread> threads;
  for (auto& job : jobs) threads.emplace_back(job);
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("assetgen: assets written in %.1f s\n", seconds);
  return 0;
}
