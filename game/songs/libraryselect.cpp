// libraryselect.cpp -- the select's side of the whole library: the view searched and sorted, the
// cursor, the library's own keys, the credits around the cursor and the lines it adds
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit.h"
#include "songs/songs.h"

namespace {

// Credits are held for the songs this many places either side of the cursor, so that a step of
// D or F finds the next one decoded; the rest are let go.
constexpr int kCreditReach = 4;
constexpr int kCreditSlots = 2 * kCreditReach + 1;
// Each folder that is not listed is named in the corner this long, one after another.
constexpr int kProblemFrames = 240;
constexpr std::size_t kLongestSearch = 120;

const unsigned kGold = kit::Colour(240, 208, 128);
const unsigned kPale = kit::Colour(200, 200, 224);
const unsigned kWarn = kit::Colour(255, 170, 150);

struct CreditSlot {
  int song = -1;  // index into the songs; -1 empty
  std::string path;
  int image = 0;  // 0 asked for and not here yet, -1 failed
};

struct LibraryState {
  bool loaded = false;
  std::vector<LibrarySong> songs;
  std::vector<std::string> keys;  // search keys, one a song
  std::vector<bool> favourite;    // one a song
  std::vector<std::string> favourites;
  std::vector<int> view;
  long long cursor = 0;
  int order = OrderFolder;
  int orderLevel = 0;  // the level the stars and score orders were made for
  std::string search;
  bool typing = false;
  char keysBefore[kit::kKeyCount] = {};
  std::vector<std::string> problems;  // waiting for the corner line
  int problemFrames = 0;
  std::unordered_set<std::string> reported;
  std::string cacheNote;
  CreditSlot credits[kCreditSlots];
  std::uint32_t random = 0;
};
LibraryState lib;

const LibrarySong kNoSong;

long long Wrap(long long at, long long count) {
  if (count <= 0) return 0;
  at %= count;
  return at < 0 ? at + count : at;
}

const LibrarySong* CursorSong() {
  if (lib.view.empty()) return nullptr;
  return &lib.songs[static_cast<std::size_t>(lib.view[static_cast<std::size_t>(lib.cursor)])];
}

// SongList[0] is the song under the cursor: the load, the result and the details read it there.
void FillCurrentEntry() {
  const LibrarySong* s = CursorSong();
  SongCount = s != nullptr ? 1 : 0;
  CurrentSong = 0;
  SongEntry e;
  if (s != nullptr) {
    std::snprintf(e.folder, sizeof e.folder, "%s", s->folder.c_str());
    StoreSongText(s->title, e.title);
    StoreSongText(s->composer, e.composer);
    e.bpm = s->bpm;
    e.lengthSeconds = s->lengthSeconds;
    e.chartOffset = s->chartOffset;
    for (int r = 0; r < kLevelCount; ++r) {
      e.stars[r] = s->stars[r];
      e.speed[r] = s->speed[r];
      e.clearRate[r] = s->clearRate[r];
    }
  }
  // Its credit is the library's own (LibraryCredit), not the slot's.
  e.creditImage = 0;
  SongList[0] = e;
}

void Report(const std::string& problem) {
  if (!lib.reported.insert(problem).second) return;
  std::fprintf(stderr, "Kestrune: song folder %s\n", problem.c_str());
  lib.problems.push_back(problem);
}

void ClearCredits() {
  for (CreditSlot& slot : lib.credits) {
    if (slot.image > 0) kit::FreeImage(slot.image);
    if (slot.image == 0 && slot.song >= 0) kit::DropPreloadedImage(slot.path.c_str());
    slot = CreditSlot{};
  }
}

std::string CurrentFolder() {
  const LibrarySong* s = CursorSong();
  return s != nullptr ? s->folder : std::string();
}

// The view again after a change of search, order or songs, with the cursor on the same song when
// it is still in view.
void RebuildView(const std::string& keepFolder) {
  lib.orderLevel = CurrentLevelIndex();
  lib.view = LibraryView(lib.songs, lib.keys, lib.search, lib.order, lib.orderLevel, lib.favourite);
  lib.cursor = 0;
  for (std::size_t k = 0; k < lib.view.size(); ++k) {
    if (lib.songs[static_cast<std::size_t>(lib.view[k])].folder == keepFolder) {
      lib.cursor = static_cast<long long>(k);
      break;
    }
  }
  FillCurrentEntry();
}

void MarkFavourites() {
  std::unordered_set<std::string> marked(lib.favourites.begin(), lib.favourites.end());
  lib.favourite.assign(lib.songs.size(), false);
  for (std::size_t i = 0; i < lib.songs.size(); ++i)
    lib.favourite[i] = marked.count(lib.songs[i].folder) != 0;
}

void TakeSongs(std::vector<LibrarySong> songs) {
  const std::string keep = CurrentFolder();
  ClearCredits();
  lib.songs = std::move(songs);
  lib.keys.clear();
  lib.keys.reserve(lib.songs.size());
  for (const LibrarySong& s : lib.songs) lib.keys.push_back(LibrarySearchKey(s));
  MarkFavourites();
  RebuildView(keep);
}

// Another song came under the cursor: its level 1 and its preview, as a step of D or F gives.
void Arrive() {
  CurrentLevel = 0;
  if (SongCount > 0) StartPreview(SongList[0]);
}

void TakeFinishedScan() {
  LibraryScanResult result;
  if (!TakeLibraryScan(&result)) return;
  std::unordered_set<std::string> now;
  for (const LibrarySong& s : result.songs) now.insert(s.folder);
  for (const std::string& problem : result.problems) Report(problem);
  for (const LibrarySong& s : lib.songs) {
    if (now.count(s.folder) != 0) continue;
    std::string shown = s.folder;
    std::replace(shown.begin(), shown.end(), '\\', '/');
    bool named = false;
    for (const std::string& problem : result.problems)
      named = named || problem.rfind("Musics/" + ShownFolderName(shown) + ":", 0) == 0;
    if (!named) Report("Musics/" + ShownFolderName(shown) + ": it is gone");
  }
  const std::string before = CurrentFolder();
  TakeSongs(std::move(result.songs));
  if (CurrentFolder() != before) Arrive();
}

// The songs `reach` places either side of the cursor that have a credit hold one; the others let
// theirs go. A credit is decoded on the kit's helper and taken in once it is ready.
void KeepCreditsAroundCursor() {
  const long long count = static_cast<long long>(lib.view.size());
  std::vector<int> wanted;
  for (int k = -kCreditReach; k <= kCreditReach && count > 0; ++k) {
    const int song = lib.view[static_cast<std::size_t>(Wrap(lib.cursor + k, count))];
    if (lib.songs[static_cast<std::size_t>(song)].hasCredit &&
        std::find(wanted.begin(), wanted.end(), song) == wanted.end())
      wanted.push_back(song);
  }
  for (CreditSlot& slot : lib.credits) {
    if (slot.song < 0 || std::find(wanted.begin(), wanted.end(), slot.song) != wanted.end())
      continue;
    if (slot.image > 0) kit::FreeImage(slot.image);
    if (slot.image == 0) kit::DropPreloadedImage(slot.path.c_str());
    slot = CreditSlot{};
  }
  for (int song : wanted) {
    bool held = false;
    for (const CreditSlot& slot : lib.credits) held = held || slot.song == song;
    if (held) continue;
    for (CreditSlot& slot : lib.credits) {
      if (slot.song >= 0) continue;
      slot.song = song;
      slot.path = "Musics\\" + lib.songs[static_cast<std::size_t>(song)].folder + "\\credit.png";
      const char* path = slot.path.c_str();
      kit::PreloadImagesFitted(&path, 1, kCreditWidth, kCreditHeight);
      break;
    }
  }
  for (CreditSlot& slot : lib.credits) {
    if (slot.song >= 0 && slot.image == 0 && kit::PreloadedImageReady(slot.path.c_str()))
      slot.image = kit::LoadImageFitted(slot.path.c_str(), kCreditWidth, kCreditHeight);
  }
}

bool Edge(const char now[kit::kKeyCount], int key) {
  return now[key] != 0 && lib.keysBefore[key] == 0;
}

// The library's keys act only when no play button is bound to them.
bool FreeKey(int key) {
  for (int b = 0; b < kButtonCount; ++b)
    if (Options.keys[b] == key) return false;
  return true;
}

void JumpTo(long long at) {
  const std::string before = CurrentFolder();
  lib.cursor = Wrap(at, static_cast<long long>(lib.view.size()));
  FillCurrentEntry();
  if (CurrentFolder() != before) Arrive();
}

void ChangeView() {
  const std::string before = CurrentFolder();
  RebuildView(before);
  if (CurrentFolder() != before) Arrive();
}

void ToggleFavourite() {
  const LibrarySong* s = CursorSong();
  if (s == nullptr) return;
  auto at = std::find(lib.favourites.begin(), lib.favourites.end(), s->folder);
  if (at == lib.favourites.end()) {
    lib.favourites.push_back(s->folder);
  } else {
    lib.favourites.erase(at);
  }
  MarkFavourites();
  if (!WriteFavourites(lib.favourites)) Report(std::string(kFavouritesPath) + " cannot be written");
  if (lib.order == OrderFavourites) ChangeView();
}

void PreviousPack() {
  const long long count = static_cast<long long>(lib.view.size());
  if (count == 0) return;
  auto pack = [](long long at) -> const std::string& { return LibraryViewSong(at).pack; };
  long long at = lib.cursor;
  long long steps = 0;
  // Back to the start of this group, one more into the group before, then to its start.
  while (steps < count && pack(at - 1) == pack(lib.cursor)) --at, ++steps;
  if (steps >= count) return;
  --at;
  const std::string& group = pack(at);
  while (steps < count && pack(at - 1) == group) --at, ++steps;
  JumpTo(at);
}

void Type(const char now[kit::kKeyCount]) {
  std::string search = lib.search + kit::TakeTextInput();
  if (Edge(now, kit::KeyBack) && !search.empty()) {
    std::size_t cut = search.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(search[cut]) & 0xC0) == 0x80) --cut;
    search.resize(cut);
  }
  if (search.size() > kLongestSearch) search.resize(lib.search.size());
  if (search != lib.search) {
    lib.search = search;
    ChangeView();
  }
}

