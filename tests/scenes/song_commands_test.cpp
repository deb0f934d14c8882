// song_commands_test.cpp -- kestrune-song new, edit and import: a song from a sound file to a
// checked level, the editor's grid for the demo songs, and bad input refused with nothing left
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "song.h"
#include "support/huge_file.h"
#include "support/ogg_fixture.h"
#include "support/png_fixture.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;
using scenetest::ReadFile;
using scenetest::WriteFile;

constexpr int kRate = 44100;

// A click on every beat of `bpm`, the first at `firstBeat` seconds, over a quiet tone.
std::vector<float> Clicks(double seconds, double bpm, double firstBeat, int rate = kRate) {
  std::vector<float> pcm(static_cast<std::size_t>(seconds * rate), 0.0f);
  std::uint32_t noise = 1;
  for (std::size_t i = 0; i < pcm.size(); i++) {
    double t = static_cast<double>(i) / rate;
    double since = t - firstBeat;
    double phase = since >= 0 ? std::fmod(since, 60.0 / bpm) : 1.0;
    noise = noise * 1664525u + 1013904223u;
    float click = phase < 0.03 ? static_cast<float>(std::exp(-phase * 100.0)) *
                                     (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f)
                               : 0.0f;
    pcm[i] = 0.1f * static_cast<float>(std::sin(2 * 3.14159265 * 220 * t)) + 0.8f * click;
  }
  return pcm;
}

// A sound file in a format libsndfile writes (WAV, FLAC).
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

class SongCommands : public testing::Test {
 public:
  void SetUp() override {
    base = fs::path(testing::TempDir()) / "song_commands";
    fs::remove_all(base);
    game = base / "game";
    editor = base / "editor";
    fs::create_directories(game / "Musics");
    fs::create_directories(editor);
    wav = base / "clicks.wav";
    WriteSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Clicks(20.0, 120.0, 0.5));
  }
  void TearDown() override { fs::remove_all(base); }

  songtool::NewOptions NewOptions(const std::string& folder) {
    songtool::NewOptions o;
    o.game = game.string();
    o.folder = folder;
    o.music = wav.string();
    return o;
  }
  int New(const songtool::NewOptions& o) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = songtool::NewSong(o);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  // What a command printed, for failure messages.
  std::string Said() { return "stdout:\n" + out + "stderr:\n" + err; }

  fs::path base, game, editor, wav;
  std::string out, err;
};

TEST_F(SongCommands, NewMakesEverySongFileFromAWav) {
  songtool::NewOptions o = NewOptions("Clicks");
  o.title = "Clicks";
  o.hasTitle = true;
  o.composer = "Metronome";
  ASSERT_EQ(New(o), songtool::kExitOk) << Said();
  fs::path song = game / "Musics" / "Clicks";
  const std::vector<std::string> files = {"Setting.txt", "credit.png", "intro.ogg", "music.ogg"};
  EXPECT_EQ(Entries(song), files);
  songtool::SongValues v = songtool::ReadSongValues(ReadFile(song / "Setting.txt"));
  EXPECT_EQ(v.title, "Clicks");
  EXPECT_EQ(v.composer, "Metronome");
  EXPECT_EQ(v.bpm, 120);
  EXPECT_EQ(v.lengthSeconds, 20);
  for (int l = 0; l < songtool::kLevels; l++) EXPECT_EQ(v.stars[l], 0);
  EXPECT_NE(ReadFile(song / "Setting.txt").find("\r\n"), std::string::npos);
  songtool::MusicFacts music = songtool::ReadOggFacts((song / "music.ogg").string());
  EXPECT_TRUE(music.readable) << music.problem;
  EXPECT_NEAR(static_cast<double>(music.frames) / music.rate, 20.0, 0.1);
  songtool::MusicFacts intro = songtool::ReadOggFacts((song / "intro.ogg").string());
  EXPECT_NEAR(static_cast<double>(intro.frames) / intro.rate, 15.0, 0.1);
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(songtool::ReadPngSize((song / "credit.png").string(), &w, &h, &error)) << error;
  EXPECT_EQ(w, songtool::kCreditWidth);
  EXPECT_EQ(h, songtool::kCreditHeight);
  // A song with no level yet has nothing wrong.
  songtool::CheckReport report;
  ASSERT_TRUE(songtool::CheckPath(song.string(), songtool::CheckOptions{}, &report, &error));
  EXPECT_EQ(songtool::ProblemCount(report), 0) << songtool::FormatReportText(report);
}

