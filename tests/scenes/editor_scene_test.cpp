// editor_scene_test.cpp -- the editor's frame loop on the scripted driver: files, placement,
// playback and the draw trace
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chart.h"
#include "editor.h"
#include "kit.h"
#include "support/editor_player.h"
#include "support/grid_reference.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Chord;
using scenetest::Click;
using scenetest::ReadFile;
using scenetest::ReleaseAll;
using scenetest::Step;
using scenetest::TraceHas;

// A working folder holding the staged demo set, so that saves never touch the staged files.
const testing::Environment* const folder =
    testing::AddGlobalTestEnvironment(new scenetest::DemoSetEditor("kestrune_editor_scene", true));

struct EditorScene : testing::Test {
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
  size_t messagesBefore = 0;
};

}  // namespace

TEST_F(EditorScene, DemoSetLoadsEditsAndSavesALevelTheGameReads) {
  Chord({kit::KeyLCtrl, kit::KeyO});
  EXPECT_TRUE(NewMessages().empty());
  ASSERT_GT(editChart.count, 0);
  ASSERT_NE(editorAssets.music, kNoMusic);

  Chord({kit::KeyLCtrl, kit::KeyA});
  Chord({kit::KeyDelete});
  ASSERT_EQ(editChart.count, 0);

  // Lower on the screen is earlier: the lane 5 note comes first.
  for (int x : {32, 96, 160}) {
    kit::ScriptSetMouse(x, 120 + x);
    Step();
    kit::ScriptSetMouseButton(kit::MouseLeft, true);
    Step();
    kit::ScriptSetMouseButton(kit::MouseLeft, false);
    Step();
  }
  ASSERT_EQ(editChart.count, 3);

  Click(600, 360);
  ASSERT_EQ(SaveNumber, 1);
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(NewMessages(), (std::vector<std::string>{"セーブ: セーブ完了"}));

  const std::string bytes = ReadFile("Level1.txt");
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
  auto records = std::make_unique<ChartRecords>();
  ReadChartBytes(bytes, records.get());
  ASSERT_EQ(records->lineCount, 3);
  // The file ends with a line feed: the tail record is empty.
  EXPECT_EQ(records->notes[3].time, 0);
  EXPECT_EQ(records->notes[3].lane, 0);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(records->notes[i].time, editChart.notes[i].time);
    EXPECT_EQ(records->notes[i].lane, 5 - 2 * i);
    EXPECT_EQ(records->notes[i].length, 0);
  }
  const std::string config = ReadFile("config1.txt");
  EXPECT_EQ(std::count(config.begin(), config.end(), '\n'), 6);
  EXPECT_EQ(std::count(config.begin(), config.end(), '\r'), 6);
}

TEST_F(EditorScene, AMissingSetReportsBothFilesAndStillTakesTheLoadNumber) {
  LoadNumber = 3;
  SaveNumber = 7;
  gridSettings.bpm = 123;
  ChartSaved();  // as if loaded so: a grid changed since asks before the load
  Chord({kit::KeyLCtrl, kit::KeyO});
  EXPECT_EQ(NewMessages(), (std::vector<std::string>{"ERROR: 音声ファイルが見つかりません",
                                                     "ロード失敗: ファイルが存在しません"}));
  EXPECT_EQ(SaveNumber, 3);
  EXPECT_EQ(editChart.count, 0);
  EXPECT_EQ(gridSettings.bpm, 123);
  EXPECT_EQ(editorAssets.music, kNoMusic);
}

TEST_F(EditorScene, LoadButtonAndOHeldBeforeCtrl) {
  kit::ScriptSetKey(kit::KeyO, true);
  Step();
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  Step();
  ReleaseAll();
  Step();
  EXPECT_EQ(editChart.count, 0) << "O held before Ctrl does not load";
  Click(590, 440);
  EXPECT_GT(editChart.count, 0);
}

