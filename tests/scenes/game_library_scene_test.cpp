// game_library_scene_test.cpp -- the select with library=all on the scripted driver: a few hundred
// generated song folders and packs, search, every sort, pack jumps, favourites, plays, the
// credits around the cursor, folders that are not songs; and library=16 as the game has always
// listed its songs
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/game_player.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Frames;
using scenetest::ReadFile;
using scenetest::StandInImage;
using scenetest::Tap;
using scenetest::WriteFile;

constexpr int kLooseSongs = 200;
constexpr int kPacks = 2;
constexpr int kSongsInPack = 50;
constexpr int kAllSongs = kLooseSongs + kPacks * kSongsInPack;
const char* const kWords[] = {"Morning", "Comet", "Starlit", "River", "Neon"};

std::string SettingsText(const std::string& title, const std::string& composer, int bpm,
                         int seconds, const int (&stars)[4]) {
  std::string text = "Title=" + title + "\nComposer=" + composer + "\nBPM=" + std::to_string(bpm) +
                     "\nTime=" + std::to_string(seconds) + "\nOffset=0\n";
  for (int s : stars) text += "Speed=10\nStars=" + std::to_string(s) + "\nClear=7000\n";
  return text;
}

class LibraryScene : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScriptedKit("library"));
    ForgetLibrary();
    for (SongEntry& e : SongList) e = SongEntry{};
    SongCount = 0;
    MusicHandle = -1;
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    Assets = AssetTable{};
    Assets.titleSky = StandInImage();
    Assets.detailsPanel = StandInImage();
    Assets.listPlate = StandInImage();
    TitleScreenshot = 0;
    Options = PlayerOptions{};
    Options.libraryAll = true;
  }
  void TearDown() override {
    ForgetLibrary();
    for (SongEntry& e : SongList) e = SongEntry{};
    SongCount = 0;
    MusicHandle = -1;
    Assets = AssetTable{};
    Options = PlayerOptions{};
    StopScriptedKit();
  }

  // Song n: a title of two words and its number, a composer of 7, a tempo and length that differ
  // from their numbers' order, levels 1 to 3 with stars, level 4 absent.
  void AddSong(const std::string& folder, int n) {
    const std::string title =
        std::string(kWords[n % 5]) + " " + kWords[(n / 5) % 5] + " " + std::to_string(1000 + n);
    const int stars[4] = {1 + n % 9, 1 + (n * 7) % 9, 1 + (n * 3) % 9, 0};
    WriteFile(root / "Musics" / folder / "Setting.txt",
              SettingsText(title, "Composer " + std::to_string(n % 7), 90 + (n * 37) % 120,
                           60 + (n * 53) % 180, stars));
    WriteFile(root / "Musics" / folder / "level1.txt", "100\t,1\t,0\n200\t,2\t,0\n");
  }
  void AddLibrary() {
    int n = 0;
    for (int k = 0; k < kLooseSongs; ++k, ++n) AddSong("Song" + std::to_string(1000 + n), n);
    for (int p = 0; p < kPacks; ++p)
      for (int k = 0; k < kSongsInPack; ++k, ++n)
        AddSong("Pack" + std::to_string(p) + "/In" + std::to_string(1000 + n), n);
  }
  // Enters the select and runs frames until the worker's scan is in.
  void EnterAndSettle() {
    SceneCode = SceneSelectInit;
    ASSERT_TRUE(RunFrame());
    Settle();
  }
  void Settle() {
    for (int k = 0; k < 20000 && LibraryScanRunning(); ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Frames(1);
    }
    ASSERT_FALSE(LibraryScanRunning());
    Frames(2);
  }
  void ToBrowsing() {
    while (selectState.frame < 120) Frames(1);
  }
  std::vector<const LibrarySong*> View() {
    std::vector<const LibrarySong*> view;
    for (int k = 0; k < LibraryViewCount(); ++k) view.push_back(&LibraryViewSong(k));
    return view;
  }
  const LibrarySong& Current() { return LibraryViewSong(LibraryCursor()); }
  void Type(const char* utf8) {
    kit::AddTextInput(utf8);
    Frames(1);
  }
};