TEST_F(SongCommands, NewCopiesOggVorbisAsItIsAndEncodesFlac) {
  fs::path ogg = base / "tone.ogg";
  WriteFile(ogg, OggTone(330.0f, 5.0f));
  songtool::NewOptions o = NewOptions("Copied");
  o.music = ogg.string();
  o.bpm = 90;
  ASSERT_EQ(New(o), songtool::kExitOk) << Said();
  EXPECT_EQ(ReadFile(game / "Musics" / "Copied" / "music.ogg"), ReadFile(ogg));

  fs::path flac = base / "clicks.flac";
  WriteSound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Clicks(6.0, 100.0, 0.2));
  o = NewOptions("Encoded");
  o.music = flac.string();
  o.bpm = 100;
  ASSERT_EQ(New(o), songtool::kExitOk) << Said();
  songtool::MusicFacts music =
      songtool::ReadOggFacts((game / "Musics" / "Encoded" / "music.ogg").string());
  EXPECT_TRUE(music.readable) << music.problem;
}

// Music at another rate is resampled to 44100 Hz, where a tick is the 1/100 s the editor's grid
// counts: the clicks of 120 BPM fall on every 50th tick of the written music.
TEST_F(SongCommands, MusicAtAnotherRateIsResampledTo44100) {
  fs::path wav48 = base / "clicks48.wav";
  WriteSound(wav48, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Clicks(20.0, 120.0, 0.5, 48000), 48000);
  fs::path ogg48 = base / "clicks48.ogg";
  WriteFile(ogg48, EncodeOgg(Clicks(20.0, 120.0, 0.5, 48000), 48000, 1, 0.5f));
  const fs::path sources[] = {wav48, ogg48};
  for (const fs::path& source : sources) {
    SCOPED_TRACE(source.filename().string());
    const std::string folder = source.stem().string() + source.extension().string().substr(1);
    songtool::NewOptions o = NewOptions(folder);
    o.music = source.string();
    ASSERT_EQ(New(o), songtool::kExitOk) << Said();
    EXPECT_NE(out.find("resampled from 48000 Hz"), std::string::npos) << Said();
    const fs::path song = game / "Musics" / folder;
    for (const char* name : {"music.ogg", "intro.ogg"}) {
      songtool::MusicFacts facts = songtool::ReadOggFacts((song / name).string());
      EXPECT_EQ(facts.rate, songtool::kSongRate) << name;
    }
    songtool::Audio music;
    std::string error;
    ASSERT_TRUE(songtool::ReadAudioFile((song / "music.ogg").string(), &music, &error)) << error;
    EXPECT_NEAR(static_cast<double>(music.frames) / music.rate, 20.0, 0.05);
    std::vector<float> onsets = songtool::OnsetEnvelope(music, songtool::kBeatBandHz);
    EXPECT_NEAR(songtool::EstimateBeatPhase(onsets, 50.0), 0.0, 1.5);
    songtool::TempoEstimate t = songtool::EstimateTempo(songtool::OnsetEnvelope(music), music.rate);
    EXPECT_EQ(std::lround(t.bpm), 120);
  }
}

// The estimate names the tempi a beat heard at half or double speed would give.
TEST_F(SongCommands, TheTempoEstimateOffersDoubleAndHalfTime) {
  ASSERT_EQ(New(NewOptions("Estimated")), songtool::kExitOk) << Said();
  EXPECT_NE(out.find("tempo: 120 BPM"), std::string::npos) << Said();
  EXPECT_NE(out.find("240 or 60 BPM"), std::string::npos) << Said();
}

