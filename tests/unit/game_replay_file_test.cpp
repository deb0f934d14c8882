// game_replay_file_test.cpp -- the replay file: its text reads back as the replay it was made of,
// each kind of damage is refused with its reason, and the level keeps its best and its last
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "replay/replay.h"

namespace {

// A small replay of every kind of key and an odd folder name.
std::unique_ptr<Replay> SampleReplay() {
  auto r = std::make_unique<Replay>();
  std::snprintf(r->folder, sizeof r->folder, "%s", "Pack/My Song 100%");
  r->level = 2;
  r->chart = ReplayChart{.hash = 0x0123456789abcdefull,
                         .bytes = 1234,
                         .chartOffset = -20,
                         .speed = 150,
                         .musicRate = 44100};
  r->options = ReplayOptions{.audioOffsetMs = 30,
                             .songOffsetMs = -4,
                             .visualOffsetMs = 12,
                             .judgeAtPress = true,
                             .scrollMs = 800,
                             .ratePercent = 150,
                             .random = true,
                             .randomSeed = 31415};
  r->result =
      ReplayResult{.score = 4321, .gradeCount = {10, 5, 2, 1}, .missCount = 3, .maxCombo = 12};
  r->endFrame = 440;
  r->clockFrom = 400;
  r->clockCount = 41;
  for (int i = 0; i < r->clockCount; i++) r->clock[i] = i * 1102 + (i % 3);
  r->keys[r->keyCount++] = ReplayKey{.frame = 0, .button = 4, .kind = kReplayHeldIn};
  r->keys[r->keyCount++] = ReplayKey{
      .frame = 401, .button = 0, .kind = kReplayPress, .hasAge = true, .age = 0.0071234567891};
  r->keys[r->keyCount++] = ReplayKey{.frame = 402, .button = 4, .kind = kReplayRelease};
  r->keys[r->keyCount++] = ReplayKey{.frame = 405, .button = 0, .kind = kReplayRelease};
  r->keys[r->keyCount++] = ReplayKey{.frame = 405, .button = 2, .kind = kReplayPress};
  return r;
}

TEST(ReplayFile, ItsTextReadsBackAsTheReplayItWasMadeOf) {
  const auto r = SampleReplay();
  const std::string text = ReplayFileText(*r);
  auto back = std::make_unique<Replay>();
  std::string why;
  ASSERT_TRUE(ParseReplay(text, back.get(), &why)) << why << "\n" << text;
  EXPECT_STREQ(back->folder, r->folder);
  EXPECT_EQ(back->level, 2);
  EXPECT_EQ(back->chart.hash, r->chart.hash);
  EXPECT_EQ(back->options.randomSeed, 31415u);
  EXPECT_TRUE(back->options.judgeAtPress);
  EXPECT_EQ(back->result.gradeCount[1], 5);
  ASSERT_EQ(back->keyCount, r->keyCount);
  // The age of a press comes back to the last bit: a judge at the press reads the same clock.
  EXPECT_EQ(back->keys[1].age, r->keys[1].age);
  EXPECT_FALSE(back->keys[4].hasAge);
  ASSERT_EQ(back->clockCount, r->clockCount);
  EXPECT_TRUE(std::equal(r->clock, r->clock + r->clockCount, back->clock));
  EXPECT_EQ(ReplayFileText(*back), text);
  // CR LF line ends read the same.
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(ParseReplay(crlf, back.get(), &why)) << why;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ReplayFile, EachDamageIsRefusedWithItsReason) {
  const std::string good = ReplayFileText(*SampleReplay());
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "ends early"},
      {"another program's", "PK\x03\x04garbage\n", "not a replay file of this version"},
      {"a newer version", Replaced(good, "kestrune-replay 1", "kestrune-replay 2"), "version"},
      {"cut short", good.substr(0, good.size() / 2), "ends"},
      {"no end", good.substr(0, good.size() - 4), "end"},
      {"more after the end", good + "key 1 1 press 0\n", "more follows the end"},
      {"level 5", Replaced(good, "level 3", "level 5"), "level"},
      {"a bad hash", Replaced(good, "fnv1a64=0123456789abcdef", "fnv1a64=0123"), "hash"},
      {"an offset beyond a second", Replaced(good, "audio_offset_ms=30", "audio_offset_ms=5000"),
       "option"},
      {"a rate of 3", Replaced(good, "rate=150", "rate=300"), "option"},
      {"a huge key count", Replaced(good, "keys=5", "keys=999999999"), "frame count"},
      {"more keys than said", Replaced(good, "keys=5", "keys=4"), "clock's line"},
      {"a key out of order", Replaced(good, "key 405 3 press", "key 3 3 press"), "frame order"},
      {"a release of a button that is up", Replaced(good, "key 405 3 press -", "key 405 3 release"),
       "button's state"},
      {"a press and its release in one frame",
       Replaced(Replaced(good, "keys=5", "keys=6"), "key 405 3 press -\n",
                "key 405 3 press -\nkey 405 3 release\n"),
       "twice in one frame"},
      {"a press's age not a number", Replaced(good, "press 0.00712", "press nan"), "age"},
      {"a clock that leaves the music", Replaced(good, "clock 0 ", "clock -5 "), "leaves"},
      {"a clock count beyond the end", Replaced(good, "clock_count=41", "clock_count=42"), "reach"},
      {"a control byte in the folder", Replaced(good, "song Pack/My%20Song", "song Pack/\x01My"),
       "folder"},
      {"a folder of %00", Replaced(good, "song Pack/My%20Song", "song Pack/%00"), "folder"},
      {"longer than the limit", std::string(kMaxReplayFileBytes + 1, 'x'), "longer than"},
  };
  for (const Case& c : cases) {
    auto r = SampleReplay();
    std::string why;
    EXPECT_FALSE(ParseReplay(c.bytes, r.get(), &why)) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(r->keyCount, 0) << c.what;
    EXPECT_EQ(r->clockCount, 0) << c.what;
  }
}

