// replayfile.cpp -- the replay file: its text, its careful reading, the level's kept replays and
// the check that a replay still fits its song
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "kit.h"
#include "play/play.h"
#include "replay/replay.h"
#include "shell/shell.h"

namespace {

// Turns a replay into text lines and back, and looks after the numbered replay files of a level.
// ReplayFileText and ReplayReader are two halves of one format: they take the same lines in the
// same order with the same names, so a change to one needs the same change in the other.
// SaveRecordedReplay completes the global recording with the play's options and result, writes it
// under the next serial and then prunes, using the score line of the older files alone.
// ReplayChartProblem stamps the level file afresh and compares it with what the replay stored.
constexpr const char* kReplayHeader = "kestrune-replay 1";
// This only shapes the text: the reader takes any number of values per line, up to those still
// due.
constexpr int kClockValuesPerLine = 20;
// A press's age beyond this is no play's (the judge looks half a second back at most).
constexpr double kLargestAge = 1e6;
constexpr std::int32_t kLargestMusicRate = 1000000;

//---------------------------------------------------------------- writing

// A folder name on one line: blanks, control bytes and '%' as %XX.
std::string EscapeFolder(const char* folder) {
  // '%' is escaped too, so that a '%' in the file can only open an escape: "My Song" becomes
  // "My%20Song" and "100%" becomes "100%25". Bytes from 0x80 up pass through unchanged.
  std::string out;
  char hex[4] = {};
  for (const char* p = folder; *p != '\0'; ++p) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed, and
    // would count as control bytes.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7f || c == '%') {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

const char* KeyKindWord(std::int8_t kind) {
  if (kind == kReplayPress) return "press";
  if (kind == kReplayRelease) return "release";
  return "held";
}

//---------------------------------------------------------------- reading

std::vector<std::string_view> Words(std::string_view line) {
  // Runs of blanks count as one gap, and an empty line gives no words, so callers check the size
  // before they look at w[0]. The words are views into the line's bytes and last only as long as
  // those do.
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

bool ReadInt(std::string_view s, std::int64_t low, std::int64_t high, std::int64_t* out) {
  // The whole word must be the number: "12x", an empty word, a leading '+' and a value too big for
  // 64 bits all fail, and *out is then left alone.
  std::int64_t v = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (error != std::errc{} || end != s.data() + s.size() || v < low || v > high) return false;
  *out = v;
  return true;
}

template <typename T>
bool ReadNumber(std::string_view s, std::int64_t low, std::int64_t high, T* out) {
  // The range is checked in 64 bits before the cast, so nothing is lost as long as low and high
  // themselves fit in T.
  std::int64_t v = 0;
  if (!ReadInt(s, low, high, &v)) return false;
  *out = static_cast<T>(v);
  return true;
}

bool ReadFlag(std::string_view s, bool* out) {
  if (s != "0" && s != "1") return false;
  *out = s == "1";
  return true;
}

// "name=value": the value when the word has that name.
bool Value(std::string_view word, std::string_view name, std::string_view* value) {
  // The size test comes first so that word[name.size()] exists. For the name "score", "score=120"
  // gives "120", while "scores=120" fails because its sixth character is not '='. "score=" gives
  // an empty value, which the number readers then refuse.
  if (word.size() <= name.size() || word.substr(0, name.size()) != name || word[name.size()] != '=')
    return false;
  *value = word.substr(name.size() + 1);
  return true;
}

// The words of a line that opens with `head` and then holds exactly these names in order.
bool NamedValues(const std::vector<std::string_view>& w, std::string_view head,
                 std::initializer_list<std::string_view> names, std::string_view* values) {
  // `values` needs room for as many entries as there are names; values[i] belongs to the i-th
  // name, counted from 0. A missing, extra or reordered name fails the line.
  if (w.size() != names.size() + 1 || w[0] != head) return false;
  std::size_t i = 1;
  for (std::string_view name : names) {
    if (!Value(w[i], name, &values[i - 1])) return false;
    i++;
  }
  return true;
}

bool UnescapeFolder(std::string_view s, char out[kFolderNameBytes]) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      std::int64_t v = 0;
      // Both digits must be there: "%41" at the end of the word has i + 2 == 2 against a size of 3
      // and passes, "%4" does not.
      if (i + 2 >= s.size()) return false;
      const std::string_view digits = s.substr(i + 1, 2);
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
      // from_chars takes a minus for a signed value, so "%-1" has to be turned away by its first
      // character. A zero byte is refused because it would end the C string early.
      if (error != std::errc{} || end != digits.data() + digits.size() || digits[0] == '-' ||
          digits[0] == '+' || v == 0)
        return false;
      c = static_cast<unsigned char>(v);
      // The loop's own ++i steps over the third character of the escape.
      i += 2;
    } else if (c <= 0x20 || c == 0x7f) {
      return false;
    }
    // One byte stays free for the closing zero; a name that does not fit is refused rather than
    // cut short.
    if (n + 1 >= static_cast<std::size_t>(kFolderNameBytes)) return false;
    out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
  return n > 0;
}

// Reads the file line by line into the replay; each step names what it found wrong.
class ReplayReader {
 public:
  // The reader holds a view of the bytes and a reference to the replay, so both must outlive it.
  ReplayReader(const std::string& bytes, Replay* replay) : rest_(bytes), r_(*replay) {}

