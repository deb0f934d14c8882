// editor_tempo_scene_test.cpp -- a set's tempo map through the frame loop: load, grid, rows,
// undo, save, and damaged or missing files; the tapped and the found tempo
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "beat.h"
#include "chart.h"
#include "editor.h"
#include "kit.h"
#include "support/editor_player.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Chord;
using scenetest::Click;
using scenetest::ReadFile;
using scenetest::ReleaseAll;
using scenetest::Step;
using scenetest::TraceHas;
using scenetest::WriteFile;

class EditorFolder : public testing::Environment {
 public:
  void SetUp() override {
    scenetest::MakeEditorFolder("kestrune_editor_tempo_scene");
    kit::ScriptedOptions options;
    options.trace = true;
    kit::UseScriptedDriver(options);
    StartEditor();
  }
  void TearDown() override { kit::Shutdown(); }
};

const testing::Environment* const folder = testing::AddGlobalTestEnvironment(new EditorFolder);

// 120 BPM in 4/4 from 0, then 60 BPM in 3/4 from 300.
const std::string kMap = "0,120,4\r\n300,60,3\r\n";

// Set n: the demo music and level, a config with the cursor at 0 and a single tempo of 90.
void WriteSet(int n) {
  const fs::path staged(KESTRUNE_EDITOR_DIR);
  const std::string number = std::to_string(n);
  fs::copy_file(staged / "music0.ogg", "music" + number + ".ogg",
                fs::copy_options::overwrite_existing);
  fs::copy_file(staged / "Level0.txt", "Level" + number + ".txt",
                fs::copy_options::overwrite_existing);
  WriteFile("config" + number + ".txt", "0\r\n4\r\n0\r\n90\r\n1\r\n1\r\n");
}

struct EditorTempo : testing::Test {
  void SetUp() override {
    ReleaseAll();
    kit::ScriptSetMouse(600, 470);
    Step();
    if (editorAssets.music != kNoMusic) kit::StopSound(editorAssets.music);
    ResetEditorState();
    messagesBefore = kit::RecordedMessages().size();
  }
  std::vector<std::string> NewMessages() const {
    const std::vector<std::string>& all = kit::RecordedMessages();
    return std::vector<std::string>(all.begin() + messagesBefore, all.end());
  }
  void Load(int n) {
    LoadNumber = n;
    Chord({kit::KeyLCtrl, kit::KeyO});
  }
  size_t messagesBefore = 0;
};

std::string GridLineAt(int y, const char* colour) {
  const std::string row = std::to_string(y);
  return "DrawLine x1=16 y1=" + row + " x2=224 y2=" + row + " col=" + colour;
}

}  // namespace

TEST_F(EditorTempo, AMapIsLoadedDrawnEditedUndoneAndSavedBackAsItWasRead) {
  WriteSet(5);
  WriteFile("tempo5.txt", kMap);
  Load(5);
  EXPECT_TRUE(NewMessages().empty());
  ASSERT_TRUE(gridSettings.tempo);
  ASSERT_EQ(gridSettings.tempo->sections.size(), 2u);
  EXPECT_EQ(gridSettings.bpm, 90);  // the config's single tempo is kept beside the map
  // Cursor 0 on row 416: measures at ticks 0, 200 and 300 (the second section), beats at 50 and
  // 400; 90 BPM's beat at 66.7 and 120 BPM's at 350 (past the second section's start) are not.
  Step();
  EXPECT_TRUE(TraceHas(GridLineAt(416, "800000")));
  EXPECT_TRUE(TraceHas(GridLineAt(216, "800000")));
  EXPECT_TRUE(TraceHas(GridLineAt(116, "800000")));
  EXPECT_TRUE(TraceHas(GridLineAt(366, "004000")));
  EXPECT_TRUE(TraceHas(GridLineAt(16, "004000")));
  EXPECT_TRUE(TraceHas(GridLineAt(166, "004000")));
  EXPECT_FALSE(TraceHas(GridLineAt(66, "004000")));
  EXPECT_FALSE(TraceHas(GridLineAt(350, "004000")));

  // The BPM row changes the section at the cursor; undo brings the map back, clean.
  Click(kBpmRow.button.x1 + 4, kBpmRow.button.y1 + 4);
  EXPECT_EQ(gridSettings.tempo->sections[0].bpm, 121.0);
  EXPECT_TRUE(ChartHasUnsavedChanges());
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_EQ(gridSettings.tempo->sections[0].bpm, 120.0);
  EXPECT_FALSE(ChartHasUnsavedChanges());

  SaveNumber = 6;
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(NewMessages(), (std::vector<std::string>{"セーブ: セーブ完了"}));
  EXPECT_EQ(ReadFile("tempo6.txt"), kMap);
  EXPECT_EQ(ReadFile("config6.txt"), ReadFile("config5.txt"));

  // A new section at the cursor is saved too.
  CursorTime = 1000;
  Chord({kit::KeyLCtrl, kit::KeyT});
  EXPECT_TRUE(ChartHasUnsavedChanges());
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(ReadFile("tempo6.txt"), kMap + "1000,60,3\r\n");
  EXPECT_FALSE(ChartHasUnsavedChanges());
}

