// main.cpp -- runs every image, sound and song job of the generator, in parallel
#include <chrono>
#include <cstdio>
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

int main(int argc, char** argv) {
  using namespace assetgen;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s GAME_DIR EDITOR_DIR\n", argv[0]);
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
        MakeEditorImages(editorDir);
        MakeEditorSounds(editorDateDir);
      },
  };
  std::vector<std::thread> threads;
  for (auto& job : jobs) threads.emplace_back(job);
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("assetgen: assets written in %.1f s\n", seconds);
  return 0;
}