TEST_F(EditorScene, ConfigValuesComeBackAsWrittenIncludingNegativeOffsets) {
  {
    std::ofstream("Level6.txt") << "100,1,200\n150,1,0\n100,0,200\n150,0,0\n";
    std::ofstream("config6.txt") << "10\n4\n-25\n60\n1\n1\n";
    std::ofstream("Level5.txt") << "";
    std::ofstream("config5.txt") << "500\r\n3\r\n";
  }
  LoadNumber = 6;
  Chord({kit::KeyLShift, kit::KeyLCtrl, kit::KeyO});
  EXPECT_TRUE(NewMessages().empty()) << "Shift keeps the music: no music is looked for";
  EXPECT_EQ(gridSettings.offset, -25);
  EXPECT_EQ(CursorTime, 10);
  ASSERT_EQ(editChart.count, 4);
  // Sorted by time then lane; the long note of lane 1 ends where the next one starts.
  EXPECT_EQ(editChart.notes[1].lane, 1);
  EXPECT_EQ(editChart.notes[1].length, 50);
  EXPECT_EQ(editChart.notes[0].length, 200) << "bar lines are not cut";
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(ReadFile("config6.txt"), "10\r\n4\r\n-25\r\n60\r\n1\r\n1\r\n");

  gridSettings.bpm = 99;
  LoadNumber = 5;
  Chord({kit::KeyLShift, kit::KeyLCtrl, kit::KeyO});
  EXPECT_EQ(CursorTime, 500);
  EXPECT_EQ(ResumeTime, 500);
  EXPECT_EQ(gridSettings.beatsPerMeasure, 3);
  EXPECT_EQ(gridSettings.offset, -25);
  EXPECT_EQ(gridSettings.bpm, 99);
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(ReadFile("Level5.txt"), "") << "an empty chart writes an empty file";
}

TEST_F(EditorScene, AFailedLevelWriteReportsAnErrorAndKeepsTheOldFile) {
  fs::create_directories("Level9.txt");
  SaveNumber = 9;
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(NewMessages(), (std::vector<std::string>{
                               "ERROR: セーブ失敗\nLevel9.txt: 同じ名前のフォルダがあります\n"
                               "（config9.txt は保存しました）"}));
  EXPECT_TRUE(fs::is_directory("Level9.txt"));
}

// What stands under a file's name: nothing, a pipe, a folder, or a file with these bytes.
enum class Stand { Nothing, Pipe, Folder, File };

void MakeStand(const std::string& name, Stand stand, const std::string& bytes = "") {
  fs::remove_all(name);
  if (stand == Stand::Pipe) {
    ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0);
  } else if (stand == Stand::Folder) {
    fs::create_directory(name);
  } else if (stand == Stand::File) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
}

TEST_F(EditorScene, PipesAndFoldersInPlaceOfTheSetCountAsMissing) {
  struct Case {
    const char* name;
    Stand music, level, config;
    std::vector<std::string> messages;
    int count;  // notes loaded
  };
  const std::vector<std::string> both = {"ERROR: 音声ファイルが見つかりません",
                                         "ロード失敗: ファイルが存在しません"};
  const Case cases[] = {
      {"pipes", Stand::Pipe, Stand::Pipe, Stand::Pipe, both, 0},
      {"folders", Stand::Folder, Stand::Folder, Stand::Folder, both, 0},
      {"config a pipe",
       Stand::Nothing,
       Stand::File,
       Stand::Pipe,
       {"ERROR: 音声ファイルが見つかりません"},
       2},
  };
  int number = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++number;
    const std::string n = std::to_string(number);
    MakeStand("music" + n + ".ogg", c.music);
    MakeStand("Level" + n + ".txt", c.level, "100,1,0\r\n200,2,0\r\n");
    MakeStand("config" + n + ".txt", c.config);
    gridSettings.bpm = 99;
    ChartSaved();
    messagesBefore = kit::RecordedMessages().size();
    LoadNumber = number;
    Chord({kit::KeyLCtrl, kit::KeyO});
    EXPECT_EQ(NewMessages(), c.messages);
    EXPECT_EQ(editChart.count, c.count);
    EXPECT_EQ(editorAssets.music, kNoMusic);
    // A config that counts as missing leaves the defaults.
    if (c.count > 0) {
      EXPECT_EQ(gridSettings.bpm, GridSettings{}.bpm);
    }
  }
}

