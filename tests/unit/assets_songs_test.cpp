// assets_songs_test.cpp -- the demo songs read back as the game reads them and their charts fit
// their music
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the "\r\n" pairs that later checks look for. A file that cannot be opened
// gives an empty string, not an error, so callers see missing and empty files alike.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Index 0 of the arrays belongs to level1.txt and index 3 to level4.txt. Values that the file does
// not reach keep their zero.
struct SongSetting {
  std::string title;
  std::string composer;
  int bpm = 0;
  int lengthSeconds = 0;
  int chartOffset = 0;
  int speed[4] = {0, 0, 0, 0};
  int stars[4] = {0, 0, 0, 0};
  int clearRate[4] = {0, 0, 0, 0};
  // Reaches 17 for a complete file: two texts and fifteen numbers. A smaller count means the last
  // values are missing.
  int valuesRead = 0;
};

// Reads the 17 values the way the song library does: skip to "=", take the bytes up to the line
// feed.
SongSetting ParseSetting(const std::string& bytes) {
  SongSetting s;
  size_t at = 0;
  // Moves `at` past the line it used, and leaves it alone when no "=" is left, so once one call
  // fails the later ones fail too. A line without "=" is passed over, since the search runs on
  // into the next line.
  auto next = [&](std::string* value) {
    size_t eq = bytes.find('=', at);
    if (eq == std::string::npos) return false;
    size_t lf = bytes.find('\n', eq);
    // A last line without a line feed still counts. `at` then lands one past the end, from where
    // find gives npos and the next call fails.
    if (lf == std::string::npos) lf = bytes.size();
    *value = bytes.substr(eq + 1, lf - eq - 1);
    at = lf + 1;
    return true;
  };
  // Digits are gathered and other bytes ignored, so the "\r" before the line feed does no harm.
  // "-20" reads as 20, and a value without digits as 0.
  auto number = [](const std::string& v) {
    int n = 0;
    for (char c : v)
      if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    return n;
  };
  // Tabs and carriage returns go; spaces stay, also those right after the "=".
  auto text = [](const std::string& v) {
    std::string t;
    for (char c : v)
      if (c != '\t' && c != '\r') t += c;
    return t;
  };
  std::string v;
  if (next(&v)) {
    s.title = text(v);
    s.valuesRead++;
  }
  if (next(&v)) {
    s.composer = text(v);
    s.valuesRead++;
  }
  // The order of the slots is the order of the lines in the file: three song values, then speed,
  // stars and clearRate level by level. For l = 3 the slots are 12, 13 and 14, which fills the
  // table.
  int* numbers[15] = {&s.bpm, &s.lengthSeconds, &s.chartOffset};
  for (int l = 0; l < 4; l++) {
    numbers[3 + 3 * l] = &s.speed[l];
    numbers[4 + 3 * l] = &s.stars[l];
    numbers[5 + 3 * l] = &s.clearRate[l];
  }
  for (int* field : numbers) {
    if (!next(&v)) break;
    *field = number(v);
    s.valuesRead++;
  }
  return s;
}

// Lane 0 marks a bar line, lanes 1 to 5 hold notes, and a length above 0 makes a long note.
struct Record {
  int time = 0;
  int lane = 0;
  int length = 0;
};

// Reads a level file strictly in the editor's line form "%d\t,%d\t,%d\r\n".
bool ParseLevel(const std::string& bytes, std::vector<Record>* out) {
  size_t at = 0;
  while (at < bytes.size()) {
    // A last line without "\r\n" fails the whole file. An empty file passes with no records.
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return false;
    std::string line = bytes.substr(at, end - at);
    Record r;
    int fields[3] = {0, 0, 0};
    size_t pos = 0;
    // The first two fields end at a tab and comma, the third at the end of the line. In
    // "125\t,3\t,0" the stops are at 3 and 6, so the fields begin at 0, 5 and 8.
    for (int f = 0; f < 3; f++) {
      std::string digits;
      if (f < 2) {
        size_t stop = line.find("\t,", pos);
        if (stop == std::string::npos) return false;
        digits = line.substr(pos, stop - pos);
        pos = stop + 2;
      } else {
        digits = line.substr(pos);
      }
      // Refuses an empty field, a sign, a space and a fourth field, whose tab and comma would sit
      // in the third. std::stoi therefore sees digits alone.
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
      fields[f] = std::stoi(digits);
    }
    r.time = fields[0];
    r.lane = fields[1];
    r.length = fields[2];
    // Records are appended and `out` is not emptied first. After a failure it holds the lines that
    // came before the bad one.
    out->push_back(r);
    at = end + 2;
  }
  return true;
}