  bool Read(std::string* why) {
    const bool ok = ReadAll();
    if (!ok) *why = "line " + std::to_string(lineNumber_) + ": " + what_;
    return ok;
  }

 private:
  // Returns false so that a check can report and leave in one statement. Only the pointer is kept,
  // so the text must be a literal or live as long as the reader.
  bool Fail(const char* what) {
    what_ = what;
    return false;
  }

  // The next line without its end; false at the end of the bytes or a line left open.
  bool NextLine(std::string_view* line) {
    // Counted before the checks, so that a file that ends early is reported at the line that
    // should have come next.
    ++lineNumber_;
    if (rest_.empty()) return Fail("the file ends early");
    const std::size_t end = rest_.find('\n');
    // Every line needs its '\n'. Otherwise a file cut off inside a number could pass with the
    // shorter number.
    if (end == std::string_view::npos) return Fail("the file ends inside a line");
    *line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    return true;
  }

  bool NextWords(std::vector<std::string_view>* w) {
    std::string_view line;
    if (!NextLine(&line)) return false;
    *w = Words(line);
    return true;
  }

  bool ReadAll() {
    std::string_view line;
    if (!NextLine(&line)) return false;
    if (line != kReplayHeader) return Fail("not a replay file of this version");
    // The order is that of the file, and && stops at the first failure, whose text and line number
    // therefore stay. ReadFrames has to come before ReadKeys and ReadClock, which rely on its
    // counts and its end frame.
    return ReadSong() && ReadChart() && ReadOptions() && ReadResult() && ReadFrames() &&
           ReadKeys() && ReadClock() && ReadEnd();
  }

  bool ReadSong() {
    std::string_view line;
    if (!NextLine(&line)) return false;
    // The folder is the whole rest of the line and is not split into words; a raw blank in it is
    // refused by UnescapeFolder.
    if (line.substr(0, 5) != "song " || !UnescapeFolder(line.substr(5), r_.folder))
      return Fail("the song's folder was expected");
    std::vector<std::string_view> w;
    if (!NextWords(&w)) return false;
    std::int32_t level = 0;
    if (w.size() != 2 || w[0] != "level" || !ReadNumber(w[1], 1, kLevelCount, &level))
      return Fail("the level (1 to 4) was expected");
    r_.level = level - 1;
    return true;
  }

