// game_songs_scan_test.cpp -- which folders under Musics become songs, in which slots
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit.h"
#include "result/result.h"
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

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutBigEndian(std::string* out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(v >> shift));
}

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutChunk(std::string* png, const char* type, const std::string& data) {
  PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  *png += typed;
  PutBigEndian(png, Crc32(typed));
}

// An opaque grey PNG of w x h, its pixels stored without compression, so that its size is that
// of its pixels.
std::string GreyPng(int w, int h) {
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back('\0');
    for (int x = 0; x < w; ++x) raw += std::string("\x80\x80\x80\xff", 4);
  }
  std::string zlib = "\x78\x01";
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    zlib.push_back(at + n == raw.size() ? '\x01' : '\x00');
    zlib.push_back(static_cast<char>(n & 0xff));
    zlib.push_back(static_cast<char>(n >> 8));
    zlib.push_back(static_cast<char>(~n & 0xff));
    zlib.push_back(static_cast<char>((~n >> 8) & 0xff));
    zlib += raw.substr(at, n);
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(&zlib, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBigEndian(&header, static_cast<std::uint32_t>(w));
  PutBigEndian(&header, static_cast<std::uint32_t>(h));
  header += std::string("\x08\x06\x00\x00\x00", 5);
  PutChunk(&png, "IHDR", header);
  PutChunk(&png, "IDAT", zlib);
  PutChunk(&png, "IEND", "");
  return png;
}

// One Japanese character, three bytes in UTF-8.
const std::string kKyoku = "\xE6\x9B\xB2";

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += piece;
  return out;
}

// The lines of standard error that name the folder Musics/<shown>.
std::vector<std::string> LinesNaming(const std::string& messages, const std::string& shown) {
  std::vector<std::string> lines;
  const std::string quoted = "\"Musics/" + shown + "\"";
  std::size_t start = 0;
  while (start < messages.size()) {
    std::size_t end = messages.find('\n', start);
    if (end == std::string::npos) end = messages.size();
    std::string line = messages.substr(start, end - start);
    if (line.find(quoted) != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string SettingsFor(const std::string& title) {
  return "Title=" + title +
         "\r\nComposer=c\r\nBPM=120\r\nTime=60\r\nOffset=0\r\n"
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
    if (credit)
      WriteFile(root / "Musics" / folder / "credit.png", std::string(kPng, sizeof kPng - 1));
  }
  // The scan, with what it wrote on standard error.
  std::string ScanWithMessages() {
    testing::internal::CaptureStderr();
    ScanSongLibrary();
    return testing::internal::GetCapturedStderr();
  }
  const SongEntry* Find(const std::string& folder) {
    for (int k = 0; k < SongCount; ++k)
      if (folder == SongList[k].folder) return &SongList[k];
    return nullptr;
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

TEST_F(SongScan, TheSeventeenthSongIsLeftOutWithALine) {
  for (int k = 0; k < 17; ++k) {
    char name[16] = {};
    std::snprintf(name, sizeof name, "song%02d", k);
    AddSong(name, name, false);
  }
  fs::create_directories(root / "Musics" / "song17");
  const std::string messages = ScanWithMessages();
  EXPECT_EQ(SongCount, kMaxSongs);
  EXPECT_STREQ(SongList[15].folder, "song15");
  const std::vector<std::string> full = LinesNaming(messages, "song16");
  ASSERT_EQ(full.size(), 1u) << messages;
  EXPECT_NE(full[0].find("16 songs"), std::string::npos) << full[0];
  const std::vector<std::string> empty = LinesNaming(messages, "song17");
  ASSERT_EQ(empty.size(), 1u) << messages;
  EXPECT_NE(empty[0].find("no readable Setting.txt"), std::string::npos) << empty[0];
}

TEST_F(SongScan, LongFolderNamesAreSongsWithEveryPathWhole) {
  const std::string names[] = {
      std::string(64, 'x'),
      Repeat(kKyoku, 22),  // a Japanese name of 22 characters
      Repeat(kKyoku, 85),  // the longest name the file system takes
      std::string(255, 'z'),
  };
  for (const std::string& name : names) AddSong(name, std::to_string(name.size()));
  ScanSongLibrary();
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const SongEntry* e = Find(name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->title), std::to_string(name.size()));
    int w = 0, h = 0;
    EXPECT_TRUE(kit::GetImageSize(e->creditImage, &w, &h));
    UpdateRanking(*e, 0, 1234);
    EXPECT_EQ(ReadFile(root / "Musics" / name / "rankdate.rnk"), RankingFileBytes(RankingTable));
  }
}

TEST_F(SongScan, ATitleLessFileKeepsTheFolderNameAsTitleCutOnACharacter) {
  struct Case {
    std::string folder;
    std::string title;
  };
  const Case cases[] = {
      {"Quiet Song", "Quiet Song"},
      {std::string(255, 'q'), std::string(63, 'q')},
      {Repeat(kKyoku, 22), Repeat(kKyoku, 21)},
      {"ab" + Repeat(kKyoku, 30), "ab" + Repeat(kKyoku, 20)},
  };
  for (const Case& c : cases) WriteFile(root / "Musics" / c.folder / "Setting.txt", "");
  ScanSongLibrary();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const SongEntry* e = Find(c.folder);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->title), c.title);
    EXPECT_EQ(e->stars[0], 0);
  }
}