TEST_F(EditorTempo, WithoutAMapFileTheGridIsTheSingleTempoAndNoMapIsWritten) {
  WriteSet(8);
  Load(8);
  EXPECT_FALSE(gridSettings.tempo);
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_FALSE(fs::exists("tempo8.txt"));
  // An old map of the set saved over goes aside: the set then reads back as saved.
  WriteFile("tempo8.txt", kMap);
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_FALSE(fs::exists("tempo8.txt"));
  EXPECT_EQ(ReadFile("tempo8.txt.bak"), kMap);
  Load(8);
  EXPECT_FALSE(gridSettings.tempo);
}

TEST_F(EditorTempo, ADamagedMapIsNamedSetAsideAndTheSingleTempoUsed) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"a line that is no section", "0,120,4\r\nbad\r\n",
       "line 2: not three fields tick,bpm,beats_per_measure"},
      {"ticks out of order", "300,120,4\r\n0,60,3\r\n",
       "line 2: the tick is not later than the line before"},
      {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0", 10),
       "line 1: not three fields tick,bpm,beats_per_measure"},
  };
  for (const Case& c : cases) {
    fs::remove("tempo7.txt.damaged");
    WriteSet(7);
    WriteFile("tempo7.txt", c.bytes);
    messagesBefore = kit::RecordedMessages().size();
    Load(7);
    EXPECT_EQ(
        NewMessages(),
        (std::vector<std::string>{
            std::string("テンポ: tempo7.txt が壊れているため、テンポは一つのまま読み込みました（") +
            c.why + "）\ntempo7.txt.damaged に移しました"}))
        << c.name;
    EXPECT_FALSE(gridSettings.tempo) << c.name;
    EXPECT_EQ(gridSettings.bpm, 90) << c.name;
    EXPECT_GT(editChart.count, 0) << c.name;
    EXPECT_FALSE(fs::exists("tempo7.txt")) << c.name;
    EXPECT_EQ(ReadFile("tempo7.txt.damaged"), c.bytes) << c.name;
    Step();
  }
  // A folder in the map's place is named and left where it is.
  WriteSet(9);
  fs::create_directory("tempo9.txt");
  messagesBefore = kit::RecordedMessages().size();
  Load(9);
  EXPECT_EQ(NewMessages(),
            (std::vector<std::string>{
                "テンポ: tempo9.txt が壊れているため、テンポは一つのまま読み込みました（it cannot "
                "be read）"}));
  EXPECT_TRUE(fs::is_directory("tempo9.txt"));
  EXPECT_FALSE(gridSettings.tempo);
}

// Taps every `frames` frames (60 a second on the scripted clock), `count` of them.
void Tap(int count, int frames) {
  for (int i = 0; i < count; i++) {
    Chord({kit::KeyT});
    Step(frames - 2);
  }
}

TEST_F(EditorTempo, TapsOnTheBeatsGiveTheirMeanTempoAndShiftTTakesIt) {
  EXPECT_EQ(TappedTempo(), 0.0);
  Tap(1, 30);
  EXPECT_EQ(TappedTempo(), 0.0);
  Tap(4, 30);  // half a second apart
  EXPECT_NEAR(TappedTempo(), 120.0, 1e-9);
  kit::ClearTrace();
  Step();
  EXPECT_TRUE(TraceHas("text=tap 120.0"));
  kit::ScriptSetKey(kit::KeyLShift, true);
  Chord({kit::KeyT});
  kit::ScriptSetKey(kit::KeyLShift, false);
  EXPECT_EQ(gridSettings.bpm, 120);
  EXPECT_EQ(TappedTempo(), 0.0);
  // A pause of over two seconds starts anew; with a map the section at the cursor takes it.
  Tap(3, 25);
  Step(150);
  Tap(3, 40);  // 90 a minute
  EXPECT_NEAR(TappedTempo(), 90.0, 1e-9);
  auto map = std::make_shared<TempoMap>();
  map->sections = {{0, 120, 4}, {300, 60, 3}};
  gridSettings.tempo = map;
  CursorTime = 500;
  kit::ScriptSetKey(kit::KeyLShift, true);
  Chord({kit::KeyT});
  kit::ScriptSetKey(kit::KeyLShift, false);
  EXPECT_EQ(gridSettings.tempo->sections[1].bpm, 90.0);
  EXPECT_EQ(gridSettings.tempo->sections[0].bpm, 120.0);
  EXPECT_EQ(gridSettings.bpm, 120);
}

