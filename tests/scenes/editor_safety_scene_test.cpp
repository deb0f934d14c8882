// editor_safety_scene_test.cpp -- the editor's frame loop keeping work safe: undo keys, the title,
// questions before Escape, the close box and a load, the recovery file, the backup, the waveform
// and the help panel
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "editor.h"
#include "kit.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFolder = fs::path(testing::TempDir()) / "kestrune_editor_safety";
const char* const kDemoFiles[] = {"music0.ogg", "Level0.txt", "config0.txt"};
// The start of the message the kit records for the unsaved-changes question. The answer given is
// appended to it, as in " -> yes", so tests either add that ending or compare only the beginning.
constexpr const char* kQuestion =
    "KestruneScoreMaker: 保存されていない変更があります。保存しますか？";

// One editor for the whole file, in a folder of its own holding the staged demo set.
class EditorFolder : public testing::Environment {
 public:
  // Date has to be linked and the working folder entered before StartEditor runs, and the scripted
  // driver has to be in place by then. Tracing is switched on here because the waveform and help
  // cases look for their drawing in the trace.
  void SetUp() override {
    fs::remove_all(kFolder);
    fs::create_directories(kFolder);
    fs::create_directory_symlink(fs::path(KESTRUNE_EDITOR_DIR) / "Date", kFolder / "Date");
    fs::current_path(kFolder);
    kit::ScriptedOptions options;
    options.trace = true;
    kit::UseScriptedDriver(options);
    StartEditor();
  }
  void TearDown() override { kit::Shutdown(); }
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so this pointer must not be freed.
const testing::Environment* const folder = testing::AddGlobalTestEnvironment(new EditorFolder);

// A file that cannot be opened reads as an empty string, the same as an empty file. Where the
// difference matters, the cases check fs::exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Scripted input stays as set until it is changed, so a key left down by one case would still be
// held in the next.
void ReleaseAll() {
  for (int k = 0; k < kit::kKeyCount; ++k) kit::ScriptSetKey(k, false);
  kit::ScriptSetMouseButton(kit::MouseLeft, false);
  kit::ScriptSetMouseButton(kit::MouseRight, false);
}

// The assertion returns from Step only, not from the test that called it. Cases that expect the
// loop to end call EditorFrame themselves and check its result.
void Step(int frames = 1) {
  for (int i = 0; i < frames; i++) ASSERT_TRUE(EditorFrame());
}

// Holds the keys for one frame, then lets them go for one.
void Chord(std::vector<int> keys) {
  // The keys go down together, so the editor sees the modifier and the letter in the same frame.
  // The released frame afterwards makes the next Chord a new press and not a longer hold. A chord
  // therefore costs two frames, which matters where a case checks the state after exactly one.
  for (int k : keys) kit::ScriptSetKey(k, true);
  Step();
  for (int k : keys) kit::ScriptSetKey(k, false);
  Step();
}

// A tap note in lane 5 above the judgement line: pointer there, press, release.
void PlaceNote(int y = 120) {
  // Moving, pressing and releasing each get a frame of their own, so the editor sees every change
  // of the button. The pointer then goes back to the spot where SetUp parks it, away from the
  // timeline.
  kit::ScriptSetMouse(160, y);
  Step();
  kit::ScriptSetMouseButton(kit::MouseLeft, true);
  Step();
  kit::ScriptSetMouseButton(kit::MouseLeft, false);
  Step();
  kit::ScriptSetMouse(600, 470);
  Step();
}

// Copies the live part of the chart's array, so the result stays a snapshot while later edits
// change the chart.
std::vector<EditNote> Notes() {
  return std::vector<EditNote>(editChart.notes, editChart.notes + editChart.count);
}

// Order counts, and only time, lane and length are compared. The sizes are checked first because
// std::equal reads as many elements from b as a has, and would run past the end of a shorter b.
bool SameNotes(const std::vector<EditNote>& a, const std::vector<EditNote>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const EditNote& x, const EditNote& y) {
           return x.time == y.time && x.lane == y.lane && x.length == y.length;
         });
}

// The recovery file of the work as it stands: the chart, the music's set, the cursor and grid.
std::string RecoveryBytes() {
  const GridSettings& g = gridSettings;
  return kit::ToCrLf(FormatLevelText(editChart)) + "#music " +
         std::to_string(editorAssets.musicSet) + "\r\n#config " + std::to_string(CursorTime) + " " +
         std::to_string(g.beatsPerMeasure) + " " + std::to_string(g.offset) + " " +
         std::to_string(g.bpm) + " " + std::to_string(g.division) + " " +
         std::to_string(g.subDivision) + "\r\n";
}