TEST_F(LibraryScene, EverySongAndOneLevelOfPacksIsListedInFolderOrder) {
  AddLibrary();
  EnterAndSettle();
  EXPECT_EQ(LibraryViewCount(), kAllSongs);
  EXPECT_EQ(LibrarySongTotal(), kAllSongs);
  const std::vector<const LibrarySong*> view = View();
  // Folder order: the packs' songs sit where their packs sort among the loose folders.
  for (std::size_t k = 0; k + 1 < view.size(); ++k) EXPECT_LT(view[k]->folder, view[k + 1]->folder);
  EXPECT_EQ(view.front()->folder, "Pack0\\In1200");
  EXPECT_EQ(view.front()->pack, "Pack0");
  EXPECT_EQ(view.back()->folder, "Song1199");
  EXPECT_EQ(view.back()->pack, "");
  // The song under the cursor is the shell's current song, which the load and result read.
  EXPECT_EQ(SongCount, 1);
  EXPECT_STREQ(CurrentSongEntry()->folder, "Pack0\\In1200");
  EXPECT_EQ(CurrentSongEntry()->stars[0], Current().stars[0]);
  EXPECT_EQ(Current().noteCount[0], 2);
}

TEST_F(LibraryScene, DAndFMoveThroughTheWholeLibraryAndWrapAtItsEnds) {
  AddLibrary();
  EnterAndSettle();
  ToBrowsing();
  Tap(kit::KeyD);
  EXPECT_EQ(LibraryCursor(), kAllSongs - 1);
  EXPECT_STREQ(CurrentSongEntry()->folder, "Song1199");
  Tap(kit::KeyF);
  Tap(kit::KeyF);
  EXPECT_EQ(LibraryCursor(), 1);
  EXPECT_STREQ(CurrentSongEntry()->folder, Current().folder.c_str());
}

TEST_F(LibraryScene, TypingSearchesTitleComposerAndPackAsThePlayerTypesIt) {
  AddLibrary();
  WriteFile(root / "Musics" / "Yozora" / "Setting.txt",
            SettingsText("ヨゾラのカノン", "夜の楽団", 120, 90, {3, 0, 0, 0}));
  EnterAndSettle();
  ToBrowsing();
  Tap(kit::KeyReturn);
  ASSERT_TRUE(LibraryTyping());
  ASSERT_TRUE(kit::TextInputOn());
  // Full-width letters and either case fold to the same search.
  Type("ＣＯＭ");
  Type("et");
  int expected = 0;
  for (int n = 0; n < kAllSongs; ++n) expected += (n % 5 == 1 || (n / 5) % 5 == 1) ? 1 : 0;
  EXPECT_EQ(LibraryViewCount(), expected);
  for (const LibrarySong* s : View()) EXPECT_NE(s->title.find("Comet"), std::string::npos);
  // The play keys type; they move nothing while the search has the keyboard.
  const long long cursor = LibraryCursor();
  Tap(kit::KeyF);
  EXPECT_EQ(LibraryCursor(), cursor);
  // Nor does the practice key: a P typed is a letter of the search.
  Tap(kit::KeyP);
  EXPECT_NE(SceneCode, ScenePracticeInit);
  EXPECT_TRUE(LibraryTyping());
  Tap(kit::KeyBack);
  Tap(kit::KeyBack);
  Tap(kit::KeyBack);
  Tap(kit::KeyBack);
  Tap(kit::KeyBack);
  // Hiragana finds katakana.
  Type("よぞら");
  ASSERT_EQ(LibraryViewCount(), 1);
  EXPECT_EQ(Current().folder, "Yozora");
  EXPECT_STREQ(CurrentSongEntry()->folder, "Yozora");
  Tap(kit::KeyBack);
  Tap(kit::KeyBack);
  Tap(kit::KeyBack);
  Type("pack1");
  EXPECT_EQ(LibraryViewCount(), kSongsInPack);
  Type("zzz");
  EXPECT_EQ(LibraryViewCount(), 0);
  EXPECT_EQ(SongCount, 0);
  kit::ClearTrace();
  Frames(1);
  EXPECT_TRUE(scenetest::TraceHas("No song matches the search."));
  Tap(kit::KeyReturn);
  EXPECT_FALSE(LibraryTyping());
  EXPECT_FALSE(kit::TextInputOn());
}