namespace {

// Steps until the finder has the music's candidates, for up to twenty seconds of real time (it
// works on a thread of its own, in real time).
bool StepUntilCandidatesFound() {
  for (int i = 0; i < 2000 && FoundTempoCandidates() == nullptr; i++) {
    if (!EditorFrame()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return FoundTempoCandidates() != nullptr;
}

}  // namespace

// The demo music beats 100 a minute from tick 100 (its lead-in); the set says 90 from 0.
TEST_F(EditorTempo, BFindsTheMusicsTempoAndFirstBeatAndADigitTakesOneAsOneUndoableStep) {
  WriteSet(11);
  Load(11);
  ASSERT_EQ(gridSettings.bpm, 90);
  ASSERT_EQ(gridSettings.offset, 0);
  EXPECT_FALSE(BeatFinderShown());
  Chord({kit::Key1});
  EXPECT_EQ(gridSettings.bpm, 90) << "a digit takes nothing while the finder is hidden";
  kit::ClearTrace();
  Chord({kit::KeyB});
  ASSERT_TRUE(BeatFinderShown());
  EXPECT_TRUE(TraceHas("text=B テンポを解析中"));
  ASSERT_TRUE(StepUntilCandidatesFound());
  const beat::TempoCandidates found = *FoundTempoCandidates();
  ASSERT_EQ(found.count, beat::kTempoCandidates);
  EXPECT_NEAR(found.list[0].bpm, 100.0, 0.1);
  EXPECT_NEAR(found.list[0].firstBeat, 100.0, 1.0);
  bool doubled = false, halved = false;
  for (const beat::TempoCandidate& c : found.list) {
    doubled = doubled || std::fabs(c.bpm - 200.0) <= 0.2;
    halved = halved || std::fabs(c.bpm - 50.0) <= 0.05;
  }
  EXPECT_TRUE(doubled);
  EXPECT_TRUE(halved);
  kit::ClearTrace();
  Step();
  EXPECT_TRUE(TraceHas("text=B テンポ候補 1-3"));
  char line[64] = {};
  std::snprintf(line, sizeof line, "text=1 %.2f @%ld ", found.list[0].bpm,
                std::lround(found.list[0].firstBeat));
  EXPECT_TRUE(TraceHas(line)) << line;

  const int steps = UndoStepCount();
  Chord({kit::Key1});
  EXPECT_EQ(gridSettings.bpm, 100);
  EXPECT_EQ(gridSettings.offset, std::lround(found.list[0].firstBeat));
  EXPECT_EQ(UndoStepCount(), steps + 1) << "BPM and offset are one step";
  Chord({kit::Key3});
  EXPECT_EQ(gridSettings.bpm, std::lround(found.list[2].bpm));
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_EQ(gridSettings.bpm, 100);
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_EQ(gridSettings.bpm, 90);
  EXPECT_EQ(gridSettings.offset, 0);
  EXPECT_FALSE(ChartHasUnsavedChanges());

  // With a tempo map the first section takes the tempo, to a hundredth, and starts on the beat.
  Chord({kit::KeyLCtrl, kit::KeyT});
  ASSERT_TRUE(gridSettings.tempo);
  Chord({kit::Key1});
  ASSERT_EQ(gridSettings.tempo->sections.size(), 1u);
  EXPECT_EQ(gridSettings.tempo->sections[0].bpm, std::round(found.list[0].bpm * 100) / 100);
  EXPECT_EQ(gridSettings.tempo->sections[0].tick, std::lround(found.list[0].firstBeat));
  EXPECT_EQ(gridSettings.bpm, 90) << "the single tempo stays beside the map";

  // B hides the list; a load of new music forgets the candidates.
  Chord({kit::KeyB});
  EXPECT_FALSE(BeatFinderShown());
  kit::ClearTrace();
  Step();
  EXPECT_FALSE(TraceHas("text=B テンポ"));
  Chord({kit::KeyB});
  EXPECT_NE(FoundTempoCandidates(), nullptr) << "kept for the same music";
  Chord({kit::KeyLCtrl, kit::KeyZ});
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_FALSE(gridSettings.tempo);
  Load(11);
  EXPECT_EQ(FoundTempoCandidates(), nullptr);
}
