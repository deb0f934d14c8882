// game_replay_scene_test.cpp -- replays: every play keeps one, and watching it through the list
// plays the play's own step to the very score and grades kept, whatever the options; damaged and
// outdated replays are refused, the level keeps its best and its last, a watch writes nothing
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "replay/replay.h"
#include "replay/timing.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/game_player.h"
#include "support/ogg_fixture.h"
#include "support/play_fixture.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Figures {
  int score = 0;
  int grades[4] = {};
  int miss = 0;
  int combo = 0;
  bool operator==(const Figures&) const = default;
};

Figures PlayedFigures() {
  Figures f{.score = playResult.score, .miss = playResult.missCount, .combo = playResult.maxCombo};
  for (int g = 0; g < 4; g++) f.grades[g] = playResult.gradeCount[g];
  return f;
}

Figures KeptFigures(const ReplayResult& r) {
  Figures f{.score = r.score, .miss = r.missCount, .combo = r.maxCombo};
  for (int g = 0; g < 4; g++) f.grades[g] = r.gradeCount[g];
  return f;
}

std::ostream& operator<<(std::ostream& out, const Figures& f) {
  return out << "score " << f.score << " grades " << f.grades[0] << "/" << f.grades[1] << "/"
             << f.grades[2] << "/" << f.grades[3] << " miss " << f.miss << " combo " << f.combo;
}

// A press the player means to make: its moment in ticks of the music, its lane, its release.
struct PlannedPress {
  double at = 0;
  int lane = 0;
  double until = 0;
};