  bool ReadChart() {
    std::vector<std::string_view> w;
    if (!NextWords(&w)) return false;
    std::string_view v[5];
    if (!NamedValues(w, "chart", {"fnv1a64", "bytes", "offset", "speed", "music_rate"}, v))
      return Fail("the chart's line was expected");
    std::uint64_t hash = 0;
    auto [end, error] = std::from_chars(v[0].data(), v[0].data() + v[0].size(), hash, 16);
    // from_chars would be content with fewer digits, so the length is checked apart; the writer
    // pads the hash with zeros to 16.
    if (v[0].size() != 16 || error != std::errc{} || end != v[0].data() + v[0].size())
      return Fail("the chart's hash is not 16 hex digits");
    r_.chart.hash = hash;
    if (!ReadNumber(v[1], 0, static_cast<std::int64_t>(kMaxChartFileBytes), &r_.chart.bytes) ||
        !ReadNumber(v[2], INT32_MIN, INT32_MAX, &r_.chart.chartOffset) ||
        !ReadNumber(v[3], INT32_MIN, INT32_MAX, &r_.chart.speed) ||
        !ReadNumber(v[4], 1, kLargestMusicRate, &r_.chart.musicRate))
      return Fail("a chart's value is out of range");
    return true;
  }

  bool ReadOptions() {
    std::vector<std::string_view> w;
    if (!NextWords(&w)) return false;
    std::string_view v[11];
    if (!NamedValues(w, "options",
                     {"audio_offset_ms", "song_offset_ms", "visual_offset_ms", "judge_at",
                      "scroll_ms", "rate", "mirror", "random", "seed", "no_fail", "auto"},
                     v))
      return Fail("the options' line was expected");
    ReplayOptions& o = r_.options;
    // The scroll time is either 0 or within its minimum and maximum, and mirror and random may not
    // both be set. The seed must lie below kRandomSeeds, which SaveRecordedReplay ensures by
    // taking the remainder.
    if (!ReadNumber(v[0], -kMaxOffsetMs, kMaxOffsetMs, &o.audioOffsetMs) ||
        !ReadNumber(v[1], -kMaxOffsetMs, kMaxOffsetMs, &o.songOffsetMs) ||
        !ReadNumber(v[2], -kMaxOffsetMs, kMaxOffsetMs, &o.visualOffsetMs) ||
        (v[3] != "frame" && v[3] != "press") || !ReadNumber(v[4], 0, kMaxScrollMs, &o.scrollMs) ||
        (o.scrollMs != 0 && o.scrollMs < kMinScrollMs) ||
        !ReadNumber(v[5], kMinRatePercent, kMaxRatePercent, &o.ratePercent) ||
        !ReadFlag(v[6], &o.mirror) || !ReadFlag(v[7], &o.random) ||
        !ReadNumber(v[8], 0, kRandomSeeds - 1, &o.randomSeed) || !ReadFlag(v[9], &o.noFail) ||
        !ReadFlag(v[10], &o.autoPlay) || (o.mirror && o.random))
      return Fail("an option's value is out of range");
    o.judgeAtPress = v[3] == "press";
    return true;
  }

  bool ReadResult() {
    std::vector<std::string_view> w;
    if (!NextWords(&w)) return false;
    std::string_view v[4];
    if (!NamedValues(w, "result", {"score", "grades", "miss", "max_combo"}, v))
      return Fail("the result's line was expected");
    ReplayResult& res = r_.result;
    std::string_view grades = v[1];
    for (int g = 0; g < 4; g++) {
      // Cuts one count off the front in each round: "10/5/0/2" gives "10" and leaves "5/0/2". The
      // last round takes all that remains, so a fifth count leaves "2/7" or the like there, which
      // is no number and fails.
      const std::size_t slash = g < 3 ? grades.find('/') : grades.size();
      if (slash == std::string_view::npos ||
          !ReadNumber(grades.substr(0, slash), 0, kMaxNotes, &res.gradeCount[g]))
        return Fail("the grades are not four counts a/b/c/d");
      // In the last round slash + 1 is one more than what is left, and remove_prefix must not be
      // asked for more than the view holds.
      grades.remove_prefix(std::min(grades.size(), slash + 1));
    }
    if (!ReadNumber(v[0], INT32_MIN, INT32_MAX, &res.score) ||
        !ReadNumber(v[2], 0, kMaxNotes, &res.missCount) ||
        !ReadNumber(v[3], 0, kMaxNotes, &res.maxCombo))
      return Fail("a result's value is out of range");
    return true;
  }