void ReadKeys(bool browsing) {
  char now[kit::kKeyCount] = {};
  kit::GetKeyStates(now);
  if (!browsing) {
    std::copy(now, now + kit::kKeyCount, lib.keysBefore);
    return;
  }
  if ((Edge(now, kit::KeyReturn) && FreeKey(kit::KeyReturn)) ||
      (Edge(now, kit::KeyNumPadEnter) && FreeKey(kit::KeyNumPadEnter))) {
    lib.typing = !lib.typing;
    if (lib.typing) {
      kit::StartTextInput();
    } else {
      kit::StopTextInput();
    }
  } else if (lib.typing) {
    Type(now);
  } else {
    const long long count = static_cast<long long>(lib.view.size());
    if (Edge(now, kit::KeyF2) && FreeKey(kit::KeyF2)) {
      lib.order = (lib.order + 1) % kLibraryOrders;
      ChangeView();
    }
    if (Edge(now, kit::KeyF3) && FreeKey(kit::KeyF3)) ToggleFavourite();
    if (Edge(now, kit::KeyF4) && FreeKey(kit::KeyF4) && count > 0)
      JumpTo((NextRandom(&lib.random) * 32768LL + NextRandom(&lib.random)) % count);
    if (Edge(now, kit::KeyPageDown) && FreeKey(kit::KeyPageDown) && count > 0)
      JumpTo(NextPackStart(lib.songs, lib.view, static_cast<int>(lib.cursor)));
    if (Edge(now, kit::KeyPageUp) && FreeKey(kit::KeyPageUp)) PreviousPack();
  }
  // The stars and score orders follow the level chosen.
  if ((lib.order == OrderStars || lib.order == OrderBestScore) &&
      lib.orderLevel != CurrentLevelIndex()) {
    const int level = CurrentLevel;
    ChangeView();
    CurrentLevel = level;
  }
  std::copy(now, now + kit::kKeyCount, lib.keysBefore);
}

}  // namespace