class ReplayScene : public scenetest::PlaySceneTest {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "kestrune-replay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    previous = fs::current_path();
    fs::current_path(root);
    kit::ScriptedOptions options;
    options.skipDrawing = true;
    options.trace = true;
    kit::UseScriptedDriver(options);
    kit::SetScreenSize(1024, 768);
    ASSERT_TRUE(kit::Init());
    Assets = AssetTable{};
    for (int& sound : LaneSounds) sound = -1;
    ForgetSongOffsets();
  }
  void TearDown() override {
    StopWatchingReplay();
    ForgetSongOffsets();
    StopPlayScene();
  }

  // The staged demo songs as the game's library.
  void UseDemoSongs() {
    const fs::path staged = fs::path(KESTRUNE_GAME_DIR) / "Musics";
    fs::create_directories(root / "Musics");
    fs::copy(staged, root / "Musics", fs::copy_options::recursive);
    ScanSongLibrary();
  }

  // A player who presses each note `jitter` ticks or less off (a seeded spread), skips every
  // eleventh and holds each long note to near its end.
  std::vector<PlannedPress> Plan(std::uint32_t seed, double jitter) {
    std::vector<PlannedPress> plan;
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (int k = 0; k <= std::min(chart.lineCount, kMaxNotes - 1); k++) {
      const Note& n = chart.notes[k];
      if (n.lane < 1 || n.lane > 5 || n.time == kSpareTime) continue;
      x = x * 1664525u + 1013904223u;
      if (x % 11 == 0) continue;
      const double off = ((x >> 8) % 2001) / 1000.0 - 1.0;
      plan.push_back({n.time + off * jitter, n.lane, n.time + n.length - 5.0});
    }
    std::sort(plan.begin(), plan.end(),
              [](const PlannedPress& a, const PlannedPress& b) { return a.at < b.at; });
    return plan;
  }

  // Loads the chosen level and plays it through to the result's first frames, which keep it.
  void PlayAsAPlayer(std::uint32_t seed, double jitter = 9.0) {
    scenetest::ReleaseAllKeys();
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    SceneCode = ScenePlayLoad;
    ASSERT_TRUE(RunFrame());
    ASSERT_EQ(SceneCode, ScenePlay);
    const std::vector<PlannedPress> plan = Plan(seed, jitter);
    std::size_t next = 0;
    double holdUntil[5] = {-1, -1, -1, -1, -1};
    double before = 0;
    for (int frames = 0; SceneCode == ScenePlay && frames < 60 * 60 * 10; frames++) {
      const double clock = playState.musicWaiting == 0 && MusicHandle > 0
                               ? kit::GetSoundPosition(MusicHandle) / 441.0
                               : 0.0;
      for (int l = 0; l < 5; l++) {
        if (holdUntil[l] >= 0 && holdUntil[l] < clock) {
          kit::ScriptSetKey(Options.keys[l], false);
          holdUntil[l] = -1;
        }
      }
      while (clock > 0 && next < plan.size() && plan[next].at <= clock) {
        const PlannedPress& p = plan[next++];
        const int l = p.lane - 1;
        if (p.at <= before || holdUntil[l] >= 0) continue;
        kit::ScriptKeyDownBefore(Options.keys[l],
                                 std::clamp((clock - p.at) / (clock - before), 0.0, 1.0));
        holdUntil[l] = std::max(p.until, clock + 0.5);
      }
      if (clock > 0) before = clock;
      kit::ClearTrace();
      ASSERT_TRUE(RunFrame());
    }
    scenetest::ReleaseAllKeys();
    ASSERT_EQ(SceneCode, SceneResultInit);
    scenetest::Frames(2);
  }

  // Opens the chosen level's list from the select's key and watches the newest replay to its
  // result; the watch is then left as the result's end leaves it.
  void WatchNewest() {
    SceneCode = SceneReplaysInit;
    ASSERT_TRUE(RunFrame());
    ASSERT_EQ(SceneCode, SceneReplays);
    ASSERT_FALSE(replayList.entries.empty());
    replayList.row = 0;
    ASSERT_TRUE(replayList.entries[0].problem.empty()) << replayList.entries[0].problem;
    scenetest::Tap(kit::KeyReturn);
    ASSERT_TRUE(WatchingReplay());
    for (int frames = 0; SceneCode != SceneResult && frames < 60 * 60 * 10; frames++) {
      kit::ClearTrace();
      ASSERT_TRUE(RunFrame());
    }
    ASSERT_EQ(SceneCode, SceneResult);
    kit::ClearTrace();
  }

  void EndWatch() {
    StopWatchingReplay();
    SceneCode = SceneTitleInit;
  }

  fs::path SongFolder() const { return root / "Musics" / CurrentSongEntry()->folder; }

  std::unique_ptr<Replay> ReadReplay(const fs::path& path) {
    auto r = std::make_unique<Replay>();
    std::string why;
    EXPECT_TRUE(ParseReplay(scenetest::ReadFile(path), r.get(), &why)) << path << ": " << why;
    return r;
  }

  std::vector<std::string> ReplayNames() {
    std::vector<std::string> names;
    for (const ReplayFileName& f : ListReplayFiles(*CurrentSongEntry(), CurrentLevelIndex()))
      names.push_back(f.name);
    return names;
  }

  // Plays, then watches: the kept replay holds the play's figures and its watch reaches them. The
  // player's options and the play's rate and mods are then back at their defaults, as for a player
  // who changed them since.
  void PlayAndWatch(std::uint32_t seed, const std::string& what) {
    PlayAsAPlayer(seed);
    const Figures played = PlayedFigures();
    Options = PlayerOptions{};
    playOptions = PlayOptions{};
    ForgetSongOffsets();
    fs::remove(root / "SongOffsets.txt");
    const std::vector<std::string> names = ReplayNames();
    ASSERT_FALSE(names.empty()) << what;
    EXPECT_EQ(KeptFigures(ReadReplay(SongFolder() / names.back())->result), played) << what;
    WatchNewest();
    EXPECT_EQ(PlayedFigures(), played) << what;
    EndWatch();
  }
};

