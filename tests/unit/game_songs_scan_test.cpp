// game_songs_scan_test.cpp -- which folders under Musics become songs, in which slots
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit.h"
#include "songs/songs.h"

namespace fs = std::filesystem;

namespace {

// A 2 x 2 red PNG for credit.png.
const char kPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
    "\x00\x02\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63"
    "\xf8\xcf\xc0\xf0\x1f\x84\x19\x60\x0c\x00\x47\xca\x07\xf9\x67\x59\x6e\xb7\x00\x00\x00\x00"
    "\x49\x45\x4e\x44\xae\x42\x60\x82";

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string SettingsFor(const std::string& title) {
  return "Title=" + title + "\r\nComposer=c\r\nBPM=120\r\nTime=60\r\nOffset=0\r\n"
         "S=10\r\nR=3\r\nC=7000\r\n";
}

class SongScan : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrune-scan-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    previous = fs::current_path();
    fs::current_path(root);
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    ASSERT_TRUE(kit::Init());
    SongCount = 0;
    for (SongEntry& e : SongList) e = SongEntry{};
  }
  void TearDown() override {
    for (SongEntry& e : SongList) e = SongEntry{};
    kit::Shutdown();
    fs::current_path(previous);
    fs::remove_all(root);
  }
  void AddSong(const std::string& folder, const std::string& title, bool credit = true) {
    WriteFile(root / "Musics" / folder / "Setting.txt", SettingsFor(title));
    if (credit) WriteFile(root / "Musics" / folder / "credit.png", std::string(kPng, sizeof kPng - 1));
  }
  std::string Folders() {
    std::string names;
    for (int k = 0; k < SongCount; ++k) names += std::string(SongList[k].folder) + ";";
    return names;
  }

  fs::path root;
  fs::path previous;
};

TEST_F(SongScan, FoldersBecomeSongsInNameOrder) {
  AddSong("zeta", "Z");
  AddSong("alpha", "A");
  AddSong("Mid", "M");
  ScanSongLibrary();
  EXPECT_EQ(Folders(), "Mid;alpha;zeta;");
  EXPECT_STREQ(SongList[1].title, "A");
  EXPECT_EQ(SongList[1].stars[0], 3);
}

TEST_F(SongScan, DotFoldersPlainFilesAndFoldersWithoutSettingsAreNotSongs) {
  AddSong(".hidden", "H");
  WriteFile(root / "Musics" / "loose.txt", SettingsFor("L"));
  fs::create_directories(root / "Musics" / "a_empty");
  WriteFile(root / "Musics" / "a_notes" / "level1.txt", "100,1\n");
  AddSong("b_song", "B");
  ScanSongLibrary();
  EXPECT_EQ(SongCount, 1);
  EXPECT_STREQ(SongList[0].folder, "b_song");
}

TEST_F(SongScan, NoMusicsFolderGivesAnEmptyLibrary) {
  SongCount = 5;
  ScanSongLibrary();
  EXPECT_EQ(SongCount, 0);
  EXPECT_EQ(CurrentSongEntry(), nullptr);
}

TEST_F(SongScan, TheSeventeenthSongIsIgnored) {
  for (int k = 0; k < 17; ++k) {
    char name[16] = {};
    std::snprintf(name, sizeof name, "song%02d", k);
    AddSong(name, name, false);
  }
  ScanSongLibrary();
  EXPECT_EQ(SongCount, kMaxSongs);
  EXPECT_STREQ(SongList[15].folder, "song15");
}

TEST_F(SongScan, AFolderNameTooLongForItsPathsIsSkipped) {
  AddSong(std::string(64, 'x'), "long");
  AddSong(std::string(63, 'y'), "fits");
  ScanSongLibrary();
  ASSERT_EQ(SongCount, 1);
  EXPECT_EQ(std::string(SongList[0].folder), std::string(63, 'y'));
  EXPECT_STREQ(SongList[0].title, "fits");
}

TEST_F(SongScan, ATitleLessFileKeepsTheFolderNameAsTitle) {
  WriteFile(root / "Musics" / "Quiet Song" / "Setting.txt", "");
  ScanSongLibrary();
  ASSERT_EQ(SongCount, 1);
  EXPECT_STREQ(SongList[0].title, "Quiet Song");
  EXPECT_EQ(SongList[0].stars[0], 0);
}

TEST_F(SongScan, AMissingCreditImageFailsButTheSongCounts) {
  AddSong("a", "A", true);
  AddSong("b", "B", false);
  ScanSongLibrary();
  ASSERT_EQ(SongCount, 2);
  int w = 0, h = 0;
  EXPECT_TRUE(kit::GetImageSize(SongList[0].creditImage, &w, &h));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(SongList[1].creditImage, -1);
}

TEST_F(SongScan, APipeOrAFolderIsNeitherSettingsNorCredit) {
  AddSong("a", "A", false);
  fs::remove(root / "Musics" / "a" / "Setting.txt");
  ASSERT_EQ(::mkfifo((root / "Musics" / "a" / "Setting.txt").c_str(), 0644), 0);
  AddSong("b", "B", false);
  fs::remove(root / "Musics" / "b" / "Setting.txt");
  fs::create_directory(root / "Musics" / "b" / "Setting.txt");
  AddSong("c", "C", false);
  ASSERT_EQ(::mkfifo((root / "Musics" / "c" / "credit.png").c_str(), 0644), 0);
  AddSong("d", "D", false);
  fs::create_directory(root / "Musics" / "d" / "credit.png");
  ScanSongLibrary();
  EXPECT_EQ(Folders(), "c;d;");
  EXPECT_EQ(SongList[0].creditImage, -1);
  EXPECT_EQ(SongList[1].creditImage, -1);
}

TEST_F(SongScan, ASecondScanReleasesTheEarlierCreditImages) {
  AddSong("a", "A");
  AddSong("b", "B");
  ScanSongLibrary();
  int first[2] = {SongList[0].creditImage, SongList[1].creditImage};
  int w = 0, h = 0;
  ASSERT_TRUE(kit::GetImageSize(first[0], &w, &h));
  ASSERT_TRUE(kit::GetImageSize(first[1], &w, &h));
  fs::remove(root / "Musics" / "a" / "credit.png");
  fs::remove(root / "Musics" / "b" / "credit.png");
  ScanSongLibrary();
  ASSERT_EQ(SongCount, 2);
  EXPECT_FALSE(kit::GetImageSize(first[0], &w, &h));
  EXPECT_FALSE(kit::GetImageSize(first[1], &w, &h));
  EXPECT_EQ(SongList[0].creditImage, -1);
  EXPECT_STREQ(SongList[1].title, "B");
}

TEST_F(SongScan, ASlotLeftByAFolderWithoutSettingsIsFilledByTheNext) {
  AddSong("a", "A");
  AddSong("b", "B");
  ScanSongLibrary();
  fs::remove(root / "Musics" / "a" / "Setting.txt");
  ScanSongLibrary();
  ASSERT_EQ(SongCount, 1);
  EXPECT_STREQ(SongList[0].folder, "b");
  EXPECT_STREQ(SongList[0].title, "B");
}

}  // namespace