// Gives the sample frames of the whole stream, or -1 if it cannot be opened; `rate` is then left
// as it was. Frames count once for both channels of a stereo file, so frames divided by rate is
// the playing time.
long OggFrames(const fs::path& path, long* rate) {
  OggVorbis_File vf;
  if (ov_fopen(path.string().c_str(), &vf) != 0) return -1;
  *rate = ov_info(&vf, -1)->rate;
  long frames = static_cast<long>(ov_pcm_total(&vf, -1));
  ov_clear(&vf);
  return frames;
}

std::vector<fs::path> SongFolders() {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(fs::path(KESTRUNE_GAME_DIR) / "Musics"))
    if (entry.is_directory() && fs::exists(entry.path() / "Setting.txt"))
      folders.push_back(entry.path());
  // A directory iterator promises no order, so the list is sorted to make runs visit the songs
  // alike.
  std::sort(folders.begin(), folders.end());
  return folders;
}

TEST(DemoSongs, AtLeastThreeSongsAtThreeTempos) {
  std::vector<fs::path> folders = SongFolders();
  ASSERT_GE(folders.size(), 3u);
  std::set<int> tempos;
  bool japanese = false;
  bool missingLevel = false;
  for (const fs::path& folder : folders) {
    SongSetting s = ParseSetting(ReadBytes(folder / "Setting.txt"));
    tempos.insert(s.bpm);
    // The bytes must be unsigned here: with a signed char a UTF-8 byte of 0x80 or more would be
    // negative and the comparison would fail.
    for (unsigned char c : s.title + s.composer) japanese = japanese || c >= 0x80;
    // No stars stands for no chart. The next test ties the stars to the presence of the level
    // file.
    missingLevel = missingLevel || s.stars[3] == 0;
  }
  EXPECT_GE(tempos.size(), 3u);
  EXPECT_TRUE(japanese);
  EXPECT_TRUE(missingLevel);
}

TEST(DemoSongs, SettingsReadBackWithCrLfAndAllValues) {
  for (const fs::path& folder : SongFolders()) {
    SCOPED_TRACE(folder.string());
    std::string bytes = ReadBytes(folder / "Setting.txt");
    for (size_t i = 0; i < bytes.size(); i++)
      if (bytes[i] == '\n') {
        // A failed ASSERT leaves the whole test, so the folders after this one go unchecked.
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r');
      }
    SongSetting s = ParseSetting(bytes);
    EXPECT_EQ(s.valuesRead, 17);
    EXPECT_FALSE(s.title.empty());
    EXPECT_FALSE(s.composer.empty());
    // Counts bytes, not characters: a title of 21 three-byte UTF-8 characters just fits.
    EXPECT_LE(s.title.size(), 63u);
    EXPECT_GT(s.bpm, 0);
    long rate = 0;
    long frames = OggFrames(folder / "music.ogg", &rate);
    // Stops before the division below, because `rate` is still 0 when the file did not open.
    ASSERT_GT(frames, 0);
    EXPECT_EQ(rate, 44100);
    double seconds = static_cast<double>(frames) / rate;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 150.0);
    EXPECT_NEAR(s.lengthSeconds, seconds, 1.0);
    EXPECT_TRUE(fs::exists(folder / "credit.png"));
    EXPECT_GT(OggFrames(folder / "intro.ogg", &rate), 0);
    for (int l = 0; l < 4; l++) {
      bool has = fs::exists(folder / ("level" + std::to_string(l + 1) + ".txt"));
      // Checked in both directions: a level file needs stars, and stars need a level file.
      EXPECT_EQ(has, s.stars[l] > 0) << "level " << l + 1;
      if (has) {
        EXPECT_GT(s.speed[l], 0);
        EXPECT_GT(s.clearRate[l], 0);
        EXPECT_LE(s.clearRate[l], 10000);
      }
    }
  }
}

