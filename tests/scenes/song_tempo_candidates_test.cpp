// song_tempo_candidates_test.cpp -- the tempo finder on the demo songs' music, as the editor runs
// it
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "beat.h"
#include "song.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

// The demo songs were composed at a known tempo after a lead-in of 100 ticks: the finder's first
// candidate is that tempo, its first beat the end of the lead-in, its double and half beside it.
TEST(SongTempoCandidates, TheDemoSongsTempoAndFirstBeatComeFirst) {
  const fs::path musics = fs::path(KESTRUNE_GAME_DIR) / "Musics";
  ASSERT_TRUE(fs::is_directory(musics));
  int songs = 0;
  for (const auto& entry : fs::directory_iterator(musics)) {
    SCOPED_TRACE(entry.path().string());
    const songtool::SongValues v =
        songtool::ReadSongValues(scenetest::ReadFile(entry.path() / "Setting.txt"));
    songtool::Audio audio;
    std::string error;
    ASSERT_TRUE(songtool::ReadAudioFile((entry.path() / "music.ogg").string(), &audio, &error));
    const beat::TempoCandidates c =
        beat::FindTempoCandidatesIn(audio.samples.data(), audio.frames, audio.channels, audio.rate);
    ASSERT_EQ(c.count, beat::kTempoCandidates);
    EXPECT_NEAR(c.list[0].bpm, v.bpm, 0.1);
    EXPECT_NEAR(c.list[0].firstBeat, 100.0, 1.5);
    int octaves = 0;
    for (int i = 1; i < c.count; i++) {
      if (std::fabs(c.list[i].bpm - 2 * v.bpm) <= 0.2 ||
          std::fabs(c.list[i].bpm - v.bpm / 2.0) <= 0.1)
        octaves++;
    }
    // The double of a fast song lies past 320 BPM.
    EXPECT_EQ(octaves, 2 * v.bpm <= beat::kFastestCandidateBpm ? 2 : 1);
    songs++;
  }
  EXPECT_GE(songs, 3);
}