TEST_F(SongCommands, ATitleShiftJisLacksIsWrittenInUtf8AndReadsBack) {
  songtool::NewOptions o = NewOptions("Snow");
  o.title = "Snow \xE2\x98\x83 Song";  // a snowman
  o.hasTitle = true;
  o.bpm = 120;
  ASSERT_EQ(New(o), songtool::kExitOk) << Said();
  std::string bytes = ReadFile(game / "Musics" / "Snow" / "Setting.txt");
  EXPECT_EQ(songtool::ReadSongValues(bytes).title, o.title);
  EXPECT_NE(out.find("UTF-8"), std::string::npos) << Said();
}

// Bad input: a clear message naming what is wrong, the status, and Musics as it was.
struct BadNew {
  const char* name;
  std::function<void(songtool::NewOptions*, const fs::path& base)> set;
  int status;
  const char* said;  // a part of the message
};

class SongCommandsBadNew : public SongCommands, public testing::WithParamInterface<BadNew> {};

TEST_P(SongCommandsBadNew, IsRefusedWithNothingLeftInMusics) {
  const BadNew& c = GetParam();
  WriteFile(game / "Musics" / "Taken" / "Setting.txt", "Title=Taken\r\n");
  std::vector<std::string> before = Entries(game / "Musics");
  std::vector<std::string> gameBefore = Entries(game);
  songtool::NewOptions o = NewOptions("Fresh");
  o.bpm = 120;
  c.set(&o, base);
  EXPECT_EQ(New(o), c.status) << Said();
  EXPECT_NE(err.find(c.said), std::string::npos) << Said();
  EXPECT_EQ(Entries(game / "Musics"), before);
  EXPECT_EQ(Entries(game), gameBefore);
}

void PrintTo(const BadNew& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Cases, SongCommandsBadNew,
    testing::Values(BadNew{"MusicThatIsNotSound",
                           [](songtool::NewOptions* o, const fs::path& base) {
                             WriteFile(base / "notes.wav", "these are words, not sound\n");
                             o->music = (base / "notes.wav").string();
                           },
                           songtool::kExitProblem, "notes.wav"},
                    // Codebooks that do not decode: libsndfile refuses the file.
                    BadNew{"MusicWithADamagedOggHeader",
                           [](songtool::NewOptions* o, const fs::path& base) {
                             std::string ogg = OggTone(440.0f, 1.0f);
                             for (std::size_t i = 200; i < 240; i++) ogg[i] ^= 0x5A;
                             WriteFile(base / "damaged.ogg", ogg);
                             o->music = (base / "damaged.ogg").string();
                           },
                           songtool::kExitProblem, "damaged.ogg"},
                    BadNew{"MusicThatIsMissing",
                           [](songtool::NewOptions* o, const fs::path& base) {
                             o->music = (base / "nothing.wav").string();
                           },
                           songtool::kExitUnreadable, "nothing.wav"},
                    BadNew{"FolderThatExists",
                           [](songtool::NewOptions* o, const fs::path&) { o->folder = "Taken"; },
                           songtool::kExitProblem, "already exists"},
                    BadNew{"FolderNameTheGameSkips",
                           [](songtool::NewOptions* o, const fs::path&) { o->folder = ".hidden"; },
                           songtool::kExitProblem, "dot"},
                    BadNew{"CreditThatIsNotAnImage",
                           [](songtool::NewOptions* o, const fs::path& base) {
                             WriteFile(base / "credit.png", "plain text");
                             o->credit = (base / "credit.png").string();
                           },
                           songtool::kExitProblem, "not a PNG"},
                    BadNew{"CreditThatIsHuge",
                           [](songtool::NewOptions* o, const fs::path&) {
                             o->credit =
                                 testpng::WriteTestPng("song_commands_huge.png", 30000, 1,
                                                       [](int, int) { return 0xFFFFFFFFu; });
                           },
                           songtool::kExitProblem, "20000"},
                    BadNew{"TitleTooLong",
                           [](songtool::NewOptions* o, const fs::path&) {
                             o->title = std::string(70, 'x');
                             o->hasTitle = true;
                           },
                           songtool::kExitProblem, "63 bytes"},
                    BadNew{"PreviewPastTheEnd",
                           [](songtool::NewOptions* o, const fs::path&) { o->previewStart = 60; },
                           songtool::kExitProblem, "--preview-start"}),
    [](const testing::TestParamInfo<BadNew>& test) { return std::string(test.param.name); });

