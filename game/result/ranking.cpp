// ranking.cpp -- the three best scores of each level, kept in the song's rankdate.rnk, and those
// of each level at each other rate, kept in a file of their own
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "kit.h"
#include "play/playoptions.h"
#include "result/result.h"
#include "shell/shell.h"

std::int32_t RankingTable[4][4] = {};

namespace {

constexpr int kStoredPlaces = 3;
constexpr int kRankingSlots = 4;
// The stored places of every level; bytes past them are never read.
constexpr std::size_t kRankingFileBytes = std::size_t{kLevelCount} * kStoredPlaces * 4;

std::int32_t ReadLittleEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
  return static_cast<std::int32_t>(v);
}

}  // namespace

void EnterRankingScore(const std::string* fileBytes, int level, std::int32_t newScore,
                       std::int32_t table[4][4]) {
  level &= kLevelCount - 1;
  for (int row = 0; row < kLevelCount; ++row)
    for (int slot = 0; slot < kRankingSlots; ++slot) table[row][slot] = 0;

  if (fileBytes == nullptr) {
    table[level][0] = newScore;
    return;
  }
  // Whole values fill the places in file order; a partial last value counts as nothing.
  std::size_t at = 0;
  for (int row = 0; row < kLevelCount; ++row)
    for (int slot = 0; slot < kStoredPlaces; ++slot, at += 4)
      if (at + 4 <= fileBytes->size()) table[row][slot] = ReadLittleEndian(*fileBytes, at);

  table[level][3] = newScore;
  // Equal scores are never swapped, so a new score sorts below the stored ones it equals.
  std::int32_t* row = table[level];
  for (int pass = 0; pass < kRankingSlots; ++pass)
    for (int slot = 0; slot + 1 < kRankingSlots; ++slot)
      if (row[slot] < row[slot + 1]) std::swap(row[slot], row[slot + 1]);
}

std::string RankingFileBytes(const std::int32_t table[4][4]) {
  std::string bytes;
  for (int row = 0; row < kLevelCount; ++row)
    for (int slot = 0; slot < kStoredPlaces; ++slot) {
      std::uint32_t v = static_cast<std::uint32_t>(table[row][slot]);
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    }
  return bytes;
}

void UpdateRanking(const SongEntry& e, int level, std::int32_t newScore) {
  char path[kSongPathBytes] = {};
  std::snprintf(path, sizeof path, "Musics\\%s\\rankdate.rnk", e.folder);
  std::string bytes;
  bool opened = kit::ReadFileHead(path, kRankingFileBytes, &bytes);
  EnterRankingScore(opened ? &bytes : nullptr, level, newScore, RankingTable);
  // A failed write leaves the old file whole and is said; the scores still show for this play.
  SaveFile(path, RankingFileBytes(RankingTable), "the scores");
}

std::string RateRankingPath(const SongEntry& e, int level, std::int32_t ratePercent) {
  char name[48] = {};
  const int rate = std::clamp(ratePercent, kMinRatePercent, kMaxRatePercent);
  std::snprintf(name, sizeof name, "ranking-level%d-x%d.%02d.txt", (level & (kLevelCount - 1)) + 1,
                rate / 100, rate % 100);
  // Built whole, never cut: a long folder name must not send the scores to another file.
  return std::string("Musics\\") + e.folder + "\\" + name;
}

void EnterRateScore(const std::string* fileBytes, std::int32_t newScore,
                    std::int32_t places[kRateRankingPlaces]) {
  std::int32_t row[kRateRankingPlaces + 1] = {};
  int count = 0;
  if (fileBytes != nullptr) {
    // One score a line; a line that is no whole number counts as nothing.
    std::size_t start = 0;
    while (start < fileBytes->size() && count < kRateRankingPlaces) {
      std::size_t end = fileBytes->find('\n', start);
      if (end == std::string::npos) end = fileBytes->size();
      const std::string line = fileBytes->substr(start, end - start);
      start = end + 1;
      char* after = nullptr;
      const long v = std::strtol(line.c_str(), &after, 10);
      const bool whole = !line.empty() && (*after == '\0' || *after == '\r');
      if (whole && v >= 0 && v <= kLargestValue) row[count++] = static_cast<std::int32_t>(v);
    }
  }
  row[count++] = newScore;
  // Equal scores are never swapped, so a new score sorts below the stored ones it equals.
  std::stable_sort(row, row + count, [](std::int32_t a, std::int32_t b) { return a > b; });
  for (int k = 0; k < kRateRankingPlaces; ++k) places[k] = k < count ? row[k] : 0;
}

std::string RateRankingBytes(const std::int32_t places[kRateRankingPlaces]) {
  std::string text;
  for (int k = 0; k < kRateRankingPlaces; ++k) text += std::to_string(places[k]) + "\n";
  return text;
}

void UpdateRateRanking(const SongEntry& e, int level, std::int32_t ratePercent,
                       std::int32_t newScore) {
  const std::string path = RateRankingPath(e, level, ratePercent);
  std::string bytes;
  const bool opened = kit::ReadFileHead(path.c_str(), kRateRankingFileBytes, &bytes);
  std::int32_t places[kRateRankingPlaces] = {};
  EnterRateScore(opened ? &bytes : nullptr, newScore, places);
  for (auto& row : RankingTable)
    for (std::int32_t& slot : row) slot = 0;
  for (int k = 0; k < kRateRankingPlaces; ++k)
    RankingTable[level & (kLevelCount - 1)][k] = places[k];
  SaveFile(path.c_str(), kit::ToCrLf(RateRankingBytes(places)), "the scores at this rate");
}

void ShowRanking(const SongEntry& e, int level) {
  char path[kSongPathBytes] = {};
  std::snprintf(path, sizeof path, "Musics\\%s\\rankdate.rnk", e.folder);
  std::string bytes;
  const bool opened = kit::ReadFileHead(path, kRankingFileBytes, &bytes);
  // A score below every other one enters the spare slot, which is never shown or written.
  EnterRankingScore(opened ? &bytes : nullptr, level, -1, RankingTable);
}
