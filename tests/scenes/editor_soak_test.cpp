// editor_soak_test.cpp -- the editor loads, places a note with the mouse and saves, again and
// again: every save keeps every note placed so far, and memory, images, sound slots and open
// files stay flat. KESTRUNE_SOAK_CYCLES sets the number of cycles (scripts/soak.sh runs 1000).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor.h"
#include "kit.h"
#include "support/editor_player.h"
#include "support/scene_fixture.h"
#include "support/soak_stats.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultCycles = 20;
// The first notes of the level file, off the grid so that no placement lands on them.
constexpr int kStartNotes = 3;
// Wheel notches per cycle: ten ticks each, one grid beat at 60 BPM.
constexpr int kNotchesPerCycle = 10;

using scenetest::Chord;
using scenetest::ReadFile;
using scenetest::Step;
using scenetest::WriteFile;
using soak::kAddressSanitizer;
using soak::kRssSlackKb;
using soak::LiveImages;
using soak::OpenFiles;
using soak::StatusKb;

int FreeSoundSlots() { return soak::FreeSoundSlots(editorAssets.beatClick); }

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Ctrl+O, scroll one beat later, a click on lane 1 above the judgement line, Ctrl+S.
void LoadEditSave() {
  Chord({kit::KeyLCtrl, kit::KeyO});
  kit::ScriptSetMouse(32, 300);
  kit::ScriptAddWheel(kNotchesPerCycle);
  Step();
  // The pending start is taken with the button up, at the new cursor.
  Step();
  kit::ScriptSetMouseButton(kit::MouseLeft, true);
  Step();
  kit::ScriptSetMouseButton(kit::MouseLeft, false);
  Step();
  Chord({kit::KeyLCtrl, kit::KeyS});
}

TEST(EditorSoak, LoadEditSaveCyclesKeepEveryNoteWithFlatMemoryAndHandles) {
  const fs::path dir = scenetest::MakeEditorFolder("kestrune_editor_soak");
  // A short music keeps each load quick; the click is a real Ogg file of the editor's.
  fs::copy_file(dir / "Date" / "click1.ogg", dir / "music0.ogg");
  WriteFile(dir / "Level0.txt", "7\t,1\t,0\r\n33\t,2\t,0\r\n57\t,3\t,20\r\n");
  WriteFile(dir / "config0.txt", "0\r\n4\r\n0\r\n60\r\n1\r\n1\r\n");

  kit::UseScriptedDriver(kit::ScriptedOptions{});
  StartEditor();
  scenetest::ReleaseAllKeys();
  kit::ScriptSetMouse(600, 470);
  Step();

  const int cycles = soak::Cycles(kDefaultCycles);
  long rssFirst = 0, peakFirst = 0, filesFirst = 0;
  int imagesFirst = 0, soundsFirst = 0;
  long rssLast = 0, peakLast = 0;
  const size_t messagesBefore = kit::RecordedMessages().size();
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    LoadEditSave();
    if (HasFatalFailure()) return;
    // Nothing placed before is lost: one more line per cycle, on the beat below the pointer
    // (116 ticks above the cursor snaps to 100).
    const std::string level = ReadFile(dir / "Level0.txt");
    ASSERT_EQ(Lines(level), kStartNotes + cycle) << "cycle " << cycle;
    const std::string expectedLine = std::to_string(100 * (cycle + 1)) + "\t,1\t,0\r\n";
    ASSERT_NE(level.find(expectedLine), std::string::npos) << "cycle " << cycle << "\n" << level;
    ASSERT_EQ(kit::RecordedMessages().size(), messagesBefore + cycle) << "cycle " << cycle;
    ASSERT_EQ(kit::RecordedMessages().back(), "セーブ: セーブ完了");
    if (cycle == 1 || cycle == cycles || cycle % 100 == 0) {
      const long rss = StatusKb("VmRSS");
      const long peak = StatusKb("VmHWM");
      const int images = LiveImages();
      const int sounds = FreeSoundSlots();
      const long files = OpenFiles();
      std::printf("cycle %d: rss %ld kB, peak %ld kB, images %d, free sound slots %d, files %ld\n",
                  cycle, rss, peak, images, sounds, files);
      if (cycle == 1) {
        rssFirst = rss;
        peakFirst = peak;
        imagesFirst = images;
        soundsFirst = sounds;
        filesFirst = files;
      }
      rssLast = rss;
      peakLast = peak;
      EXPECT_EQ(images, imagesFirst) << "cycle " << cycle;
      EXPECT_EQ(sounds, soundsFirst) << "cycle " << cycle;
      EXPECT_EQ(files, filesFirst) << "cycle " << cycle;
    }
  }
  std::printf("editor soak: %d cycles, rss %ld -> %ld kB, peak %ld -> %ld kB\n", cycles, rssFirst,
              rssLast, peakFirst, peakLast);
  RecordProperty("rss_first_kb", std::to_string(rssFirst));
  RecordProperty("rss_last_kb", std::to_string(rssLast));
  if (!kAddressSanitizer) {
    EXPECT_LE(rssLast - rssFirst, kRssSlackKb);
  }
  // The config file carries the cursor from one load to the next.
  std::int32_t cursor = 0;
  GridSettings grid;
  ReadConfigText(ReadFile(dir / "config0.txt"), &cursor, &grid);
  EXPECT_EQ(cursor, 100 * cycles);
  kit::Shutdown();
  fs::current_path(testing::TempDir());
}

}  // namespace