// The log keeps growing until ClearTrace is called, so a case that asks about one frame clears it
// just before stepping that frame.
bool TraceHas(const std::string& part) {
  const std::vector<std::string>& log = kit::TraceLog();
  return std::any_of(log.begin(), log.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// The first trace line holding `part`, or the trace's length.
std::size_t TraceIndex(const std::string& part) {
  // Returning the length for a missing part makes it compare as later than a line that was found.
  // An order check with EXPECT_LT thus fails when its first part was not drawn.
  const std::vector<std::string>& log = kit::TraceLog();
  for (std::size_t i = 0; i < log.size(); i++) {
    if (log[i].find(part) != std::string::npos) return i;
  }
  return log.size();
}

// Each case starts from the demo set as staged, loaded, with nothing unsaved, and no file of an
// earlier case left but the demo set.
struct EditorSafety : testing::Test {
  // Also called by hand at the top of loops inside tests, so it has to work from whatever state
  // the previous round left: unsaved notes, held keys, a changed save number or leftover files.
  void SetUp() override {
    ReleaseAll();
    kit::ScriptSetMouse(600, 470);
    // Should a question come up while the old state is being cleared, it is answered without
    // saving, so the earlier case's chart is not written out.
    kit::ScriptSetAnswer(kit::AnswerNo);
    Step();
    if (editorAssets.music != kNoMusic) kit::StopSound(editorAssets.music);
    ResetEditorState();
    for (const fs::directory_entry& entry : fs::directory_iterator(kFolder)) {
      // Uses remove_all and not remove because some cases make folders under file names, such as
      // Level9.txt. Date is kept, since the environment linked it only once.
      if (entry.path().filename() != "Date") fs::remove_all(entry.path());
    }
    for (const char* name : kDemoFiles) {
      fs::copy_file(fs::path(KESTRUNE_EDITOR_DIR) / name, kFolder / name);
    }
    // The load goes through the editor's own shortcut, after the reset and the fresh copies. The
    // two assertions below confirm that it gave a chart with notes and nothing unsaved, which the
    // cases rely on.
    Chord({kit::KeyLCtrl, kit::KeyO});
    ASSERT_GT(editChart.count, 0);
    ASSERT_FALSE(ChartHasUnsavedChanges());
    loaded = Notes();
    // Recorded messages pile up over the whole run. Remembering their count here lets NewMessages
    // return only those that came after this setup, including when SetUp is repeated in a loop.
    messagesBefore = kit::RecordedMessages().size();
  }
  void TearDown() override { ReleaseAll(); }
  std::vector<std::string> NewMessages() const {
    const std::vector<std::string>& all = kit::RecordedMessages();
    return std::vector<std::string>(all.begin() + messagesBefore, all.end());
  }
  std::vector<EditNote> loaded;
  size_t messagesBefore = 0;
};

}  // namespace

TEST_F(EditorSafety, CtrlZTakesBackAPlacedNoteAndCtrlYBringsItBackSelected) {
  PlaceNote();
  ASSERT_EQ(editChart.count, static_cast<int>(loaded.size()) + 1);
  const std::vector<EditNote> placed = Notes();
  // Selection and focus are copied before the undo, because undo empties the selection and redo
  // has to bring back exactly these.
  const std::vector<int> selected = Selection.order;
  const int focus = FocusIndex;
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_TRUE(SameNotes(Notes(), loaded));
  EXPECT_TRUE(Selection.order.empty());
  Chord({kit::KeyLCtrl, kit::KeyY});
  EXPECT_TRUE(SameNotes(Notes(), placed));
  EXPECT_EQ(Selection.order, selected);
  EXPECT_EQ(FocusIndex, focus);
  Chord({kit::KeyLCtrl, kit::KeyZ});
  // The undo just before this leaves one step to redo, so Ctrl+Shift+Z has something to bring
  // back.
  Chord({kit::KeyLCtrl, kit::KeyLShift, kit::KeyZ});
  EXPECT_TRUE(SameNotes(Notes(), placed));
  // The placed note is present at this point, so an undo by Right Ctrl would show as a missing
  // note.
  Chord({kit::KeyRCtrl, kit::KeyZ});
  EXPECT_TRUE(SameNotes(Notes(), placed)) << "Right Ctrl does nothing";
}

TEST_F(EditorSafety, HoldingAPanelButtonIsOneStep) {
  PlaceNote();
  // Relies on PlaceNote leaving the new note selected; it is the first entry of the selection.
  const std::int32_t time = editChart.notes[Selection.order[0]].time;
  kit::ScriptSetMouse(600, 80);
  Step();
  kit::ScriptSetMouseButton(kit::MouseLeft, true);
  // A held button acts on its first frame, pauses, then repeats on each frame from the 31st. Over
  // 40 frames that is 1 + 10 = 11 moves of one unit.
  Step(40);
  kit::ScriptSetMouseButton(kit::MouseLeft, false);
  Step();
  EXPECT_EQ(FocusNote().time, time + 11) << "frame 1 and frames 31 to 40";
  // One undo has to take back all 11 moves together. The next one removes the note itself, which
  // shows that the hold left a single step in the history.
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_EQ(FocusNote().time, time);
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_TRUE(SameNotes(Notes(), loaded));
}

TEST_F(EditorSafety, TheTitleShowsUnsavedChangesUntilSavedOrUndone) {
  EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker");
  PlaceNote();
  EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker *");
  // The mark follows whether the chart differs from the saved one, not whether it was ever edited,
  // so undoing to the saved state clears it and redoing sets it again.
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker");
  Chord({kit::KeyLCtrl, kit::KeyY});
  EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker *");
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker");
  EXPECT_EQ(NewMessages(), (std::vector<std::string>{"セーブ: セーブ完了"}));
}

struct SaveCase {
  const char* name;
  void (*save)();
};

// The two ways to save: directly, and as the answer to the question about unsaved work. The second
// must also report that the work may now be discarded.
const SaveCase kSaveCases[] = {
    {"Ctrl+S", [] { SaveChartFiles(); }},
    {"yes to the question", [] { EXPECT_TRUE(MayDiscardUnsavedWork()); }},
};

// A save's message box holds the frame it is shown in, in a real window for as long as it is up:
// the title has to tell of the save before the box comes, not at the end of that frame.
TEST_F(EditorSafety, TheTitleShowsASaveBeforeItsMessageBox) {
  for (const SaveCase& c : kSaveCases) {
    SCOPED_TRACE(c.name);
    // Repeats the fixture's setup so that each round starts from the loaded demo chart with an
    // empty list of new messages.
    SetUp();
    PlaceNote();
    ASSERT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker *");
    kit::ScriptSetAnswer(kit::AnswerYes);
    // Called outside EditorFrame, and no frame follows before the checks, so the title can only be
    // right if the save itself updated it.
    c.save();
    // The last message is compared because the second case records the question ahead of the
    // save's message.
    EXPECT_EQ(NewMessages().back(), "セーブ: セーブ完了");
    EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker");
  }
}

TEST_F(EditorSafety, EscapeWithNothingUnsavedEndsAtOnceWithoutAQuestion) {
  PlaceNote();
  Chord({kit::KeyLCtrl, kit::KeyZ});
  kit::ScriptSetKey(kit::KeyEscape, true);
  // A false result is how the frame loop tells its caller to stop. Step would report that as a
  // failure, so the frame is run directly.
  EXPECT_FALSE(EditorFrame());
  kit::ScriptSetKey(kit::KeyEscape, false);
  EXPECT_TRUE(NewMessages().empty());
}

// One answer to the question about unsaved changes and what has to follow from it. The Escape case
// and the close box case share the table.
struct LeaveCase {
  const char* name;
  kit::Answer answer;
  bool ends;          // the frame loop ends
  bool saved;         // Level0.txt holds the new note
  bool recoveryKept;  // the recovery file is still there once the editor has ended
};

const LeaveCase kLeaveCases[] = {
    {"cancel stays", kit::AnswerCancel, false, false, true},
    {"no ends without saving", kit::AnswerNo, true, false, false},
    {"yes saves and ends", kit::AnswerYes, true, true, false},
};

TEST_F(EditorSafety, EscapeWithUnsavedChangesAsksAndDoesAsAnswered) {
  const std::string before = ReadFile("Level0.txt");
  for (const LeaveCase& c : kLeaveCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    PlaceNote();
    kit::ScriptSetAnswer(c.answer);
    kit::ScriptSetKey(kit::KeyEscape, true);
    EXPECT_EQ(EditorFrame(), !c.ends);
    ASSERT_FALSE(NewMessages().empty());
    EXPECT_EQ(NewMessages()[0],
              kQuestion + std::string(c.answer == kit::AnswerYes  ? " -> yes"
                                      : c.answer == kit::AnswerNo ? " -> no"
                                                                  : " -> cancel"));
    // Asked, the unsaved chart went to the recovery file first.
    if (!c.saved) {
      EXPECT_EQ(ReadFile("Level0.recover.txt"), RecoveryBytes());
    }
    EXPECT_EQ(ReadFile("Level0.txt") != before, c.saved);
    if (!c.ends) {
      // The same hold of Escape asks once; a new press asks again.
      const size_t asked = NewMessages().size();
      Step(3);
      EXPECT_EQ(NewMessages().size(), asked);
      kit::ScriptSetKey(kit::KeyEscape, false);
      Step();
      kit::ScriptSetKey(kit::KeyEscape, true);
      Step();
      EXPECT_EQ(NewMessages().size(), asked + 1);
    }
    kit::ScriptSetKey(kit::KeyEscape, false);
    FinishWorkAtExit();
    EXPECT_EQ(fs::exists("Level0.recover.txt"), c.recoveryKept);
  }
}

TEST_F(EditorSafety, ASaveThatFailsAfterYesKeepsTheEditorOpen) {
  PlaceNote();
  fs::create_directories("Level9.txt");
  SaveNumber = 9;
  kit::ScriptSetAnswer(kit::AnswerYes);
  kit::ScriptSetKey(kit::KeyEscape, true);
  EXPECT_TRUE(EditorFrame());
  kit::ScriptSetKey(kit::KeyEscape, false);
  EXPECT_EQ(NewMessages(), (std::vector<std::string>{
                               kQuestion + std::string(" -> yes"),
                               "ERROR: セーブ失敗\nLevel9.txt: 同じ名前のフォルダがあります\n"
                               "（config9.txt は保存しました）"}));
  EXPECT_TRUE(ChartHasUnsavedChanges());
  EXPECT_TRUE(fs::exists("Level9.recover.txt"));
}

TEST_F(EditorSafety, TheCloseBoxEndsAtOnceWhenSavedAndAsksOtherwise) {
  // The request is taken up by the next EditorFrame. The editor remains usable after the false
  // result, and the rounds below go on with the same one.
  kit::ScriptRequestClose();
  EXPECT_FALSE(EditorFrame()) << "nothing unsaved: the close goes ahead";
  EXPECT_TRUE(NewMessages().empty());
  for (const LeaveCase& c : kLeaveCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    PlaceNote();
    kit::ScriptSetAnswer(c.answer);
    kit::ScriptRequestClose();
    EXPECT_EQ(EditorFrame(), !c.ends);
    // A yes gives two messages, the question and then the save's report; the other answers give
    // the question alone.
    EXPECT_EQ(NewMessages().size(), c.saved ? 2u : 1u);
    EXPECT_EQ(kit::StopReason(), "") << "the kit leaves the close to the editor";
  }
}

TEST_F(EditorSafety, ALoadOverUnsavedChangesAsksFirst) {
  struct LoadCase {
    const char* name;
    kit::Answer answer;
    bool loads;
  };
  const LoadCase cases[] = {{"cancel keeps the chart", kit::AnswerCancel, false},
                            {"no loads over it", kit::AnswerNo, true},
                            {"yes saves, then loads", kit::AnswerYes, true}};
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    PlaceNote();
    const std::vector<EditNote> edited = Notes();
    kit::ScriptSetAnswer(c.answer);
    Chord({kit::KeyLCtrl, kit::KeyO});
    ASSERT_FALSE(NewMessages().empty());
    // rfind with position 0 looks only at the start of the message, so this checks the question
    // whatever answer is appended.
    EXPECT_EQ(NewMessages()[0].rfind(kQuestion, 0), 0u);
    if (!c.loads) {
      EXPECT_TRUE(SameNotes(Notes(), edited));
      // The one step is the placed note: after a cancel it can still be undone, because no load
      // has replaced the history.
      EXPECT_EQ(UndoStepCount(), 1);
      continue;
    }
    // What was saved is what is loaded.
    EXPECT_TRUE(SameNotes(Notes(), c.answer == kit::AnswerYes ? edited : loaded));
    EXPECT_FALSE(ChartHasUnsavedChanges());
    EXPECT_EQ(UndoStepCount(), 0) << "a load starts a new history";
    EXPECT_FALSE(fs::exists("Level0.recover.txt"));
  }
}

