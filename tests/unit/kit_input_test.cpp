// kit_input_test.cpp -- the live driver's input handling fed by hand: which scan code each key
// reaches, short taps between two reads, and what focus loss and unplugged pads let go of
#include <gtest/gtest.h>

#include <vector>

#include "kit.h"

namespace {

using Event = kit::InputEvent;

Event Key(bool down, int usage) { return Event{down ? Event::KeyDown : Event::KeyUp, usage, 0}; }
Event Button(bool down, int button) {
  return Event{down ? Event::ButtonDown : Event::ButtonUp, button, 0};
}
// The arguments come as pad, then button, but the event holds the button first and the pad last.
Event Pad(bool down, int pad, int button) {
  return Event{down ? Event::PadButtonDown : Event::PadButtonUp, button, pad};
}
// Names no button, as the event concerns everything held on that pad.
Event Unplug(int pad) { return Event{Event::PadRemoved, 0, pad}; }
const Event kFocusLost{Event::FocusLost, 0, 0};

// USB HID usages of the keys the cases press.
constexpr int kUsageD = 0x07;

// Nothing held or latched, as at the start of a run.
void LetGoOfEverything() {
  // The order matters. Focus loss releases what is held, but a tap not yet read would survive it;
  // the read uses that tap up, and the new step then forgets it.
  kit::ApplyInputEvent(kFocusLost);
  kit::CheckAnyInput();
  kit::BeginInputStep();
}

// Input state lives in kit and outlasts a test, so it is cleared on both sides. SetUp also checks
// that nothing is down, which stops a test before leftover input can distort its results.
class LiveInput : public testing::Test {
 protected:
  void SetUp() override {
    LetGoOfEverything();
    ASSERT_EQ(kit::CheckAnyInput(), 0);
    kit::BeginInputStep();
  }
  void TearDown() override { LetGoOfEverything(); }
};

// One row ties a reported usage to the number the game code asks for. Two usages may share a
// number, as 0x65 and 0x76 both give 0xDD.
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
  for (const UsageCase& c : cases) {
    kit::ApplyInputEvent(Key(true, c.usage));
    EXPECT_EQ(kit::CheckKey(c.code), 1) << c.name;
    EXPECT_EQ(kit::CheckAnyInput(), 1) << c.name;
    // Starts a new step between press and release. The press has been read by then, so the release
    // leaves nothing latched and the next read must give 0.
    kit::BeginInputStep();
    kit::ApplyInputEvent(Key(false, c.usage));
    EXPECT_EQ(kit::CheckAnyInput(), 0) << c.name;
    kit::BeginInputStep();
  }
}

TEST_F(LiveInput, KeysWithoutANumberAreNotHeld) {
  // Keyboard Execute and Keyboard Power have no number in the table; the rest are no usages.
  for (int usage : {0x74, 0x66, 0, -1, 600}) {
    kit::ApplyInputEvent(Key(true, usage));
    EXPECT_EQ(kit::CheckAnyInput(), 0) << usage;
    // The release follows even though no press should have counted, so a key taken by mistake does
    // not carry over into the next round.
    kit::ApplyInputEvent(Key(false, usage));
    kit::BeginInputStep();
  }
}

// What one message step delivers, and what the read after it must see (kNoRead: nothing reads,
// as in the second message step the song load makes inside its frame).
constexpr int kNoRead = -1;
// The events are applied in order before the one read of the step, and a step without a value for
// seen makes no read.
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

// Brings each probe down to 0 or 1, so that the tables can use one kind of expected value whatever
// bits the mouse call returns.
int Read(Probe probe) {
  switch (probe) {
    case Probe::KeyD:
      return kit::CheckKey(kit::KeyD);
    case Probe::LeftButton:
      return kit::GetMouseButtons() & kit::MouseLeft ? 1 : 0;
    case Probe::AnyInput:
      return kit::CheckAnyInput() != 0 ? 1 : 0;
  }
  return kNoRead;
}

// Each sequence starts from a cleared state, so cases do not depend on their order. BeginInputStep
// comes before the events of its step: it ends the taps that an earlier read has seen, and must
// not touch those about to arrive.
void RunSequences(const std::vector<SequenceCase>& cases) {
  for (const SequenceCase& c : cases) {
    LetGoOfEverything();
    for (size_t s = 0; s < c.steps.size(); ++s) {
      kit::BeginInputStep();
      for (const Event& e : c.steps[s].events) kit::ApplyInputEvent(e);
      // Skipping the read is the point of such a step, since any read would use up the tap that a
      // later step expects to find.
      if (c.steps[s].seen == kNoRead) continue;
      EXPECT_EQ(Read(c.probe), c.steps[s].seen) << c.name << ", step " << s;
    }
  }
}

TEST_F(LiveInput, ATapBetweenTwoReadsIsHeldForTheNextReadOnly) {
  const Event down = Key(true, kUsageD), up = Key(false, kUsageD);
  const Event left = Button(true, kit::MouseLeft), leftUp = Button(false, kit::MouseLeft);
  // In the case of a tap in a step nothing reads, step 1 takes down and up without a read, step 2
  // still sees 1, and step 3 sees 0. A tap thus ends with the first step after its read, not with
  // the first step after its release.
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

TEST_F(LiveInput, FocusLossAndUnpluggingLetGoOfWhatTheyHold) {
  const Event down = Key(true, kUsageD);
  // These cases rule out a bare count of presses and releases. After focus loss, the late release
  // of button 1 must not cancel the later press of button 2, and two down reports for one button
  // must end with a single release. Pads are kept apart too: with pads 3 and 5 held, unplugging 3
  // still reads 1.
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

TEST(ScanCodeFromName, TheKeysBeyondTheUsBoardHaveNames) {
  // The numbers agree with the usage table above. F13 to F23 run on from 0x64 to 0x6E, but F24
  // jumps to 0x76, so it cannot be derived from its neighbour. The small f13 shows that case does
  // not matter.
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
