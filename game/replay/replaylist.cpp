// replaylist.cpp -- the replay list of the chosen level: each kept replay with its score, grades,
// rate and mods, the damaged and the outdated ones named; Enter watches one, Escape goes back
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "kit.h"
#include "play/play.h"
#include "replay/replay.h"
#include "shell/shell.h"

ReplayList replayList;

namespace {

const unsigned kWhite = kit::Colour(255, 255, 255);
const unsigned kGold = kit::Colour(236, 200, 110);
const unsigned kDim = kit::Colour(170, 178, 214);
const unsigned kRefused = kit::Colour(255, 110, 110);
constexpr int kRowLeft = 64;
constexpr int kRowTop = 150;
constexpr int kRowPitch = 30;
constexpr int kRowsShown = 17;

bool Edge(const char now[kit::kKeyCount], int key) {
  return now[key] != 0 && replayList.keysBefore[key] == 0;
}

// Reads and checks the file into the watch's replay; the problem, or empty when it can be watched.
std::string ReadForWatching(const SongEntry& song, const std::string& name) {
  std::string bytes;
  if (!kit::ReadFileHead(ReplayPath(song, name).c_str(), kMaxReplayFileBytes + 1, &bytes))
    return "the file cannot be read";
  std::string why;
  if (!ParseReplay(bytes, &replayWatch.replay, &why)) return "damaged: " + why;
  if (replayWatch.replay.level != CurrentLevelIndex()) return "a replay of another level";
  return ReplayChartProblem(replayWatch.replay, song);
}

void ReadEntries(const SongEntry& song, int level) {
  ReplayList& l = replayList;
  l.entries.clear();
  std::vector<ReplayFileName> files = ListReplayFiles(song, level);
  std::reverse(files.begin(), files.end());
  if (files.size() > static_cast<std::size_t>(kMaxListedReplays)) files.resize(kMaxListedReplays);
  int best = -1;
  for (const ReplayFileName& f : files) {
    ReplayListEntry e;
    e.name = f.name;
    e.serial = f.serial;
    e.problem = ReadForWatching(song, f.name);
    e.readable = e.problem.rfind("damaged", 0) != 0 && e.problem != "the file cannot be read";
    if (e.readable) {
      e.options = replayWatch.replay.options;
      e.result = replayWatch.replay.result;
    }
    kit::GetFileTime(ReplayPath(song, f.name).c_str(), &e.writtenNs);
    l.entries.push_back(e);
    const int i = static_cast<int>(l.entries.size()) - 1;
    // Among equal scores the earlier play is the best one.
    if (e.readable && (best < 0 || e.result.score >= l.entries[best].result.score)) best = i;
  }
  if (best >= 0) l.entries[best].best = true;
}

void LeaveToSelect() {
  // A watched play let go of the select's pictures: the title's set, which holds them, comes back
  // whole before the select shows.
  if (replayList.watched) {
    EnterTitlePictures();
    FinishLoading();
  }
  replayList.watched = false;
  SceneCode = SceneSelectInit;
}

void Watch() {
  ReplayList& l = replayList;
  const SongEntry* song = CurrentSongEntry();
  if (song == nullptr || l.entries.empty()) return;
  const ReplayListEntry& e = l.entries[l.row];
  const std::string problem = ReadForWatching(*song, e.name);
  if (!problem.empty()) {
    l.line = "#" + std::to_string(e.serial) + ": " + problem + "; it is not played";
    return;
  }
  l.line.clear();
  StartWatchingReplay();
}

// "x1.50 MIRROR judge_at=press +30 ms" for what the play had beside the level as written.
std::string DescribeOptions(const ReplayOptions& o) {
  std::string text;
  char part[48] = {};
  if (o.ratePercent != kPlainRatePercent) {
    FormatRate(o.ratePercent, part, sizeof part);
    text += std::string(part) + " ";
  }
  if (o.mirror) text += "MIRROR ";
  if (o.random) {
    std::snprintf(part, sizeof part, "RANDOM #%05u ", o.randomSeed);
    text += part;
  }
  if (o.noFail) text += "NO FAIL ";
  if (o.autoPlay) text += "AUTO ";
  if (o.judgeAtPress) text += "press ";
  if (o.audioOffsetMs + o.songOffsetMs != 0) {
    std::snprintf(part, sizeof part, "%+d ms", o.audioOffsetMs + o.songOffsetMs);
    text += part;
  }
  return text;
}

void DrawRow(const ReplayListEntry& e, int y, bool chosen) {
  if (chosen) {
    kit::SetBlend(kit::BlendAlpha, 80);
    kit::DrawBox(kRowLeft - 8, y - 2, kScreenWidth - 56, y + kRowPitch - 4, kGold, true);
    kit::SetBlend(kit::BlendOpaque, 0);
  }
  char when[32] = "";
  const std::time_t seconds = static_cast<std::time_t>(e.writtenNs / 1000000000);
  std::tm local{};
  if (e.writtenNs > 0 && localtime_r(&seconds, &local) != nullptr)
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  char text[256] = {};
  if (!e.readable) {
    std::snprintf(text, sizeof text, "#%06d  %s  読めません %s", e.serial, when, e.problem.c_str());
    kit::DrawText(kRowLeft, y, text, kRefused, Assets.font24);
    return;
  }
  const ReplayResult& r = e.result;
  std::snprintf(text, sizeof text, "#%06d  %s  %9d  %d/%d/%d/%d  miss %d  combo %d  %s%s", e.serial,
                when, r.score, r.gradeCount[0], r.gradeCount[1], r.gradeCount[2], r.gradeCount[3],
                r.missCount, r.maxCombo, DescribeOptions(e.options).c_str(), e.best ? " ★" : "");
  kit::DrawText(kRowLeft, y, text, e.problem.empty() ? kWhite : kDim, Assets.font24);
  if (!e.problem.empty() && chosen) {
    kit::DrawText(kRowLeft, 150 + kRowsShown * kRowPitch + 8, e.problem.c_str(), kRefused,
                  Assets.font24);
  }
}

}  // namespace