// Each press of F2 takes the next order; the view then stands in that order, ties in folder order.
TEST_F(LibraryScene, OneKeyCyclesEverySortAndTheViewFollowsEach) {
  AddLibrary();
  EnterAndSettle();
  ToBrowsing();
  const int level = CurrentLevelIndex();
  using Key = std::function<long long(const LibrarySong&)>;
  struct OrderCase {
    const char* name;
    Key key;  // the view is ascending in it
  };
  const OrderCase cases[] = {
      {"title", nullptr},
      {"composer", nullptr},
      {"tempo", [](const LibrarySong& s) { return s.bpm; }},
      {"length", [](const LibrarySong& s) { return s.lengthSeconds; }},
      {"stars", [level](const LibrarySong& s) { return s.stars[level]; }},
      {"best score", [level](const LibrarySong& s) { return -s.bestScore[level]; }},
      {"last played", [](const LibrarySong& s) { return -s.lastPlayed; }},
      {"date added", [](const LibrarySong& s) { return -s.added; }},
      {"favourites", [](const LibrarySong& s) { return LibraryFavourite(s) ? 0 : 1; }},
      {"folder", nullptr},
  };
  for (const OrderCase& c : cases) {
    Tap(kit::KeyF2);
    kit::ClearTrace();
    Frames(1);
    EXPECT_TRUE(scenetest::TraceHas(c.name)) << "the order is shown: " << c.name;
    const std::vector<const LibrarySong*> view = View();
    ASSERT_EQ(view.size(), static_cast<std::size_t>(kAllSongs)) << c.name;
    for (std::size_t k = 0; k + 1 < view.size(); ++k) {
      const LibrarySong& a = *view[k];
      const LibrarySong& b = *view[k + 1];
      if (std::string(c.name) == "title") {
        EXPECT_LE(FoldForSearch(a.title), FoldForSearch(b.title)) << k;
      } else if (std::string(c.name) == "composer") {
        EXPECT_LE(a.composer, b.composer) << k;
      } else if (std::string(c.name) == "folder") {
        EXPECT_LT(a.folder, b.folder) << k;
      } else {
        const long long ka = c.key(a), kb = c.key(b);
        EXPECT_LE(ka, kb) << c.name << " at " << k;
        if (ka == kb) {
          EXPECT_LT(a.folder, b.folder) << "ties in folder order, " << c.name;
        }
      }
    }
  }
}

TEST_F(LibraryScene, PageDownJumpsToTheNextPackAndPageUpBack) {
  AddLibrary();
  EnterAndSettle();
  ToBrowsing();
  ASSERT_EQ(Current().pack, "Pack0");
  Tap(kit::KeyPageDown);
  EXPECT_EQ(LibraryCursor(), kSongsInPack);
  EXPECT_EQ(Current().pack, "Pack1");
  Tap(kit::KeyPageDown);
  EXPECT_EQ(LibraryCursor(), 2 * kSongsInPack);
  EXPECT_EQ(Current().pack, "");
  // From the loose songs the next group wraps round to the first pack.
  Tap(kit::KeyPageDown);
  EXPECT_EQ(LibraryCursor(), 0);
  Tap(kit::KeyPageUp);
  EXPECT_EQ(LibraryCursor(), 2 * kSongsInPack);
  Tap(kit::KeyPageUp);
  EXPECT_EQ(LibraryCursor(), kSongsInPack);
  EXPECT_STREQ(CurrentSongEntry()->folder, Current().folder.c_str());
}