  bool ReadFrames() {
    std::vector<std::string_view> w;
    if (!NextWords(&w)) return false;
    std::string_view v[4];
    if (!NamedValues(w, "frames", {"end", "clock_from", "clock_count", "keys"}, v))
      return Fail("the frames' line was expected");
    // The checks run from left to right, so endFrame is already read when it serves as the upper
    // limit of clock_from.
    if (!ReadNumber(v[0], 0, kMaxReplayFrames - 1, &r_.endFrame) ||
        !ReadNumber(v[1], 0, r_.endFrame, &r_.clockFrom) ||
        !ReadNumber(v[2], 1, kMaxReplayFrames, &r_.clockCount) ||
        !ReadNumber(v[3], 0, kMaxReplayKeys, &keys_))
      return Fail("a frame count is out of range");
    // Both end frames have a reading: clock_from=120 and end=7319 need clock_count=7200. As
    // endFrame is below kMaxReplayFrames, this also keeps the count within the clock array.
    if (r_.clockCount != r_.endFrame - r_.clockFrom + 1)
      return Fail("the clock does not reach from its first frame to the end");
    return true;
  }

  bool ReadKeys() {
    // Replays the state of the five buttons while reading: a press or a held needs the button up,
    // a release needs it down, and a held may stand only in frame 0. A button may still be down
    // after the last key.
    bool down[kButtonCount] = {};
    std::int32_t lastFrame[kButtonCount] = {-1, -1, -1, -1, -1};
    std::int32_t frame = 0;
    r_.keyCount = 0;
    for (std::int32_t k = 0; k < keys_; k++) {
      std::vector<std::string_view> w;
      if (!NextWords(&w)) return false;
      ReplayKey key;
      std::int32_t button = 0;
      // The previous key's frame is the lower limit, so frames never go back, while different
      // buttons may change in the same frame.
      if (w.size() < 4 || w[0] != "key" || !ReadNumber(w[1], frame, r_.endFrame, &key.frame) ||
          !ReadNumber(w[2], 1, kButtonCount, &button))
        return Fail("a key was expected, in frame order within the play");
      frame = key.frame;
      const int b = button - 1;
      key.button = static_cast<std::int8_t>(b);
      if (w[3] == "press" && w.size() == 5 && !down[b]) {
        key.kind = kReplayPress;
        // A press always has a fifth word, and "-" there means that it has no age.
        key.hasAge = w[4] != "-";
        if (key.hasAge) {
          auto [end, error] = std::from_chars(w[4].data(), w[4].data() + w[4].size(), key.age);
          // from_chars also reads "inf" and "nan", and a comparison with nan is false, so the size
          // limit alone would let nan through. Negative ages are accepted within the limit.
          if (error != std::errc{} || end != w[4].data() + w[4].size() || !std::isfinite(key.age) ||
              std::fabs(key.age) > kLargestAge)
            return Fail("a press's age is not a number of seconds");
        }
        down[b] = true;
      } else if (w[3] == "release" && w.size() == 4 && down[b]) {
        key.kind = kReplayRelease;
        down[b] = false;
      } else if (w[3] == "held" && w.size() == 4 && !down[b] && key.frame == 0) {
        key.kind = kReplayHeldIn;
        down[b] = true;
      } else {
        return Fail("a key does not follow from the button's state");
      }
      // lastFrame starts at -1 so that a first change in frame 0 passes. "key 0 1 held" followed
      // by "key 0 1 release" fails here, while a release in frame 1 is fine.
      if (lastFrame[b] == key.frame) return Fail("a button changes twice in one frame");
      lastFrame[b] = key.frame;
      r_.keys[r_.keyCount++] = key;
    }
    return true;
  }

