// game_replay_timing_file_test.cpp -- the timing file's text: read back as written, the last 50
// plays kept, and every damaged form refused with the line it is on
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/timing.h"

namespace {

TimingPlay SomePlay(std::int32_t score) {
  TimingPlay p{.score = score, .audioOffsetMs = -12, .judgeAtPress = true, .events = {}};
  p.events.push_back({.note = 3,
                      .lane = 2,
                      .kind = kTimingHit,
                      .grade = 1,
                      .songMs = 3000.0f,
                      .distanceMs = -41.25f});
  p.events.push_back(
      {.note = 4, .lane = 5, .kind = kTimingRelease, .songMs = 4500.0f, .distanceMs = 12.5f});
  p.events.push_back({.note = 9, .lane = 1, .kind = kTimingMiss, .songMs = 9000.0f});
  return p;
}

TEST(TimingFile, ReadsBackWhatItWrites) {
  const std::vector<TimingPlay> plays = {SomePlay(10), SomePlay(20)};
  const std::string text = TimingFileText(plays);
  EXPECT_EQ(text,
            "kestrune-timing 1\n"
            "play score=10 audio_offset_ms=-12 judge_at=press events=3\n"
            "hit 3 2 3000.00 -41.25 1\n"
            "release 4 5 4500.00 12.50\n"
            "miss 9 1 9000.00\n"
            "end\n"
            "play score=20 audio_offset_ms=-12 judge_at=press events=3\n"
            "hit 3 2 3000.00 -41.25 1\n"
            "release 4 5 4500.00 12.50\n"
            "miss 9 1 9000.00\n"
            "end\n");
  std::vector<TimingPlay> read;
  std::string why;
  ASSERT_TRUE(ParseTimingFile(text, &read, &why)) << why;
  EXPECT_EQ(TimingFileText(read), text);
  // CR LF line ends, as an editor on another system may leave them, read the same.
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_TRUE(ParseTimingFile(crlf, &read, &why)) << why;
  EXPECT_EQ(TimingFileText(read), text);
}

TEST(TimingFile, KeepsTheLastFiftyPlays) {
  std::vector<TimingPlay> plays;
  for (int k = 0; k < 60; ++k) AddTimingPlay(&plays, SomePlay(k));
  ASSERT_EQ(plays.size(), 50u);
  EXPECT_EQ(plays.front().score, 10);
  EXPECT_EQ(plays.back().score, 59);
  // A longer file written by hand is read down to its last fifty too.
  std::vector<TimingPlay> many;
  for (int k = 0; k < 55; ++k) many.push_back(SomePlay(k));
  std::string why;
  ASSERT_TRUE(ParseTimingFile(TimingFileText(many), &plays, &why)) << why;
  ASSERT_EQ(plays.size(), 50u);
  EXPECT_EQ(plays.front().score, 5);
}

TEST(TimingFile, RefusesEveryDamagedForm) {
  const std::string head = "kestrune-timing 1\n";
  const std::string play = "play score=1 audio_offset_ms=0 judge_at=frame events=1\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* line;
  };
  const Case cases[] = {
      {"empty", "", "line 0"},
      {"another version", "kestrune-timing 2\n", "line 1"},
      {"cut inside a line", head + "play score=1", "line 2"},
      {"no end", head + play + "miss 1 1 10.00\n", "line 3"},
      {"fewer moments than said", head + play + "end\n", "line 3"},
      {"more moments than said", head + play + "miss 1 1 10\nmiss 2 1 20\n", "line 4"},
      {"lane 0", head + play + "miss 1 0 10\nend\n", "line 3"},
      {"lane 6", head + play + "miss 1 6 10\nend\n", "line 3"},
      {"note past the chart", head + play + "miss 4096 1 10\nend\n", "line 3"},
      {"grade 4", head + play + "hit 1 1 10 2 4\nend\n", "line 3"},
      {"not a number", head + play + "hit 1 1 10 nan 0\nend\n", "line 3"},
      {"infinite", head + play + "hit 1 1 inf 2 0\nend\n", "line 3"},
      {"huge distance", head + play + "hit 1 1 10 1e300 0\nend\n", "line 3"},
      {"trailing text", head + play + "hit 1 1 10 2 0 x\nend\n", "line 3"},
      {"unknown moment", head + play + "slide 1 1 10\nend\n", "line 3"},
      {"offset out of range", head + "play score=1 audio_offset_ms=5000 judge_at=frame events=0\n",
       "line 2"},
      {"unknown judging", head + "play score=1 audio_offset_ms=0 judge_at=late events=0\n",
       "line 2"},
      {"too many moments", head + "play score=1 audio_offset_ms=0 judge_at=frame events=99999999\n",
       "line 2"},
      {"score too large",
       head + "play score=99999999999 audio_offset_ms=0 judge_at=frame events=0\n", "line 2"},
  };
  for (const Case& c : cases) {
    std::vector<TimingPlay> plays = {SomePlay(1)};
    std::string why;
    EXPECT_FALSE(ParseTimingFile(c.bytes, &plays, &why)) << c.name;
    EXPECT_TRUE(plays.empty()) << c.name;
    EXPECT_EQ(why.rfind(c.line, 0), 0u) << c.name << ": " << why;
  }
}

}  // namespace
