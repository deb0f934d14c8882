// play_fixture.h -- what the play scene tests share: a fresh folder with the scripted kit started,
// the play's keys and sounds cleared, one song of evenly spaced notes and a steady tone for music.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "play/playoptions.h"
#include "scenes.h"
#include "shell/shell.h"
#include "support/game_player.h"
#include "support/ogg_fixture.h"
#include "support/scene_fixture.h"

namespace scenetest {

// `seconds` of a quiet tone at `rate`, mono, encoded at `quality`.
inline std::string ToneOgg(double seconds, int rate, float quality) {
  std::vector<float> pcm(static_cast<std::size_t>(seconds * rate), 0.0f);
  for (std::size_t k = 0; k < pcm.size(); ++k) pcm[k] = 0.1f * std::sin(0.05f * k);
  return EncodeOgg(pcm, rate, 1, quality);
}

// A level's lines: `count` taps from tick `first`, one every `gap` ticks, lanes 1 to 5 in turn.
inline std::string EvenLevel(int count, int first, int gap) {
  std::string level;
  for (int n = 0; n < count; n++) {
    level += std::to_string(first + n * gap) + "\t," + std::to_string(n % 5 + 1) + "\t,0\t\r\n";
  }
  return level;
}

class PlaySceneTest : public ScriptedSceneTest {
 protected:
  // A fresh folder marked `name` with the scripted kit started at 1024x768, nothing drawn (the
  // draw calls kept in the trace when `traced`).
  void StartUndrawnKit(const char* name, bool traced = false) {
    std::string pattern = testing::TempDir() + "kestrune-" + name + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    previous = fs::current_path();
    fs::current_path(root);
    kit::ScriptedOptions options;
    options.skipDrawing = true;
    options.trace = traced;
    kit::UseScriptedDriver(options);
    kit::SetScreenSize(1024, 768);
    ASSERT_TRUE(kit::Init());
  }
  // No assets, keys or lane sounds left from the case before, and "Song" the only song, chosen at
  // speed 100 with a clear rate of 70%.
  SongEntry& ChoosePlaySong() {
    Assets = AssetTable{};
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    for (int& sound : LaneSounds) sound = -1;
    SongEntry& song = ChooseOnlySong("Song");
    song.speed[0] = 100;
    song.clearRate[0] = 7000;
    return song;
  }
  // The song's first level and music.
  void WriteSong(const std::string& level, const std::string& music) {
    WriteFile(root / "Musics" / "Song" / "level1.txt", level);
    WriteFile(root / "Musics" / "Song" / "music.ogg", music);
  }
  // The options, song list and music the cases change back as they were, and the kit stopped.
  void StopPlayScene() {
    Options = PlayerOptions{};
    playOptions = PlayOptions{};
    MusicHandle = -1;
    PlayScreenshot = 0;
    SongCount = 0;
    StopScriptedKit();
  }
};

}  // namespace scenetest
