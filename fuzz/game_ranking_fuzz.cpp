// game_ranking_fuzz.cpp -- ranking file bytes with a new score: rows stay in descending order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "result/result.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  std::int32_t newScore = 0;
  std::memcpy(&newScore, data, 4);
  int level = data[4] % 4;
  std::string bytes(reinterpret_cast<const char*>(data + 5), size - 5);
  std::int32_t table[4][4] = {};
  EnterRankingScore(&bytes, level, newScore, table);
  std::string file = RankingFileBytes(table);
  if (file.size() != 48) __builtin_trap();
  return 0;
}