  bool ReadClock() {
    std::int32_t read = 0;
    std::int64_t value = 0;
    while (read < r_.clockCount) {
      std::vector<std::string_view> w;
      if (!NextWords(&w)) return false;
      // A line with more values than are still due is refused before any is stored, which keeps
      // the writes inside the clock array.
      if (w.size() < 2 || w[0] != "clock" ||
          static_cast<std::int64_t>(w.size() - 1) > r_.clockCount - read)
        return Fail("the clock's line was expected");
      for (std::size_t i = 1; i < w.size(); i++) {
        std::int64_t step = 0;
        if (!ReadInt(w[i], -static_cast<std::int64_t>(INT32_MAX) - 1, INT32_MAX, &step))
          return Fail("a clock's value is not a whole number");
        // The first value is a position and the later ones are steps from the one before: "clock 0
        // 735 735 736" gives 0, 735, 1470 and 2206. Steps may be negative. The sum is kept in 64
        // bits, so it cannot overflow before the range check below.
        value = read == 0 ? step : value + step;
        if (value < -1 || value > INT32_MAX) return Fail("the clock leaves the music");
        r_.clock[read++] = static_cast<std::int32_t>(value);
      }
    }
    return true;
  }

  bool ReadEnd() {
    std::string_view line;
    if (!NextLine(&line)) return false;
    if (line != "end") return Fail("the end was expected");
    // Nothing may follow the end line, not even an empty line.
    if (!rest_.empty()) return Fail("more follows the end");
    return true;
  }

  std::string_view rest_;
  Replay& r_;
  int lineNumber_ = 0;
  const char* what_ = "";
  // The number of keys the frames line announced; keyCount in the replay counts those read so far.
  std::int32_t keys_ = 0;
};

}  // namespace