TEST_F(LibraryScene, AFavouriteIsKeptInItsFileAndItsSortShowsItFirst) {
  AddLibrary();
  EnterAndSettle();
  ToBrowsing();
  for (int k = 0; k < 60; ++k) Tap(kit::KeyF);
  const std::string marked = Current().folder;
  ASSERT_EQ(marked, "Pack1\\In1260");
  Tap(kit::KeyF3);
  EXPECT_EQ(ReadFile(root / kFavouritesPath), "Pack1/In1260\n");
  EXPECT_TRUE(LibraryFavourite(Current()));
  for (int k = 0; k < OrderFavourites; ++k) Tap(kit::KeyF2);
  EXPECT_EQ(View().front()->folder, marked);
  EXPECT_EQ(View()[1]->folder, "Pack0\\In1200");
  // Read back on the next run.
  ForgetLibrary();
  EnterAndSettle();
  EXPECT_TRUE(LibraryFavourite(LibraryViewSong(60)));
  EXPECT_FALSE(LibraryFavourite(LibraryViewSong(0)));
  ToBrowsing();
  for (int k = 0; k < 60; ++k) Tap(kit::KeyF);
  Tap(kit::KeyF3);
  EXPECT_EQ(ReadFile(root / kFavouritesPath), "");
}

TEST_F(LibraryScene, TheRandomKeyChoosesASongOfTheView) {
  AddLibrary();
  EnterAndSettle();
  ToBrowsing();
  std::set<long long> seen;
  for (int k = 0; k < 8; ++k) {
    Tap(kit::KeyF4);
    seen.insert(LibraryCursor());
    EXPECT_STREQ(CurrentSongEntry()->folder, Current().folder.c_str());
  }
  EXPECT_GT(seen.size(), 1u) << "eight draws over 300 songs all the same";
}

// The cache is made by the first scan, used by the next and read again only where a song changed.
TEST_F(LibraryScene, TheCacheIsMadeUsedAndRebuiltAfterAChange) {
  AddLibrary();
  std::atomic<int> done{0}, total{0};
  const LibraryScanResult cold = ScanWholeLibrary({}, &done, &total);
  EXPECT_EQ(cold.songs.size(), static_cast<std::size_t>(kAllSongs));
  EXPECT_EQ(cold.readAgain, kAllSongs);
  EXPECT_TRUE(cold.cacheWritten);
  EXPECT_EQ(done.load(), kAllSongs);
  std::vector<LibrarySong> cached;
  std::string problem;
  ASSERT_TRUE(ReadLibraryCache(&cached, &problem)) << problem;
  ASSERT_EQ(cached.size(), cold.songs.size());
  EXPECT_EQ(cached[7].title, cold.songs[7].title);
  EXPECT_EQ(cached[7].folderTime, cold.songs[7].folderTime);
  const std::string before = ReadFile(root / kLibraryCachePath);
  const LibraryScanResult warm = ScanWholeLibrary(cached, &done, &total);
  EXPECT_EQ(warm.readAgain, 0);
  EXPECT_FALSE(warm.cacheWritten);
  EXPECT_TRUE(ReadFile(root / kLibraryCachePath) == before) << "the cache is not written again";
  // One song changed, one new: those two are read again, the cache written whole.
  WriteFile(root / "Musics" / "Song1005" / "Setting.txt",
            SettingsText("Changed", "Someone", 120, 60, {1, 0, 0, 0}));
  fs::last_write_time(
      root / "Musics" / "Song1005" / "Setting.txt",
      fs::last_write_time(root / "Musics" / "Song1005" / "Setting.txt") + std::chrono::seconds(5));
  AddSong("Song2000", 999);
  const LibraryScanResult changed = ScanWholeLibrary(cached, &done, &total);
  EXPECT_EQ(changed.readAgain, 2);
  EXPECT_TRUE(changed.cacheWritten);
  ASSERT_TRUE(ReadLibraryCache(&cached, &problem)) << problem;
  EXPECT_EQ(cached.size(), static_cast<std::size_t>(kAllSongs + 1));
  const auto song = std::find_if(cached.begin(), cached.end(),
                                 [](const LibrarySong& s) { return s.folder == "Song1005"; });
  ASSERT_NE(song, cached.end());
  EXPECT_EQ(song->title, "Changed");
}