TEST_F(SongCommands, EditAndImportTakeAChartThroughTheEditorsFolder) {
  songtool::NewOptions o = NewOptions("Round");
  o.bpm = 120;
  ASSERT_EQ(New(o), songtool::kExitOk) << Said();
  songtool::EditOptions e;
  e.game = game.string();
  e.folder = "Round";
  e.level = 2;
  e.editor = editor.string();
  testing::internal::CaptureStdout();
  ASSERT_EQ(songtool::SetUpEditor(e), songtool::kExitOk);
  out = testing::internal::GetCapturedStdout();
  // The first free set is 0: the song's music, an empty level and the song's grid.
  EXPECT_EQ(out.substr(0, 2), "0\n") << out;
  EXPECT_EQ(ReadFile(editor / "music0.ogg"), ReadFile(game / "Musics" / "Round" / "music.ogg"));
  EXPECT_EQ(ReadFile(editor / "Level0.txt"), "");
  std::string config = ReadFile(editor / "config0.txt");
  // Beats of 50 ticks, the first click at tick 50: the measures (200 ticks) start there.
  EXPECT_EQ(config, "0\r\n4\r\n50\r\n120\r\n2\r\n1\r\n") << config;

  WriteFile(editor / "Level0.txt", "100\t,1\t,0\r\n150\t,2\t,0\r\n200\t,3\t,40\r\n");
  songtool::ImportOptions i;
  i.game = game.string();
  i.folder = "Round";
  i.level = 2;
  i.editor = editor.string();
  i.star = 3;
  testing::internal::CaptureStdout();
  EXPECT_EQ(songtool::ImportLevel(i), songtool::kExitOk);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ReadFile(game / "Musics" / "Round" / "level2.txt"), ReadFile(editor / "Level0.txt"));
  songtool::SongValues v =
      songtool::ReadSongValues(ReadFile(game / "Musics" / "Round" / "Setting.txt"));
  EXPECT_EQ(v.stars[1], 3);
  EXPECT_EQ(v.stars[0], 0);
  EXPECT_NE(out.find("no problem"), std::string::npos) << out;
}

TEST_F(SongCommands, ImportRefusesWhatIsNoLevelFileAndChangesNothing) {
  songtool::NewOptions o = NewOptions("Guarded");
  o.bpm = 120;
  ASSERT_EQ(New(o), songtool::kExitOk) << Said();
  std::string setting = ReadFile(game / "Musics" / "Guarded" / "Setting.txt");
  const std::string bad[2] = {std::string("100,1,0\r\n\x00\x01\x02\x03", 13),
                              std::string(songtool::kMaxLevelFileBytes + 10, '7')};
  for (const std::string& bytes : bad) {
    WriteFile(editor / "Level4.txt", bytes);
    songtool::ImportOptions i;
    i.game = game.string();
    i.folder = "Guarded";
    i.level = 1;
    i.editor = editor.string();
    i.number = 4;
    i.star = 2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(songtool::ImportLevel(i), songtool::kExitProblem);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Level4.txt"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(game / "Musics" / "Guarded" / "level1.txt"));
    EXPECT_EQ(ReadFile(game / "Musics" / "Guarded" / "Setting.txt"), setting);
  }
}

TEST_F(SongCommands, CheckOfAPathThatCannotBeReadEndsWithStatusTwo) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(songtool::CheckCommand((base / "nowhere").string(), false, false),
            songtool::kExitUnreadable);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("nowhere"), std::string::npos) << err;
}