std::uint64_t Fnv1a64(const char* bytes, std::size_t size, std::uint64_t hash) {
  // The result feeds the next call, so hashing "a" and then "b" from that hash equals hashing "ab"
  // at once. The cast to unsigned char matters: a negative char would be sign-extended and change
  // the upper bits as well.
  for (std::size_t i = 0; i < size; i++) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

bool StampLevelFile(const char* path, std::uint64_t* hash, std::int64_t* bytes) {
  std::uint64_t h = kFnvStart;
  std::int64_t size = 0;
  // The hash runs on from piece to piece, so the size of the pieces has no effect on it. Both
  // outputs are written even when the reading fails, so callers must look at the returned value
  // first.
  const bool opened =
      kit::ReadFilePieces(path, kMaxChartFileBytes, [&](const char* piece, std::size_t n) {
        h = Fnv1a64(piece, n, h);
        size += static_cast<std::int64_t>(n);
        return true;
      });
  *hash = h;
  *bytes = size;
  return opened;
}

std::string ReplayFileText(const Replay& r) {
  std::string text = std::string(kReplayHeader) + "\n";
  // The folder goes straight into the text and not through `line`, since escaping can make a name
  // three times as long.
  text += "song " + EscapeFolder(r.folder) + "\n";
  char line[320];
  const ReplayOptions& o = r.options;
  const ReplayResult& res = r.result;
  std::snprintf(line, sizeof line,
                "level %d\nchart fnv1a64=%016llx bytes=%lld offset=%d speed=%d music_rate=%d\n",
                r.level + 1, static_cast<unsigned long long>(r.chart.hash),
                static_cast<long long>(r.chart.bytes), r.chart.chartOffset, r.chart.speed,
                r.chart.musicRate);
  text += line;
  std::snprintf(line, sizeof line,
                "options audio_offset_ms=%d song_offset_ms=%d visual_offset_ms=%d judge_at=%s "
                "scroll_ms=%d rate=%d mirror=%d random=%d seed=%u no_fail=%d auto=%d\n",
                o.audioOffsetMs, o.songOffsetMs, o.visualOffsetMs,
                o.judgeAtPress ? "press" : "frame", o.scrollMs, o.ratePercent, o.mirror ? 1 : 0,
                o.random ? 1 : 0, o.randomSeed, o.noFail ? 1 : 0, o.autoPlay ? 1 : 0);
  text += line;
  std::snprintf(line, sizeof line,
                "result score=%d grades=%d/%d/%d/%d miss=%d max_combo=%d\n"
                "frames end=%d clock_from=%d clock_count=%d keys=%d\n",
                res.score, res.gradeCount[0], res.gradeCount[1], res.gradeCount[2],
                res.gradeCount[3], res.missCount, res.maxCombo, r.endFrame, r.clockFrom,
                r.clockCount, r.keyCount);
  text += line;
  for (int k = 0; k < r.keyCount; k++) {
    const ReplayKey& key = r.keys[k];
    if (key.kind == kReplayPress && key.hasAge) {
      // 17 significant digits bring back exactly the same double when read, so the age judged in
      // the watched play is the recorded one.
      std::snprintf(line, sizeof line, "key %d %d press %.17g\n", key.frame, key.button + 1,
                    key.age);
    } else {
      std::snprintf(line, sizeof line, "key %d %d %s%s\n", key.frame, key.button + 1,
                    KeyKindWord(key.kind), key.kind == kReplayPress ? " -" : "");
    }
    text += line;
  }
  // Stored as steps, which are mostly much shorter than positions deep into the music. The
  // subtraction is done in 64 bits because the difference of two 32-bit values may not fit in 32.
  for (int i = 0; i < r.clockCount; i++) {
    const std::int64_t v = i == 0 ? r.clock[0] : std::int64_t{r.clock[i]} - r.clock[i - 1];
    // Value 0 opens the first line, and values 20, 40 and so on end the line before and open a new
    // one: 45 values make lines of 20, 20 and 5.
    text += i % kClockValuesPerLine == 0 ? (i == 0 ? "clock " : "\nclock ") : " ";
    text += std::to_string(v);
  }
  // Ends the last clock line; with no values no line was opened, and a bare '\n' would add an
  // empty one.
  if (r.clockCount > 0) text += "\n";
  text += "end\n";
  return text;
}

bool ParseReplay(const std::string& bytes, Replay* replay, std::string* why) {
  if (bytes.size() > kMaxReplayFileBytes) {
    *why = "longer than " + std::to_string(kMaxReplayFileBytes >> 20) + " MB";
    replay->keyCount = replay->clockCount = 0;
    return false;
  }
  ReplayReader reader(bytes, replay);
  if (reader.Read(why)) return true;
  // With both counts at 0 nothing in the large arrays counts as filled, so they need no clearing.
  // Even after a good read, entries beyond the counts may be left from an earlier replay.
  replay->keyCount = replay->clockCount = 0;
  replay->folder[0] = '\0';
  return false;
}

std::string ReplayChartProblem(const Replay& r, const SongEntry& song) {
  char path[kSongPathBytes] = {};
  std::snprintf(path, sizeof path, "Musics\\%s\\level%d.txt", song.folder, r.level + 1);
  std::uint64_t hash = 0;
  std::int64_t bytes = 0;
  if (!StampLevelFile(path, &hash, &bytes)) return "the level file cannot be read";
  if (hash != r.chart.hash || bytes != r.chart.bytes)
    return "the chart has changed since this replay was made";
  // The mask keeps the index within 0 to 3.
  if (song.chartOffset != r.chart.chartOffset || song.speed[r.level & 3] != r.chart.speed)
    return "the song's offset or speed has changed since this replay was made";
  kit::SoundFileFacts facts;
  std::string problem;
  std::snprintf(path, sizeof path, "Musics\\%s\\music.ogg", song.folder);
  // The music is looked for in the song's folder first and then in its "music" subfolder. Its rate
  // is what gives the replay's clock, counted in sample frames, its meaning in seconds.
  if (!kit::ReadSoundFileFacts(kit::ResolvePath(path).c_str(), &facts, &problem)) {
    std::snprintf(path, sizeof path, "Musics\\%s\\music\\music.ogg", song.folder);
    if (!kit::ReadSoundFileFacts(kit::ResolvePath(path).c_str(), &facts, &problem))
      return "the music cannot be read";
  }
  if (facts.rate != r.chart.musicRate) return "the music has changed since this replay was made";
  return "";
}

std::vector<ReplayFileName> ListReplayFiles(const SongEntry& song, int level) {
  char folder[kSongPathBytes] = {};
  std::snprintf(folder, sizeof folder, "Musics\\%s", song.folder);
  char prefix[16] = {};
  std::snprintf(prefix, sizeof prefix, "replay%d-", (level & 3) + 1);
  const std::string_view start(prefix);
  std::vector<ReplayFileName> found;
  for (const kit::DirEntry& e : kit::ListFolder(kit::ResolvePath(folder).c_str())) {
    const std::string_view name(e.name);
    // "replayN-" six digits ".txt"
    if (e.isDir || name.size() != start.size() + 10 || name.substr(0, start.size()) != start ||
        name.substr(name.size() - 4) != ".txt")
      continue;
    std::int32_t serial = 0;
    // For level 1 (the second), "replay2-000037.txt" gives 37. The lower limit of 1 drops "000000"
    // and any number with a minus.
    if (!ReadNumber(name.substr(start.size(), 6), 1, kLargestReplaySerial, &serial)) continue;
    found.push_back(ReplayFileName{e.name, serial});
  }
  // SaveRecordedReplay relies on this order: it takes the last entry as the highest serial.
  std::sort(found.begin(), found.end(),
            [](const ReplayFileName& a, const ReplayFileName& b) { return a.serial < b.serial; });
  return found;
}

std::string ReplayPath(const SongEntry& song, const std::string& name) {
  return std::string("Musics\\") + song.folder + "\\" + name;
}

std::vector<std::int32_t> ReplaysToPrune(const std::vector<ReplayScore>& replays) {
  std::vector<ReplayScore> byScore = replays;
  std::stable_sort(byScore.begin(), byScore.end(), [](const ReplayScore& a, const ReplayScore& b) {
    return a.score != b.score ? a.score > b.score : a.serial < b.serial;
  });
  std::vector<ReplayScore> bySerial = replays;
  std::sort(bySerial.begin(), bySerial.end(),
            [](const ReplayScore& a, const ReplayScore& b) { return a.serial > b.serial; });
  // What stays is the union of both groups, 30 at most and fewer when they overlap. With serials 1
  // to 31 and equal scores, the best are 1 to 10 and the last are 12 to 31, so only 11 goes. With
  // scores that rise with the serial, the best lie among the last, and 1 to 11 go.
  std::vector<std::int32_t> kept;
  for (std::size_t i = 0; i < byScore.size() && i < kKeptBestReplays; i++)
    kept.push_back(byScore[i].serial);
  for (std::size_t i = 0; i < bySerial.size() && i < kKeptLastReplays; i++)
    kept.push_back(bySerial[i].serial);
  std::vector<std::int32_t> prune;
  for (const ReplayScore& r : replays) {
    if (std::find(kept.begin(), kept.end(), r.serial) == kept.end()) prune.push_back(r.serial);
  }
  std::sort(prune.begin(), prune.end());
  return prune;
}

namespace {

// The score on a replay's result line among its first lines; false when the head is not a
// replay's (a damaged file is never pruned).
bool ReadReplayScore(const std::string& head, std::int32_t* score) {
  std::string_view rest(head);
  if (rest.substr(0, std::string_view(kReplayHeader).size() + 1) !=
      std::string(kReplayHeader) + "\n")
    return false;
  // The writer puts the result on the sixth line, so eight lines are enough. A head that breaks
  // off inside a line before it gives false.
  for (int line = 0; line < 8 && !rest.empty(); line++) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;
    const std::vector<std::string_view> w = Words(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    std::string_view v;
    if (w.size() >= 2 && w[0] == "result" && Value(w[1], "score", &v))
      return ReadNumber(v, INT32_MIN, INT32_MAX, score);
  }
  return false;
}

// The head of a replay file long enough for its first lines (a song folder takes up to 765).
constexpr std::size_t kReplayHeadBytes = 2048;

}  // namespace

void SaveRecordedReplay(const SongEntry& song, int level) {
  ReplayRecording& rec = replayRecording;
  if (!rec.on) return;
  // Cleared before anything can fail, so a second call cannot save the same play again.
  rec.on = false;
  if (rec.lost || !rec.ended) {
    std::fprintf(stderr,
                 "kestrune: this play is not kept as a replay (longer than 32 minutes, more "
                 "than %d presses and releases, or its level file could not be read)\n",
                 kMaxReplayKeys);
    return;
  }
  Replay& r = rec.replay;
  // The options and the result are read from the globals only now, so this must run before a new
  // play or a changed setting replaces them.
  r.options = ReplayOptions{.audioOffsetMs = Options.audioOffsetMs,
                            .songOffsetMs = playOptions.songOffsetMs,
                            .visualOffsetMs = Options.visualOffsetMs,
                            .judgeAtPress = Options.judgeAtPress,
                            .scrollMs = Options.scrollMs,
                            .ratePercent = playOptions.ratePercent,
                            .mirror = playOptions.mirror,
                            .random = playOptions.random,
                            .randomSeed = playOptions.randomSeed % kRandomSeeds,
                            .noFail = playOptions.noFail,
                            .autoPlay = playOptions.autoPlay};
  r.result.score = playResult.score;
  for (int g = 0; g < 4; g++) r.result.gradeCount[g] = playResult.gradeCount[g];
  r.result.missCount = playResult.missCount;
  r.result.maxCombo = playResult.maxCombo;

  const std::vector<ReplayFileName> files = ListReplayFiles(song, level);
  // One above the highest serial; gaps left by pruning are not filled, so after 3 and 7 comes 8
  // and serials keep the order of the plays.
  const std::int32_t serial = files.empty() ? 1 : files.back().serial + 1;
  if (serial > kLargestReplaySerial) {
    std::fprintf(stderr, "kestrune: level %d of %s holds its last replay number; not kept\n",
                 level + 1, song.folder);
    return;
  }
  char name[32] = {};
  std::snprintf(name, sizeof name, "replay%d-%06d.txt", (level & 3) + 1, serial);
  // Leaves before the pruning when the write fails, so no older replay is removed for one that was
  // not kept.
  if (!SaveFile(ReplayPath(song, name).c_str(), ReplayFileText(r), "the replay of the play"))
    return;
  // The list of files was made before the write, so the new replay is added by hand. Having the
  // highest serial, it is always among the last and never pruned.
  std::vector<ReplayScore> scores{{serial, r.result.score}};
  for (const ReplayFileName& f : files) {
    std::string head;
    std::int32_t score = 0;
    // A file whose score cannot be read is left out, so it neither takes one of the kept places
    // nor gets removed.
    if (kit::ReadFileHead(ReplayPath(song, f.name).c_str(), kReplayHeadBytes, &head) &&
        ReadReplayScore(head, &score))
      scores.push_back({f.serial, score});
  }
  for (std::int32_t gone : ReplaysToPrune(scores)) {
    for (const ReplayFileName& f : files) {
      if (f.serial == gone) kit::RemoveFile(ReplayPath(song, f.name).c_str());
    }
  }
}