// A scan asked to stop (the game ends mid-scan) ends at once; the cache keeps what the scan had
// read and what the old cache held of the rest, to be checked next time.
TEST_F(LibraryScene, AStoppedScanKeepsWhatItHadInTheCache) {
  AddLibrary();
  std::atomic<int> done{0}, total{0};
  const std::atomic<bool> stop{true};
  const LibraryScanResult cold = ScanWholeLibrary({}, &done, &total);
  ASSERT_EQ(cold.songs.size(), static_cast<std::size_t>(kAllSongs));
  AddSong("Song2000", 999);
  const LibraryScanResult stopped = ScanWholeLibrary(cold.songs, &done, &total, &stop);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.readAgain, 0);
  EXPECT_EQ(stopped.songs.size(), static_cast<std::size_t>(kAllSongs));
  std::vector<LibrarySong> cached;
  std::string problem;
  ASSERT_TRUE(ReadLibraryCache(&cached, &problem)) << problem;
  EXPECT_EQ(cached.size(), static_cast<std::size_t>(kAllSongs));
  const LibraryScanResult next = ScanWholeLibrary(cached, &done, &total);
  EXPECT_FALSE(next.stopped);
  EXPECT_EQ(next.readAgain, 1) << "only the song the stopped scan never reached";
}

// A cache that is damaged, another program's or a newer version's is never trusted: the select
// says so, reads every song again and writes a good cache in its place.
struct BadCacheCase {
  const char* name;
  std::function<std::string(std::string)> spoil;
  const char* said;
};

class LibraryBadCache : public LibraryScene, public testing::WithParamInterface<BadCacheCase> {};

TEST_P(LibraryBadCache, IsRebuiltNeverTrusted) {
  const BadCacheCase& c = GetParam();
  AddLibrary();
  std::atomic<int> done{0}, total{0};
  ScanWholeLibrary({}, &done, &total);
  const std::string good = ReadFile(root / kLibraryCachePath);
  WriteFile(root / kLibraryCachePath, c.spoil(good));
  std::vector<LibrarySong> songs;
  std::string problem;
  EXPECT_FALSE(ReadLibraryCache(&songs, &problem));
  EXPECT_TRUE(songs.empty());
  EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
  testing::internal::CaptureStderr();
  EnterAndSettle();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(c.said), std::string::npos) << said;
  EXPECT_EQ(LibraryViewCount(), kAllSongs);
  // Written again whole: it reads as a good cache of every song.
  ASSERT_TRUE(ReadLibraryCache(&songs, &problem)) << problem;
  EXPECT_EQ(songs.size(), static_cast<std::size_t>(kAllSongs));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LibraryBadCache,
    testing::Values(
        // A title changed reads as well as any other: only the checksum tells.
        BadCacheCase{"ByteChanged",
                     [](std::string s) {
                       s[s.find("\tMorning") + 1] = 'W';
                       return s;
                     },
                     "damaged"},
        BadCacheCase{"NumberSpoilt",
                     [](std::string s) {
                       s[s.find("\t7000\t") + 1] = 'x';
                       return s;
                     },
                     "damaged"},
        BadCacheCase{"CutShort", [](std::string s) { return s.substr(0, s.size() / 3); },
                     "damaged"},
        BadCacheCase{"Foreign", [](std::string) { return std::string("\x89PNG\r\n\x1a\n"); },
                     "not a song library cache"},
        BadCacheCase{
            "NewerVersion",
            [](std::string s) { return "KestruneSongLibrary\t2\n" + s.substr(s.find('\n') + 1); },
            "newer version"}),
    [](const testing::TestParamInfo<BadCacheCase>& test) { return test.param.name; });