// Every level of every demo song, played with misses and every grade, then watched.
TEST_F(ReplayScene, EachDemoLevelsReplayReachesItsScoreAndGradesExactly) {
  UseDemoSongs();
  ASSERT_GE(SongCount, 3);
  int levels = 0;
  for (int s = 0; s < SongCount; s++) {
    for (int level = 0; level < kLevelCount; level++) {
      CurrentSong = s;
      CurrentLevel = level;
      if (!fs::exists(SongFolder() / ("level" + std::to_string(level + 1) + ".txt"))) continue;
      const std::string what =
          std::string(SongList[s].folder) + " level " + std::to_string(level + 1);
      PlayAndWatch(static_cast<std::uint32_t>(s * 4 + level + 1), what);
      EXPECT_GT(playResult.gradeCount[1] + playResult.gradeCount[2], 0) << what;
      EXPECT_GT(playResult.missCount, 0) << what;
      levels++;
    }
  }
  EXPECT_GE(levels, 9);
}

// The densest demo level (the last song's fourth), played with the options that change a play.
TEST_F(ReplayScene, AReplayWithAnOffsetARateAndAModReachesItsScore) {
  UseDemoSongs();
  CurrentSong = SongCount - 1;
  CurrentLevel = 3;
  struct Case {
    const char* what;
    int audioMs, songMs, visualMs, scrollMs, rate;
    bool judgeAtPress, mirror, random, autoPlay;
  };
  const Case cases[] = {
      {"audio offset 30 ms, x1.50, mirror", 30, 0, 0, 0, 150, false, true, false, false},
      {"judged at the press, random, x0.85, the song's offset, visual offset, scroll time", -20, 25,
       15, 800, 85, true, false, true, false},
      {"the auto mod", 0, 0, 0, 0, 100, false, false, false, true},
  };
  for (const Case& c : cases) {
    Options = PlayerOptions{};
    Options.audioOffsetMs = c.audioMs;
    Options.visualOffsetMs = c.visualMs;
    Options.scrollMs = c.scrollMs;
    Options.judgeAtPress = c.judgeAtPress;
    playOptions = PlayOptions{};
    playOptions.ratePercent = c.rate;
    playOptions.mirror = c.mirror;
    playOptions.random = c.random;
    playOptions.autoPlay = c.autoPlay;
    scenetest::WriteFile(root / "SongOffsets.txt",
                         std::to_string(c.songMs) + "\t" + CurrentSongEntry()->folder + "\r\n");
    ForgetSongOffsets();
    PlayAndWatch(7, c.what);
    const auto kept = ReadReplay(SongFolder() / ReplayNames().back());
    EXPECT_EQ(kept->options.audioOffsetMs, c.audioMs) << c.what;
    EXPECT_EQ(kept->options.songOffsetMs, c.songMs) << c.what;
    EXPECT_EQ(kept->options.ratePercent, c.rate) << c.what;
    EXPECT_EQ(kept->options.random, c.random) << c.what;
    // The watch played with the replay's options and gave the player's back.
    EXPECT_EQ(Options.audioOffsetMs, 0) << c.what;
    EXPECT_FALSE(Options.judgeAtPress) << c.what;
    EXPECT_EQ(playOptions.ratePercent, kPlainRatePercent) << c.what;
    EXPECT_FALSE(playOptions.random) << c.what;
  }
}

TEST_F(ReplayScene, TheDensestLevelsReplayPlaysBackToItsScoreInEveryOneOf20Runs) {
  UseDemoSongs();
  CurrentSong = SongCount - 1;
  CurrentLevel = 3;
  Options.judgeAtPress = true;
  PlayAsAPlayer(20);
  const Figures played = PlayedFigures();
  Options = PlayerOptions{};
  std::printf("%s level 4: %d notes, played to score %d\n", CurrentSongEntry()->folder,
              chart.noteCount, played.score);
  for (int run = 0; run < 20; run++) {
    WatchNewest();
    EXPECT_EQ(PlayedFigures(), played) << "run " << run + 1;
    EndWatch();
  }
}

