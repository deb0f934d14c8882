// editor_recovery_scene_test.cpp -- the recovery file keeps the work's tempo map: written from the
// editor as it stands, offered at start and restored with it; files without one still read
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "chart.h"
#include "editor.h"
#include "kit.h"
#include "support/editor_player.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Chord;
using scenetest::ReadFile;
using scenetest::ReleaseAll;
using scenetest::Step;
using scenetest::WriteFile;

class EditorFolder : public testing::Environment {
 public:
  void SetUp() override {
    scenetest::MakeEditorFolder("kestrune_editor_recovery_scene");
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    StartEditor();
  }
  void TearDown() override { kit::Shutdown(); }
};

const testing::Environment* const folder = testing::AddGlobalTestEnvironment(new EditorFolder);

// Set 3's own map: 120 BPM in 4/4 from 0, 60 BPM in 3/4 from 300.
const std::string kSetMap = "0,120,4\r\n300,60,3\r\n";
const std::string kLevel = "100\t,1\t,0\r\n";

std::string MapText() { return gridSettings.tempo ? FormatTempoText(*gridSettings.tempo) : ""; }

struct EditorRecovery : testing::Test {
  void SetUp() override {
    ReleaseAll();
    Step();
    ResetEditorState();
    for (const char* name : {"Level3.txt", "config3.txt", "tempo3.txt", "Level3.recover.txt",
                             "tempo3.txt.bak", "tempo3.txt.damaged"}) {
      fs::remove(name);
    }
    WriteFile("Level3.txt", kLevel);
    WriteFile("config3.txt", "600\r\n4\r\n0\r\n90\r\n1\r\n1\r\n");
  }
  // Set 3 loaded, the cursor at 600.
  void Load() {
    LoadNumber = 3;
    Chord({kit::KeyLCtrl, kit::KeyO});
    ASSERT_EQ(CursorTime, 600);
  }
  // The editor started afresh, its recovery file offered and taken.
  void Recover() {
    ResetEditorState();
    fs::last_write_time("Level3.txt",
                        fs::last_write_time("Level3.recover.txt") - std::chrono::seconds(5));
    kit::ScriptSetAnswer(kit::AnswerYes);
    OfferRecovery();
  }
};

}  // namespace

TEST_F(EditorRecovery, AMapOfTheWorksOwnComesBackWithIt) {
  WriteFile("tempo3.txt", kSetMap);
  Load();
  // A third section at the cursor, unsaved.
  Chord({kit::KeyLCtrl, kit::KeyT});
  const std::string work = MapText();
  ASSERT_EQ(work, "0,120,4\r\n300,60,3\r\n600,60,3\r\n");
  ASSERT_TRUE(WriteRecoveryFile());
  const std::string bytes = ReadFile("Level3.recover.txt");
  EXPECT_NE(bytes.find("\r\n#tempo 0,120,4\r\n#tempo 300,60,3\r\n#tempo 600,60,3\r\n"),
            std::string::npos)
      << bytes;
  Recover();
  EXPECT_EQ(MapText(), work);
  EXPECT_EQ(CursorTime, 600);
  EXPECT_TRUE(ChartHasUnsavedChanges()) << "the set's file still holds two sections";
  // Saved, the set reads back with the work's map.
  SaveNumber = 3;
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(ReadFile("tempo3.txt"), work);
  EXPECT_FALSE(fs::exists("Level3.recover.txt"));
}

TEST_F(EditorRecovery, WorkWithoutAMapOverASetWithOneComesBackWithoutIt) {
  WriteFile("tempo3.txt", kSetMap);
  Load();
  // Both sections removed: the single tempo again.
  kit::ScriptSetKey(kit::KeyLShift, true);
  Chord({kit::KeyLCtrl, kit::KeyT});
  Chord({kit::KeyLCtrl, kit::KeyT});
  kit::ScriptSetKey(kit::KeyLShift, false);
  ASSERT_FALSE(gridSettings.tempo);
  ASSERT_TRUE(WriteRecoveryFile());
  EXPECT_NE(ReadFile("Level3.recover.txt").find("\r\n#tempo none\r\n"), std::string::npos);
  Recover();
  EXPECT_FALSE(gridSettings.tempo);
  EXPECT_TRUE(ChartHasUnsavedChanges());
}

TEST_F(EditorRecovery, WorkWithoutAMapOverASetWithoutOneIsWrittenAsBefore) {
  Load();
  Chord({kit::KeyLCtrl, kit::KeyA});
  Chord({kit::KeyDelete});
  ASSERT_TRUE(WriteRecoveryFile());
  EXPECT_EQ(ReadFile("Level3.recover.txt"), "#music -1\r\n#config 600 4 0 90 1 1\r\n");
  Recover();
  EXPECT_FALSE(gridSettings.tempo);
  EXPECT_EQ(editChart.count, 0);
}

TEST_F(EditorRecovery, AFileOfAnEarlierEditorTakesTheSetsOwnMap) {
  WriteFile("tempo3.txt", kSetMap);
  for (const char* bytes :
       {"200\t,2\t,0\r\n#music -1\r\n#config 50 4 0 90 1 1\r\n", "200\t,2\t,0\r\n"}) {
    SCOPED_TRACE(bytes);
    ResetEditorState();
    WriteFile("Level3.recover.txt", bytes);
    Recover();
    EXPECT_EQ(MapText(), kSetMap);
    ASSERT_EQ(editChart.count, 1);
    EXPECT_EQ(editChart.notes[0].time, 200);
  }
}

TEST_F(EditorRecovery, DamagedTempoLinesAreNotOffered) {
  struct Damaged {
    const char* name;
    const char* tempo;
  };
  const Damaged cases[] = {
      {"not three numbers", "#tempo 0,120\r\n"},
      {"ticks out of order", "#tempo 300,120,4\r\n#tempo 0,60,3\r\n"},
      {"a map and none", "#tempo none\r\n#tempo 0,120,4\r\n"},
      {"none twice", "#tempo none\r\n#tempo none\r\n"},
      {"no blank", "#tempo0,120,4\r\n"},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditorState();
    const std::string bytes =
        "200\t,2\t,0\r\n#music -1\r\n#config 50 4 0 90 1 1\r\n" + std::string(c.tempo);
    WriteFile("Level3.recover.txt", bytes);
    std::string why;
    EXPECT_FALSE(CheckRecoveryText(bytes, &why));
    testing::internal::CaptureStderr();
    Recover();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Level3.recover.txt is not offered"), std::string::npos) << err;
    EXPECT_EQ(editChart.count, 0) << "nothing was restored";
    EXPECT_TRUE(fs::exists("Level3.recover.txt"));
  }
}
