// kit_script_test.cpp -- the runner's script reader, the key names and the 60 fps pacer
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit.h"

namespace {

// Pins down how key names become scan codes, how script text becomes a list of frame-stamped
// events, and when the pacer lets a frame go. The parser tests hand text to ParseScript and
// compare the event list, row by row, with a table, or check that a refused script names the
// faulty line. The pacer tests pass the time in as plain numbers instead of reading a clock, so
// their results do not depend on the machine's speed. Each test builds its own events or pacer, so
// the tests can run in any order.
struct NameCase {
  const char* name;
  int code;
};

// "A" and "a" must both give 30, and a name that is unknown or empty gives -1.
TEST(ScanCodeFromName, NamesGiveTheKeyboardTablesNumbers) {
  // clang-format off
  const NameCase cases[] = {
      {"Escape", 1}, {"D", 32}, {"F", 33}, {"J", 36}, {"K", 37}, {"L", 38}, {"F12", 88},
      {"Left", 203}, {"Right", 205}, {"Delete", 211}, {"Space", 57}, {"LCtrl", 29},
      {"LShift", 42}, {"LAlt", 56}, {"A", 30}, {"C", 46}, {"V", 47}, {"O", 24}, {"S", 31},
      {"a", 30}, {"1", 2}, {"0", 11}, {"F1", 59}, {"Up", 200}, {"Down", 208}, {"Enter", 28},
      {"RCtrl", 157}, {"RAlt", 184}, {"RShift", 54}, {"Nonsense", -1}, {"", -1},
  };
  // clang-format on
  for (const NameCase& c : cases) EXPECT_EQ(kit::ScanCodeFromName(c.name), c.code) << c.name;
}

TEST(ParseScript, EveryVerbBecomesItsEvents) {
  std::vector<kit::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(
      kit::ParseScript("# a comment\n"
                       "0 tap D\n"
                       "\n"
                       "5 hold Space 3   # held three frames\n"
                       "6 down 88\n"
                       "7 up F12\n"
                       "8 move 100 -20\n"
                       "9 press left\n"
                       "10 release right\n"
                       "11 wheel -2\n"
                       "12 shot out/a.png\n"
                       "13 quit\n",
                       &events, &error))
      << error;
  struct Want {
    int frame;
    kit::ScriptEvent::Verb verb;
    // a holds the scan code, the button number, the wheel step or the first number of a move; b is
    // filled by Move alone and is 0 for the rest.
    int a, b;
  };
  // Rows follow the script's lines, not the frames: "5 hold Space 3" puts its release at 5 + 3 = 8
  // straight after its press, ahead of the down at frame 6. A tap is released one frame after its
  // press. A key may be given by number or by name, so "88" and "F12" give the same code.
  const Want want[] = {
      {0, kit::ScriptEvent::Down, 32, 0},    {1, kit::ScriptEvent::Up, 32, 0},
      {5, kit::ScriptEvent::Down, 57, 0},    {8, kit::ScriptEvent::Up, 57, 0},
      {6, kit::ScriptEvent::Down, 88, 0},    {7, kit::ScriptEvent::Up, 88, 0},
      {8, kit::ScriptEvent::Move, 100, -20}, {9, kit::ScriptEvent::Press, 1, 0},
      {10, kit::ScriptEvent::Release, 2, 0}, {11, kit::ScriptEvent::Wheel, -2, 0},
      {12, kit::ScriptEvent::Shot, 0, 0},    {13, kit::ScriptEvent::Quit, 0, 0},
  };
  // A wrong count has to end the test here, because the loop below indexes want by the size of
  // events.
  ASSERT_EQ(events.size(), std::size(want));
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].frame, want[i].frame) << i;
    EXPECT_EQ(events[i].verb, want[i].verb) << i;
    EXPECT_EQ(events[i].a, want[i].a) << i;
    EXPECT_EQ(events[i].b, want[i].b) << i;
  }
  // The shot is the ninth command but sits at index 10, since the tap and the hold before it each
  // made two events.
  EXPECT_EQ(events[10].file, "out/a.png");
}