// One small song of 40 taps for the cases that need many plays.
class SmallReplays : public ReplayScene {
 protected:
  void SetUp() override {
    ReplayScene::SetUp();
    ChoosePlaySong();
    WriteSong(Level(), scenetest::ToneOgg(10.0, 44100, 0.1f));
  }
  static std::string Level() { return scenetest::EvenLevel(40, 300, 15); }
  fs::path SmallSong() const { return root / "Musics" / "Song"; }
  // The files a play keeps, but its replays.
  std::string KeptFiles() {
    return scenetest::ReadFile(SmallSong() / "rankdate.rnk") + "|" +
           scenetest::ReadFile(SmallSong() / "timing1.txt") + "|" +
           scenetest::ReadFile(SmallSong() / "plays.txt");
  }
};

TEST_F(SmallReplays, AWatchEntersNoRankingPlayCountTimingOrReplay) {
  PlayAsAPlayer(3);
  const std::string before = KeptFiles();
  const std::vector<std::string> names = ReplayNames();
  ASSERT_EQ(names.size(), 1u);
  WatchNewest();
  EXPECT_EQ(KeptFiles(), before);
  EXPECT_EQ(ReplayNames(), names);
  // Its result goes back to the list on Escape, and the game goes on.
  kit::ScriptSetKey(kit::KeyEscape, true);
  ASSERT_TRUE(RunFrame());
  ASSERT_TRUE(RunFrame());
  kit::ScriptSetKey(kit::KeyEscape, false);
  EXPECT_EQ(SceneCode, SceneReplays);
  EXPECT_FALSE(WatchingReplay());
}

TEST_F(SmallReplays, AReplayOfAChangedChartSaysSoAndIsNotPlayed) {
  PlayAsAPlayer(4);
  struct Case {
    const char* what;
    std::string level;
    int speed;
    const char* says;
  };
  const Case cases[] = {
      {"a note moved", scenetest::EvenLevel(40, 301, 15), 100, "the chart has changed"},
      {"another speed", Level(), 120, "offset or speed has changed"},
      {"as it was", Level(), 100, ""},
  };
  for (const Case& c : cases) {
    scenetest::WriteFile(SmallSong() / "level1.txt", c.level);
    SongList[0].speed[0] = c.speed;
    SceneCode = SceneReplaysInit;
    ASSERT_TRUE(RunFrame());
    ASSERT_EQ(replayList.entries.size(), 1u);
    const ReplayListEntry& e = replayList.entries[0];
    EXPECT_NE(e.problem.find(c.says), std::string::npos) << c.what << ": " << e.problem;
    scenetest::Tap(kit::KeyReturn);
    if (*c.says == '\0') {
      EXPECT_TRUE(WatchingReplay()) << c.what;
      EndWatch();
      continue;
    }
    EXPECT_FALSE(WatchingReplay()) << c.what;
    EXPECT_EQ(SceneCode, SceneReplays) << c.what;
    EXPECT_NE(replayList.line.find("not played"), std::string::npos) << c.what;
    EXPECT_TRUE(scenetest::TraceHas(c.says)) << c.what;
  }
}

