// song_convert_test.cpp -- kestrune-song convert: charts of each format converted note by note to
// the ticks worked out by hand, played by check's bot, and bad input refused with nothing left
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdio.h>
#include <sys/stat.h>
#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert.h"
#include "song.h"
#include "support/scene_fixture.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

namespace fs = std::filesystem;
using scenetest::ReadFile;
using scenetest::WriteFile;
using songtool::Record;

constexpr int kRate = 48000;  // not the game's rate: every conversion resamples

// Quiet noise with a sharp click at each of the moments (ms), so that onsets can be found.
std::vector<float> ClickTrack(double seconds, const std::vector<double>& clicksMs,
                              int rate = kRate) {
  std::vector<float> pcm(static_cast<std::size_t>(seconds * rate), 0.0f);
  for (double ms : clicksMs) {
    auto at = static_cast<std::size_t>(std::llround(ms * rate / 1000.0));
    for (std::size_t i = 0; i < 400 && at + i < pcm.size(); i++) {
      pcm[at + i] = 0.9f * static_cast<float>(std::exp(-static_cast<double>(i) / 80.0));
    }
  }
  return pcm;
}

void WriteSound(const fs::path& path, int format, const std::vector<float>& pcm, int rate = kRate) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_writef_float(file, pcm.data(), static_cast<sf_count_t>(pcm.size()));
  sf_close(file);
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::is_directory(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The records of a level file, in file order.
std::vector<Record> LevelRecords(const fs::path& file) {
  static ChartRecords records;
  ReadChartBytes(ReadFile(file), &records);
  std::vector<Record> out;
  int count = records.lineCount;  // the tail after the last line feed is no record of ours
  for (int i = 0; i < count; i++) {
    out.push_back({records.notes[i].time, records.notes[i].lane, records.notes[i].length});
  }
  return out;
}

// The notes of the records, by time and lane (the order within a tick is the chart's own).
std::vector<Record> NotesOnly(const std::vector<Record>& records) {
  std::vector<Record> notes;
  for (const Record& r : records) {
    if (r.lane != 0) notes.push_back(r);
  }
  std::stable_sort(notes.begin(), notes.end(), [](const Record& a, const Record& b) {
    return a.time != b.time ? a.time < b.time : a.lane < b.lane;
  });
  return notes;
}

std::vector<Record> BarsOnly(const std::vector<Record>& records) {
  std::vector<Record> bars;
  for (const Record& r : records) {
    if (r.lane == 0) bars.push_back(r);
  }
  return bars;
}

// Whether the sound has a click starting at each moment and is quiet just before it.
std::string ClicksMissing(const songtool::Audio& a, const std::vector<double>& ms) {
  std::string missing;
  auto peak = [&a](double fromMs, double toMs) {
    float p = 0;
    for (auto f = static_cast<std::int64_t>(fromMs * a.rate / 1000);
         f < static_cast<std::int64_t>(toMs * a.rate / 1000) && f < a.frames; f++) {
      if (f >= 0) p = std::max(p, std::fabs(a.samples[f * a.channels]));
    }
    return p;
  };
  for (double t : ms) {
    if (peak(t, t + 3) < 0.2f || peak(t - 40, t - 10) > 0.05f) missing += std::to_string(t) + " ";
  }
  return missing;
}

std::string Show(const std::vector<Record>& records) {
  std::string s;
  for (const Record& r : records) {
    s += "{" + std::to_string(r.time) + "," + std::to_string(r.lane) + "," +
         std::to_string(r.length) + "} ";
  }
  return s;
}

// An .osz made with libzip: each entry's name and bytes; `link` names an entry made a symlink.
void WriteZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& files,
              const std::string& link = "") {
  int code = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, bytes] : files) {
    zip_source_t* src = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    zip_int64_t i = zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE);
    ASSERT_GE(i, 0) << zip_strerror(zip);
    if (name == link) {
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  ASSERT_EQ(zip_close(zip), 0);
}