// The command line as a person types it: "--name=VALUE", options after the positionals, and "--"
// before a name that begins with a dash.
TEST_F(SongCommands, OptionsAreParsedTheStandardWay) {
  auto run = [this](std::vector<std::string> words) {
    words.insert(words.begin(), "kestrune-song");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = songtool::SongToolMain(static_cast<int>(argv.size()) - 1, argv.data());
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  };
  const std::string music = "--music=" + wav.string();
  const std::string gameOption = "--game=" + game.string();
  EXPECT_EQ(run({"new", music, "Equals", gameOption, "--bpm=120"}), songtool::kExitOk) << Said();
  EXPECT_TRUE(fs::is_regular_file(game / "Musics" / "Equals" / "Setting.txt"));
  EXPECT_EQ(
      run({"new", "--music", wav.string(), "--game", game.string(), "--bpm", "120", "--", "-Dash"}),
      songtool::kExitOk)
      << Said();
  EXPECT_TRUE(fs::is_regular_file(game / "Musics" / "-Dash" / "Setting.txt"));
  EXPECT_EQ(run({"check", "--no-play", "--", (game / "Musics" / "-Dash").string()}),
            songtool::kExitOk)
      << Said();
  EXPECT_EQ(run({"check", "--no-play", "--bogus", game.string()}), songtool::kExitUnreadable);
  EXPECT_NE(err.find("unknown option --bogus"), std::string::npos) << Said();
  EXPECT_EQ(run({"new", "Late", "--music"}), songtool::kExitUnreadable);
  EXPECT_NE(err.find("--music needs a value"), std::string::npos) << Said();
}