TEST(DemoSongs, ChartsFitTheMusicAndGetHarder) {
  for (const fs::path& folder : SongFolders()) {
    SongSetting s = ParseSetting(ReadBytes(folder / "Setting.txt"));
    long rate = 0;
    // 44100 / 441 is 100, so a tick is a hundredth of a second at the rate the test above demands.
    // Unreadable music gives 0 ticks, and then the end check fails for any record.
    long ticks = OggFrames(folder / "music.ogg", &rate) / 441;
    // Four beats in ticks: 4 * 60 * 100 = 24000 divided by the beats per minute. 150 gives 160;
    // 145 gives 165, the fraction dropped, and the bar lines have to use the same whole number.
    int measure = 24000 / s.bpm;
    int previousNotes = 0;
    for (int l = 0; l < 4; l++) {
      fs::path file = folder / ("level" + std::to_string(l + 1) + ".txt");
      // `previousNotes` is kept when a level is missing, so the next chart is compared with the
      // last one that exists.
      if (!fs::exists(file)) continue;
      SCOPED_TRACE(file.string());
      std::vector<Record> records;
      ASSERT_TRUE(ParseLevel(ReadBytes(file), &records));
      int notes = 0, longNotes = 0, chords = 0, lastBar = -1;
      // For each note lane, the tick at which its latest note ends.
      int laneEnd[6] = {0, 0, 0, 0, 0, 0};
      for (size_t i = 0; i < records.size(); i++) {
        const Record& r = records[i];
        ASSERT_GE(r.lane, 0);
        ASSERT_LE(r.lane, 5);
        EXPECT_LT(r.time + r.length + s.chartOffset, ticks);
        if (i > 0) {
          EXPECT_GE(r.time, records[i - 1].time);
        }
        if (r.lane == 0) {
          // a bar line at every measure
          if (lastBar >= 0) {
            EXPECT_EQ(r.time - lastBar, measure);
          }
          lastBar = r.time;
          continue;
        }
        notes++;
        if (r.length > 0) longNotes++;
        // A chord of three notes adds two, one for each note after the first. A note at the time
        // of a bar line is no chord.
        if (i > 0 && records[i - 1].lane != 0 && records[i - 1].time == r.time) chords++;
        // no note starts inside a long note of its lane, so the overlap rule never cuts one
        EXPECT_GE(r.time, laneEnd[r.lane]);
        // A note may begin on the very tick where the long note ends: 100 with length 50 allows
        // the next at 150.
        laneEnd[r.lane] = r.time + r.length;
      }
      EXPECT_GT(notes, previousNotes);
      previousNotes = notes;
      if (l >= 2) {
        EXPECT_GT(longNotes, 0);
      }
      if (l == 3) {
        EXPECT_GT(chords, 0);
      }
    }
  }
}

TEST(EditorDemo, MusicLevelAndConfigBelongToOneSong) {
  fs::path dir = KESTRUNE_EDITOR_DIR;
  std::string music = ReadBytes(dir / "music0.ogg");
  // Without this, a folder whose music cannot be read would match empty against empty.
  ASSERT_FALSE(music.empty());
  fs::path song;
  for (const fs::path& folder : SongFolders())
    if (ReadBytes(folder / "music.ogg") == music) song = folder;
  ASSERT_FALSE(song.empty());
  SongSetting s = ParseSetting(ReadBytes(song / "Setting.txt"));
  std::string config = ReadBytes(dir / "config0.txt");
  std::vector<int> values;
  size_t at = 0;
  // The config must be strict "\r\n" lines with a number on each. std::stoi takes a minus, which
  // the offset in values[2] may need.
  while (at < config.size()) {
    size_t end = config.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    values.push_back(std::stoi(config.substr(at, end - at)));
    at = end + 2;
  }
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(values[3], s.bpm);
  EXPECT_GE(values[1], 1);
  EXPECT_GE(values[4], 1);
  EXPECT_GE(values[5], 1);
  std::vector<Record> records;
  ASSERT_TRUE(ParseLevel(ReadBytes(dir / "Level0.txt"), &records));
  ASSERT_FALSE(records.empty());
  // the grid's measure lines fall on the chart's bar lines
  int measure = values[1] * 6000 / values[3];
  // `measure` is beats times 6000 ticks a minute over the tempo: 4 beats at 145 give 165, the same
  // rounding as 24000 / 145. Taking off the offset first lets a chart begin anywhere on the grid.
  for (const Record& r : records)
    if (r.lane == 0) {
      EXPECT_EQ((r.time - values[2]) % measure, 0) << r.time;
    }
}

}  // namespace
