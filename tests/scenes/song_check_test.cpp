// song_check_test.cpp -- kestrune-song check on whole songs: the staged demo songs pass with no
// problem and every note hit by the bot, and the bot's play finds what the file alone cannot
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "song.h"
#include "support/huge_file.h"
#include "support/ogg_fixture.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;
using scenetest::WriteFile;

std::string Listed(const songtool::CheckReport& report) {
  return songtool::FormatReportText(report);
}

TEST(SongCheck, TheDemoSongsPassWithNoProblemAndTheBotHitsEveryNote) {
  fs::path musics = fs::path(KESTRUNE_GAME_DIR) / "Musics";
  ASSERT_TRUE(fs::is_directory(musics)) << "no demo songs staged under " << musics;
  songtool::CheckReport report;
  std::string error;
  ASSERT_TRUE(songtool::CheckPath(musics.string(), songtool::CheckOptions{}, &report, &error))
      << error;
  EXPECT_EQ(songtool::ProblemCount(report), 0) << Listed(report);
  ASSERT_FALSE(report.songs.empty());
  int played = 0;
  for (const songtool::SongReport& song : report.songs) {
    for (const songtool::LevelReport& level : song.levels) {
      if (!level.exists) continue;
      ASSERT_TRUE(level.botRan && level.bot.played) << song.path << " level " << level.level;
      EXPECT_EQ(level.bot.gradeCount[0], level.notes) << song.path << " level " << level.level;
      EXPECT_TRUE(level.unhitLines.empty()) << song.path << " level " << level.level;
      played++;
    }
  }
  EXPECT_GE(played, 3);
}

// One song in a folder of the test's own, with a tone for its music.
class SongFolder : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(testing::TempDir()) / "song_check" / "Tone";
    fs::remove_all(dir.parent_path());
    WriteFile(dir / "music.ogg", OggTone(440.0f, 6.0f));
    WriteFile(dir / "intro.ogg", OggTone(440.0f, 1.0f));
  }
  void TearDown() override { fs::remove_all(dir.parent_path()); }
  void WriteSettings(int speed, int clear) {
    std::string text = "Title=Tone\r\nComposer=Test\r\nBPM=120\r\nTime=6\r\nOffset=0\r\n";
    text += "Speed1=" + std::to_string(speed) + "\r\nStar1=3\r\nClear1=" + std::to_string(clear) +
            "\r\n";
    WriteFile(dir / "Setting.txt", text);
  }
  songtool::LevelReport CheckLevelOne() {
    songtool::CheckReport report;
    std::string error;
    EXPECT_TRUE(songtool::CheckPath(dir.string(), songtool::CheckOptions{}, &report, &error))
        << error;
    listed = Listed(report);
    if (report.songs.empty() || report.songs[0].levels.empty()) return {};
    return report.songs[0].levels[0];
  }
  bool Has(const songtool::LevelReport& level, const std::string& kind, int line) {
    for (const songtool::Problem& p : level.problems) {
      if (p.kind == kind && p.line == line) return true;
    }
    return false;
  }

  fs::path dir;
  std::string listed;
};

TEST_F(SongFolder, AFlawlessChartPlaysToEveryNoteAtTheBestGrade) {
  WriteSettings(100, 7000);
  WriteFile(dir / "level1.txt", "100,1,0\r\n150,2,60\r\n150,3,0\r\n250,5,0\r\n300,1,0\r\n");
  songtool::LevelReport level = CheckLevelOne();
  ASSERT_TRUE(level.botRan);
  EXPECT_TRUE(level.problems.empty()) << listed;
  EXPECT_EQ(level.bot.gradeCount[0], 5);
  // Held through its span, the long note earns about its length.
  EXPECT_GE(level.bot.score, 5 * 100 + 60 - 4);
}