TEST_F(EditorSafety, UnsavedChangesReachTheRecoveryFileEveryMinuteAndASaveRemovesIt) {
  PlaceNote();
  // The clock counts presented frames; the minute starts with the first unsaved frame.
  for (int i = 0; i < 60 * 60 - 10; i++) kit::Present();
  Step();
  EXPECT_FALSE(fs::exists("Level0.recover.txt"));
  for (int i = 0; i < 10; i++) kit::Present();
  Step();
  EXPECT_EQ(ReadFile("Level0.recover.txt"), RecoveryBytes());
  // Another change is written a minute after the last write.
  PlaceNote(200);
  for (int i = 0; i < 60 * 60; i++) kit::Present();
  Step();
  EXPECT_EQ(ReadFile("Level0.recover.txt"), RecoveryBytes());
  // Under another save number the file follows, and only one is kept.
  SaveNumber = 3;
  PlaceNote(250);
  for (int i = 0; i < 60 * 60; i++) kit::Present();
  Step();
  EXPECT_FALSE(fs::exists("Level0.recover.txt"));
  EXPECT_TRUE(fs::exists("Level3.recover.txt"));
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_FALSE(fs::exists("Level3.recover.txt"));
}

TEST_F(EditorSafety, UndoingBackToTheSavedChartRemovesTheRecoveryFile) {
  PlaceNote();
  // Lets the minute run out so that a recovery file is there to be removed. Once the undo brings
  // back the saved chart, the file has nothing left to protect.
  for (int i = 0; i < 60 * 60; i++) kit::Present();
  Step();
  ASSERT_TRUE(fs::exists("Level0.recover.txt"));
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_FALSE(fs::exists("Level0.recover.txt"));
}