// Installed (no Date/ beside the tool, the installed data beside it), the tool works where the
// installed game and editor do; beside a build, where it is started.
TEST_F(SongCommands, InstalledTheDefaultFoldersAreTheProgramsDataFolders) {
  fs::path prefix = base / "prefix";
  fs::path bin = prefix / "bin";
  fs::create_directories(bin);
  fs::create_directories(prefix / "share" / "kestrune" / "Date");
  fs::create_directories(prefix / "share" / "kestrune" / "editor" / "Date");
  WriteFile(prefix / "share" / "kestrune" / "Musics" / "Demo" / "Setting.txt", "Title=Demo\r\n");
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string kept = old != nullptr ? old : "";
  setenv("XDG_DATA_HOME", (base / "xdg").c_str(), 1);
  const fs::path here = fs::current_path();
  std::string folder, error;
  EXPECT_TRUE(songtool::DefaultGameFolder(bin.string(), &folder, &error)) << error;
  EXPECT_EQ(fs::path(folder), base / "xdg" / "kestrune");
  // Made as the game's first start makes it: with the demo songs.
  EXPECT_TRUE(fs::is_regular_file(base / "xdg" / "kestrune" / "Musics" / "Demo" / "Setting.txt"));
  EXPECT_EQ(fs::current_path(), here);
  EXPECT_TRUE(songtool::DefaultEditorFolder(bin.string(), &folder, &error)) << error;
  EXPECT_EQ(fs::path(folder), base / "xdg" / "kestrune-scoremaker");
  EXPECT_TRUE(fs::is_directory(folder));

  fs::path built = base / "build" / "game";
  fs::create_directories(built / "Date");
  EXPECT_TRUE(songtool::DefaultGameFolder(built.string(), &folder, &error)) << error;
  EXPECT_EQ(folder, ".");
  EXPECT_FALSE(songtool::DefaultEditorFolder(built.string(), &folder, &error));
  if (old != nullptr) {
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

// The 44 bytes of a 16-bit stereo WAV header at 44100 Hz whose data runs to the end of a file
// of `fileBytes`.
std::string WavHeader(long long fileBytes) {
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](std::uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  const auto data = static_cast<std::uint32_t>(fileBytes - 44);
  return "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(44100) +
         u32(44100 * 4) + u16(4) + u16(16) + "data" + u32(data);
}

// Huge files where the tool reads: each is refused (or passed by) from its size or its header,
// having read no more than a few pieces of it.
struct HugeCase {
  const char* name;
  const char* file;  // under the test's folder
  bool wav;          // a WAV header first, else zeros after a level line
  std::function<int(SongCommands*)> run;
  int status;
  const char* said;
};

class SongCommandsHuge : public SongCommands, public testing::WithParamInterface<HugeCase> {};

TEST_P(SongCommandsHuge, IsRefusedFromItsSizeWithoutBeingRead) {
  const HugeCase& c = GetParam();
  songtool::NewOptions o = NewOptions("Song");
  o.bpm = 120;
  ASSERT_EQ(New(o), songtool::kExitOk) << Said();
  const fs::path song = game / "Musics" / "Song";
  const std::string before = ReadFile(song / "Setting.txt");
  ASSERT_TRUE(hugefile::MakeHugeFile((base / c.file).string(),
                                     c.wav ? WavHeader(hugefile::kHugeBytes) : "100,1,0\n"));
  const long long read = hugefile::BytesReadSoFar();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = c.run(this);
  out = testing::internal::GetCapturedStdout();
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, c.status) << Said();
  EXPECT_NE((out + err).find(c.said), std::string::npos) << Said();
  if (read >= 0) {
    EXPECT_LT(hugefile::BytesReadSoFar() - read, hugefile::kEarlyStopBytes) << Said();
  }
  EXPECT_EQ(ReadFile(song / "Setting.txt"), before);
}

void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

songtool::EditOptions EditOf(SongCommands* t) {
  songtool::EditOptions e;
  e.game = t->game.string();
  e.folder = "Song";
  e.level = 1;
  e.editor = t->editor.string();
  return e;
}

songtool::ImportOptions ImportOf(SongCommands* t) {
  songtool::ImportOptions i;
  i.game = t->game.string();
  i.folder = "Song";
  i.level = 1;
  i.editor = t->editor.string();
  i.number = 0;
  i.star = 3;
  return i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SongCommandsHuge,
    testing::Values(
        HugeCase{"NewWithAWavLongerThanHalfAnHour", "long.wav", true,
                 [](SongCommands* fixture) {
                   songtool::NewOptions o = fixture->NewOptions("Long");
                   o.music = (fixture->base / "long.wav").string();
                   return songtool::NewSong(o);
                 },
                 songtool::kExitProblem, "longer than 30 minutes"},
        HugeCase{"EditWithAHugeLevel", "game/Musics/Song/level1.txt", false,
                 [](SongCommands* fixture) { return songtool::SetUpEditor(EditOf(fixture)); },
                 songtool::kExitProblem, "larger than 1 MB"},
        HugeCase{"EditWithAHugeMusic", "game/Musics/Song/music.ogg", false,
                 [](SongCommands* fixture) { return songtool::SetUpEditor(EditOf(fixture)); },
                 songtool::kExitProblem, "larger than 256 MB"},
        HugeCase{"EditBesideAHugeMusicOfAnotherSet", "editor/music0.ogg", false,
                 [](SongCommands* fixture) { return songtool::SetUpEditor(EditOf(fixture)); },
                 songtool::kExitOk, "editor set 1"},
        HugeCase{"ImportOverAHugeLevel", "game/Musics/Song/level1.txt", false,
                 [](SongCommands* fixture) {
                   WriteFile(fixture->editor / "Level0.txt", "100,1,0\n");
                   return songtool::ImportLevel(ImportOf(fixture));
                 },
                 songtool::kExitProblem, "nothing was changed"},
        HugeCase{"ImportOfAHugeEditorLevel", "editor/Level0.txt", false,
                 [](SongCommands* fixture) { return songtool::ImportLevel(ImportOf(fixture)); },
                 songtool::kExitProblem, "larger than 1 MB"}),
    [](const testing::TestParamInfo<HugeCase>& test) { return std::string(test.param.name); });

// What runs cut short by a kill left (a half-built song folder beside Musics, half-written files
// beside a song's and the editor's) goes at the next run working there; what a running one holds,
// and files of other names, stay.
TEST_F(SongCommands, LeftoversOfRunsCutShortAreRemovedByTheNextRun) {
  songtool::NewOptions o = NewOptions("First");
  o.bpm = 120;
  ASSERT_EQ(New(o), songtool::kExitOk) << Said();
  const fs::path song = game / "Musics" / "First";
  const fs::path left[] = {game / ".kestrune-song-new-Ab12Cd",
                           song / "level1.txt.kestrune-song-Zz9Yy8",
                           editor / "music0.ogg.kestrune-song-Qq1Ww2"};
  fs::create_directories(left[0]);
  WriteFile(left[0] / "music.ogg", "half a song");
  WriteFile(left[1], "half a level");
  WriteFile(left[2], "half a music");
  const fs::path held = editor / "config0.txt.kestrune-song-Live01";
  WriteFile(held, "being written");
  const int hold = ::open(held.c_str(), O_RDONLY);
  const int locked = flock(hold, LOCK_EX | LOCK_NB);
  ASSERT_EQ(locked, 0);
  const fs::path others[] = {editor / "notes.kestrune-song-old", game / ".kestrune-song-new-mine"};
  WriteFile(others[0], "a person's file");
  fs::create_directories(others[1]);

  o = NewOptions("Second");
  o.bpm = 120;
  ASSERT_EQ(New(o), songtool::kExitOk) << Said();
  EXPECT_FALSE(fs::exists(left[0]));
  songtool::EditOptions e;
  e.game = game.string();
  e.folder = "First";
  e.level = 1;
  e.editor = editor.string();
  e.number = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(songtool::SetUpEditor(e), songtool::kExitOk);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fs::exists(left[2]));
  EXPECT_TRUE(fs::exists(held));
  WriteFile(editor / "Level0.txt", "100,1,0\n");
  songtool::ImportOptions i;
  i.game = game.string();
  i.folder = "First";
  i.level = 1;
  i.editor = editor.string();
  i.number = 0;
  i.star = 3;
  testing::internal::CaptureStdout();
  const int imported = songtool::ImportLevel(i);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(imported, songtool::kExitOk) << out;
  EXPECT_FALSE(fs::exists(left[1]));
  for (const fs::path& p : others) EXPECT_TRUE(fs::exists(p)) << p;
  ::close(hold);
  fs::remove(held);
  // Nothing of the tool's own is left behind by runs that end.
  for (const fs::path& dir : {game, song, editor}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(songtool::IsTemporaryName(name, songtool::kTempFileMark) ||
                   songtool::IsTemporaryName(name, songtool::kStagingMark))
          << entry.path();
    }
  }
}