// At speed 30000 notes enter the play 0.76 ticks before their time, against the clock of the
// frame before: in the frame where a chord is best pressed only its first note is in reach.
TEST_F(SongFolder, TheBotFindsChordNotesThatArriveTooLateToBeHitAtTheirTime) {
  WriteSettings(30000, 7000);
  WriteFile(dir / "level1.txt", "100,1,0\r\n100,2,0\r\n100,3,0\r\n");
  songtool::LevelReport level = CheckLevelOne();
  ASSERT_TRUE(level.botRan);
  EXPECT_FALSE(Has(level, "bot-missed", 1)) << listed;
  EXPECT_TRUE(Has(level, "bot-missed", 2)) << listed;
  EXPECT_TRUE(Has(level, "bot-missed", 3)) << listed;
  for (int line : level.unhitLines) EXPECT_TRUE(Has(level, "bot-missed", line)) << listed;
}

// A key must be up for a frame between two presses, so notes of one lane a tick apart cannot all
// be pressed at their best moment.
TEST_F(SongFolder, TheBotFindsNotesOfOneLaneTooCloseForTheBestGrade) {
  WriteSettings(100, 7000);
  WriteFile(dir / "level1.txt", "100,1,0\r\n101,1,0\r\n102,1,0\r\n103,1,0\r\n");
  songtool::LevelReport level = CheckLevelOne();
  ASSERT_TRUE(level.botRan);
  EXPECT_TRUE(Has(level, "bot-off-best", 4)) << listed;
  EXPECT_FALSE(Has(level, "bot-off-best", 1)) << listed;
}

// What the check says can never be hit is what the game's play leaves unhit, and no more: a long
// note that the unsorted last line cuts to a tap is still scored.
TEST_F(SongFolder, TheNotesTheCheckCallsUnhittableAreTheOnesThePlayLeaves) {
  WriteSettings(100, 0);
  WriteFile(dir / "level1.txt", "250,1,100\n400,2,0\n150,1,0");
  songtool::LevelReport level = CheckLevelOne();
  ASSERT_TRUE(level.botRan);
  EXPECT_EQ(level.neverHitLines, level.unhitLines) << listed;
  EXPECT_EQ(level.unhitLines, std::vector<int>{3}) << listed;
}

// At any rate but 44100 Hz a tick is not the editor's 1/100 s.
TEST_F(SongFolder, MusicThatIsNotAt44100IsTold) {
  WriteSettings(100, 7000);
  WriteFile(dir / "level1.txt", "100,1,0\r\n");
  std::vector<float> tone(48000 * 3);
  for (std::size_t i = 0; i < tone.size(); i++) tone[i] = 0.3f * std::sin(0.05f * i);
  WriteFile(dir / "music.ogg", EncodeOgg(tone, 48000, 1, 0.4f));
  songtool::CheckReport report;
  std::string error;
  ASSERT_TRUE(songtool::CheckPath(dir.string(), songtool::CheckOptions{}, &report, &error));
  ASSERT_EQ(report.songs.size(), 1u);
  bool told = false;
  for (const songtool::Problem& p : report.songs[0].problems) {
    told = told || (p.kind == "music-rate" && p.file == "music.ogg" &&
                    p.message.find("48000 Hz") != std::string::npos);
  }
  EXPECT_TRUE(told) << Listed(report);
}

// An Ogg file followed by megabytes of zeros is read as the game's loader reads it: only its
// tail is searched for the last page, never the whole padding.
TEST(SongCheckOgg, ZerosAfterTheLastPageAreNeverReadWhole) {
  const fs::path dir = fs::path(testing::TempDir()) / "check_padded_ogg";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string tone = OggTone(440.0f, 1.0f);
  const songtool::MusicFacts plain = [&] {
    WriteFile(dir / "plain.ogg", tone);
    return songtool::ReadOggFacts((dir / "plain.ogg").string());
  }();
  ASSERT_TRUE(plain.readable) << plain.problem;
  struct Case {
    const char* name;
    std::string head;
    bool readable;
  };
  const Case cases[] = {
      {"padded.ogg", tone + std::string(100 * 1024, '\0'), true},
      {"huge.ogg", tone, false},
  };
  for (const Case& c : cases) {
    const fs::path file = dir / c.name;
    if (c.readable) {
      WriteFile(file, c.head);
    } else {
      ASSERT_TRUE(hugefile::MakeHugeFile(file.string(), c.head));
    }
    const long long before = hugefile::BytesReadSoFar();
    const songtool::MusicFacts facts = songtool::ReadOggFacts(file.string());
    const long long read = hugefile::BytesReadSoFar() - before;
    EXPECT_EQ(facts.readable, c.readable) << c.name << ": " << facts.problem;
    if (c.readable) {
      EXPECT_EQ(facts.frames, plain.frames) << c.name;
    }
    if (before >= 0) {
      EXPECT_LT(read, hugefile::kEarlyStopBytes) << c.name;
    }
  }
}

