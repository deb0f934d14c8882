// scenes.cpp -- the game's entry and frame loop, and the switch over every scene: the one place
// that knows all of them.
#include "scenes.h"

#include "options/options.h"
#include "play/play.h"
#include "practice/practice.h"
#include "replay/replay.h"
#include "result/result.h"
#include "shell/shell.h"
#include "songs/songs.h"

void StopSoundsForTitle() {
  for (int sound : LaneSounds) kit::StopSound(sound);
  // 0 and -1 both mean no music.
  if (MusicHandle > 0) kit::StopSound(MusicHandle);
  kit::StopSound(Assets.soundResult);
  kit::StopSound(Assets.soundTitle);
  kit::StopSound(Assets.soundFanfare);
  // The options screen's click track, which would otherwise tick on through every scene.
  kit::StopSound(BeatSound);
}

// Each scene has the pictures it shows. The title makes its own and the select's a piece a frame
// behind its white first frames, and the select's exit makes a play's the same way; every other
// scene first has whatever was asked. The title, when left, and the select's exit let go of
// their own (LeaveTitlePictures, AskPlayPictures).
void PrepareScenePictures() {
  switch (SceneCode) {
    case SceneBoot:
      break;  // the boot asks for the title's pieces itself
    case SceneTitleInit:
      // F12 may leave the result before its end frees the play's last frame.
      FreePlayScreenshot();
      EnterTitlePictures();
      ContinueLoading();
      break;
    case SceneTitle:
    case SceneSelect:
      ContinueLoading();
      break;
    case ScenePlayLoad:
      EnterPlayPictures();
      break;
    default:
      FinishLoading();
      break;
  }
}

void RunScene() {
  PrepareScenePictures();
  switch (SceneCode) {
    case SceneBoot:
      StartBoot();
      PreloadSongCredits();
      TitleInit();
      SceneCode = SceneTitle;
      TitleStep();
      break;
    case SceneTitleInit:
      // A practice play left by F12 or by its notice is over.
      playOptions.practice = false;
      PreloadSongCredits();
      TitleInit();
      SceneCode = SceneTitle;
      TitleStep();
      break;
    case SceneTitle:
      TitleStep();
      break;
    case SceneSelectInit:
      SelectInit();
      SceneCode = SceneSelect;
      SelectStep();
      break;
    case SceneSelect:
      SelectStep();
      break;
    case SceneOptionsInit:
      OptionsInit();
      SceneCode = SceneOptions;
      OptionsStep();
      break;
    case SceneOptions:
      OptionsStep();
      break;
    case ScenePracticeInit:
      PracticeInit();
      SceneCode = ScenePractice;
      PracticeStep();
      break;
    case ScenePractice:
      PracticeStep();
      break;
    case SceneReplaysInit:
      ReplaysInit();
      SceneCode = SceneReplays;
      ReplaysStep();
      break;
    case SceneReplays:
      ReplaysStep();
      break;
    case ScenePlayLoad:
      // The load takes its whole frame and hands over itself: to the play, or to the notice.
      PlayInit();
      break;
    case ScenePlay:
      PlayStep();
      break;
    case SceneResultInit:
      ResultInit();
      SceneCode = SceneResult;
      ResultStep();
      break;
    case SceneResult:
      ResultStep();
      break;
    case SceneNoticeInit:
      NoticeInit();
      SceneCode = SceneNotice;
      NoticeStep();
      break;
    case SceneNotice:
      NoticeStep();
      break;
    default:
      break;
  }
}

bool RunFrame() {
  // F11 or Alt+Enter swapped full screen and window: Setting.txt keeps the choice at once.
  if (kit::TakeWindowModeChange()) {
    Settings.windowed = kit::IsWindowed() ? 1 : 0;
    WriteSettings();
  }
  if (kit::ClearScreen() != 0) return false;
  if (PollButtons() != 0) return false;
  // The options screen takes Escape as "back"; the press that left it does not end the program.
  static bool escapeTaken = false;
  const bool escape = kit::CheckKey(kit::KeyEscape) == 1;
  if (escape && SceneCode == SceneOptions && OptionsTakesEscape()) escapeTaken = true;
  if (escape && PracticeTakesEscape()) escapeTaken = true;
  if (escape && ReplayTakesEscape()) escapeTaken = true;
  if (!escape) escapeTaken = false;
  if (escape && !escapeTaken) return false;
  // F12 takes effect in this same frame: the title set-up runs below. In the boot's frame the
  // boot must still run (nothing else loads the assets), and it goes on into the title itself.
  if (kit::CheckKey(kit::KeyF12) == 1) {
    if (SceneCode != SceneBoot) SceneCode = SceneTitleInit;
    StopSoundsForTitle();
    StopWatchingReplay();
  }
  RunScene();
  DrawSaveReport();
  return kit::Present() == 0;
}

int KestruneMain() {
  Settings.volume = 64;
  ReadSettings();
  ReadOptions();
  // Without a window there is nothing to play; the settings stay as they were.
  if (!StartKit()) return 1;
  // Only once the kit has started: its start may fork a helper process (the desktop bus
  // launcher, the sound server), and a fork while our threads allocate can hang that child.
  // The boot's pictures then decode and its fractals grow during the first present.
  StartBootWork();
  if (kit::Present() == 0) {
    while (kit::ProcessMessages() == 0 && RunFrame()) {
    }
  }
  StopBootWork();
  // A scan under way stops and keeps what it read in the cache, written whole.
  StopLibraryScan();
  // A watch left by closing the window: the player's own options are the ones written.
  StopWatchingReplay();
  // The window is still there: a save that fails now is said in a box as well.
  std::string failed;
  if (!WriteSettings()) failed += std::string(saveReport.line) + "\n";
  if (!WriteOptions()) failed += std::string(saveReport.line) + "\n";
  if (!failed.empty()) kit::ShowMessageBox(failed.c_str(), "Kestrune");
  kit::Shutdown();
  return 0;
}