bool LibraryMode() { return Options.libraryAll; }

void ForgetLibrary() {
  StopLibraryScan();
  LibraryScanResult unused;
  TakeLibraryScan(&unused);
  ClearCredits();
  if (lib.typing) kit::StopTextInput();
  lib = LibraryState{};
}

int LibraryCreditsHeld() {
  int held = 0;
  for (const CreditSlot& slot : lib.credits) held += slot.song >= 0 ? 1 : 0;
  return held;
}

void EnterLibrary() {
  // The slots of the first 16 let go of their credits: the library holds its own.
  for (SongEntry& e : SongList) {
    if (e.creditImage != 0 && e.creditImage != -1) kit::FreeImage(e.creditImage);
    e.creditImage = 0;
  }
  if (lib.random == 0) lib.random = static_cast<std::uint32_t>(std::time(nullptr)) | 1u;
  if (!lib.loaded) {
    lib.loaded = true;
    lib.favourites = ReadFavourites();
    std::vector<LibrarySong> cached;
    std::string problem;
    if (!ReadLibraryCache(&cached, &problem) && !problem.empty()) {
      lib.cacheNote = std::string(kLibraryCachePath) + ": " + problem + "; read again";
      std::fprintf(stderr, "Kestrune: %s\n", lib.cacheNote.c_str());
    }
    TakeSongs(std::move(cached));
  }
  lib.typing = false;
  kit::StopTextInput();
  kit::GetKeyStates(lib.keysBefore);
  FillCurrentEntry();
  StartLibraryScan(lib.songs);
}

