// kit_input_test.cpp -- the live driver's input handling fed by hand: which scan code each key
// reaches, short taps between two reads, what focus loss and unplugged pads let go of, and the
// pads' buttons, axes and hats with their names
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "kit.h"

namespace {

using Event = kit::InputEvent;

// Feeds hand-made input events to the kit's live driver and checks what its polling calls report,
// then checks the name tables for pad inputs and keys. Small builder functions make the events;
// the table-driven cases list them step by step with the expected reading, and a loop begins a
// step, applies its events and reads once. Held state lives in the kit and outlasts a test, so the
// fixture clears it before and after each of its tests. Order matters: a tap stays latched until a
// read has seen it, and BeginInputStep separates one step's events from the next.
Event Key(bool down, int usage) { return Event{down ? Event::KeyDown : Event::KeyUp, usage, 0}; }
Event Button(bool down, int button) {
  return Event{down ? Event::ButtonDown : Event::ButtonUp, button, 0};
}
Event Pad(bool down, int pad, int button) {
  return Event{down ? Event::PadButtonDown : Event::PadButtonUp, button, pad};
}
Event Unplug(int pad) { return Event{Event::PadRemoved, 0, pad}; }
const Event kFocusLost{Event::FocusLost, 0, 0};

// USB HID usages of the keys the cases press.
constexpr int kUsageD = 0x07;

// Nothing held or latched, as at the start of a run.
void LetGoOfEverything() {
  // Focus loss releases what is held but keeps a tap that no read has seen yet, so the read that
  // follows uses the tap up and the new step retires it. Without those two calls a tap left by one
  // case would show up in the next.
  kit::ApplyInputEvent(kFocusLost);
  kit::CheckAnyInput();
  kit::BeginInputStep();
}

class LiveInput : public testing::Test {
 protected:
  void SetUp() override {
    LetGoOfEverything();
    // Stops the test here if anything still reads as held, since every later expectation counts
    // from an idle state. This check is itself a read, hence the fresh step after it.
    ASSERT_EQ(kit::CheckAnyInput(), 0);
    kit::BeginInputStep();
  }
  void TearDown() override { LetGoOfEverything(); }
};

struct UsageCase {
  int usage;  // as the system reports the key
  int code;   // the key's number in the DirectInput set-1 table
  const char* name;
};

TEST_F(LiveInput, EveryKeyReachesItsSetOneNumberAndCountsAsAnyKey) {
  const UsageCase cases[] = {
      {0x04, 0x1E, "A"},          {0x29, 0x01, "Escape"},
      {0x45, 0x58, "F12"},        {0x50, 0xCB, "Left"},
      {0x64, 0x56, "ISO <> key"}, {0x32, 0x2B, "ISO # key"},
      {0x65, 0xDD, "Menu"},       {0x76, 0xDD, "Menu (as some boards report it)"},
      {0xE3, 0xDB, "Left Super"}, {0xE7, 0xDC, "Right Super"},
      {0x67, 0x8D, "Keypad ="},   {0x85, 0x7E, "Keypad comma"},
      {0x68, 0x64, "F13"},        {0x69, 0x65, "F14"},
      {0x6A, 0x66, "F15"},        {0x6B, 0x67, "F16"},
      {0x6C, 0x68, "F17"},        {0x6D, 0x69, "F18"},
      {0x6E, 0x6A, "F19"},        {0x6F, 0x6B, "F20"},
      {0x70, 0x6C, "F21"},        {0x71, 0x6D, "F22"},
      {0x72, 0x6E, "F23"},        {0x73, 0x76, "F24"},
      {0x87, 0x73, "Ro"},         {0x88, 0x70, "Kana"},
      {0x89, 0x7D, "Yen"},        {0x8A, 0x79, "Henkan"},
      {0x8B, 0x7B, "Muhenkan"},   {0x90, 0xF2, "Hangul"},
      {0x91, 0xF1, "Hanja"},      {0x92, 0x78, "Katakana"},
      {0x93, 0x77, "Hiragana"},   {0x94, 0x29, "Zenkaku/Hankaku"},
  };
  // Each key is released before the next one goes down. That keeps the any-key check about a
  // single key, and lets usages 0x65 and 0x76 share number 0xDD without one hiding a fault in the
  // other.
  for (const UsageCase& c : cases) {
    kit::ApplyInputEvent(Key(true, c.usage));
    EXPECT_EQ(kit::CheckKey(c.code), 1) << c.name;
    EXPECT_EQ(kit::CheckAnyInput(), 1) << c.name;
    // The read above has seen the press, so after this step boundary the release must bring the
    // any-key state straight back to 0.
    kit::BeginInputStep();
    kit::ApplyInputEvent(Key(false, c.usage));
    EXPECT_EQ(kit::CheckAnyInput(), 0) << c.name;
    kit::BeginInputStep();
  }
}

// The values 0, -1 and 600 probe the edges of the usage lookup. Press and release are both sent,
// so both paths have to cope with a usage that has no entry.
TEST_F(LiveInput, KeysWithoutANumberAreNotHeld) {
  // Keyboard Execute and Keyboard Power have no number in the table; the rest are no usages.
  for (int usage : {0x74, 0x66, 0, -1, 600}) {
    kit::ApplyInputEvent(Key(true, usage));
    EXPECT_EQ(kit::CheckAnyInput(), 0) << usage;
    kit::ApplyInputEvent(Key(false, usage));
    kit::BeginInputStep();
  }
}

// What one message step delivers, and what the read after it must see (kNoRead: nothing reads,
// as in the second message step the song load makes inside its frame).
constexpr int kNoRead = -1;
// Events are applied in list order within one step, and `seen` is compared with a single read made
// after the last of them.
struct Step {
  std::vector<Event> events;
  int seen = kNoRead;
};
enum class Probe { KeyD, LeftButton, AnyInput };
struct SequenceCase {
  const char* name;
  Probe probe;
  std::vector<Step> steps;
};

// Reduces the mouse mask and the any-input result to 0 or 1 so they compare directly with
// Step::seen; CheckKey is passed through as it is.
int Read(Probe probe) {
  switch (probe) {
    case Probe::KeyD:
      return kit::CheckKey(kit::KeyD);
    case Probe::LeftButton:
      return kit::GetMouseButtons() & kit::MouseLeft ? 1 : 0;
    case Probe::AnyInput:
      return kit::CheckAnyInput() != 0 ? 1 : 0;
  }
  // Reached only by a value without a case above. The result, -1, cannot match an expected value,
  // because steps that expect kNoRead are skipped before the comparison.
  return kNoRead;
}

void RunSequences(const std::vector<SequenceCase>& cases) {
  for (const SequenceCase& c : cases) {
    LetGoOfEverything();
    for (size_t s = 0; s < c.steps.size(); ++s) {
      // The step begins before its events arrive, so a press and release in one list fall between
      // two reads. Beginning it after them would move the tap into the step before.
      kit::BeginInputStep();
      for (const Event& e : c.steps[s].events) kit::ApplyInputEvent(e);
      // Skipping the read leaves a latched tap in place. In "a tap in a step nothing reads" the
      // tap arrives in step 1, step 2 reads 1 and step 3 reads 0.
      if (c.steps[s].seen == kNoRead) continue;
      EXPECT_EQ(Read(c.probe), c.steps[s].seen) << c.name << ", step " << s;
    }
  }
}

// Events carry the HID usage while the probe asks by the kit's own key number, so these cases pass
// through the key translation too. A key read while held gets no extra read after its release:
// down gives 1, an empty step 1, up 0.
TEST_F(LiveInput, ATapBetweenTwoReadsIsHeldForTheNextReadOnly) {
  const Event down = Key(true, kUsageD), up = Key(false, kUsageD);
  const Event left = Button(true, kit::MouseLeft), leftUp = Button(false, kit::MouseLeft);
  RunSequences({
      {"a key tapped within one step", Probe::KeyD, {{{down, up}, 1}, {{}, 0}}},
      {"a key held over steps", Probe::KeyD, {{{down}, 1}, {{}, 1}, {{up}, 0}}},
      {"a key tapped twice", Probe::KeyD, {{{down, up}, 1}, {{down, up}, 1}, {{}, 0}}},
      {"a tap in a step nothing reads",
       Probe::KeyD,
       {{{}, 0}, {{down, up}, kNoRead}, {{}, 1}, {{}, 0}}},
      {"a tap waits for the next read however many steps pass",
       Probe::KeyD,
       {{{}, 0}, {{down, up}, kNoRead}, {{}, kNoRead}, {{}, 1}, {{}, 0}}},
      {"a mouse click within one step", Probe::LeftButton, {{{left, leftUp}, 1}, {{}, 0}}},
      {"a held mouse button", Probe::LeftButton, {{{left}, 1}, {{}, 1}, {{leftUp}, 0}}},
      {"a pad button tapped within one step",
       Probe::AnyInput,
       {{{Pad(true, 3, 0), Pad(false, 3, 0)}, 1}, {{}, 0}}},
      {"a key tapped within one step is any key", Probe::AnyInput, {{{down, up}, 1}, {{}, 0}}},
  });
}

// The pad cases rule out a bare count of presses. A late release after focus loss would take such
// a count to -1, so the next press would only reach 0 and read as nothing held; a button reported
// down twice would stand at 2 and still be held after its one release.
TEST_F(LiveInput, FocusLossAndUnpluggingLetGoOfWhatTheyHold) {
  const Event down = Key(true, kUsageD);
  RunSequences({
      {"focus loss lets go of a key", Probe::KeyD, {{{down}, 1}, {{kFocusLost}, 0}}},
      {"focus loss lets go of a mouse button",
       Probe::LeftButton,
       {{{Button(true, kit::MouseLeft)}, 1}, {{kFocusLost}, 0}}},
      {"focus loss lets go of a pad button",
       Probe::AnyInput,
       {{{Pad(true, 3, 1)}, 1}, {{kFocusLost}, 0}, {{}, 0}}},
      {"a pad's late release after focus loss does not count",
       Probe::AnyInput,
       {{{Pad(true, 3, 1)}, 1},
        {{kFocusLost}, 0},
        {{Pad(false, 3, 1)}, 0},
        {{Pad(true, 3, 2)}, 1},
        {{Pad(false, 3, 2)}, 0}}},
      {"unplugging a pad lets go of its buttons",
       Probe::AnyInput,
       {{{Pad(true, 3, 1), Pad(true, 3, 4)}, 1}, {{Unplug(3)}, 0}, {{}, 0}}},
      {"unplugging one pad keeps another's buttons",
       Probe::AnyInput,
       {{{Pad(true, 3, 1), Pad(true, 5, 1)}, 1}, {{Unplug(3)}, 1}, {{Pad(false, 5, 1)}, 0}}},
      {"a button reported down twice goes up with one release",
       Probe::AnyInput,
       {{{Pad(true, 3, 1), Pad(true, 3, 1)}, 1}, {{Pad(false, 3, 1)}, 0}}},
      {"a tap just before focus loss is still seen once",
       Probe::KeyD,
       {{{down, kFocusLost}, 1}, {{}, 0}}},
  });
}

// The braces fill kind, code, pad and moment; value and standard are set by name afterwards.
// `standard` tells an event in the standard layout from a raw one, and Pad() above, which leaves
// it at its default, serves as the raw form.
Event PadEvent(Event::Kind kind, int pad, int code, int value, bool standard, double moment = -1) {
  Event e{kind, code, pad, moment};
  e.value = value;
  e.standard = standard;
  return e;
}
Event Axis(int pad, int axis, int value, bool standard = true) {
  return PadEvent(Event::PadAxis, pad, axis, value, standard);
}
// Unlike Pad(), marks the button as one of the standard layout, where button 0 is "a", 1 is "b"
// and 2 is "x".
Event Standard(bool down, int pad, int button, double moment = -1) {
  return PadEvent(down ? Event::PadButtonDown : Event::PadButtonUp, pad, button, 0, true, moment);
}
Event Plug(int pad, bool standard) { return PadEvent(Event::PadAdded, pad, 0, 0, standard); }
int Code(const char* name) { return kit::PadInputFromName(name); }

// Each step's events, then whether the input reads as held.
struct PadStep {
  std::vector<Event> events;
  int held;
};
// `input` is a name without a pad number, so a press on whichever pad reports it counts: "b" is
// heard from pad 1 and, after that one is unplugged, from pad 2.
struct PadCase {
  const char* name;
  const char* input;
  std::vector<PadStep> steps;
};

// The axis values sit either side of two thresholds. Half of 32767 is about 16383, so 16000 does
// not press and 16500 does; 30 % is about 9830, so 10500 still holds and 9500 lets go, after which
// 15000 is too little to press again. For the raw trigger resting at -32768, travel counts from
// that end: 0 is 32768 steps out of 65535, just past half, and -20000 is about 19 %, which lets
// go. Hat value 3 is up (1) plus right (2).
TEST_F(LiveInput, PadInputsPressAndLetGoAsTheirPadsReportThem) {
  const int leftTrigger = 4, leftX = 0;  // SDL's standard axes
  const PadCase cases[] = {
      {"a standard button",
       "a",
       {{{Plug(1, true), Standard(true, 1, 0)}, 1}, {{Standard(false, 1, 0)}, 0}}},
      {"a raw button of a standard pad is not its input",
       "button0",
       {{{Plug(1, true), Pad(true, 1, 0)}, 0}}},
      {"a standard button of a raw pad is not its input",
       "a",
       {{{Plug(1, false), Standard(true, 1, 0)}, 0}}},
      {"an axis presses past half its travel and lets go back within 30 %",
       "lefttrigger+",
       {{{Plug(1, true), Axis(1, leftTrigger, 16000)}, 0},
        {{Axis(1, leftTrigger, 16500)}, 1},
        {{Axis(1, leftTrigger, 10500)}, 1},
        {{Axis(1, leftTrigger, 9500)}, 0},
        {{Axis(1, leftTrigger, 15000)}, 0},
        {{Axis(1, leftTrigger, 32767)}, 1}}},
      {"an axis swung across lets go of one side and presses the other",
       "leftx-",
       {{{Plug(1, true), Axis(1, leftX, 30000)}, 0},
        {{Axis(1, leftX, -30000)}, 1},
        {{Axis(1, leftX, 0)}, 0}}},
      {"a raw trigger resting at one end presses from there",
       "axis2+",
       {{{Plug(1, false), PadEvent(Event::PadAxisRest, 1, 2, -32768, false),
          Axis(1, 2, -32768, false)},
         0},
        {{Axis(1, 2, 0, false)}, 1},
        {{Axis(1, 2, -20000, false)}, 0}}},
      {"a raw trigger at rest presses no direction",
       "axis2-",
       {{{Plug(1, false), PadEvent(Event::PadAxisRest, 1, 2, -32768, false),
          Axis(1, 2, -32768, false)},
         0}}},
      {"a hat's diagonal holds both its directions",
       "hat1right",
       {{{Plug(1, false), PadEvent(Event::PadHat, 1, 1, 3, false)}, 1},
        {{PadEvent(Event::PadHat, 1, 1, 1, false)}, 0}}},
      {"unplugging lets go", "b", {{{Plug(1, true), Standard(true, 1, 1)}, 1}, {{Unplug(1)}, 0}}},
      {"a pad plugged in again is heard again",
       "b",
       {{{Plug(1, true), Standard(true, 1, 1), Unplug(1)}, 1},
        {{}, 0},
        {{Plug(2, true), Standard(true, 2, 1)}, 1}}},
      {"one pad's release keeps another's hold",
       "b",
       {{{Plug(1, true), Plug(2, true), Standard(true, 1, 1), Standard(true, 2, 1)}, 1},
        {{Standard(false, 1, 1)}, 1},
        {{Standard(false, 2, 1)}, 0}}},
      {"a tap within one step", "x", {{{Standard(true, 1, 2), Standard(false, 1, 2)}, 1}, {{}, 0}}},
      {"focus loss lets go of an axis",
       "leftx+",
       {{{Plug(1, true), Axis(1, leftX, 30000)}, 1}, {{kFocusLost}, 0}}},
  };
  for (const PadCase& c : cases) {
    LetGoOfEverything();
    // LetGoOfEverything sends no unplug event, so a pad would otherwise carry its standard or raw
    // kind into the next case. The cases use pads 1 and 2 alone; unplugging one that is not there
    // has to be harmless.
    for (int pad = 1; pad <= 2; ++pad) kit::ApplyInputEvent(Unplug(pad));
    const int code = Code(c.input);
    // PadInputFromName gives 0 for a name it does not know, and a case expecting 0 could then pass
    // without testing anything.
    ASSERT_NE(code, 0) << c.input;
    for (size_t s = 0; s < c.steps.size(); ++s) {
      kit::BeginInputStep();
      for (const Event& e : c.steps[s].events) kit::ApplyInputEvent(e);
      EXPECT_EQ(kit::CheckPadInput(code), c.steps[s].held) << c.name << ", step " << s;
    }
  }
  for (int pad = 1; pad <= 2; ++pad) kit::ApplyInputEvent(Unplug(pad));
}

TEST_F(LiveInput, APadPressKeepsItsOwnMomentAndIsTakenOnceForBinding) {
  // Taken as a baseline, so the checks below hold whatever number of pads is already plugged in.
  const int plugged = kit::PadsPlugged();
  kit::ApplyInputEvent(Plug(40, true));
  // Presses from earlier tests may still be queued, as the fixture's clearing does not take them.
  // Taking until 0 empties the queue; nullptr means the pad's name is not wanted.
  while (kit::TakePadPress(nullptr) != 0) {
  }
  kit::ApplyInputEvent(Standard(true, 40, 0, 12.25));
  // The second pad's press of a held input is no new moment.
  kit::ApplyInputEvent(Plug(41, true));
  // This press leaves the moment of "a" at 12.25 because pad 40 still holds it, yet it is queued
  // for binding as a press of its own, which the takes below confirm.
  kit::ApplyInputEvent(Standard(true, 41, 0, 12.5));
  EXPECT_DOUBLE_EQ(kit::PadInputDownMoment(Code("a")), 12.25);
  // Full travel to the negative end of axis 1 counts as a press of "lefty-", so an axis can be
  // bound just like a button.
  kit::ApplyInputEvent(Axis(40, 1, -32768));
  std::string pad;
  // Presses come out in the order they went in, each one once, with the pad that made it; after
  // the third the queue answers 0.
  EXPECT_EQ(kit::TakePadPress(&pad), Code("a"));
  EXPECT_EQ(pad, "pad 40");
  EXPECT_EQ(kit::TakePadPress(&pad), Code("a"));
  EXPECT_EQ(pad, "pad 41");
  EXPECT_EQ(kit::TakePadPress(&pad), Code("lefty-"));
  EXPECT_EQ(kit::TakePadPress(&pad), 0);
  EXPECT_EQ(kit::PadsPlugged(), plugged + 2);
  kit::ApplyInputEvent(Unplug(40));
  kit::ApplyInputEvent(Unplug(41));
  EXPECT_EQ(kit::PadsPlugged(), plugged);
  EXPECT_EQ(kit::PadInputDownMoment(Code("hat3up")), -1.0);
}

// A hat's index packs hat and direction as hat * 4 + direction, with up 0, down 2 and left 3:
// "hat2down" is 2 * 4 + 2 = 10 and "hat7left" is 7 * 4 + 3 = 31. Names are read in either case and
// written back in lower case, so "B" returns as "b".
TEST(PadInputNames, EachNameReadsBackAsItsInput) {
  const struct {
    const char* name;
    kit::PadInputKind kind;
    int index;
  } cases[] = {
      {"a", kit::PadStandardButton, 0},
      {"B", kit::PadStandardButton, 1},
      {"dpup", kit::PadStandardButton, 11},
      {"leftshoulder", kit::PadStandardButton, 9},
      {"leftx+", kit::PadStandardAxisPlus, 0},
      {"lefty-", kit::PadStandardAxisMinus, 1},
      {"righttrigger+", kit::PadStandardAxisPlus, 5},
      {"button0", kit::PadRawButton, 0},
      {"button255", kit::PadRawButton, 255},
      {"axis31+", kit::PadRawAxisPlus, 31},
      {"axis0-", kit::PadRawAxisMinus, 0},
      {"hat0up", kit::PadRawHat, 0},
      {"hat7left", kit::PadRawHat, 31},
      {"hat2down", kit::PadRawHat, 10},
  };
  for (const auto& c : cases) {
    const int code = kit::PadInputFromName(c.name);
    EXPECT_EQ(code, kit::PadInputCode(c.kind, c.index)) << c.name;
    std::string lower = c.name;
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF, which a plain char may hold.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(kit::PadInputName(code), lower) << c.name;
  }
  // Covers one past each limit (button 255, axis 31, hat 7), a missing number, sign or direction,
  // a sign on a button, and trailing characters after an otherwise good name.
  for (const char* bad : {"", "banana", "button256", "button", "axis32+", "axis1", "hat8up", "hat0",
                          "leftx", "a+", "buttonx", "button1x", "hat0upx"}) {
    EXPECT_EQ(kit::PadInputFromName(bad), 0) << bad;
  }
  EXPECT_EQ(kit::PadInputName(0), "");
  EXPECT_EQ(kit::PadInputName(kit::kPadInputCodes), "");
}

// The numbers agree with those the usage table above expects, so a key bound by name is the one
// CheckKey reports. F24 is listed because it leaves the run: F13 to F23 go from 0x64 to 0x6E,
// while F24 is 0x76. "f13" shows that case does not matter.
TEST(ScanCodeFromName, TheKeysBeyondTheUsBoardHaveNames) {
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"Menu", 0xDD},         {"LSuper", 0xDB},   {"RSuper", 0xDC}, {"Oem102", 0x56},
      {"NumPadEquals", 0x8D}, {"Kana", 0x70},     {"Ro", 0x73},     {"Yen", 0x7D},
      {"Henkan", 0x79},       {"Muhenkan", 0x7B}, {"F13", 0x64},    {"F15", 0x66},
      {"F16", 0x67},          {"F23", 0x6E},      {"F24", 0x76},    {"f13", 0x64},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::ScanCodeFromName(c.name), c.code) << c.name;
}

}  // namespace