TEST_F(EditorSafety, ARecoveryFileNewerThanItsLevelIsOfferedAndDoesAsAnswered) {
  // Each line holds time, lane and length, so these two must load as {120, 2, 0} and {300, 4, 50}.
  // A later save has to give back the very same bytes.
  const std::string recovered = "120\t,2\t,0\r\n300\t,4\t,50\r\n";
  struct OfferCase {
    const char* name;
    kit::Answer answer;
    bool levelFile;
  };
  const OfferCase cases[] = {{"yes loads it over its level file", kit::AnswerYes, true},
                             {"yes loads it without a level file", kit::AnswerYes, false},
                             {"no removes it", kit::AnswerNo, true},
                             {"cancel leaves it", kit::AnswerCancel, true}};
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Number 4 is not part of the demo set, so the case needs its own music and settings. Without
    // them the load could report a missing file beside the question.
    fs::copy_file("music0.ogg", "music4.ogg");
    // The values differ enough to be told apart after loading: the 3 on the second line comes back
    // as beatsPerMeasure and the 120 on the fourth as bpm.
    WriteFile("config4.txt", "0\r\n3\r\n0\r\n120\r\n1\r\n1\r\n");
    if (c.levelFile) WriteFile("Level4.txt", "100\t,1\t,0\r\n");
    WriteFile("Level4.recover.txt", recovered);
    if (c.levelFile) {
      // Two files written in quick succession can get the same timestamp. Setting the level file
      // five seconds back makes the recovery file clearly the newer one.
      fs::last_write_time("Level4.txt",
                          fs::last_write_time("Level4.recover.txt") - std::chrono::seconds(5));
    }
    kit::ScriptSetAnswer(c.answer);
    OfferRecovery();
    const std::vector<std::string> messages = NewMessages();
    ASSERT_EQ(messages.size(), 1u) << "only the question, no missing file reported";
    EXPECT_NE(messages[0].find("Level4.recover.txt"), std::string::npos);
    // After a yes the file stays as well, because the recovered chart is not saved yet; the Ctrl+S
    // at the end removes it.
    EXPECT_EQ(fs::exists("Level4.recover.txt"), c.answer != kit::AnswerNo);
    if (c.answer != kit::AnswerYes) {
      EXPECT_TRUE(SameNotes(Notes(), loaded));
      continue;
    }
    EXPECT_TRUE(SameNotes(Notes(), {{120, 2, 0}, {300, 4, 50}}));
    EXPECT_EQ(SaveNumber, 4);
    EXPECT_EQ(LoadNumber, 4);
    EXPECT_EQ(gridSettings.bpm, 120);
    EXPECT_EQ(gridSettings.beatsPerMeasure, 3);
    EXPECT_NE(editorAssets.music, kNoMusic);
    EXPECT_TRUE(ChartHasUnsavedChanges());
    // Recovering starts a new history like a load does, so Ctrl+Z cannot lead back to the chart
    // that was open before.
    EXPECT_EQ(UndoStepCount(), 0);
    Step();
    EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker *");
    // Saved, the chart is the level file and the recovery file goes.
    Chord({kit::KeyLCtrl, kit::KeyS});
    EXPECT_EQ(ReadFile("Level4.txt"), recovered);
    EXPECT_FALSE(fs::exists("Level4.recover.txt"));
  }
}

