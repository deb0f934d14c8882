// libraryscan.cpp -- finds every song folder and pack under Musics, reads changed songs, and runs
// the scan on a worker thread
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "chart.h"
#include "kit.h"
#include "songs/songs.h"

namespace {

// Seventeen short lines; the rest of a larger Setting.txt is never read.
constexpr std::size_t kSongSettingsBytes = 65536;
constexpr std::size_t kRankingBytes = 48;
constexpr std::size_t kPlaysFileBytes = std::size_t{4} << 20;
constexpr const char* kNoSettings = "it holds no Setting.txt and no song folders";
constexpr const char* kSettingsUnreadable = "its Setting.txt cannot be read";
constexpr int kWorkerNice = 10;

// The files whose changes change what the library shows of a song, in lower case: a file of
// another case is found as the game's paths find it.
constexpr const char* kStampedFiles[] = {"setting.txt", "level1.txt",   "level2.txt", "level3.txt",
                                         "level4.txt",  "rankdate.rnk", "plays.txt",  "credit.png"};

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::uint64_t Mix(std::uint64_t hash, const void* data, std::size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t k = 0; k < size; ++k) hash = (hash ^ bytes[k]) * 1099511628211ULL;
  return hash;
}

std::string SongPath(const std::string& folder, const char* file) {
  return "Musics\\" + folder + "\\" + file;
}

std::int32_t LittleEndianAt(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
  return static_cast<std::int32_t>(v);
}

// The notes a level file holds, counted as the play counts them; 0 when it cannot be read.
int CountLevelNotes(const std::string& path, ChartRecords* records) {
  ChartScan scan;
  BeginChartScan(&scan, records);
  const bool opened = kit::ReadFilePieces(path.c_str(), kMaxChartFileBytes,
                                          [&scan, records](const char* piece, std::size_t size) {
                                            return ScanChartPiece(piece, size, &scan, records);
                                          });
  if (!opened) return 0;
  EndChartScan(scan, records);
  SortNotesByTime(records->notes, records->lineCount);
  return ApplyOverlapRule(records->notes, std::min(records->lineCount + 1, kMaxNotes)).noteCount;
}

