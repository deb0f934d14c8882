// loop.cpp -- the game's entry: settings, kit set-up, the frame loop over the scenes, shut-down.
#include "play/play.h"
#include "result/result.h"
#include "shell/shell.h"
#include "songs/songs.h"

std::int32_t SceneCode = SceneBoot;

bool StartKit() {
  kit::SetWindowed(Settings.windowed != 0);
  kit::SetMultisample(4);
  kit::SetWindowTitle("Kestrune");
  kit::SetScreenSize(kScreenWidth, kScreenHeight);
  kit::SetResizable(true);
  if (!kit::Init()) return false;
  kit::ResetDrawTarget();
  kit::SetDepthTest(true);
  kit::SetDepthWrite(true);
  kit::SetCameraNearFar(1.0f, 128.0f);
  kit::SetLighting(false);
  return true;
}

void StopSoundsForTitle() {
  for (int sound : LaneSounds) kit::StopSound(sound);
  // 0 and -1 both mean no music.
  if (MusicHandle > 0) kit::StopSound(MusicHandle);
  kit::StopSound(Assets.soundResult);
  kit::StopSound(Assets.soundTitle);
  kit::StopSound(Assets.soundClear2);
}

void RunScene() {
  switch (SceneCode) {
    case SceneBoot:
      Boot();
      TitleInit();
      SceneCode = SceneTitle;
      TitleStep();
      break;
    case SceneTitleInit:
      TitleInit();
      SceneCode = SceneTitle;
      TitleStep();
      break;
    case SceneTitle:
      TitleStep();
      break;
    case SceneSelectInit:
      ScanSongLibrary();
      SelectInit();
      SceneCode = SceneSelect;
      SelectStep();
      break;
    case SceneSelect:
      SelectStep();
      break;
    case ScenePlayLoad:
      PlayLoadStep();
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
      noticeFrame = 0;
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
  if (kit::ClearScreen() != 0) return false;
  if (PollButtons() != 0) return false;
  if (kit::CheckKey(kit::KeyEscape) == 1) return false;
  // F12 takes effect in this same frame: the title set-up runs below. In the boot's frame the
  // boot must still run (nothing else loads the assets), and it goes on into the title itself.
  if (kit::CheckKey(kit::KeyF12) == 1) {
    if (SceneCode != SceneBoot) SceneCode = SceneTitleInit;
    StopSoundsForTitle();
  }
  RunScene();
  return kit::Present() == 0;
}

int KestruneMain() {
  Settings.volume = 64;
  ReadSettings();
  // Without a window there is nothing to play; the settings stay as they were.
  if (!StartKit()) return 1;
  if (kit::Present() == 0) {
    while (kit::ProcessMessages() == 0 && RunFrame()) {
    }
  }
  WriteSettings();
  kit::Shutdown();
  return 0;
}