// A down, tap or hold may come between frames: the next frame applies it with its moment; the
// release of a tap or hold comes on whole frames after that.
TEST(ParseScript, PressesBetweenFramesKeepTheirFraction) {
  std::vector<kit::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(kit::ParseScript("1203.5 down D\n10.25 tap F\n7.0 down J\n", &events, &error))
      << error;
  ASSERT_EQ(events.size(), 4u);
  // A fractional time is rounded up to the frame that applies it, 1203.5 to 1204, while moment
  // keeps the time as written. Halves and quarters are exact in binary, so comparing with
  // EXPECT_EQ is sound.
  EXPECT_EQ(events[0].frame, 1204);
  EXPECT_EQ(events[0].moment, 1203.5);
  EXPECT_EQ(events[1].frame, 11);
  EXPECT_EQ(events[1].moment, 10.25);
  EXPECT_EQ(events[2].verb, kit::ScriptEvent::Up);
  // The release counts from the rounded frame: 10.25 goes down on 11 and up on 11 + 1 = 12. Its
  // moment of -1 means that it has no time between frames.
  EXPECT_EQ(events[2].frame, 12);
  EXPECT_EQ(events[2].moment, -1.0);
  EXPECT_EQ(events[3].frame, 7);
  // "7.0" has a decimal point but no fraction, so it counts as a whole frame and gets no moment.
  EXPECT_EQ(events[3].moment, -1.0);
}

TEST(ParseScript, MistakesAreReportedWithTheirLine) {
  // "1.5 up D" fails because a release must fall on a whole frame. In "2147483647 hold D 5" both
  // numbers fit an int, but the release frame, their sum, does not.
  const char* bad[] = {"x tap D", "1 tap", "1 tap Nope", "1 hold D 0", "1 move 3",
                       "1 press middle2", "1 fly", "-1 quit", "1 quit now", "1.5 up D",
                       "1.5 move 3 4", "1.5x down D", "nan down D", "-0.5 down D",
                       // Numbers an int cannot hold are refused, not wrapped round.
                       "4294967306 quit", "2147483648 tap D", "99999999999999999999 quit",
                       "1 move 4294967296 0", "1 move 0 -2147483649", "1 wheel 9999999999",
                       "2147483647 hold D 5", "1 hold D 4294967296"};
  for (const char* text : bad) {
    std::vector<kit::ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(kit::ParseScript(std::string("0 tap D\n") + text, &events, &error)) << text;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // starts-with check.
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

// Pads are plugged, pressed, moved and pulled out by script; their downs, axes and hats may come
// between frames.
TEST(ParseScript, PadVerbsBecomeTheirEvents) {
  std::vector<kit::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(
      kit::ParseScript("0 pad-add 0\n"
                       "0 pad-add 2 raw\n"
                       "3.5 pad-down 0 a\n"
                       "4 pad-up 0 A\n"
                       "5 pad-down 2 button7\n"
                       "6.25 pad-axis 0 lefttrigger 32767\n"
                       "7 pad-axis 2 axis3 -32768\n"
                       "8.75 pad-hat 2 1 upleft\n"
                       "9 pad-hat 2 0 centre\n"
                       "10 pad-remove 2\n",
                       &events, &error))
      << error;
  using V = kit::ScriptEvent;
  struct Want {
    int frame;
    double moment;
    V::Verb verb;
    int a, b, c;
  };
  // For PadAdd, b is 1 normally and 0 with "raw". An axis named without a sign is stored as its
  // "+" input, and c carries the signed value, so -32768 still goes with "axis3+".
  const Want want[] = {
      {0, -1, V::PadAdd, 0, 1, 0},
      {0, -1, V::PadAdd, 2, 0, 0},
      {4, 3.5, V::PadDown, 0, kit::PadInputFromName("a"), 0},
      {4, -1, V::PadUp, 0, kit::PadInputFromName("a"), 0},
      {5, -1, V::PadDown, 2, kit::PadInputFromName("button7"), 0},
      {7, 6.25, V::PadAxis, 0, kit::PadInputFromName("lefttrigger+"), 32767},
      {7, -1, V::PadAxis, 2, kit::PadInputFromName("axis3+"), -32768},
      {9, 8.75, V::PadHat, 2, 1, 9},
      {9, -1, V::PadHat, 2, 0, 0},
      {10, -1, V::PadRemove, 2, 0, 0},
  };
  ASSERT_EQ(events.size(), std::size(want));
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].frame, want[i].frame) << i;
    EXPECT_EQ(events[i].moment, want[i].moment) << i;
    EXPECT_EQ(events[i].verb, want[i].verb) << i;
    EXPECT_EQ(events[i].a, want[i].a) << i;
    EXPECT_EQ(events[i].b, want[i].b) << i;
    EXPECT_EQ(events[i].c, want[i].c) << i;
  }
  // An axis direction is no button and a button is no axis, so "leftx+" fails for pad-down and "a"
  // for pad-axis. Axis values stop at the 16-bit range, which 40000 exceeds. Adding a pad and
  // releasing a button need whole frames.
  const char* bad[] = {"1 pad-add",
                       "1 pad-add x",
                       "1 pad-add 0 cooked",
                       "1 pad-add -1",
                       "1 pad-down 0",
                       "1 pad-down 0 leftx+",
                       "1 pad-down 0 jump",
                       "1 pad-axis 0 leftx",
                       "1 pad-axis 0 leftx 40000",
                       "1 pad-axis 0 a 100",
                       "1 pad-hat 0 0 sideways",
                       "1 pad-hat 0 8 up",
                       "1 pad-remove",
                       "1.5 pad-up 0 a",
                       "1.5 pad-add 0",
                       "1 pad-fly 0"};
  for (const char* text : bad) {
    EXPECT_FALSE(kit::ParseScript(std::string("0 tap D\n") + text, &events, &error)) << text;
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

TEST(ParseScript, TheLargestFrameIsTakenAndOneMoreIsNamed) {
  std::vector<kit::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(kit::ParseScript("2147483647 quit\n", &events, &error)) << error;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].frame, 2147483647);
  EXPECT_FALSE(kit::ParseScript("0 tap D\n4294967306 quit\n", &events, &error));
  // The message must quote the number as written; cut to 32 bits, 4294967306 would have become
  // frame 10.
  EXPECT_NE(error.find("line 2: the frame 4294967306 is out of range"), std::string::npos) << error;
}