TEST_F(SongFolder, AClearRateAboveAPerfectPlayIsOutOfReach) {
  WriteSettings(100, 9990);
  WriteFile(dir / "level1.txt", "0,0,0\r\n100,0,0\r\n100,1,0\r\n200,0,0\r\n200,2,0\r\n");
  songtool::LevelReport level = CheckLevelOne();
  ASSERT_TRUE(level.botRan);
  EXPECT_TRUE(Has(level, "clear-out-of-reach", 0)) << listed;
}

TEST_F(SongFolder, SongFilesTheSelectNeedsAreCheckedToo) {
  WriteSettings(100, 7000);
  WriteFile(dir / "level1.txt", "100,1,0\r\n");
  WriteFile(dir / "level2.txt", "100,1,0\r\n");
  fs::remove(dir / "intro.ogg");
  WriteFile(dir / "credit.png", "not a picture");
  songtool::CheckReport report;
  std::string error;
  ASSERT_TRUE(songtool::CheckPath(dir.string(), songtool::CheckOptions{}, &report, &error));
  ASSERT_EQ(report.songs.size(), 1u);
  std::string kinds;
  for (const songtool::Problem& p : report.songs[0].problems) kinds += p.kind + " ";
  for (const songtool::LevelReport& l : report.songs[0].levels) {
    for (const songtool::Problem& p : l.problems) kinds += p.kind + " ";
  }
  EXPECT_NE(kinds.find("intro-missing"), std::string::npos) << kinds;
  EXPECT_NE(kinds.find("credit-unreadable"), std::string::npos) << kinds;
  // Level 2 has a file but no stars in Setting.txt.
  EXPECT_NE(kinds.find("level-not-offered"), std::string::npos) << kinds;
}

// A game folder the game has run in holds its own Setting.txt beside Musics/: it is the game's,
// not a song's. Folder names that are no UTF-8 or hold a newline stay one JSON string and one
// text line.
TEST_F(SongFolder, AGameFolderIsCheckedThroughItsMusicsAndOddNamesStayWhole) {
  WriteSettings(100, 7000);
  WriteFile(dir / "level1.txt", "100,1,0\r\n");
  fs::path game = dir.parent_path() / "game";
  const std::string names[] = {"Line\nBreak", "Latin\xE9One"};
  for (const std::string& name : names) {
    fs::create_directories(game / "Musics" / name);
    for (const auto& e : fs::directory_iterator(dir)) {
      fs::copy_file(e.path(), game / "Musics" / name / e.path().filename());
    }
  }
  WriteFile(game / "Setting.txt", "0\r\n64\r\n");
  songtool::CheckReport report;
  songtool::CheckOptions options;
  options.play = false;
  std::string error;
  ASSERT_TRUE(songtool::CheckPath(game.string(), options, &report, &error)) << error;
  ASSERT_EQ(report.songs.size(), 2u) << Listed(report);
  for (const songtool::SongReport& song : report.songs) {
    EXPECT_EQ(song.values.title, "Tone") << Listed(report);
  }
  std::string text = Listed(report);
  EXPECT_EQ(text.find("Line\nBreak"), std::string::npos) << text;
  EXPECT_NE(text.find("Line\\x0ABreak"), std::string::npos) << text;
  nlohmann::json json;
  std::string written = songtool::FormatReportJson(report);
  ASSERT_NO_THROW(json = nlohmann::json::parse(written)) << written;
  EXPECT_EQ(json["botPlayed"], false);
  EXPECT_EQ(json["songs"][1]["path"], (game / "Musics" / "Line\nBreak").string());
  EXPECT_EQ(json["songs"][0]["path"], (game / "Musics" / "Latin\xEF\xBF\xBDOne").string());
}

}  // namespace