TEST_F(SongScan, NamesWithABackslashAreSkippedWithALineAndReachNoOtherFolder) {
  // What each name would reach if its backslashes separated: a song beside Musics and one in a
  // nested folder.
  WriteFile(root / "outside" / "Setting.txt", SettingsFor("OUTSIDE"));
  fs::create_directories(root / "Musics" / "a");
  WriteFile(root / "Musics" / "back" / "slash" / "Setting.txt", SettingsFor("NESTED"));
  const std::string names[] = {"a\\..\\..\\outside", "back\\slash", "a\\..\\back\\slash",
                               "trailing\\"};
  for (const std::string& name : names) AddSong(name, "OWN", false);
  AddSong("song", "REAL", false);

  const std::string messages = ScanWithMessages();
  ASSERT_EQ(SongCount, 1);
  EXPECT_STREQ(SongList[0].title, "REAL");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Find(name), nullptr);
    const std::vector<std::string> lines = LinesNaming(messages, name);
    ASSERT_EQ(lines.size(), 1u) << messages;
    EXPECT_NE(lines[0].find("backslash"), std::string::npos) << lines[0];
  }
}

TEST_F(SongScan, EveryOtherFolderLeftOutGetsALineWithItsReason) {
  struct Case {
    std::string folder;
    std::string shown;  // control bytes are spelt out, so that each folder keeps to one line
    bool settings;
    const char* reason;
  };
  const Case cases[] = {
      {".hidden", ".hidden", true, "begins with a dot"},
      {"a_empty", "a_empty", false, "no readable Setting.txt"},
      {"line\nbreak", "line\\x0Abreak", false, "no readable Setting.txt"},
  };
  for (const Case& c : cases) {
    if (c.settings)
      AddSong(c.folder, c.folder, false);
    else
      fs::create_directories(root / "Musics" / c.folder);
  }
  AddSong("b_song", "B", false);
  WriteFile(root / "Musics" / "loose.txt", SettingsFor("L"));

  const std::string messages = ScanWithMessages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(Find(c.folder), nullptr);
    const std::vector<std::string> lines = LinesNaming(messages, c.shown);
    ASSERT_EQ(lines.size(), 1u) << messages;
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
  EXPECT_TRUE(LinesNaming(messages, "b_song").empty()) << messages;
  EXPECT_TRUE(LinesNaming(messages, "loose.txt").empty()) << messages;
}

TEST(SongFolderName, OnlyANameThatIsOneWholeComponentCanBeASong) {
  struct Case {
    std::string name;
    const char* problem;  // a word of the reason, or nullptr for a usable name
  };
  const Case cases[] = {
      {"song", nullptr},
      {"a..b", nullptr},
      {"%s%n", nullptr},
      {std::string(255, 'x'), nullptr},
      {Repeat(kKyoku, 85), nullptr},
      {"", "no name"},
      {".", "dot"},
      {"..", "dot"},
      {".git", "dot"},
      {"..\\up", "dot"},
      {"back\\slash", "backslash"},
      {"a/b", "slash"},
      {std::string(256, 'x'), "255 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* problem = SongFolderNameProblem(c.name);
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, nullptr) << problem;
    } else {
      ASSERT_NE(problem, nullptr);
      EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << problem;
    }
  }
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

struct CreditCase {
  const char* folder;
  int w, h;
  int shownW, shownH;  // 0: not shown
};

// A credit is held at the plate's size whatever its file's, and one far larger is not decoded.
TEST_F(SongScan, CreditsAreHeldAtThePlatesSizeOrNotShown) {
  const CreditCase cases[] = {
      {"a", 400, 68, 400, 68},
      {"b", 800, 136, 400, 68},
      {"c", 1600, 272, 400, 68},
      {"d", 1700, 68, 0, 0},
  };
  for (const CreditCase& c : cases) {
    AddSong(c.folder, c.folder, false);
    WriteFile(root / "Musics" / c.folder / "credit.png", GreyPng(c.w, c.h));
  }
  for (bool preloaded : {false, true}) {
    SCOPED_TRACE(preloaded ? "preloaded" : "on the spot");
    if (preloaded) PreloadSongCredits();
    const std::string said = ScanWithMessages();
    ASSERT_EQ(SongCount, 4);
    for (const CreditCase& c : cases) {
      const SongEntry* e = Find(c.folder);
      ASSERT_NE(e, nullptr);
      int w = 0, h = 0;
      if (c.shownW == 0) {
        EXPECT_EQ(e->creditImage, -1) << c.folder;
        EXPECT_NE(said.find(std::string("Musics\\") + c.folder + "\\credit.png is not shown"),
                  std::string::npos)
            << said;
        continue;
      }
      ASSERT_TRUE(kit::GetImageSize(e->creditImage, &w, &h)) << c.folder;
      EXPECT_EQ(w, c.shownW) << c.folder;
      EXPECT_EQ(h, c.shownH) << c.folder;
    }
  }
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