TEST(ReplayFile, TheLevelKeepsItsTenBestAndItsTwentyLast) {
  struct Case {
    const char* what;
    std::vector<ReplayScore> replays;
    std::vector<std::int32_t> pruned;
  };
  std::vector<ReplayScore> rising, falling, equal;
  for (int s = 1; s <= 35; s++) {
    rising.push_back({s, s * 10});
    falling.push_back({s, 1000 - s});
    equal.push_back({s, 500});
  }
  std::vector<ReplayScore> mixed = rising;
  // Three old plays among the best: they stay beside the last twenty.
  mixed[0].score = 5000, mixed[3].score = 4000, mixed[6].score = 3000;
  const Case cases[] = {
      // Thirty whose best ten are the first: none of them goes.
      {"thirty, the best first",
       std::vector<ReplayScore>(falling.begin(), falling.begin() + 30),
       {}},
      {"thirty rising",
       std::vector<ReplayScore>(rising.begin(), rising.begin() + 30),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      // The best are the last as well: the last twenty stay, 1 to 15 go.
      {"rising scores", rising, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      // The best are the first ten: 11 to 15 go.
      {"falling scores", falling, {11, 12, 13, 14, 15}},
      // Among equal scores the earlier are the best.
      {"equal scores", equal, {11, 12, 13, 14, 15}},
      {"three old best plays", mixed, {2, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaysToPrune(c.replays), c.pruned) << c.what;
}

TEST(ReplayFile, TheChartsHashIsFnv1a64) {
  // The published test values of FNV-1a 64.
  EXPECT_EQ(Fnv1a64("", 0, kFnvStart), 0xcbf29ce484222325ull);
  EXPECT_EQ(Fnv1a64("a", 1, kFnvStart), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(Fnv1a64("foobar", 6, kFnvStart), 0x85944171f73967e8ull);
  // Piece by piece as in one go.
  EXPECT_EQ(Fnv1a64("bar", 3, Fnv1a64("foo", 3, kFnvStart)), 0x85944171f73967e8ull);
}

}  // namespace