TEST_F(EditorSafety, RecoveryFilesOlderThanTheirLevelEmptyOrCorruptAreNotOffered) {
  struct NotOffered {
    const char* name;
    std::string bytes;
    const char* why;  // on standard error; empty: nothing said
  };
  // The first file is well formed and fails only by its age. The other three are newer than their
  // level file and fail by content: no bytes at all, a second line that is not a note, and a last
  // line that breaks off.
  const NotOffered cases[] = {
      {"older than its level file", "100\t,1\t,0\r\n", ""},
      {"empty", "", "Level5.recover.txt is not offered: it is empty"},
      {"corrupt", "100\t,1\t,0\r\n\x89PNG\r\n", "Level5.recover.txt is not offered: line 2"},
      {"cut off", "100\t,1\t,0\r\n200\t,", "Level5.recover.txt is not offered: its last line"},
  };
  for (const NotOffered& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    WriteFile("Level5.txt", "100\t,1\t,0\r\n");
    WriteFile("Level5.recover.txt", c.bytes);
    const bool older = std::string(c.why).empty();
    // Here the level file is the one moved, relative to the recovery file: five seconds ahead for
    // the age case, five behind for the rest, so that age cannot be what rules out a damaged file.
    fs::last_write_time("Level5.txt", fs::last_write_time("Level5.recover.txt") +
                                          std::chrono::seconds(older ? 5 : -5));
    testing::internal::CaptureStderr();
    OfferRecovery();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(NewMessages().empty());
    EXPECT_EQ(err.find(c.why) != std::string::npos, true) << err;
    if (older) {
      EXPECT_TRUE(err.empty()) << err;
    }
    EXPECT_TRUE(fs::exists("Level5.recover.txt")) << "nothing is thrown away unasked";
    EXPECT_TRUE(SameNotes(Notes(), loaded));
  }
}