void ReplaysInit() {
  ReplayList& l = replayList;
  // Back from a watch: the player's own options again.
  if (WatchingReplay()) {
    StopWatchingReplay();
    l.watched = true;
  }
  // The preview would sound over the list.
  if (MusicHandle != -1 && MusicHandle != 0) {
    kit::StopSound(MusicHandle);
    kit::FreeSound(MusicHandle);
    MusicHandle = 0;
  }
  l.frame = 0;
  const SongEntry* song = CurrentSongEntry();
  if (song != nullptr) ReadEntries(*song, CurrentLevelIndex());
  l.row = std::clamp(l.row, 0, std::max(0, static_cast<int>(l.entries.size()) - 1));
  // Keys already down (R, or the Escape or key that ended the watch) are not presses here.
  kit::GetKeyStates(l.keysBefore);
}

void ReplaysStep() {
  ReplayList& l = replayList;
  char now[kit::kKeyCount] = {};
  kit::GetKeyStates(now);
  const int count = static_cast<int>(l.entries.size());
  if (Edge(now, kit::KeyEscape) || CurrentSongEntry() == nullptr) {
    LeaveToSelect();
  } else {
    if (Edge(now, kit::KeyUp) && count > 0) l.row = (l.row + count - 1) % count;
    if (Edge(now, kit::KeyDown) && count > 0) l.row = (l.row + 1) % count;
    if (Edge(now, kit::KeyReturn) || Edge(now, kit::KeyNumPadEnter)) Watch();
  }
  std::copy(now, now + kit::kKeyCount, l.keysBefore);
  if (SceneCode != SceneReplays) return;

  kit::DrawImage(0, 0, Assets.titleSky, true);
  kit::DrawText(64, 48, "リプレイ Replays", kGold, Assets.font32);
  if (const SongEntry* song = CurrentSongEntry()) {
    kit::DrawFormatText(64, 96, kWhite, Assets.font24, "%s  (Level %d)",
                        kit::ToUtf8(song->title).c_str(), CurrentLevelIndex() + 1);
  }
  if (count == 0) {
    kit::DrawText(kRowLeft, kRowTop,
                  "この譜面のリプレイはまだありません / no replay of this level yet", kDim,
                  Assets.font24);
  }
  const int first = std::clamp(l.row - kRowsShown / 2, 0, std::max(0, count - kRowsShown));
  for (int i = first; i < count && i < first + kRowsShown; i++) {
    DrawRow(l.entries[i], kRowTop + (i - first) * kRowPitch, i == l.row);
  }
  if (!l.line.empty()) kit::DrawText(64, 670, l.line.c_str(), kRefused, Assets.font24);
  kit::DrawText(64, 700, "↑↓ choose  Enter watch  Esc back", kDim, Assets.font24);
  kit::DrawText(64, 730, "再生中 Esc: ここに戻る / while watching: back here", kDim, Assets.font24);
  l.frame++;
}