int LibraryViewCount() { return static_cast<int>(lib.view.size()); }

int LibrarySongTotal() { return static_cast<int>(lib.songs.size()); }

const LibrarySong& LibraryViewSong(long long index) {
  if (lib.view.empty()) return kNoSong;
  const long long at = Wrap(index, static_cast<long long>(lib.view.size()));
  return lib.songs[static_cast<std::size_t>(lib.view[static_cast<std::size_t>(at)])];
}

bool LibraryFavourite(const LibrarySong& song) {
  const std::size_t i = static_cast<std::size_t>(&song - lib.songs.data());
  return i < lib.favourite.size() && lib.favourite[i];
}

long long LibraryCursor() { return lib.cursor; }

void MoveLibraryCursor(int by) {
  lib.cursor = Wrap(lib.cursor + by, static_cast<long long>(lib.view.size()));
  FillCurrentEntry();
}

void LibraryStep(bool browsing) {
  TakeFinishedScan();
  KeepCreditsAroundCursor();
  ReadKeys(browsing);
  if (!lib.problems.empty() && ++lib.problemFrames >= kProblemFrames) {
    lib.problems.erase(lib.problems.begin());
    lib.problemFrames = 0;
  }
}

bool LibraryTyping() { return lib.typing; }

void StopLibraryTyping() {
  if (lib.typing) kit::StopTextInput();
  lib.typing = false;
}

int LibraryCredit() {
  const LibrarySong* s = CursorSong();
  if (s == nullptr || !s->hasCredit) return -1;
  const int song = lib.view[static_cast<std::size_t>(lib.cursor)];
  for (const CreditSlot& slot : lib.credits)
    if (slot.song == song) return slot.image;
  return 0;
}

void DrawLibraryLines() {
  char text[512] = {};
  // Kept left of the song list, clear of its plates.
  std::snprintf(text, sizeof text, "F2 並び順: %s   %d / %d", LibraryOrderName(lib.order),
                LibraryViewCount(), static_cast<int>(lib.songs.size()));
  kit::DrawText(30, 566, text, kPale, Assets.font24);
  if (lib.typing || !lib.search.empty()) {
    std::snprintf(text, sizeof text, "Enter 検索: %s%s", lib.search.c_str(), lib.typing ? "_" : "");
    kit::DrawText(30, 596, text, lib.typing ? kGold : kPale, Assets.font24);
  } else {
    kit::DrawText(30, 596, "Enter 検索  F3 ★  F4 ランダム  PgUp PgDn パック", kPale, Assets.font24);
  }
  int done = 0, total = 0;
  LibraryScanProgress(&done, &total);
  if (LibraryScanRunning()) {
    std::snprintf(text, sizeof text, "曲を調べています Reading the songs  %d / %d", done, total);
    kit::DrawText(30, 626, text, kGold, Assets.font24);
  } else if (!lib.cacheNote.empty() && lib.problems.empty()) {
    kit::DrawText(30, 626, lib.cacheNote.c_str(), kPale, Assets.font24);
  }
  if (!lib.problems.empty()) {
    std::snprintf(text, sizeof text, "%s%s", lib.problems.front().c_str(),
                  lib.problems.size() > 1 ? "  ..." : "");
    kit::DrawText(30, 656, kit::ToUtf8(text).c_str(), kWarn, Assets.font24);
  }
}

std::string LibraryPlaysText(int r) {
  const LibrarySong* s = CursorSong();
  if (s == nullptr || s->playCount[r] == 0) return std::string();
  return std::to_string(s->playCount[r]) + "回";
}

std::string LibraryLastPlayed() {
  const LibrarySong* s = CursorSong();
  if (s == nullptr || s->lastPlayed == 0) return std::string();
  return PlayDate(s->lastPlayed);
}
