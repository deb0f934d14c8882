// script.cpp -- reads the scripted runner's event scripts ("FRAME VERB ARGS" per line)
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "internal.h"

namespace kit {
namespace {

// Every number of a script ends up in an int: a larger one is refused, never wrapped.
bool ParseInt(const std::string& word, long* value) {
  // Needed because strtol on an empty word stops at its terminating zero, so the test below would
  // take it as a valid 0.
  if (word.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a stale ERANGE would refuse a good
  // number.
  errno = 0;
  long v = std::strtol(word.c_str(), &end, 10);
  // A leftover character ("12x") fails the first test. ERANGE catches overflow where long is as
  // narrow as int, the two bounds where it is wider. On failure *value is left untouched.
  if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = v;
  return true;
}

// A whole number that is all digits but too large for an int.
bool OutOfRange(const std::string& word) {
  long ignored = 0;
  if (ParseInt(word, &ignored)) return false;
  // The sign is skipped only when something follows it, so a lone "-" is tested as a digit and
  // refused. "99999999999" gives true, while "1.5" stops at the point and gives false.
  std::size_t start = word.size() > 1 && (word[0] == '-' || word[0] == '+') ? 1 : 0;
  if (start >= word.size()) return false;
  for (std::size_t i = start; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
  }
  return true;
}

// A key name or a scan code number 1..255.
int ParseKey(const std::string& word) {
  long number = 0;
  // Two or more characters that form a number are taken as a scan code without a name lookup, and
  // a number outside the range is refused here.
  if (word.size() > 1 && ParseInt(word, &number)) {
    return number > 0 && number < kKeyCount ? static_cast<int>(number) : -1;
  }
  // A single digit gets here and is tried as a key name first, then as a scan code. "05" skips the
  // lookup and is scan code 5.
  int code = ScanCodeFromName(word.c_str());
  if (code < 0 && ParseInt(word, &number) && number > 0 && number < kKeyCount) {
    code = static_cast<int>(number);
  }
  return code;
}

// Returns 0 for an unknown word, which the caller takes as failure, so no button constant may be
// 0.
int ParseButton(const std::string& word) {
  if (word == "left") return MouseLeft;
  if (word == "right") return MouseRight;
  if (word == "middle") return MouseMiddle;
  return 0;
}

// A hat's directions by name, as the bits SDL gives them.
struct HatName {
  const char* name;
  int bits;
};
// Diagonals are the sum of their two sides: upright is 1 + 2 = 3, downleft is 4 + 8 = 12.
constexpr HatName kHatNames[] = {
    {"centre", 0},  {"up", 1},        {"right", 2},     {"down", 4},   {"left", 8},
    {"upright", 3}, {"downright", 6}, {"downleft", 12}, {"upleft", 9},
};

// An axis by name: a standard axis ("leftx") or a raw one ("axis2"), as its code's plus side.
int ParseAxis(const std::string& word) {
  // The lookup gets "leftx+" for "leftx". Dividing the code by kPadInputIndexes gives its kind,
  // and any kind but the two plus sides becomes 0, meaning no axis.
  const int code = PadInputFromName((word + "+").c_str());
  const int kind = code / kPadInputIndexes;
  return kind == PadStandardAxisPlus || kind == PadRawAxisPlus ? code : 0;
}

// "pad-add PAD [raw]", "pad-remove PAD", "pad-down/up PAD BUTTON", "pad-axis PAD AXIS VALUE",
// "pad-hat PAD HAT DIRECTION".
bool ParsePadVerb(const std::string& verb, const std::vector<std::string>& args, ScriptEvent* e,
                  std::string* why) {
  long pad = 0;
  if (args.empty() || !ParseInt(args[0], &pad) || pad < 0) {
    *why = verb + " takes a pad number 0 or more first";
    return false;
  }
  // Stored before the verb is known. That does no harm, since the caller drops the event when this
  // function fails.
  e->a = static_cast<int>(pad);
  if (verb == "pad-add") {
    if (args.size() > 2 || (args.size() == 2 && args[1] != "raw")) {
      *why = "pad-add takes PAD and perhaps raw";
      return false;
    }
    e->verb = ScriptEvent::PadAdd;
    e->b = args.size() == 2 ? 0 : 1;
    return true;
  }
  if (verb == "pad-remove") {
    if (args.size() != 1) {
      *why = "pad-remove takes PAD";
      return false;
    }
    e->verb = ScriptEvent::PadRemove;
    return true;
  }
  if (verb == "pad-down" || verb == "pad-up") {
    // A wrong argument count becomes code 0 and is refused by the kind test, which also turns away
    // inputs that are not buttons.
    const int code = args.size() == 2 ? PadInputFromName(args[1].c_str()) : 0;
    const int kind = code / kPadInputIndexes;
    if (kind != PadStandardButton && kind != PadRawButton) {
      *why = verb + " takes PAD BUTTON (a, dpup, button3 ...)";
      return false;
    }
    e->verb = verb == "pad-down" ? ScriptEvent::PadDown : ScriptEvent::PadUp;
    e->b = code;
    return true;
  }
  if (verb == "pad-axis") {
    long value = 0;
    const int code = args.size() == 3 ? ParseAxis(args[1]) : 0;
    // The code is nonzero only with three arguments, so testing it first keeps args[2] from being
    // read when it is absent.
    if (code == 0 || !ParseInt(args[2], &value) || value < -32768 || value > 32767) {
      *why = "pad-axis takes PAD AXIS VALUE (leftx, axis2 ...; -32768 to 32767)";
      return false;
    }
    e->verb = ScriptEvent::PadAxis;
    e->b = code;
    e->c = static_cast<int>(value);
    return true;
  }
  if (verb == "pad-hat") {
    long hat = 0;
    // Centre is a valid 0, so -1 marks a direction that was not found.
    e->c = -1;
    for (const HatName& h : kHatNames) {
      if (args.size() == 3 && args[2] == h.name) e->c = h.bits;
    }
    if (args.size() != 3 || !ParseInt(args[1], &hat) || hat < 0 || hat >= kPadHats || e->c < 0) {
      *why = "pad-hat takes PAD HAT DIRECTION (centre, up, upright, right ...)";
      return false;
    }
    e->verb = ScriptEvent::PadHat;
    e->b = static_cast<int>(hat);
    return true;
  }
  *why = "unknown verb " + verb;
  return false;
}

}  // namespace

// Events come out in line order, not sorted by frame: a hold of 5 at frame 10 adds its release at
// 15 ahead of a following line for frame 12. On failure the events read so far stay in the list,
// so the result counts only when this returns true. The error pointer may be null.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error) {
  events->clear();
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    // A hash starts a comment anywhere in the line, so no argument, a file name included, can
    // contain one.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string frameWord, verb;
    // Blank and comment-only lines are skipped after being counted, so error messages give the
    // text's real line numbers.
    if (!(words >> frameWord)) continue;
    long frame = 0;
    double moment = -1.0;
    // Tested first for the clearer message; otherwise such a number would fall through to the
    // strtod branch and be refused there in vaguer words.
    if (OutOfRange(frameWord)) {
      return fail("the frame " + frameWord + " is out of range (0 to " + std::to_string(INT_MAX) +
                  ")");
    }
    if (!ParseInt(frameWord, &frame)) {
      // A moment between two frames, applied by the next frame's message step.
      char* end = nullptr;
      moment = std::strtod(frameWord.c_str(), &end);
      // Written as a negation so that "nan", which strtod accepts, is refused too. The upper bound
      // keeps the rounded frame within an int.
      if (frameWord.empty() || *end != '\0' || !(moment >= 0.0) || moment > 2e9) {
        return fail("the frame must be a number 0 or more");
      }
      // 12.25 becomes frame 13 with moment 12.25. For "12.0" the rounded frame equals the moment,
      // which goes back to -1, the mark of an event on a whole frame.
      frame = static_cast<long>(std::ceil(moment));
      if (static_cast<double>(frame) == moment) moment = -1.0;
    }
    if (frame < 0) return fail("the frame must be a number 0 or more");
    if (!(words >> verb)) return fail("a verb must follow the frame");
    if (moment >= 0.0 && verb != "down" && verb != "tap" && verb != "hold" && verb != "pad-down" &&
        verb != "pad-axis" && verb != "pad-hat") {
      return fail("only down, tap, hold, pad-down, pad-axis and pad-hat may come between frames");
    }
    std::vector<std::string> args;
    std::string word;
    while (words >> word) args.push_back(word);
    ScriptEvent e;
    e.frame = static_cast<int>(frame);
    e.moment = moment;
    auto need = [&](size_t n) { return args.size() == n; };
    if (verb == "down" || verb == "up" || verb == "tap" || verb == "hold") {
      size_t count = verb == "hold" ? 2 : 1;
      if (!need(count)) return fail(verb + " takes " + (count == 2 ? "KEY COUNT" : "KEY"));
      int key = ParseKey(args[0]);
      if (key < 0) return fail("unknown key " + args[0]);
      e.a = key;
      e.verb = verb == "up" ? ScriptEvent::Up : ScriptEvent::Down;
      events->push_back(e);
      // A tap is a hold of one frame; 0 means that no release is added.
      long length = verb == "tap" ? 1 : 0;
      if (verb == "hold" && (!ParseInt(args[1], &length) || length < 1)) {
        return fail("hold needs a count of 1 or more frames");
      }
      // Compared by subtraction because frame + length could overflow where long is 32 bits.
      if (length > INT_MAX - frame) return fail("the release falls after the last frame");
      if (length > 0) {
        ScriptEvent up = e;
        up.verb = ScriptEvent::Up;
        // The release falls on a whole frame even when the press does not: "10.5 hold KEY 3"
        // presses at moment 10.5 in frame 11 and releases in frame 14.
        up.moment = -1.0;
        up.frame = static_cast<int>(frame + length);
        events->push_back(up);
      }
    } else if (verb.compare(0, 4, "pad-") == 0) {
      std::string why;
      if (!ParsePadVerb(verb, args, &e, &why)) return fail(why);
      events->push_back(e);
    } else if (verb == "move") {
      long x = 0, y = 0;
      if (!need(2) || !ParseInt(args[0], &x) || !ParseInt(args[1], &y))
        return fail("move takes X Y");
      e.verb = ScriptEvent::Move;
      e.a = static_cast<int>(x);
      e.b = static_cast<int>(y);
      events->push_back(e);
    } else if (verb == "press" || verb == "release") {
      if (!need(1) || ParseButton(args[0]) == 0) return fail(verb + " takes left or right");
      e.verb = verb == "press" ? ScriptEvent::Press : ScriptEvent::Release;
      e.a = ParseButton(args[0]);
      events->push_back(e);
    } else if (verb == "wheel") {
      long n = 0;
      if (!need(1) || !ParseInt(args[0], &n)) return fail("wheel takes a number of notches");
      e.verb = ScriptEvent::Wheel;
      e.a = static_cast<int>(n);
      events->push_back(e);
    } else if (verb == "shot") {
      // Arguments are split at white space, so a file name containing a space counts as two and is
      // refused.
      if (!need(1)) return fail("shot takes one FILE.png");
      e.verb = ScriptEvent::Shot;
      e.file = args[0];
      events->push_back(e);
    } else if (verb == "answer") {
      static const char* const kAnswers[3] = {"yes", "no", "cancel"};
      int answer = -1;
      for (int k = 0; k < 3; ++k) {
        // The index is the stored answer (yes 0, no 1, cancel 2), so the order of the table
        // matters.
        if (need(1) && args[0] == kAnswers[k]) answer = k;
      }
      if (answer < 0) return fail("answer takes yes, no or cancel");
      e.verb = ScriptEvent::SetAnswer;
      e.a = answer;
      events->push_back(e);
    } else if (verb == "close") {
      if (!need(0)) return fail("close takes nothing");
      e.verb = ScriptEvent::Close;
      events->push_back(e);
    } else if (verb == "quit") {
      if (!need(0)) return fail("quit takes nothing");
      e.verb = ScriptEvent::Quit;
      events->push_back(e);
    } else {
      return fail("unknown verb " + verb);
    }
  }
  // Text without any events is a valid script and gives an empty list.
  return true;
}

}  // namespace kit