// Runs a loop that is ready every `work` seconds on a fake clock for `seconds` and counts the
// frames presented.
int FramesIn(double seconds, double work) {
  kit::FramePacer pacer;
  double now = 0;
  int frames = 0;
  while (now < seconds) {
    double due = kit::PaceFrame(&pacer, now);
    // Moving the fake clock forward stands for the wait. A due time that is not ahead of now means
    // the frame is late and goes out at once.
    if (due > now) now = due;
    ++frames;
    now += work;
  }
  return frames;
}

TEST(FramePacer, NeverFasterThanSixtyWhateverTheLoopCouldDo) {
  // A 144 Hz loop, a fast loop and one that takes most of a frame: all run at 60.
  const double works[] = {1.0 / 144.0, 0.0005, 0.015};
  for (double work : works) {
    int frames = FramesIn(10.0, work);
    // Ten seconds hold 600 frames at 60 a second; one either way allows for rounding in the summed
    // times.
    EXPECT_GE(frames, 599) << work;
    EXPECT_LE(frames, 601) << work;
  }
}

TEST(FramePacer, AStallStartsAFreshCountInsteadOfRushing) {
  kit::FramePacer pacer;
  double now = 0;
  kit::PaceFrame(&pacer, now);
  now = 1.0;  // a one-second stall
  // Counting on from time 0 would leave about 60 frames overdue, to be let out in a burst. The
  // stalled frame is due at once instead, and the next a full 1/60 s after it, although it is
  // ready 1 ms later.
  double first = kit::PaceFrame(&pacer, now);
  double second = kit::PaceFrame(&pacer, now + 0.001);
  EXPECT_DOUBLE_EQ(first, now);
  EXPECT_NEAR(second - first, 1.0 / 60.0, 1e-9);
}

TEST(FramePacer, ASlightlyLateFrameIsMadeUpByTheNext) {
  kit::FramePacer pacer;
  kit::PaceFrame(&pacer, 0.0);
  double late = kit::PaceFrame(&pacer, 1.0 / 60.0 + 0.005);
  double next = kit::PaceFrame(&pacer, 1.0 / 60.0 + 0.006);
  EXPECT_LT(late, 1.0 / 60.0 + 0.005 + 1e-9);
  // A frame 5 ms late does not move the schedule: the next is due at 2/60, about 0.0333, not 1/60
  // s after the late one, about 0.0383. Small delays therefore do not lower the average rate.
  EXPECT_NEAR(next, 2.0 / 60.0, 1e-9);
}

}  // namespace
