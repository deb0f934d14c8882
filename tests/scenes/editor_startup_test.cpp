// editor_startup_test.cpp -- whole headless runs of the editor from its start: the question about
// a recovery file answered by a script's first frame or by nobody, what a killed recovery write
// left, and a folder without the editor's pictures
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "editor.h"
#include "kit.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::ReadFile;
using scenetest::WriteFile;

constexpr const char* kRecovered =
    "120\t,2\t,0\r\n300\t,4\t,50\r\n#music 0\r\n#config 0 3 0 150 1 1\r\n";

// A folder with the demo set, and a recovery file of set 0 newer than its level file.
void MakeFolderWithRecovery(const char* name) {
  scenetest::MakeEditorFolder(name);
  const fs::path staged(KESTRUNE_EDITOR_DIR);
  for (const char* file : {"music0.ogg", "Level0.txt", "config0.txt"}) {
    fs::copy_file(staged / file, file);
  }
  WriteFile("Level0.recover.txt", kRecovered);
  fs::last_write_time("Level0.txt",
                      fs::last_write_time("Level0.recover.txt") - std::chrono::seconds(5));
}

// The program as the runner starts it, on `script`; the message boxes it showed.
std::vector<std::string> RunEditor(const std::string& script) {
  kit::ScriptedOptions options;
  std::string error;
  EXPECT_TRUE(kit::ParseScript(script, &options.events, &error)) << error;
  options.maxFrames = 600;
  kit::UseScriptedDriver(options);
  EXPECT_EQ(ScoreMakerMain(), 0);
  return kit::RecordedMessages();
}

bool HasMessage(const std::vector<std::string>& messages, const std::string& start) {
  for (const std::string& m : messages) {
    if (m.rfind(start, 0) == 0) return true;
  }
  return false;
}

const std::string kOffer = "復旧: 前回保存されなかった譜面が Level0.recover.txt に残っています。";

}  // namespace

TEST(EditorStartup, AFirstFrameAnswerAppliesToTheRecoveryQuestion) {
  struct Case {
    const char* name;
    const char* script;
    const char* answered;  // how the question was answered
    bool restored;
    bool kept;  // the recovery file is there once the run has ended
  };
  const Case cases[] = {
      {"yes at frame 0", "0 answer yes\n5 quit\n", "yes", true, true},
      {"no at frame 0", "0 answer no\n5 quit\n", "no", false, false},
      {"cancel at frame 0", "0 answer cancel\n5 quit\n", "cancel", false, true},
      {"no answer", "5 quit\n", "cancel", false, true},
      {"an answer after the question", "3 answer no\n5 quit\n", "cancel", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFolderWithRecovery("kestrune_editor_startup");
    const std::vector<std::string> messages = RunEditor(c.script);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].rfind(kOffer, 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(std::string(" -> ") + c.answered), std::string::npos) << messages[0];
    EXPECT_EQ(fs::exists("Level0.recover.txt"), c.kept);
    if (c.kept && !c.restored) {
      EXPECT_EQ(ReadFile("Level0.recover.txt"), kRecovered) << "left as it was";
    }
    if (c.restored) {
      // The run ended with the recovered work unsaved: it is kept, as a run killed would keep it.
      ASSERT_EQ(editChart.count, 2);
      EXPECT_EQ(editChart.notes[1].time, 300);
      EXPECT_EQ(gridSettings.bpm, 150);
      EXPECT_EQ(gridSettings.beatsPerMeasure, 3);
    }
  }
}

// Left for later, a person's recovery file is never written over or removed by the run, whatever
// it does with its own unsaved work.
TEST(EditorStartup, AnUnansweredRunNeverTouchesAPersonsRecoveryFile) {
  MakeFolderWithRecovery("kestrune_editor_startup");
  const std::string script =
      "10 down LCtrl\n11 tap O\n13 up LCtrl\n"
      "20 move 160 120\n21 press left\n23 release left\n25 move 600 470\n"
      "40 answer no\n41 tap Escape\n";
  const std::vector<std::string> messages = RunEditor(script);
  EXPECT_TRUE(HasMessage(messages, "KestruneScoreMaker: 保存されていない変更があります。"))
      << "the run had unsaved work and was asked";
  EXPECT_EQ(ReadFile("Level0.recover.txt"), kRecovered);
}

TEST(EditorStartup, WhatAKilledRecoveryWriteLeftIsCleanedAtTheNextStart) {
  scenetest::MakeEditorFolder("kestrune_editor_startup");
  WriteFile("Level0.recover.txt.tmpAb12Cd", "100\t,1\t,0\r\n");
  fs::last_write_time("Level0.recover.txt.tmpAb12Cd",
                      fs::file_time_type::clock::now() - std::chrono::minutes(5));
  // Written a moment ago: another editor's write may still be at it.
  WriteFile("Level3.recover.txt.tmpZz99Yy", "100\t,1\t,0\r\n");
  // Not a name a recovery write makes.
  WriteFile("Level0.txt.tmpAb12Cd", "100\t,1\t,0\r\n");
  fs::last_write_time("Level0.txt.tmpAb12Cd",
                      fs::file_time_type::clock::now() - std::chrono::minutes(5));
  RunEditor("2 quit\n");
  EXPECT_FALSE(fs::exists("Level0.recover.txt.tmpAb12Cd"));
  EXPECT_TRUE(fs::exists("Level3.recover.txt.tmpZz99Yy"));
  EXPECT_TRUE(fs::exists("Level0.txt.tmpAb12Cd"));
}

TEST(EditorStartup, AFolderWithoutThePicturesSaysWhatIsMissingAndWhereItLooked) {
  const fs::path folder = fs::path(testing::TempDir()) / "kestrune_editor_no_pictures";
  fs::remove_all(folder);
  fs::create_directories(folder / "Date");
  fs::current_path(folder);
  testing::internal::CaptureStderr();
  const std::vector<std::string> messages = RunEditor("2 quit\n");
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string where = (fs::canonical(folder) / "Date").string();
  const std::string files = "Date/back.png, Date/node.png, Date/click1.ogg, Date/click2.ogg";
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "ERROR: エディタのファイルが見つかりません: " + files +
                             "\n探した場所: " + where + "\n画面や音の一部がないまま続けます");
  EXPECT_NE(err.find("KestruneScoreMaker: missing " + files + " (looked in " + where + ")"),
            std::string::npos)
      << err;
  // With its pictures, nothing is said.
  MakeFolderWithRecovery("kestrune_editor_startup");
  fs::remove("Level0.recover.txt");
  EXPECT_TRUE(RunEditor("2 quit\n").empty());
}