TEST_F(EditorSafety, ASaveKeepsTheFileItReplacesAndSaysWhenItCannot) {
  const std::string demo = ReadFile("Level0.txt");
  PlaceNote();
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(ReadFile("Level0.txt.bak"), demo);
  const std::string first = ReadFile("Level0.txt");
  EXPECT_NE(first, demo);
  // Saved again unchanged, the backup still holds the demo chart.
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(ReadFile("Level0.txt.bak"), demo);

  fs::remove("Level0.txt.bak");
  fs::create_directory("Level0.txt.bak");
  PlaceNote(200);
  testing::internal::CaptureStderr();
  Chord({kit::KeyLCtrl, kit::KeyS});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(NewMessages().back(),
            "セーブ: セーブ完了\nバックアップ Level0.txt.bak は作れませんでした: "
            "同じ名前のフォルダがあります");
  EXPECT_EQ(ReadFile("Level0.txt"), kit::ToCrLf(FormatLevelText(editChart)));
  EXPECT_FALSE(ChartHasUnsavedChanges());
}

namespace {

// Trace lines of the waveform: boxes added in its colour.
bool WaveformDrawn() { return TraceHas("col=1e3654 fill=1"); }

// Steps until the envelope of the music is ready, for up to ten seconds of real time.
bool StepUntilWaveformReady() {
  // Scripted frames pass far faster than real ones, so each round sleeps 10 ms to give the work
  // real time; 1000 rounds make the ten seconds. If the frame loop ends early, the wait gives up
  // with false.
  for (int i = 0; i < 1000 && !WaveformReady(); i++) {
    if (!EditorFrame()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WaveformReady();
}

}  // namespace

TEST_F(EditorSafety, TheWaveformIsHiddenUntilCtrlWAndThenDrawnBehindTheGrid) {
  // Lines from earlier cases are still in the log and could hold the waveform's colour.
  kit::ClearTrace();
  // Long enough for the music to decode and an envelope to be worked out, were one started.
  for (int i = 0; i < 150; i++) {
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(WaveformShown());
  EXPECT_FALSE(WaveformDrawn());
  // The keys are set by hand because Chord runs a second frame. The check that the envelope is not
  // ready yet belongs right after the first frame with the waveform shown.
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  kit::ScriptSetKey(kit::KeyW, true);
  Step();
  ReleaseAll();
  ASSERT_TRUE(WaveformShown());
  EXPECT_FALSE(WaveformReady()) << "nothing was worked out while it was hidden";
  ASSERT_TRUE(StepUntilWaveformReady());
  kit::ClearTrace();
  Step();
  EXPECT_TRUE(WaveformDrawn());
  // A frame's trace lines are in drawing order, so a smaller index means the waveform was painted
  // first and lies beneath the grid.
  EXPECT_LT(TraceIndex("col=1e3654 fill=1"), TraceIndex("col=800000")) << "before the grid";
  EXPECT_FALSE(TraceHas("col=1e3654 fill=1 blend=opaque")) << "added onto the lane guides";
  // Checks that the blend mode used for the waveform does not carry over to the grid lines drawn
  // after it.
  EXPECT_TRUE(TraceHas("col=800000 w=1 blend=opaque")) << "the grid after it is drawn as always";
  // A load makes a new music, and so a new envelope; the load's frame only starts it.
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  kit::ScriptSetKey(kit::KeyO, true);
  Step();
  ReleaseAll();
  EXPECT_FALSE(WaveformReady());
  ASSERT_TRUE(StepUntilWaveformReady());
  // The same shortcut switches the waveform off again, even though its envelope is ready by now.
  Chord({kit::KeyLCtrl, kit::KeyW});
  kit::ClearTrace();
  Step();
  EXPECT_FALSE(WaveformDrawn());
}

TEST_F(EditorSafety, F1ShowsTheControlsAndF1OrEscapeHidesThemWithoutQuitting) {
  Chord({kit::KeyF1});
  ASSERT_TRUE(HelpShown());
  // Cleared so that the texts checked below come from one frame with the panel open.
  kit::ClearTrace();
  Step();
  EXPECT_TRUE(TraceHas("text=操作一覧  Controls"));
  for (int i = 0; i < HelpLineCount(); i++) {
    EXPECT_TRUE(TraceHas(std::string("text=") + HelpText(i))) << HelpText(i);
  }
  // The panel covers the editor: a click on the timeline places nothing, Ctrl+A selects nothing.
  PlaceNote();
  Chord({kit::KeyLCtrl, kit::KeyA});
  EXPECT_TRUE(SameNotes(Notes(), loaded));
  EXPECT_TRUE(Selection.order.empty());
  // Escape hides the panel; held on, it does not quit; pressed again with nothing unsaved, it does.
  kit::ScriptSetKey(kit::KeyEscape, true);
  // The first frame uses the press to close the panel. The second runs with Escape still down and
  // must not take that same hold as a request to quit.
  EXPECT_TRUE(EditorFrame());
  EXPECT_FALSE(HelpShown());
  EXPECT_TRUE(EditorFrame());
  kit::ScriptSetKey(kit::KeyEscape, false);
  Step();
  // Opens and closes the panel with F1 alone, so that the last Escape meets a hidden panel and
  // ends the loop.
  Chord({kit::KeyF1});
  Chord({kit::KeyF1});
  EXPECT_FALSE(HelpShown());
  kit::ClearTrace();
  Step();
  EXPECT_FALSE(TraceHas("Controls"));
  kit::ScriptSetKey(kit::KeyEscape, true);
  EXPECT_FALSE(EditorFrame());
  kit::ScriptSetKey(kit::KeyEscape, false);
}

TEST(EditorHelp, EveryLineFitsThePanelsHeight) {
  // One row of text below the last line's top still lies inside the panel.
  EXPECT_LE(HelpRowY(HelpLineCount() - 1) + 16, kTimeline.y2 + 1);
}

// Checks that each text ends more than 4 pixels before the next column or the panel's right edge.
// The widths are measured in the default font, so a longer help line or a changed column position
// shows up here.
TEST(EditorHelp, EveryLineFitsItsColumn) {
  for (int i = 0; i < HelpLineCount(); i++) {
    EXPECT_LT(kHelpKeysX + kit::GetTextWidth(HelpKeys(i), kit::kDefaultFont), kHelpTextX - 4)
        << HelpKeys(i);
    EXPECT_LT(kHelpTextX + kit::GetTextWidth(HelpText(i), kit::kDefaultFont), kHelpPanelRight - 4)
        << HelpText(i);
  }
}

namespace {

// One click on a panel row (x 600), or a hold of `frames` frames.
void HoldRow(int y, int frames = 1, int button = kit::MouseLeft) {
  kit::ScriptSetMouse(600, y);
  Step();
  kit::ScriptSetMouseButton(button, true);
  Step(frames);
  kit::ScriptSetMouseButton(button, false);
  Step();
  kit::ScriptSetMouse(600, 470);
  Step();
}

constexpr int kBpmRowY = 230;
constexpr int kOffsetRowY = 200;
constexpr int kDivisionRowY = 260;
constexpr int kSaveNumberRowY = 360;

}  // namespace

TEST_F(EditorSafety, GridSettingsAreUnsavedWorkUndoneStepByStep) {
  const GridSettings demo = gridSettings;
  HoldRow(kBpmRowY);
  EXPECT_EQ(gridSettings.bpm, demo.bpm + 1);
  EXPECT_TRUE(ChartHasUnsavedChanges());
  EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker *");
  // A held row is one step: frame 1 and frames 31 to 40.
  HoldRow(kOffsetRowY, 40);
  EXPECT_EQ(gridSettings.offset, demo.offset + 11);
  HoldRow(kDivisionRowY);
  EXPECT_EQ(gridSettings.division, demo.division * 2);
  EXPECT_EQ(UndoStepCount(), 3);
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_EQ(gridSettings.division, demo.division);
  EXPECT_EQ(gridSettings.offset, demo.offset + 11);
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_EQ(gridSettings.offset, demo.offset);
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_TRUE(SameGrid(gridSettings, demo));
  EXPECT_FALSE(ChartHasUnsavedChanges()) << "undone back to the loaded grid";
  EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker");
  Chord({kit::KeyLCtrl, kit::KeyY});
  EXPECT_EQ(gridSettings.bpm, demo.bpm + 1);
  // Unsaved, Escape asks (and cancel stays); the recovery file holds the grid.
  kit::ScriptSetAnswer(kit::AnswerCancel);
  kit::ScriptSetKey(kit::KeyEscape, true);
  EXPECT_TRUE(EditorFrame());
  kit::ScriptSetKey(kit::KeyEscape, false);
  Step();
  EXPECT_EQ(NewMessages(), (std::vector<std::string>{kQuestion + std::string(" -> cancel")}));
  EXPECT_EQ(ReadFile("Level0.recover.txt"), RecoveryBytes());
  EXPECT_NE(ReadFile("Level0.recover.txt").find(" " + std::to_string(demo.bpm + 1) + " "),
            std::string::npos);
  // Saved, the config holds it and nothing is unsaved.
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_FALSE(ChartHasUnsavedChanges());
  EXPECT_FALSE(fs::exists("Level0.recover.txt"));
  std::int32_t cursor = 0;
  GridSettings written;
  ASSERT_EQ(ReadConfigText(ReadFile("config0.txt"), &cursor, &written), 6);
  EXPECT_EQ(written.bpm, demo.bpm + 1);
}

// Set 0 loaded, the save number raised to 5, a note placed: the recovery file of set 5 brings
// back set 0's music and grid, not those of set 5 (which has none).
TEST_F(EditorSafety, RecoveryUnderAnotherSaveNumberBringsBackTheMusicAndGridItWasMadeWith) {
  HoldRow(kBpmRowY);
  const GridSettings grid = gridSettings;
  for (int i = 0; i < 5; i++) HoldRow(kSaveNumberRowY);
  ASSERT_EQ(SaveNumber, 5);
  PlaceNote();
  const std::vector<EditNote> edited = Notes();
  for (int i = 0; i < 60 * 60; i++) kit::Present();
  Step();
  ASSERT_TRUE(fs::exists("Level5.recover.txt"));
  // The run is killed here; the next one starts afresh.
  if (editorAssets.music != kNoMusic) kit::StopSound(editorAssets.music);
  ResetEditorState();
  editorAssets.music = kNoMusic;
  editorAssets.musicSet = -1;
  messagesBefore = kit::RecordedMessages().size();
  kit::ScriptSetAnswer(kit::AnswerYes);
  OfferRecovery();
  ASSERT_EQ(NewMessages().size(), 1u) << "the question only: nothing missing to report";
  EXPECT_TRUE(SameNotes(Notes(), edited));
  EXPECT_TRUE(SameGrid(gridSettings, grid));
  EXPECT_NE(editorAssets.music, kNoMusic);
  EXPECT_EQ(editorAssets.musicSet, 0);
  EXPECT_EQ(SaveNumber, 5);
  EXPECT_TRUE(ChartHasUnsavedChanges());
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(ReadFile("Level5.txt"), kit::ToCrLf(FormatLevelText(editChart)));
  EXPECT_FALSE(fs::exists("Level5.recover.txt"));
}

TEST_F(EditorSafety, AConfigThatCannotBeWrittenIsSaidAndItsGridStaysUnsaved) {
  HoldRow(kBpmRowY);
  PlaceNote();
  fs::remove("config0.txt");
  fs::create_directory("config0.txt");
  testing::internal::CaptureStderr();
  Chord({kit::KeyLCtrl, kit::KeyS});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(NewMessages(), (std::vector<std::string>{
                               "ERROR: セーブ失敗\nconfig0.txt: 同じ名前のフォルダがあります\n"
                               "（Level0.txt は保存しました）"}));
  EXPECT_NE(err.find("cannot save config0.txt: a folder of that name is in the way"),
            std::string::npos)
      << err;
  EXPECT_EQ(ReadFile("Level0.txt"), kit::ToCrLf(FormatLevelText(editChart)));
  EXPECT_TRUE(ChartHasUnsavedChanges()) << "the grid was not saved";
  EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker *");
  // Once it can be written, the next save saves it.
  fs::remove("config0.txt");
  Chord({kit::KeyLCtrl, kit::KeyS});
  EXPECT_EQ(NewMessages().back(), "セーブ: セーブ完了");
  EXPECT_FALSE(ChartHasUnsavedChanges());
}