// Folders that cannot be songs are each named once, in the corner and on standard error; every
// other song is listed as before, two of the same title both.
TEST_F(LibraryScene, FoldersThatAreNotSongsAreNamedOnceAndNothingElseChanges) {
  AddLibrary();
  WriteFile(root / "Musics" / "Empty" / "readme.txt", "not a song");
  AddSong("Pack0/Deeper/TooDeep", 3);
  WriteFile(root / "Musics" / "Twin" / "Setting.txt",
            SettingsText("Morning Morning 1000", "Another", 100, 60, {2, 0, 0, 0}));
  testing::internal::CaptureStderr();
  EnterAndSettle();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(LibraryViewCount(), kAllSongs + 1);
  int twins = 0;
  for (const LibrarySong* s : View()) twins += s->title == "Morning Morning 1000" ? 1 : 0;
  EXPECT_EQ(twins, 2);
  EXPECT_NE(said.find("Musics/Empty: it holds no Setting.txt"), std::string::npos) << said;
  EXPECT_NE(said.find("Musics/Pack0/Deeper: it holds no Setting.txt (packs are one level deep)"),
            std::string::npos)
      << said;
  kit::ClearTrace();
  Frames(1);
  EXPECT_TRUE(scenetest::TraceHas("Musics/Empty: it holds no Setting.txt")) << "the corner line";
  // A second visit names nothing again.
  testing::internal::CaptureStderr();
  EnterAndSettle();
  said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "");
  // A folder that goes while the game runs is named at the next scan, and the rest stay.
  fs::remove_all(root / "Musics" / "Song1003");
  testing::internal::CaptureStderr();
  EnterAndSettle();
  said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Musics/Song1003: it is gone"), std::string::npos) << said;
  EXPECT_EQ(LibraryViewCount(), kAllSongs);
}

// A pack of five thousand songs is one group like any other.
TEST_F(LibraryScene, APackOfFiveThousandSongsIsListedWhole) {
  constexpr int kBigPack = 5000;
  for (int n = 0; n < kBigPack; ++n)
    WriteFile(root / "Musics" / "Big" / ("S" + std::to_string(10000 + n)) / "Setting.txt",
              SettingsText("Big " + std::to_string(n), "Someone", 120, 60, {1, 0, 0, 0}));
  AddSong("Loose", 1);
  EnterAndSettle();
  ASSERT_EQ(LibraryViewCount(), kBigPack + 1);
  EXPECT_EQ(LibraryViewSong(kBigPack - 1).pack, "Big");
  ToBrowsing();
  Tap(kit::KeyPageDown);
  EXPECT_EQ(LibraryCursor(), kBigPack);
  EXPECT_EQ(Current().folder, "Loose");
}

TEST_F(LibraryScene, AnUnreadableSettingsFileIsNamed) {
  AddLibrary();
  AddSong("Locked", 4);
  // A Setting.txt no one can read, or (as root reads every file) a folder of that name.
  fs::remove(root / "Musics" / "Locked" / "Setting.txt");
  fs::create_directories(root / "Musics" / "Locked" / "Setting.txt");
  testing::internal::CaptureStderr();
  EnterAndSettle();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Musics/Locked: its Setting.txt cannot be read"), std::string::npos) << said;
  EXPECT_EQ(LibraryViewCount(), kAllSongs);
}