// Runs `command` and, should it wait on one of the pipes, opens them for writing so that it ends;
// true when it never waited.
bool EndsWithoutWaiting(const std::function<int()>& command, const std::vector<fs::path>& pipes,
                        int* status) {
  std::future<int> done = std::async(std::launch::async, command);
  // Generous: the command takes milliseconds, a wait on a pipe forever.
  const bool ended = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // A writer that opens and closes lets a waiting open go on to an empty read, each time.
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    for (const fs::path& p : pipes) {
      const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  }
  *status = done.get();
  return ended;
}

// A pipe in place of any file the tool reads is refused, never waited on.
TEST_F(SongCommands, APipeInPlaceOfAFileIsRefusedWithoutWaiting) {
  songtool::NewOptions o = NewOptions("Piped");
  o.bpm = 120;
  ASSERT_EQ(New(o), songtool::kExitOk) << Said();
  const fs::path song = game / "Musics" / "Piped";
  WriteFile(song / "level1.txt", "100,1,0\n");
  const char* const names[] = {"Setting.txt", "level1.txt", "music.ogg", "credit.png", "intro.ogg"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const fs::path file = song / name;
    const fs::path kept = base / "kept";
    fs::rename(file, kept);
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    int status = 0;
    testing::internal::CaptureStdout();
    const bool ended = EndsWithoutWaiting(
        [&] { return songtool::CheckCommand(song.string(), false, false); }, {file}, &status);
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ended) << out;
    EXPECT_EQ(status, songtool::kExitProblem) << out;
    fs::remove(file);
    fs::rename(kept, file);
  }
  // The editor's level and the song's music, as import and edit read them.
  ASSERT_EQ(mkfifo((editor / "Level0.txt").c_str(), 0644), 0);
  int status = 0;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(EndsWithoutWaiting(
      [&] {
        songtool::ImportOptions i;
        i.game = game.string();
        i.folder = "Piped";
        i.level = 1;
        i.editor = editor.string();
        i.number = 0;
        return songtool::ImportLevel(i);
      },
      {editor / "Level0.txt"}, &status));
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, songtool::kExitUnreadable) << err;
  EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
  fs::remove(song / "music.ogg");
  ASSERT_EQ(mkfifo((song / "music.ogg").c_str(), 0644), 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(EndsWithoutWaiting(
      [&] {
        songtool::EditOptions e;
        e.game = game.string();
        e.folder = "Piped";
        e.level = 1;
        e.editor = editor.string();
        e.number = 3;
        return songtool::SetUpEditor(e);
      },
      {song / "music.ogg"}, &status));
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, songtool::kExitProblem) << err;
}