TEST_F(EditorScene, PlaybackFollowsTheMusicAndStopsBackOrInPlace) {
  Chord({kit::KeyLCtrl, kit::KeyO});
  ASSERT_NE(editorAssets.music, kNoMusic);
  CursorTime = ResumeTime = 250;
  kit::ScriptSetKey(kit::KeySpace, true);
  Step();
  kit::ScriptSetKey(kit::KeySpace, false);
  ASSERT_TRUE(playing);
  Step(60);
  const std::int32_t heard =
      static_cast<std::int32_t>(kit::GetSoundPosition(editorAssets.music) / kTickFrames);
  EXPECT_GT(CursorTime, 250);
  EXPECT_LE(std::abs(CursorTime - heard), 2);
  Chord({kit::KeySpace});
  EXPECT_FALSE(playing);
  EXPECT_EQ(CursorTime, 250);

  Chord({kit::KeySpace});
  Step(30);
  kit::ScriptSetKey(kit::KeyLShift, true);
  Chord({kit::KeySpace});
  kit::ScriptSetKey(kit::KeyLShift, false);
  EXPECT_FALSE(playing);
  EXPECT_GT(CursorTime, 250);
  EXPECT_EQ(ResumeTime, CursorTime);
}

TEST_F(EditorScene, ALoadWithoutShiftStopsAndReleasesTheOldMusic) {
  Chord({kit::KeyLCtrl, kit::KeyO});
  const int old = editorAssets.music;
  Chord({kit::KeySpace});
  ASSERT_TRUE(playing);
  Chord({kit::KeyLCtrl, kit::KeyO});
  EXPECT_FALSE(playing);
  EXPECT_EQ(kit::IsSoundPlaying(old), -1) << "the old handle is freed";
  EXPECT_EQ(kit::IsSoundPlaying(editorAssets.music), 0);
}

TEST_F(EditorScene, TheMetronomeClicksOnTheBeatsItPasses) {
  Chord({kit::KeyLCtrl, kit::KeyO});
  gridSettings = GridSettings{};
  CursorTime = ResumeTime = 0;
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  Chord({kit::KeySpace});
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  ASSERT_EQ(NextClickTime, 100);
  // The cursor passes 100 on frame 61 (61 x 735 / 441 = 101).
  while (CursorTime <= 100) Step();
  EXPECT_EQ(kit::IsSoundPlaying(editorAssets.beatClick), 1);
  EXPECT_EQ(NextClickTime, 200);
  Chord({kit::KeySpace});
}

TEST_F(EditorScene, TheGridIsDrawnAsTheRulesOrderItAtEveryDivision) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    gridSettings = c.grid;
    CursorTime = ResumeTime = c.cursor;
    kit::ClearTrace();
    Step();
    // The colour each row of the strip ends in, drawn line after line as the trace lists them.
    unsigned drawn[ReferenceGrid::kRows] = {};
    for (const std::string& line : kit::TraceLog()) {
      const std::size_t at = line.find("DrawLine x1=");
      int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      unsigned colour = 0;
      if (at == std::string::npos ||
          std::sscanf(line.c_str() + at, "DrawLine x1=%d y1=%d x2=%d y2=%d col=%x", &x1, &y1, &x2,
                      &y2, &colour) != 5) {
        continue;
      }
      const bool gridColour = colour == 0x800000 || colour == 0x004000 || colour == 0x000040;
      if (x1 == 16 && x2 == 224 && y1 == y2 && gridColour && y1 >= 0 && y1 < ReferenceGrid::kRows) {
        drawn[y1] = colour;
      }
    }
    const ReferenceGrid want = MakeReferenceGrid(c.cursor, c.grid);
    int wrong = 0;
    for (int y = 16; y <= 463 && wrong < 5; y++) {
      if (drawn[y] != want.paint[y]) {
        ADD_FAILURE() << "row " << y << std::hex << ": drawn " << drawn[y] << ", rules "
                      << want.paint[y];
        wrong++;
      }
    }
  }
}

TEST_F(EditorScene, DrawTraceShowsGridNotesAndLabels) {
  editChart.notes[0] = {100, 3, 50};
  editChart.notes[1] = {200, 0, 0};
  editChart.count = 2;
  AddToSelection(1);
  kit::ClearTrace();
  Step();
  // Measure lines at 416 and 16, beat lines between, in their colours.
  EXPECT_TRUE(TraceHas("DrawLine x1=16 y1=416 x2=224 y2=416 col=800000"));
  EXPECT_TRUE(TraceHas("DrawLine x1=16 y1=16 x2=224 y2=16 col=800000"));
  for (int y : {316, 216, 116}) {
    EXPECT_TRUE(TraceHas("DrawLine x1=16 y1=" + std::to_string(y) +
                         " x2=224 y2=" + std::to_string(y) + " col=004000"));
  }
  EXPECT_TRUE(TraceHas("DrawLine x1=16 y1=417 x2=32 y2=417 col=0000ff"));
  // The hold note: its stretched cell and its head.
  EXPECT_TRUE(TraceHas("DrawImageStretched h=" + std::to_string(editorAssets.nodes[2]) +
                       " x1=93 y1=266 x2=99 y2=316"));
  EXPECT_TRUE(TraceHas("DrawBox x1=93 y1=311 x2=99 y2=316 col=ffff00 fill=1"));
  // The selected bar line: a red band and a white line.
  EXPECT_TRUE(TraceHas("DrawBox x1=0 y1=215 x2=256 y2=218 col=ff0000 fill=1"));
  EXPECT_TRUE(TraceHas("DrawLine x1=0 y1=216 x2=256 y2=216 col=ffffff"));
  EXPECT_TRUE(TraceHas("x=176.00 y=316.00 col=ffffff edge=000000 text=100"));
  EXPECT_TRUE(TraceHas("x=260.00 y=16.00 col=000000 edge=000000 text=100"));
  EXPECT_TRUE(TraceHas("x=260.00 y=32.00 col=ff0000 edge=000000 text=200"));
}