TEST_F(SmallReplays, DamagedReplayFilesAreNamedAndNotPlayed) {
  PlayAsAPlayer(5);
  const std::string good = scenetest::ReadFile(SmallSong() / "replay1-000001.txt");
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() - 20), "ends"},
      {"another version", "kestrune-replay 9\n" + good.substr(good.find('\n') + 1), "version"},
      {"a key count beyond any play",
       good.substr(0, good.find(" keys=")) + " keys=99999999999\n" +
           good.substr(good.find('\n', good.find(" keys=")) + 1),
       "frame count"},
      {"larger than a replay can be", good + std::string(kMaxReplayFileBytes, '#'), "longer"},
  };
  int serial = 2;
  for (const Case& c : cases) {
    char name[32] = {};
    std::snprintf(name, sizeof name, "replay1-%06d.txt", serial++);
    scenetest::WriteFile(SmallSong() / name, c.bytes);
  }
  SceneCode = SceneReplaysInit;
  ASSERT_TRUE(RunFrame());
  ASSERT_EQ(replayList.entries.size(), 5u);
  // Newest first: the damaged ones, then the good one.
  for (int i = 0; i < 4; i++) {
    const Case& c = cases[3 - i];
    const ReplayListEntry& e = replayList.entries[i];
    EXPECT_FALSE(e.readable) << c.what;
    EXPECT_NE(e.problem.find("damaged"), std::string::npos) << c.what << ": " << e.problem;
    EXPECT_NE(e.problem.find(c.says), std::string::npos) << c.what << ": " << e.problem;
    EXPECT_TRUE(scenetest::TraceHas(e.problem)) << c.what;
    replayList.row = i;
    scenetest::Tap(kit::KeyReturn);
    EXPECT_FALSE(WatchingReplay()) << c.what;
    EXPECT_EQ(SceneCode, SceneReplays) << c.what;
  }
  EXPECT_TRUE(replayList.entries[4].readable);
  EXPECT_TRUE(replayList.entries[4].best);
  // A damaged file is never pruned: it stays as it was.
  EXPECT_EQ(scenetest::ReadFile(SmallSong() / "replay1-000003.txt"), cases[1].bytes);
}

TEST_F(SmallReplays, TheLevelKeepsItsTenBestAndItsTwentyLastPlays) {
  struct Play {
    std::int32_t serial = 0;
    std::int32_t score = 0;
  };
  std::vector<Play> plays;
  for (int i = 1; i <= 31; i++) {
    // Wider misses make lower scores: the scores go up and down over the plays.
    PlayAsAPlayer(static_cast<std::uint32_t>(i), 2.0 + (i * 7) % 13);
    plays.push_back({i, playResult.score});
  }
  std::vector<Play> best = plays;
  std::stable_sort(best.begin(), best.end(),
                   [](const Play& a, const Play& b) { return a.score > b.score; });
  std::vector<std::string> expected;
  for (const Play& p : plays) {
    const bool last = p.serial > 31 - kKeptLastReplays;
    bool top = false;
    for (int b = 0; b < kKeptBestReplays; b++) top = top || best[b].serial == p.serial;
    char name[32] = {};
    std::snprintf(name, sizeof name, "replay1-%06d.txt", p.serial);
    if (last || top) expected.push_back(name);
  }
  EXPECT_GT(expected.size(), static_cast<std::size_t>(kKeptLastReplays));
  EXPECT_EQ(ReplayNames(), expected);
}

TEST_F(SmallReplays, EscapeLeavesTheWatchForTheListAndTheListForTheSelect) {
  PlayAsAPlayer(6);
  SceneCode = SceneReplaysInit;
  ASSERT_TRUE(RunFrame());
  scenetest::Tap(kit::KeyReturn);
  scenetest::Frames(450);
  ASSERT_EQ(SceneCode, ScenePlay);
  ASSERT_TRUE(WatchingReplay());
  kit::ScriptSetKey(kit::KeyEscape, true);
  ASSERT_TRUE(RunFrame()) << "Escape during a watch does not end the game";
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(SceneCode, SceneReplays);
  EXPECT_FALSE(WatchingReplay());
  ASSERT_TRUE(RunFrame()) << "the Escape still held does not leave the list";
  EXPECT_EQ(SceneCode, SceneReplays);
  kit::ScriptSetKey(kit::KeyEscape, false);
  ASSERT_TRUE(RunFrame());
  kit::ScriptSetKey(kit::KeyEscape, true);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(SceneCode, SceneSelectInit);
  kit::ScriptSetKey(kit::KeyEscape, false);
}

TEST_F(SmallReplays, APracticePlayKeepsNoReplay) {
  playOptions.practice = true;
  playOptions.sectionStart = 0;
  playOptions.sectionEnd = 2000;
  SceneCode = ScenePlayLoad;
  ASSERT_TRUE(RunFrame());
  EXPECT_FALSE(replayRecording.on);
  playOptions = PlayOptions{};
  EXPECT_TRUE(ReplayNames().empty());
}

}  // namespace