// The demo songs were composed at a known tempo after a lead-in of 100 ticks: the tempo estimate
// and the editor's grid find both.
TEST(SongTempo, TheDemoSongsTempoAndBeatsAreFoundInTheirMusic) {
  fs::path musics = fs::path(KESTRUNE_GAME_DIR) / "Musics";
  ASSERT_TRUE(fs::is_directory(musics));
  int songs = 0;
  for (const auto& entry : fs::directory_iterator(musics)) {
    songtool::SongValues v = songtool::ReadSongValues(ReadFile(entry.path() / "Setting.txt"));
    songtool::Audio audio;
    std::string error;
    ASSERT_TRUE(songtool::ReadAudioFile((entry.path() / "music.ogg").string(), &audio, &error));
    songtool::TempoEstimate t = songtool::EstimateTempo(songtool::OnsetEnvelope(audio), audio.rate);
    EXPECT_TRUE(t.found) << entry.path();
    EXPECT_EQ(std::lround(t.bpm), v.bpm) << entry.path();
    double beat = 6000.0 / v.bpm;
    double phase =
        songtool::EstimateBeatPhase(songtool::OnsetEnvelope(audio, songtool::kBeatBandHz), beat);
    EXPECT_NEAR(phase, std::fmod(100.0, beat), 1.5) << entry.path();
    songs++;
  }
  EXPECT_GE(songs, 3);
}

// The editor's measure lines start on the demo songs' first beat, after their lead-in of 100
// ticks, not on that beat's place within one beat.
TEST(SongTempo, TheEditorsMeasuresStartOnTheDemoSongsFirstBeat) {
  fs::path game = KESTRUNE_GAME_DIR;
  fs::path editor = fs::path(testing::TempDir()) / "song_measures";
  fs::remove_all(editor);
  fs::create_directories(editor);
  int songs = 0;
  for (const auto& entry : fs::directory_iterator(game / "Musics")) {
    songtool::EditOptions e;
    e.game = game.string();
    e.folder = entry.path().filename().string();
    e.level = 1;
    e.editor = editor.string();
    e.number = songs;
    testing::internal::CaptureStdout();
    ASSERT_EQ(songtool::SetUpEditor(e), songtool::kExitOk);
    testing::internal::GetCapturedStdout();
    std::string config = ReadFile(editor / ("config" + std::to_string(songs) + ".txt"));
    // The third line is the grid offset.
    std::size_t second = config.find("\r\n") + 2;
    std::size_t third = config.find("\r\n", second) + 2;
    EXPECT_EQ(config.substr(third, config.find("\r\n", third) - third), "100")
        << entry.path() << ": " << config;
    songs++;
  }
  EXPECT_GE(songs, 3);
  fs::remove_all(editor);
}

}  // namespace