TEST_F(EditorScene, MusicRunningOutStopsWithTheCursorAtItsEnd) {
  Chord({kit::KeyLCtrl, kit::KeyO});
  const long length = kit::GetSoundLength(editorAssets.music);
  ASSERT_GT(length, 0);
  const std::int32_t end = static_cast<std::int32_t>(length / kTickFrames);
  CursorTime = ResumeTime = end - 50;
  Chord({kit::KeySpace});
  ASSERT_TRUE(playing);
  for (int i = 0; i < 120 && playing; i++) Step();
  EXPECT_FALSE(playing);
  EXPECT_EQ(CursorTime, end);
  EXPECT_EQ(ResumeTime, end);
  // Played again from the end, the music ends at once and the cursor stays there.
  Chord({kit::KeySpace});
  Step();
  EXPECT_FALSE(playing);
  EXPECT_EQ(CursorTime, end);
}

TEST_F(EditorScene, PlayAtOrPastTheEndOfTheMusicPlaysNothing) {
  Chord({kit::KeyLCtrl, kit::KeyO});
  const long length = kit::GetSoundLength(editorAssets.music);
  ASSERT_GT(length, 0);
  // The first tick whose sample frame is not inside the music, and one far beyond it.
  const std::int32_t atEnd = static_cast<std::int32_t>((length + kTickFrames - 1) / kTickFrames);
  for (std::int32_t from : {atEnd, atEnd + 1000}) {
    SCOPED_TRACE(from);
    kit::StopSound(editorAssets.music);
    playing = false;
    CursorTime = ResumeTime = from;
    Chord({kit::KeySpace});
    Step(5);
    EXPECT_FALSE(playing);
    EXPECT_NE(kit::IsSoundPlaying(editorAssets.music), 1) << "the song must not start over";
    EXPECT_EQ(CursorTime, from);
    EXPECT_EQ(ResumeTime, from);
  }
}

TEST_F(EditorScene, EscapeEndsTheLoop) {
  kit::ScriptSetKey(kit::KeyEscape, true);
  EXPECT_FALSE(EditorFrame());
  kit::ScriptSetKey(kit::KeyEscape, false);
}

TEST_F(EditorScene, TheSeekBarSpansTheMusicOrTheLastNoteWhicheverIsLater) {
  Chord({kit::KeyLCtrl, kit::KeyO});
  ASSERT_NE(editorAssets.music, kNoMusic);
  const std::int64_t music = kit::GetSoundLength(editorAssets.music) / kTickFrames;
  ASSERT_GT(music, 1000);
  // The top of the scale, one row above the bar, is reached by dragging.
  auto seekToTop = [] {
    kit::ScriptSetMouse(230, 300);
    Step();
    kit::ScriptSetMouseButton(kit::MouseLeft, true);
    Step();
    kit::ScriptSetMouse(230, 16);
    Step();
    kit::ScriptSetMouseButton(kit::MouseLeft, false);
    Step();
    return CursorTime;
  };
  Chord({kit::KeyLCtrl, kit::KeyA});
  Chord({kit::KeyDelete});
  ASSERT_EQ(editChart.count, 0);
  EXPECT_EQ(seekToTop(), music) << "an empty chart: the music's length";
  editChart.notes[0] = EditNote{static_cast<std::int32_t>(music) + 500, 2, 100};
  editChart.count = 1;
  EXPECT_EQ(seekToTop(), music + 600) << "a note past the music's end";
}