// Only the songs around the cursor hold their credits, however far the cursor goes; the plate
// stands in until a credit arrives.
TEST_F(LibraryScene, CreditsAreHeldOnlyAroundTheCursor) {
  AddLibrary();
  const std::string credit =
      ReadFile(fs::path(KESTRUNE_GAME_DIR) / "Musics" / "CometRunner" / "credit.png");
  ASSERT_FALSE(credit.empty());
  for (const auto& entry : fs::recursive_directory_iterator(root / "Musics"))
    if (entry.path().filename() == "Setting.txt")
      WriteFile(entry.path().parent_path() / "credit.png", credit);
  EnterAndSettle();
  ToBrowsing();
  for (int k = 0; k < 40; ++k) {
    Tap(kit::KeyF);
    EXPECT_LE(LibraryCreditsHeld(), 9) << k;
  }
  EXPECT_GE(LibraryCreditsHeld(), 1);
  // Given time, the current song's picture arrives and is drawn in the credit's place.
  int image = 0;
  for (int k = 0; k < 5000 && image == 0; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frames(1);
    image = LibraryCredit();
  }
  ASSERT_GT(image, 0);
  kit::ClearTrace();
  Frames(1);
  EXPECT_TRUE(scenetest::TraceHas("DrawImage h=" + std::to_string(image) + " x=55 "));
}

TEST_F(LibraryScene, PlaysAreKeptBesideTheRankingAndShownOnTheLevelRow) {
  AddLibrary();
  WriteFile(root / "Musics" / "Song1000" / "rankdate.rnk", std::string(48, '\0'));
  ASSERT_TRUE(RecordPlay("Song1000", 0, 1234, 1799100000));
  ASSERT_TRUE(RecordPlay("Song1000", 0, 1500, 1799200000));
  ASSERT_TRUE(RecordPlay("Song1000", 2, 99, 1799150000));
  EXPECT_EQ(ReadFile(root / "Musics" / "Song1000" / kPlaysFileName),
            "2027-01-04T22:00:00Z level=1 score=1234\n"
            "2027-01-06T01:46:40Z level=1 score=1500\n"
            "2027-01-05T11:53:20Z level=3 score=99\n");
  EXPECT_EQ(fs::file_size(root / "Musics" / "Song1000" / "rankdate.rnk"), 48u);
  EnterAndSettle();
  ToBrowsing();
  for (int k = 0; k < 100; ++k) Tap(kit::KeyF);
  ASSERT_EQ(Current().folder, "Song1000");
  EXPECT_EQ(Current().playCount[0], 2);
  EXPECT_EQ(Current().playCount[2], 1);
  EXPECT_EQ(Current().lastPlayed, 1799200000);
  kit::ClearTrace();
  Frames(1);
  EXPECT_TRUE(scenetest::TraceHas("text=2回"));
  EXPECT_TRUE(scenetest::TraceHas("text=1回"));
  EXPECT_TRUE(scenetest::TraceHas("text=2027-01-06"));
}

TEST(LibraryPlays, LinesThatDoNotReadArePassedOver) {
  std::int32_t counts[4] = {9, 9, 9, 9};
  std::int64_t last = 5;
  ReadPlays(
      "2027-01-04T22:40:00Z level=4 score=1\r\nrubbish\n2027-13-01T00:00:00Z level=1\n"
      "2027-01-04T22:40:00Z level=9\n2027-01-03T00:00:00Z level=4 score=2",
      counts, &last);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[3], 2);
  EXPECT_EQ(last, 1799102400);
}

// With the default library=16 nothing of the whole library runs: the first 16 folders, no cache.
TEST_F(LibraryScene, SixteenListsTheFirstSixteenAndWritesNoCache) {
  Options.libraryAll = false;
  AddLibrary();
  testing::internal::CaptureStderr();
  SceneCode = SceneSelectInit;
  ASSERT_TRUE(RunFrame());
  testing::internal::GetCapturedStderr();
  Frames(5);
  EXPECT_EQ(SongCount, kMaxSongs);
  // A pack holds no Setting.txt of its own: not a song of the first 16.
  EXPECT_STREQ(SongList[0].folder, "Song1000");
  EXPECT_FALSE(LibraryScanRunning());
  EXPECT_FALSE(fs::exists(root / kLibraryCachePath));
  EXPECT_FALSE(scenetest::TraceHas("F2"));
}

}  // namespace