bool HasSettings(const std::string& folder) {
  std::FILE* file = kit::OpenFile(SongPath(folder, "Setting.txt").c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// A Setting.txt that is there at all, readable or not: the folder is meant as a song.
bool NamesSettings(const std::string& folder) {
  for (const kit::DirEntry& entry : kit::ListFolder(("Musics\\" + folder).c_str()))
    if (Lower(entry.name) == "setting.txt") return true;
  return false;
}

struct Candidate {
  std::string folder;
  std::string pack;
};

void AddProblem(LibraryScanResult* result, const std::string& folder, const std::string& why) {
  std::string shown = folder;
  std::replace(shown.begin(), shown.end(), '\\', '/');
  result->problems.push_back("Musics/" + ShownFolderName(shown) + ": " + why);
}

// The song folders under Musics and one level below, in name order; folders that can be neither
// go to the problems.
std::vector<Candidate> FindSongFolders(LibraryScanResult* result) {
  std::vector<Candidate> found;
  for (const kit::DirEntry& entry : kit::ListFolder("Musics")) {
    if (!entry.isDir) continue;
    if (const char* problem = SongFolderNameProblem(entry.name)) {
      AddProblem(result, entry.name, problem);
      continue;
    }
    if (HasSettings(entry.name) || NamesSettings(entry.name)) {
      found.push_back({entry.name, ""});
      continue;
    }
    bool holdsSongs = false;
    for (const kit::DirEntry& inner : kit::ListFolder(("Musics\\" + entry.name).c_str())) {
      if (!inner.isDir) continue;
      const std::string folder = entry.name + "\\" + inner.name;
      if (const char* problem = SongFolderNameProblem(inner.name)) {
        AddProblem(result, folder, problem);
        continue;
      }
      if (folder.size() > kLongestLibraryFolder) {
        AddProblem(result, folder, "its path is longer than 255 bytes");
        continue;
      }
      if (!HasSettings(folder) && !NamesSettings(folder)) {
        // Packs hold songs, not packs: a deeper folder is not looked into.
        AddProblem(result, folder, "it holds no Setting.txt (packs are one level deep)");
        continue;
      }
      holdsSongs = true;
      found.push_back({folder, entry.name});
    }
    if (!holdsSongs) AddProblem(result, entry.name, kNoSettings);
  }
  return found;
}

struct LibraryWorker {
  std::mutex lock;
  std::thread thread;
  bool running = false;
  bool finished = false;
  LibraryScanResult result;
  std::atomic<int> done{0};
  std::atomic<int> total{0};
  std::atomic<bool> stop{false};
  // A program that ends without StopLibraryScan (a test) still lets its scan finish.
  ~LibraryWorker() {
    if (thread.joinable()) thread.join();
  }
};
LibraryWorker worker;

}  // namespace

std::string ShownFolderName(const std::string& name) {
  std::string shown;
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8] = {};
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

bool StampLibrarySong(const std::string& folder, std::int64_t* folderTime,
                      std::int64_t* filesStamp) {
  const std::string path = "Musics\\" + folder;
  if (!kit::GetFileTime(path.c_str(), folderTime)) return false;
  std::uint64_t hash = 14695981039346656037ULL;
  for (const kit::DirEntry& entry : kit::ListFolder(path.c_str())) {
    if (entry.isDir) continue;
    const std::string lower = Lower(entry.name);
    if (std::find(std::begin(kStampedFiles), std::end(kStampedFiles), lower) ==
        std::end(kStampedFiles))
      continue;
    std::int64_t time = 0;
    kit::GetFileTime((path + "\\" + entry.name).c_str(), &time);
    hash = Mix(hash, entry.name.data(), entry.name.size());
    hash = Mix(hash, &time, sizeof time);
  }
  *filesStamp = static_cast<std::int64_t>(hash);
  return true;
}

bool ReadLibrarySong(const std::string& folder, const std::string& pack, LibrarySong* song,
                     std::string* problem) {
  std::string bytes;
  if (!kit::ReadFileHead(SongPath(folder, "Setting.txt").c_str(), kSongSettingsBytes, &bytes)) {
    *problem = kSettingsUnreadable;
    return false;
  }
  // The title starts as the folder's own name, as the first 16 songs' do.
  auto entry = std::make_unique<SongEntry>();
  const std::size_t slash = folder.rfind('\\');
  StoreSongText(slash == std::string::npos ? folder : folder.substr(slash + 1), entry->title);
  ReadSongSettings(bytes, entry.get());
  LibrarySong s;
  s.folder = folder;
  s.pack = pack;
  s.title = entry->title;
  s.composer = entry->composer;
  s.bpm = entry->bpm;
  s.lengthSeconds = entry->lengthSeconds;
  s.chartOffset = entry->chartOffset;
  auto records = std::make_unique<ChartRecords>();
  for (int r = 0; r < kLevelCount; ++r) {
    s.stars[r] = entry->stars[r];
    s.speed[r] = entry->speed[r];
    s.clearRate[r] = entry->clearRate[r];
    const std::string level = "level" + std::to_string(r + 1) + ".txt";
    if (s.stars[r] != 0)
      s.noteCount[r] = CountLevelNotes(SongPath(folder, level.c_str()), records.get());
  }
  std::string ranking;
  if (kit::ReadFileHead(SongPath(folder, "rankdate.rnk").c_str(), kRankingBytes, &ranking)) {
    for (int r = 0; r < kLevelCount; ++r) {
      const std::size_t at = static_cast<std::size_t>(r) * 12;
      if (at + 4 <= ranking.size()) s.bestScore[r] = LittleEndianAt(ranking, at);
    }
  }
  std::string plays;
  if (kit::ReadFileHead(SongPath(folder, kPlaysFileName).c_str(), kPlaysFileBytes, &plays))
    ReadPlays(plays, s.playCount, &s.lastPlayed);
  std::FILE* credit = kit::OpenFile(SongPath(folder, "credit.png").c_str(), "rb");
  s.hasCredit = credit != nullptr;
  if (credit != nullptr) std::fclose(credit);
  StampLibrarySong(folder, &s.folderTime, &s.filesStamp);
  *song = std::move(s);
  return true;
}

LibraryScanResult ScanWholeLibrary(const std::vector<LibrarySong>& cached, std::atomic<int>* done,
                                   std::atomic<int>* total, const std::atomic<bool>* stop) {
  LibraryScanResult result;
  std::unordered_map<std::string, const LibrarySong*> known;
  for (const LibrarySong& song : cached) known[song.folder] = &song;
  const std::vector<Candidate> folders = FindSongFolders(&result);
  total->store(static_cast<int>(folders.size()));
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  bool changed = cached.size() != folders.size();
  for (std::size_t k = 0; k < folders.size(); ++k) {
    const Candidate& candidate = folders[k];
    // Asked to stop (the game ends): what was read so far is kept, and the rest as the cache had
    // it, to be checked next time.
    if (stop != nullptr && stop->load()) {
      result.stopped = true;
      changed = true;
      for (std::size_t rest = k; rest < folders.size(); ++rest) {
        auto cachedSong = known.find(folders[rest].folder);
        if (cachedSong != known.end()) result.songs.push_back(*cachedSong->second);
      }
      break;
    }
    auto at = known.find(candidate.folder);
    std::int64_t folderTime = 0, filesStamp = 0;
    const bool stamped = StampLibrarySong(candidate.folder, &folderTime, &filesStamp);
    if (stamped && at != known.end() && at->second->folderTime == folderTime &&
        at->second->filesStamp == filesStamp && at->second->pack == candidate.pack) {
      result.songs.push_back(*at->second);
      done->fetch_add(1);
      continue;
    }
    changed = true;
    LibrarySong song;
    std::string problem;
    if (!stamped) {
      // Gone between the listing and now.
      AddProblem(&result, candidate.folder, "it was removed while the game read it");
    } else if (!ReadLibrarySong(candidate.folder, candidate.pack, &song, &problem)) {
      AddProblem(&result, candidate.folder, problem);
    } else {
      song.added = at != known.end() ? at->second->added : now;
      result.songs.push_back(std::move(song));
      ++result.readAgain;
    }
    done->fetch_add(1);
  }
  if (changed) result.cacheWritten = WriteLibraryCache(result.songs);
  return result;
}

void StartLibraryScan(std::vector<LibrarySong> cached) {
  std::lock_guard<std::mutex> hold(worker.lock);
  if (worker.running) return;
  if (worker.thread.joinable()) worker.thread.join();
  worker.running = true;
  worker.finished = false;
  worker.done = 0;
  worker.total = 0;
  worker.stop = false;
  worker.thread = std::thread([list = std::move(cached)]() {
    // Below the frame loop and the renderer's threads: the scan waits, the frames do not.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
    LibraryScanResult result = ScanWholeLibrary(list, &worker.done, &worker.total, &worker.stop);
    std::lock_guard<std::mutex> done(worker.lock);
    worker.result = std::move(result);
    worker.running = false;
    worker.finished = true;
  });
}

bool LibraryScanRunning() {
  std::lock_guard<std::mutex> hold(worker.lock);
  return worker.running;
}

bool TakeLibraryScan(LibraryScanResult* out) {
  std::lock_guard<std::mutex> hold(worker.lock);
  if (!worker.finished) return false;
  worker.finished = false;
  *out = std::move(worker.result);
  worker.result = LibraryScanResult{};
  return true;
}

void LibraryScanProgress(int* done, int* total) {
  *done = worker.done.load();
  *total = worker.total.load();
}

void StopLibraryScan() {
  worker.stop = true;
  if (worker.thread.joinable()) worker.thread.join();
  std::lock_guard<std::mutex> hold(worker.lock);
  worker.running = false;
}
