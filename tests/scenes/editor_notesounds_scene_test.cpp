// editor_notesounds_scene_test.cpp -- N: each play note handed to the mixer at its own sample
// frame of the music while it plays, chords note by note, at every rate; nothing without N
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "chart.h"
#include "editor.h"
#include "kit.h"
#include "support/editor_player.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Chord;
using scenetest::ReleaseAll;
using scenetest::Step;

const testing::Environment* const folder = testing::AddGlobalTestEnvironment(
    new scenetest::DemoSetEditor("kestrune_editor_notesounds_scene", false));

// A chord at 100, a note and a bar line at 150, a long note at 180, a note far later.
const std::vector<EditNote> kNotes = {{100, 1, 0}, {100, 3, 0},  {150, 0, 0},
                                      {150, 2, 0}, {180, 5, 40}, {900, 4, 0}};

struct EditorNoteSounds : testing::Test {
  void SetUp() override {
    ReleaseAll();
    Step();
    if (editorAssets.music != kNoMusic) kit::StopSound(editorAssets.music);
    ResetEditorState();
    Chord({kit::KeyLCtrl, kit::KeyO});
    ASSERT_NE(editorAssets.music, kNoMusic);
    editChart.count = 0;
    for (const EditNote& n : kNotes) editChart.notes[editChart.count++] = n;
    CursorTime = ResumeTime = 0;
  }
  // Plays from 0 until the cursor passes `tick`, then stops.
  void PlayPast(std::int32_t tick) {
    Chord({kit::KeySpace});
    ASSERT_TRUE(playing);
    while (CursorTime <= tick) Step();
    Chord({kit::KeySpace});
  }
};

}  // namespace

TEST_F(EditorNoteSounds, EachPlayNoteIsHandedOverOnceAtItsOwnFrameAtEveryRate) {
  Chord({kit::KeyN});
  ASSERT_TRUE(NoteSoundsOn());
  // The heads of the play notes up to the cursor and a little beyond; the bar line makes none.
  const std::vector<long> want = {100 * kTickFrames, 100 * kTickFrames, 150 * kTickFrames,
                                  180 * kTickFrames};
  for (int rate = 0; rate < 4; rate++) {
    SCOPED_TRACE(PlaybackRatePercent());
    PlayPast(240);
    EXPECT_EQ(HandedNoteFrames(), want);
    Chord({kit::KeyR});
  }
}

TEST_F(EditorNoteSounds, WithoutNNothingIsHandedOverAndNTurnsThemOffAgain) {
  PlayPast(240);
  EXPECT_TRUE(HandedNoteFrames().empty());
  Chord({kit::KeyN});
  Chord({kit::KeyN});
  EXPECT_FALSE(NoteSoundsOn());
  PlayPast(240);
  EXPECT_TRUE(HandedNoteFrames().empty());
}

TEST_F(EditorNoteSounds, APlayFromTheCursorStartsWithTheNotesThere) {
  Chord({kit::KeyN});
  CursorTime = ResumeTime = 150;
  Chord({kit::KeySpace});
  while (CursorTime <= 920) Step();
  Chord({kit::KeySpace});
  EXPECT_EQ(HandedNoteFrames(),
            (std::vector<long>{150 * kTickFrames, 180 * kTickFrames, 900 * kTickFrames}));
}