// A w x h JPEG of one colour, as osu! backgrounds usually are.
void WriteJpeg(const fs::path& path, int w, int h) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int x = 0; x < w; x++) {
    row[x * 3] = 200;
    row[x * 3 + 1] = 40;
    row[x * 3 + 2] = 40;
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

// An osu!mania chart of `notes` taps, one every 50 ms from 1000 ms, over four columns.
std::string ManyNotes(int notes) {
  std::string text =
      "osu file format v14\n[General]\nAudioFilename: song.wav\nMode: 3\n[Metadata]\n"
      "Title:Many\nVersion:Many\n[Difficulty]\nCircleSize:4\nOverallDifficulty:5\n"
      "[TimingPoints]\n1000,500,4,1,0,100,1,0\n[HitObjects]\n";
  for (int i = 0; i < notes; i++) {
    text += std::to_string(64 + 128 * (i % 4)) + ",192," + std::to_string(1000 + 50 * i) +
            ",1,0,0:0:0:0:\n";
  }
  return text;
}

// The largest "largest rounding" a report names, in ms.
double LargestRounding(const std::string& report) {
  double largest = -1;
  const std::string key = "largest rounding ";
  for (std::size_t at = report.find(key); at != std::string::npos; at = report.find(key, at + 1)) {
    largest = std::max(largest, std::atof(report.c_str() + at + key.size()));
  }
  return largest;
}

class SongConvert : public testing::Test {
 protected:
  void SetUp() override {
    base = fs::path(testing::TempDir()) / "song_convert";
    fs::remove_all(base);
    game = base / "game";
    source = base / "source";
    fs::create_directories(game / "Musics");
    fs::create_directories(source);
  }
  void TearDown() override { fs::remove_all(base); }

  int Convert(const fs::path& what, songtool::ConvertOptions o = {}) {
    o.game = game.string();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = songtool::ConvertCommand(what.string(), o);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  std::string Said() { return "stdout:\n" + out + "stderr:\n" + err; }
  // Nothing but the named songs in Musics, and no staging folder left beside it.
  void ExpectOnlySongs(const std::vector<std::string>& songs) {
    EXPECT_EQ(Entries(game / "Musics"), songs) << Said();
    EXPECT_EQ(Entries(game), std::vector<std::string>{"Musics"}) << Said();
  }

  fs::path base, game, source;
  std::string out, err;
};

//---------------------------------------------------------------- the tempo map

struct BeatCase {
  const char* name;
  songtool::TempoMap map;
  double beat;
  double ms;  // worked out by hand
};

void PrintTo(const BeatCase& c, std::ostream* os) { *os << c.name; }

class TempoBeats : public testing::TestWithParam<BeatCase> {};

TEST_P(TempoBeats, LieWhereTheHandSumsPutThem) {
  EXPECT_NEAR(songtool::BeatMs(GetParam().map, GetParam().beat), GetParam().ms, 1e-9);
}

songtool::TempoMap Map(double offset, std::vector<songtool::TempoMap::Bpm> bpms,
                       std::vector<songtool::TempoMap::Pause> stops = {},
                       std::vector<songtool::TempoMap::Pause> delays = {},
                       std::vector<songtool::TempoMap::Warp> warps = {}) {
  songtool::TempoMap m;
  m.offsetMs = offset;
  m.bpms = bpms;
  m.stops = stops;
  m.delays = delays;
  m.warps = warps;
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TempoBeats,
    testing::Values(
        // 120 BPM: 500 ms a beat, from 250 ms.
        BeatCase{"steady", Map(250, {{0, 120}}), 3, 1750},
        // 4 beats at 120 (2000 ms), then 2 at 240 (500 ms).
        BeatCase{"tempo change", Map(0, {{0, 120}, {4, 240}}), 6, 2500},
        // A stop at beat 2 holds notes of beat 2 before it, later ones after.
        BeatCase{"stop at its beat", Map(0, {{0, 120}}, {{2, 300}}), 2, 1000},
        BeatCase{"after a stop", Map(0, {{0, 120}}, {{2, 300}}), 3, 1800},
        // A delay comes before the notes of its beat.
        BeatCase{"delay at its beat", Map(0, {{0, 120}}, {}, {{2, 300}}), 2, 1300},
        // A warp from beat 1 skips 2 beats: beat 4 comes 3 beats' time less 2.
        BeatCase{"after a warp", Map(0, {{0, 120}}, {}, {}, {{1, 2}}), 4, 1000},
        // A third of a beat at 150 BPM: 133.33... ms, never rounded here.
        BeatCase{"fraction", Map(0, {{0, 150}}), 1.0 / 3.0, 400.0 / 3.0}),
    [](const testing::TestParamInfo<BeatCase>& i) {
      std::string n = i.param.name;
      for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

TEST(TempoFile, SortedWholeTicksMeasuresBeforeTheMusicMovedForward) {
  std::vector<songtool::TempoRow> rows = {
      {9000, 160, 3}, {1000, 120, 4}, {-1500, 100, 4}, {12345.6, 133.5, 4}};
  // 100 BPM, 4 beats: 2400 ms a measure; -1500 moves to 900. Ticks round once.
  EXPECT_EQ(songtool::FormatTempoFile(rows),
            "90,100,4\r\n100,120,4\r\n900,160,3\r\n1235,133.5,4\r\n");
  // A row that only goes on with the same grid adds nothing.
  EXPECT_EQ(songtool::FormatTempoFile({{0, 120, 4}, {4000, 120, 4}}), "0,120,4\r\n");
  // Measures the editor cannot take (a fraction of a beat, thousands of beats) are brought
  // within what it reads, so a converted map is never refused as damaged.
  const std::string odd = songtool::FormatTempoFile({{0, 120, 0}, {1000, 90, 5000}});
  EXPECT_EQ(odd, "0,120,1\r\n100,90,1000\r\n");
  ::TempoMap read;
  std::string why;
  EXPECT_TRUE(ReadTempoText(odd, &read, &why)) << why;
}

//---------------------------------------------------------------- osu!

// Five columns: x = 51, 153, 256, 358, 460 are columns 0..4 (floor(x * 5 / 512)).
const char* const kOsu5k =
    "osu file format v14\n\n[General]\nAudioFilename: Song.wav\nPreviewTime: 2000\nMode: 3\n\n"
    "[Metadata]\nTitle:Romaji\nTitleUnicode:\xE6\x98\x9F\xE7\xA9\xBA\nArtist:Someone\n"
    "ArtistUnicode:\xE8\xAA\xB0\xE3\x81\x8B\nVersion:Five\n\n[Difficulty]\nCircleSize:5\n"
    "OverallDifficulty:7\n\n[Events]\n0,0,\"bg.jpg\",0,0\n\n[TimingPoints]\n"
    "1000,500,4,1,0,100,1,0\n5000,-100,4,1,0,100,0,0\n9000,375,3,1,0,100,1,0\n\n"
    "[HitObjects]\n"
    "51,192,1000,1,0,0:0:0:0:\n153,192,1500,1,0,0:0:0:0:\n256,192,2004,1,0,0:0:0:0:\n"
    "358,192,2506,128,0,3005:0:0:0:0:\n460,192,3000,1,0,0:0:0:0:\n"
    "460,192,3000,1,0,0:0:0:0:\n";
// The same notes' ticks: 100, 150, 200.4 -> 200, 250.6 -> 251 held to 300.5 -> 301, 300; the
// second note at 3000 ms in column 4 lands on a lane already holding one.
const std::vector<Record> kOsu5kNotes = {
    {100, 1, 0}, {150, 2, 0}, {200, 3, 0}, {251, 4, 50}, {300, 5, 0}};

const char* const kOsu4k =
    "osu file format v14\r\n\r\n[General]\r\nAudioFilename: Song.wav\r\nMode: 3\r\n\r\n"
    "[Metadata]\r\nTitle:Romaji\r\nVersion:Four\r\n\r\n[Difficulty]\r\nCircleSize:4\r\n"
    "OverallDifficulty:3\r\n\r\n[TimingPoints]\r\n1000,500,4,1,0,100,1,0\r\n\r\n"
    "[HitObjects]\r\n64,192,1000,1,0,0:0:0:0:\r\n192,192,1250,1,0,0:0:0:0:\r\n"
    "320,192,1500,1,0,0:0:0:0:\r\n448,192,1750,1,0,0:0:0:0:\r\n";

const char* const kOsu7k =
    "\xEF\xBB\xBFosu file format v14\n[General]\nAudioFilename: Song.wav\nMode: 3\n"
    "[Metadata]\nVersion:Seven\n[Difficulty]\nCircleSize:7\nOverallDifficulty:9\n"
    "[TimingPoints]\n1000,500,4,1,0,100,1,0\n[HitObjects]\n"
    "36,192,1000,1,0,0:0:0:0:\n109,192,1000,1,0,0:0:0:0:\n182,192,1100,1,0,0:0:0:0:\n"
    "475,192,1200,1,0,0:0:0:0:\n";

void WriteOsuSong(const fs::path& dir) {
  fs::create_directories(dir);
  WriteFile(dir / "five.osu", kOsu5k);
  WriteFile(dir / "four.osu", kOsu4k);
  WriteFile(dir / "seven.osu", kOsu7k);
  WriteSound(dir / "song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
             ClickTrack(6, {1000, 1500, 2004, 2506, 3000}));
}

TEST_F(SongConvert, OsuChartsBecomeLevelsAtTheHandWorkedTicks) {
  WriteOsuSong(source / "osu");
  ASSERT_EQ(Convert(source / "osu"), songtool::kExitOk) << Said();
  fs::path song = game / "Musics" / "\xE6\x98\x9F\xE7\xA9\xBA";
  ExpectOnlySongs({song.filename().string()});
  // Five lanes come before four; the 7-column chart is left out without --keys, and says why.
  EXPECT_EQ(Show(NotesOnly(LevelRecords(song / "level1.txt"))), Show(kOsu5kNotes));
  EXPECT_EQ(Show(NotesOnly(LevelRecords(song / "level2.txt"))),
            Show({{100, 1, 0}, {125, 2, 0}, {150, 4, 0}, {175, 5, 0}}));
  EXPECT_FALSE(fs::exists(song / "level3.txt"));
  EXPECT_NE(out.find("7 columns: not converted (give --keys 7=LANES"), std::string::npos) << Said();
  EXPECT_NE(out.find("dropped 1 note landing on a lane already holding a note"), std::string::npos);
  // Bar lines every 2000 ms from the first timing point up to the next.
  std::vector<Record> bars;
  for (const Record& r : LevelRecords(song / "level1.txt")) {
    if (r.lane == 0) bars.push_back(r);
  }
  EXPECT_EQ(Show(bars), Show({{100, 0, 0}, {300, 0, 0}, {500, 0, 0}, {700, 0, 0}}));
  EXPECT_EQ(ReadFile(song / "tempo.txt"), "100,120,4\r\n900,160,3\r\n");
  songtool::SongValues v = songtool::ReadSongValues(ReadFile(song / "Setting.txt"));
  EXPECT_EQ(v.chartOffset, 0);
  EXPECT_EQ(v.clearRate[0], 7000);
  // Six notes over the two seconds from the first to the last: 3 a second. Star: OD 7 / 2 +
  // 3 / 2 = 5; speed 100 + 10 x (3 - 4) = 90.
  EXPECT_EQ(v.stars[0], 5);
  EXPECT_EQ(v.speed[0], 90);
  EXPECT_EQ(v.stars[2], 0);
  // The bot of check played it all.
  EXPECT_NE(out.find("5 of 5 notes hit"), std::string::npos) << Said();
  EXPECT_NE(out.find("4 of 4 notes hit"), std::string::npos) << Said();
  EXPECT_NE(out.find("no problem"), std::string::npos) << Said();
  // 3005 ms is half a tick: the rounding's largest, and never more.
  EXPECT_DOUBLE_EQ(LargestRounding(out), 5.0) << Said();
}

TEST_F(SongConvert, OsuFoldsOtherKeyCountsOnlyWhenAsked) {
  WriteOsuSong(source / "osu");
  songtool::ConvertOptions o;
  o.keyMaps[7] = {1, 2, 3, 3, 4, 5, 5};
  o.fourLanes[2] = 3;  // 1235
  o.fourLanes[3] = 5;
  o.charts = {3, 2};
  ASSERT_EQ(Convert(source / "osu", o), songtool::kExitOk) << Said();
  fs::path song = game / "Musics" / "\xE6\x98\x9F\xE7\xA9\xBA";
  // Columns 0 and 1 at 1000 ms fold onto lanes 1 and 2; x = 475 is column 6 (lane 5).
  EXPECT_EQ(Show(NotesOnly(LevelRecords(song / "level1.txt"))),
            Show({{100, 1, 0}, {100, 2, 0}, {110, 3, 0}, {120, 5, 0}}));
  EXPECT_EQ(Show(NotesOnly(LevelRecords(song / "level2.txt"))),
            Show({{100, 1, 0}, {125, 2, 0}, {150, 3, 0}, {175, 5, 0}}));
}

TEST_F(SongConvert, AnOszUnpacksAndConvertsAsItsFolder) {
  WriteOsuSong(source / "osu");
  WriteZip(
      source / "song.osz",
      {{"five.osu", kOsu5k}, {"sub/", ""}, {"song.wav", ReadFile(source / "osu" / "song.wav")}});
  ASSERT_EQ(Convert(source / "song.osz"), songtool::kExitOk) << Said();
  fs::path song = game / "Musics" / "\xE6\x98\x9F\xE7\xA9\xBA";
  EXPECT_EQ(Show(NotesOnly(LevelRecords(song / "level1.txt"))), Show(kOsu5kNotes));
}

//---------------------------------------------------------------- StepMania

// Beat 0 at 100 ms (#OFFSET -0.1); 120 BPM, 240 from beat 4; a 0.5 s stop at beat 2. CR LF.
const char* const kSm =
    "#TITLE:Stepping;\r\n#ARTIST:Me;\r\n#MUSIC:song.wav;\r\n#OFFSET:-0.100;\r\n"
    "#SAMPLESTART:1.0;\r\n#SAMPLELENGTH:5;\r\n// a comment\r\n"
    "#BPMS:0.000=120.000,\r\n4.000=240.000;\r\n#STOPS:2.000=0.500;\r\n"
    "#NOTES:\r\n     dance-single:\r\n     Me:\r\n     Easy:\r\n     3:\r\n     0,0,0,0,0:\r\n"
    "1000\r\n0000\r\n0100\r\n0000\r\n,\r\n"   // beats 0 and 2
    "0020\r\n0000\r\n0030\r\nM000\r\n,\r\n"   // a hold from beat 4 to 6, a mine at 7
    "1000\r\n0100\r\n0010\r\n,\r\n"           // triplets from beat 8
    "4000\r\n0000\r\n3000\r\n0000\r\n;\r\n";  // a roll from beat 12 to 14
// Beat 0: 100 ms. Beat 2: 100 + 1000 (the stop comes after it). Beat 4: 100 + 2000 + 500 =
// 2600; beat 6: + 2 beats of 250 ms = 3100. Beat 8: 2600 + 1000 = 3600; 9 1/3: 3933.3; 10 2/3:
// 4266.7 -> 427. Beat 12: 4600, beat 14: 5100.
const std::vector<Record> kSmNotes = {{10, 1, 0},  {110, 2, 0}, {260, 4, 50}, {360, 1, 0},
                                      {393, 2, 0}, {427, 4, 0}, {460, 1, 50}};

// Per-chart timing in the hard chart: 60 BPM, a 0.25 s delay at beat 1, a warp over beat 2.
const char* const kSsc =
    "\xEF\xBB\xBF#VERSION:0.83;\n#TITLE:\xED\x95\x9C\xEA\xB8\x80;\n#ARTIST:Me;\n"
    "#MUSIC:song.wav;\n#OFFSET:-0.500;\n#BPMS:0.000=120.000;\n"
    "#NOTEDATA:;\n#STEPSTYPE:pump-single;\n#DIFFICULTY:Hard;\n#METER:14;\n"
    "#OFFSET:-0.500;\n#BPMS:0.000=60.000;\n#DELAYS:1.000=0.250;\n#WARPS:2.000=1.000;\n"
    "#NOTES:\n10000\n01000\n00100\n00010\n,\n00001\n00000\n00000\n00000\n;\n"
    "#NOTEDATA:;\n#STEPSTYPE:pump-single;\n#DIFFICULTY:Easy;\n#METER:3;\n"
    "#NOTES:\n00100\n00000\n00001\n00000\n;\n";
// Hard: beat 0 at 500; beat 1 at 1500 + 250; beat 2 is in the warp; beat 3: 3 beats less the
// warped one, + the delay = 2750; beat 4: 3750. Easy: 500 and beat 2 at 120 BPM, 1500.
const std::vector<Record> kSscHard = {{50, 1, 0}, {175, 2, 0}, {275, 4, 0}, {375, 5, 0}};
const std::vector<Record> kSscEasy = {{50, 3, 0}, {150, 5, 0}};

TEST_F(SongConvert, StepManiaNotesFollowTempoStopsAndRows) {
  fs::create_directories(source / "sm");
  WriteFile(source / "sm" / "song.sm", kSm);
  WriteSound(source / "sm" / "song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, ClickTrack(7, {100}));
  ASSERT_EQ(Convert(source / "sm"), songtool::kExitOk) << Said();
  fs::path song = game / "Musics" / "Stepping";
  std::vector<Record> records = LevelRecords(song / "level1.txt");
  EXPECT_EQ(Show(NotesOnly(records)), Show(kSmNotes));
  std::vector<Record> bars;
  for (const Record& r : records) {
    if (r.lane == 0) bars.push_back(r);
  }
  EXPECT_EQ(Show(bars), Show({{10, 0, 0}, {260, 0, 0}, {360, 0, 0}, {460, 0, 0}}));
  // The grid starts again where the stop ends (1100 + 500 ms).
  EXPECT_EQ(ReadFile(song / "tempo.txt"), "10,120,4\r\n160,120,4\r\n260,240,4\r\n");
  EXPECT_NE(out.find("1 mine left out"), std::string::npos) << Said();
  EXPECT_NE(out.find("timing: 1 stop\n"), std::string::npos) << Said();
  EXPECT_NE(out.find("intro.ogg: 5.0 s from 1.0 s"), std::string::npos) << Said();
  EXPECT_NE(out.find("7 of 7 notes hit"), std::string::npos) << Said();
  // 3933.3 and 4266.7 ms: a third of a tick off.
  EXPECT_NEAR(LargestRounding(out), 10.0 / 3.0, 0.005) << Said();  // shown to 0.01 ms
}

TEST_F(SongConvert, SscChartsKeepTheirOwnTimingAndDelaysAndWarps) {
  fs::create_directories(source / "ssc");
  WriteFile(source / "ssc" / "song.ssc", kSsc);
  WriteFile(source / "ssc" / "song.sm", "#TITLE:the older file, not read;");
  WriteSound(source / "ssc" / "song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, ClickTrack(6, {500}));
  ASSERT_EQ(Convert(source / "ssc"), songtool::kExitOk) << Said();
  fs::path song = game / "Musics" / "\xED\x95\x9C\xEA\xB8\x80";
  // Easiest first: meter 3 before meter 14.
  EXPECT_EQ(Show(NotesOnly(LevelRecords(song / "level1.txt"))), Show(kSscEasy));
  EXPECT_EQ(Show(NotesOnly(LevelRecords(song / "level2.txt"))), Show(kSscHard));
  EXPECT_NE(out.find("1 note inside warps left out"), std::string::npos) << Said();
  EXPECT_NE(out.find("timing: 1 delay\n"), std::string::npos) << Said();
  EXPECT_NE(out.find("timing of its own"), std::string::npos) << Said();
  // Hangul has no Shift-JIS form: the song file is UTF-8.
  EXPECT_NE(out.find("Setting.txt in UTF-8"), std::string::npos) << Said();
  EXPECT_EQ(songtool::ReadSongValues(ReadFile(song / "Setting.txt")).stars[1], 7);
  EXPECT_NE(out.find("2 of 2 notes hit"), std::string::npos) << Said();
  EXPECT_NE(out.find("4 of 4 notes hit"), std::string::npos) << Said();
}

//---------------------------------------------------------------- BMS and bmson

// 星の歌 / 作者 in Shift-JIS. Measure 0 is 3 beats long (channel 02); 120 BPM, 240 from beat 5
// (channel 08) with a 2-beat stop there (96/192 of a measure), 120 again from beat 7 (channel
// 03, hex 78). Keysounds on every note, a background sound at beat 7.
const char* const kBms =
    "#PLAYER 1\r\n#TITLE \x90\xaf\x82\xcc\x89\xcc\r\n#ARTIST \x8d\xec\x8e\xd2\r\n#BPM 120\r\n"
    "#PLAYLEVEL 6\r\n#BPM01 240\r\n#STOP01 96\r\n#LNOBJ ZZ\r\n#LNTYPE 1\r\n"
    "#WAV01 kick.wav\r\n#WAV02 snare.ogg\r\n"
    "#RANDOM 2\r\n#IF 1\r\n#00112:0001\r\n#ENDIF\r\n#IF 2\r\n#00113:0001\r\n#ENDIF\r\n"
    "#ENDRANDOM\r\n"
    "#00002:0.75\r\n#00011:0101\r\n"
    "#00108:0001\r\n#00109:0001\r\n"
    "#00203:78\r\n#00215:01ZZ\r\n#00251:0101\r\n#00216:0001\r\n#00201:02\r\n";
// Beats 0 and 1.5: 0 and 750 ms. Beat 5 (measure 1 from beat 3): 1500 + 1000 = 2500, the stop
// after it. Beat 7: 2500 + 2 beats of 250 + the stop's 2 beats of 250 = 3500; beat 9: 4500.
const std::vector<Record> kBmsNotes = {
    {0, 1, 0}, {75, 1, 0}, {250, 2, 0}, {350, 1, 100}, {350, 5, 100}};

TEST_F(SongConvert, BmsNotesKeysoundsAndTheFirstRandomBranch) {
  fs::path dir = source / "bms";
  fs::create_directories(dir);
  WriteFile(dir / "chart.bme", kBms);
  WriteSound(dir / "kick.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, ClickTrack(0.3, {0}));
  WriteSound(dir / "snare.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, ClickTrack(0.3, {0}));
  ASSERT_EQ(Convert(dir), songtool::kExitOk) << Said();
  fs::path song = game / "Musics" / "\xE6\x98\x9F\xE3\x81\xAE\xE6\xAD\x8C";
  std::vector<Record> records = LevelRecords(song / "level1.txt");
  EXPECT_EQ(Show(NotesOnly(records)), Show(kBmsNotes)) << Said();
  EXPECT_EQ(Show(BarsOnly(records)), Show({{0, 0, 0}, {150, 0, 0}, {350, 0, 0}, {550, 0, 0}}));
  EXPECT_EQ(ReadFile(song / "tempo.txt"), "0,120,3\r\n150,120,4\r\n300,240,4\r\n350,120,4\r\n");
  EXPECT_NE(out.find("read as Shift-JIS"), std::string::npos) << Said();
  EXPECT_NE(out.find("#RANDOM: the first branch"), std::string::npos) << Said();
  EXPECT_NE(out.find("dropped 1 scratch note ("), std::string::npos) << Said();
  EXPECT_NE(out.find("5 of 5 notes hit"), std::string::npos) << Said();
  // kick.wav is found as kick.ogg; every keysound and the background at its moment.
  songtool::Audio music;
  std::string error;
  ASSERT_TRUE(songtool::ReadAudioFile((song / "music.ogg").string(), &music, &error)) << error;
  EXPECT_EQ(music.rate, 44100);
  EXPECT_EQ(ClicksMissing(music, {0, 750, 2500, 3500, 4500}), "");
  songtool::SongValues v = songtool::ReadSongValues(ReadFile(song / "Setting.txt"));
  EXPECT_EQ(v.stars[0], 5);  // #PLAYLEVEL 6 of 12
  // With the scratch asked for, it lands on lane 3 at beat 9.
  songtool::ConvertOptions o;
  o.scratchLane = 3;
  o.folder = "Scratch";
  ASSERT_EQ(Convert(dir, o), songtool::kExitOk) << Said();
  std::vector<Record> withScratch =
      NotesOnly(LevelRecords(game / "Musics" / "Scratch" / "level1.txt"));
  EXPECT_EQ(Show(withScratch),
            Show({{0, 1, 0}, {75, 1, 0}, {250, 2, 0}, {350, 1, 100}, {350, 5, 100}, {450, 3, 0}}));
}

// 150 BPM (400 ms a beat), 240 pulses a beat; 300 BPM from beat 4, a 2-beat stop at beat 6.
const char* const kBmson = R"({"version": "1.0.0",
  "info": {"title": "Json Song", "artist": "A", "init_bpm": 150, "resolution": 240,
           "mode_hint": "beat-5k", "level": 9, "chart_name": "HYPER"},
  "lines": [{"y": 0}, {"y": 960}],
  "bpm_events": [{"y": 960, "bpm": 300}],
  "stop_events": [{"y": 1440, "duration": 480}],
  "sound_channels": [{"name": "tone.wav", "notes": [
    {"x": 1, "y": 240, "l": 0, "c": false}, {"x": 3, "y": 480, "l": 480, "c": false},
    {"x": 0, "y": 1200, "l": 0, "c": true}, {"x": 5, "y": 1440, "l": 0, "c": false},
    {"x": 2, "y": 1680, "l": 0, "c": false}, {"x": 8, "y": 1680, "l": 0, "c": false}]}]})";
// Beat 1: 400; beat 2: 800 held to beat 4, 1600; beat 6: 1600 + 400 = 2000; beat 7: 2000 + the
// stop's 400 + 200 = 2600. The scratch (x = 8) is left out.
const std::vector<Record> kBmsonNotes = {{40, 1, 0}, {80, 3, 80}, {200, 5, 0}, {260, 2, 0}};

TEST_F(SongConvert, BmsonPulsesEventsLengthsAndContinuedSlices) {
  fs::path dir = source / "bmson";
  fs::create_directories(dir);
  WriteFile(dir / "chart.bmson", kBmson);
  // The sample clicks 1000 ms in: only a slice that plays on from the channel's earlier start
  // (the one at beat 5, 1800 ms, continuing from 800) reaches it, at 1800.
  WriteSound(dir / "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, ClickTrack(2, {1000}));
  ASSERT_EQ(Convert(dir), songtool::kExitOk) << Said();
  fs::path song = game / "Musics" / "Json Song";
  std::vector<Record> records = LevelRecords(song / "level1.txt");
  EXPECT_EQ(Show(NotesOnly(records)), Show(kBmsonNotes)) << Said();
  EXPECT_EQ(Show(BarsOnly(records)), Show({{0, 0, 0}, {160, 0, 0}}));
  EXPECT_EQ(ReadFile(song / "tempo.txt"), "0,150,4\r\n160,300,4\r\n");
  EXPECT_EQ(songtool::ReadSongValues(ReadFile(song / "Setting.txt")).stars[0], 8);
  songtool::Audio music;
  std::string error;
  ASSERT_TRUE(songtool::ReadAudioFile((song / "music.ogg").string(), &music, &error)) << error;
  EXPECT_EQ(ClicksMissing(music, {1800, 3600}), "");
  EXPECT_NE(ClicksMissing(music, {2800}), "");
  EXPECT_NE(out.find("4 of 4 notes hit"), std::string::npos) << Said();
}

struct TitleCase {
  const char* name;
  std::string bytes;
  std::string utf8;
  std::string encoding;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleText : public testing::TestWithParam<TitleCase> {};

TEST_P(TitleText, IsReadInTheEncodingItWasWrittenIn) {
  std::string encoding;
  EXPECT_EQ(songtool::DecodeTitleText(GetParam().bytes, &encoding), GetParam().utf8);
  EXPECT_EQ(encoding, GetParam().encoding);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleText,
    testing::Values(TitleCase{"utf8_with_bom", "\xEF\xBB\xBF\xE6\x98\x9F Star", "\xE6\x98\x9F Star",
                              "UTF-8"},
                    // 星の歌: its bytes are Hangul in Windows' Korean code page, but not in EUC-KR.
                    TitleCase{"shift_jis", "\x90\xaf\x82\xcc\x89\xcc",
                              "\xE6\x98\x9F\xE3\x81\xAE\xE6\xAD\x8C", "Shift-JIS"},
                    // 한글: as Shift-JIS, four half-width katakana.
                    TitleCase{"euc_kr", "\xC7\xD1\xB1\xDB", "\xED\x95\x9C\xEA\xB8\x80", "EUC-KR"},
                    TitleCase{"ascii", "Plain", "Plain", "UTF-8"}),
    [](const testing::TestParamInfo<TitleCase>& i) { return std::string(i.param.name); });

//---------------------------------------------------------------- the song's other files

TEST_F(SongConvert, PreviewAndCreditComeFromTheSource) {
  WriteOsuSong(source / "osu");
  WriteJpeg(source / "osu" / "bg.jpg", 640, 480);
  ASSERT_EQ(Convert(source / "osu"), songtool::kExitOk) << Said();
  fs::path song = game / "Musics" / "\xE6\x98\x9F\xE7\xA9\xBA";
  // PreviewTime 2000 ms of 6 s of music: 4 s from there.
  EXPECT_NE(out.find("intro.ogg: 4.0 s from 2.0 s"), std::string::npos) << Said();
  songtool::MusicFacts intro = songtool::ReadOggFacts((song / "intro.ogg").string());
  EXPECT_NEAR(static_cast<double>(intro.frames) / intro.rate, 4.0, 0.05);
  EXPECT_NE(out.find("credit.png: from bg.jpg"), std::string::npos) << Said();
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(songtool::ReadPngSize((song / "credit.png").string(), &w, &h, &error)) << error;
  EXPECT_EQ(w, songtool::kCreditWidth);
  EXPECT_EQ(h, songtool::kCreditHeight);
}

TEST_F(SongConvert, EditGivesTheEditorTheTempoMapAndRemovesAStaleOne) {
  WriteOsuSong(source / "osu");
  ASSERT_EQ(Convert(source / "osu"), songtool::kExitOk) << Said();
  std::string name = "\xE6\x98\x9F\xE7\xA9\xBA";
  fs::path song = game / "Musics" / name;
  fs::path editor = base / "editor";
  fs::create_directories(editor);
  songtool::EditOptions e;
  e.game = game.string();
  e.folder = name;
  e.level = 1;
  e.editor = editor.string();
  testing::internal::CaptureStdout();
  ASSERT_EQ(songtool::SetUpEditor(e), songtool::kExitOk);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ReadFile(editor / "tempo0.txt"), ReadFile(song / "tempo.txt"));
  // A song without a tempo map leaves no tempo file of another song's in its set.
  WriteOsuSong(source / "other");
  songtool::ConvertOptions o;
  o.folder = "Other";
  ASSERT_EQ(Convert(source / "other", o), songtool::kExitOk) << Said();
  fs::remove(game / "Musics" / "Other" / "tempo.txt");
  WriteFile(editor / "tempo1.txt", "stale\r\n");
  e.folder = "Other";
  e.number = 1;
  testing::internal::CaptureStdout();
  ASSERT_EQ(songtool::SetUpEditor(e), songtool::kExitOk);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::exists(editor / "config1.txt"));
  EXPECT_FALSE(fs::exists(editor / "tempo1.txt"));
}

TEST_F(SongConvert, AChartOverTheRecordLimitLosesItsBarLinesThenItsLastNotes) {
  struct Case {
    int notes;
    int kept;
    const char* says;
  };
  for (const Case& c : {Case{4000, 4000, "left out its 100 bar lines"},
                        Case{5000, 4096, "left out 904 notes from 3:25.80 on"}}) {
    fs::path dir = source / std::to_string(c.notes);
    fs::create_directories(dir);
    WriteFile(dir / "many.osu", ManyNotes(c.notes));
    WriteSound(dir / "song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               ClickTrack(1.0 + 0.05 * c.notes + 1, {}, 8000), 8000);
    songtool::ConvertOptions o;
    o.folder = "Many" + std::to_string(c.notes);
    o.play = false;
    Convert(dir, o);
    std::vector<Record> records = LevelRecords(game / "Musics" / o.folder / "level1.txt");
    EXPECT_EQ(static_cast<int>(records.size()), c.kept) << Said();
    EXPECT_EQ(static_cast<int>(NotesOnly(records).size()), c.kept);
    EXPECT_NE(out.find(c.says), std::string::npos) << Said();
  }
}

TEST_F(SongConvert, AFolderOfSongsIsConvertedOneAfterAnother) {
  fs::path songs = source / "Songs";
  WriteOsuSong(songs / "1 first");
  WriteOsuSong(songs / "2 second");
  fs::create_directories(songs / "3 broken");
  WriteFile(songs / "3 broken" / "a.osu", kOsu4k);  // its audio is missing
  WriteZip(songs / "4 packed.osz",
           {{"five.osu", kOsu5k}, {"song.wav", ReadFile(songs / "1 first" / "song.wav")}});
  songtool::ConvertOptions o;
  o.play = false;
  // The same title four times: the later ones clash with the first.
  EXPECT_EQ(Convert(songs, o), songtool::kExitProblem) << Said();
  EXPECT_NE(out.find("[1/4] "), std::string::npos) << Said();
  EXPECT_NE(out.find("[4/4] "), std::string::npos) << Said();
  EXPECT_NE(out.find("summary: 4 songs: 1 made and clean, 0 made with problems, 3 not made"),
            std::string::npos)
      << Said();
  ExpectOnlySongs({"\xE6\x98\x9F\xE7\xA9\xBA"});
}

//---------------------------------------------------------------- bad input

struct BadCase {
  const char* name;
  std::function<fs::path(const fs::path&)> make;  // writes the input, returns the source
  int status;
  std::string message;  // part of what standard error says
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public SongConvert, public testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, IsRefusedWithItsNameAndNothingWritten) {
  fs::path what = GetParam().make(source);
  EXPECT_EQ(Convert(what), GetParam().status) << Said();
  EXPECT_NE(err.find(GetParam().message), std::string::npos) << Said();
  ExpectOnlySongs({});
}

fs::path OsuWith(const fs::path& dir, const std::string& chart) {
  fs::create_directories(dir / "song");
  WriteFile(dir / "song" / "a.osu", chart);
  return dir / "song";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    testing::Values(
        BadCase{"broken_zip",
                [](const fs::path& d) {
                  WriteFile(d / "broken.osz", "PK\x03\x04 not really a zip at all");
                  return d / "broken.osz";
                },
                songtool::kExitProblem, "broken.osz: not a zip archive"},
        BadCase{"dot_dot_entry",
                [](const fs::path& d) {
                  WriteZip(d / "evil.osz", {{"a.osu", kOsu4k}, {"../../outside.txt", "x"}});
                  return d / "evil.osz";
                },
                songtool::kExitProblem, "\"../../outside.txt\" leads outside the folder"},
        BadCase{"link_entry",
                [](const fs::path& d) {
                  WriteZip(d / "link.osz", {{"a.osu", kOsu4k}, {"song.wav", "/etc/passwd"}},
                           "song.wav");
                  return d / "link.osz";
                },
                songtool::kExitProblem, "\"song.wav\" is a symbolic link"},
        BadCase{"not_text",
                [](const fs::path& d) {
                  return OsuWith(d, std::string("osu file format v14\n\0\0\0\x01\x02", 26));
                },
                songtool::kExitProblem, "a.osu: not a text file"},
        // A chart that does not parse is named with why, as the reason nothing was made.
        BadCase{"osu_not_a_beatmap",
                [](const fs::path& d) { return OsuWith(d, "[General]\nMode: 3\n"); },
                songtool::kExitProblem, "a.osu: not an osu! beatmap (no \"osu file format\" line)"},
        BadCase{"bms_without_notes",
                [](const fs::path& d) {
                  fs::create_directories(d / "bms");
                  WriteFile(d / "bms" / "a.bms", "#TITLE Empty\n#BPM 120\n#WAV01 kick.wav\n");
                  return d / "bms";
                },
                songtool::kExitProblem, "a.bms: holds no notes"},
        BadCase{"bmson_not_json",
                [](const fs::path& d) {
                  fs::create_directories(d / "bmson");
                  WriteFile(d / "bmson" / "a.bmson", "{\"info\": {\"title\": \"cut off");
                  return d / "bmson";
                },
                songtool::kExitProblem, "a.bmson: not a bmson file (not JSON)"},
        BadCase{"audio_missing", [](const fs::path& d) { return OsuWith(d, kOsu4k); },
                songtool::kExitProblem, "the audio file"},
        BadCase{"audio_damaged",
                [](const fs::path& d) {
                  fs::path s = OsuWith(d, kOsu4k);
                  WriteFile(s / "Song.wav", "RIFF....WAVEfmt garbage");
                  return s;
                },
                songtool::kExitProblem, "Song.wav"},
        BadCase{"huge_chart",
                [](const fs::path& d) {
                  fs::path s = OsuWith(d, kOsu4k);
                  // 2 GB of which only the head is on the disk.
                  fs::resize_file(s / "a.osu", 2ull << 30);
                  return s / "a.osu";
                },
                songtool::kExitProblem, "too large to be a chart"},
        BadCase{"huge_audio",
                [](const fs::path& d) {
                  fs::path s = OsuWith(d, kOsu4k);
                  WriteFile(s / "Song.wav", "RIFF");
                  fs::resize_file(s / "Song.wav", 2ull << 30);
                  return s;
                },
                songtool::kExitProblem, "larger than any song's music"},
        BadCase{"missing_source", [](const fs::path& d) { return d / "nothing-here"; },
                songtool::kExitUnreadable, "cannot read"}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// The reading of a folder's charts of one format: each file that cannot be used is a notice, and
// the last of them is why none could be read; with no file at all the reason is said as such.
TEST_F(SongConvert, ChartFilesNoneOfWhichReadsSayWhy) {
  const fs::path dir = source / "osu";
  fs::create_directories(dir);
  WriteFile(dir / "a.osu", "[General]\nMode: 3\n");
  WriteFile(dir / "b.osu", std::string("osu file format v14\n\0\0", 22));
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string error;
    std::size_t notices;
  };
  const Case cases[] = {
      {"no file", {}, dir.string() + ": no .osu chart could be read", 0},
      {"one that does not parse",
       {(dir / "a.osu").string()},
       "a.osu: not an osu! beatmap (no \"osu file format\" line)",
       1},
      {"the last one's reason",
       {(dir / "a.osu").string(), (dir / "b.osu").string()},
       (dir / "b.osu").string() + ": not a text file, so no chart",
       2},
  };
  for (const Case& c : cases) {
    songtool::SourceSong song;
    std::string error;
    EXPECT_FALSE(songtool::ReadChartFiles(dir.string(), c.files, songtool::ParseOsuChart, ".osu",
                                          &song, &error))
        << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(song.notices.size(), c.notices) << c.name;
    EXPECT_TRUE(song.charts.empty()) << c.name;
  }
}

TEST_F(SongConvert, AFolderThatExistsIsLeftAsItIs) {
  WriteOsuSong(source / "osu");
  fs::path song = game / "Musics" / "\xE6\x98\x9F\xE7\xA9\xBA";
  fs::create_directories(song);
  WriteFile(song / "mine.txt", "keep");
  EXPECT_EQ(Convert(source / "osu"), songtool::kExitProblem) << Said();
  EXPECT_NE(err.find("already exists; nothing was changed"), std::string::npos) << Said();
  EXPECT_EQ(Entries(song), std::vector<std::string>{"mine.txt"});
  // --folder gives it another name.
  songtool::ConvertOptions o;
  o.folder = "Other";
  EXPECT_EQ(Convert(source / "osu", o), songtool::kExitOk) << Said();
  EXPECT_TRUE(fs::exists(game / "Musics" / "Other" / "level1.txt"));
}

TEST(SongConvertCommandLine, WrongOptionsAreRefusedWithStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"convert"},
      {"convert", "a", "b"},
      {"convert", "a", "--lanes", "1224"},
      {"convert", "a", "--keys", "7=12"},
      {"convert", "a", "--keys", "6=123456"},
      {"convert", "a", "--scratch", "6"},
      {"convert", "a", "--charts", "1,2,3,4,5"},
  };
  for (const std::vector<std::string>& c : cases) {
    std::vector<std::string> args = {"kestrune-song"};
    args.insert(args.end(), c.begin(), c.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    int status = songtool::SongToolMain(static_cast<int>(argv.size()), argv.data());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, songtool::kExitUnreadable) << c.back() << "\n" << err;
  }
}

//---------------------------------------------------------------- MP3

// The first sample above the click's threshold, in frames.
std::int64_t FirstClick(const songtool::Audio& a) {
  for (std::int64_t f = 0; f < a.frames; f++) {
    if (std::fabs(a.samples[f * a.channels]) > 0.3f) return f;
  }
  return -1;
}

TEST(SongConvertMp3, DecodesGaplessSoTheFirstClickStaysAtItsMoment) {
  fs::path dir = fs::path(testing::TempDir()) / "song_convert_mp3";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A click at exactly 1000 ms in 44.1 kHz audio, encoded by LAME through libsndfile.
  WriteSound(dir / "c.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, ClickTrack(3, {1000}, 44100),
             44100);
  songtool::Audio a;
  std::string error;
  ASSERT_TRUE(songtool::ReadAudioFile((dir / "c.mp3").string(), &a, &error)) << error;
  EXPECT_EQ(a.rate, 44100);
  // The encoder's delay (over 1000 samples, 25 ms) is taken out: the click is within 1 ms.
  EXPECT_NEAR(static_cast<double>(FirstClick(a)), 44100.0, 44.1);
  EXPECT_NEAR(static_cast<double>(a.frames), 3 * 44100.0, 1152);
  fs::remove_all(dir);
}

}  // namespace
