// songs.cpp -- composes the demo songs, renders their music and preview, and charts them from their
// own notes
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "assetgen.h"
#include "chart.h"

namespace assetgen {

namespace {

// Every song starts its first downbeat one second (100 ticks) into the music.
constexpr double kLeadIn = 1.0;
// Charts shift their notes by this and the music shifts by kLeadIn. The two must stay equal at 100
// ticks a second, or every charted note lands off its sound.
constexpr int kLeadInTicks = 100;
constexpr int kSixteenthsPerBar = 16;
// Levels run from 1 to kLevels in MakeChart and in the file names, while the SongPlan arrays are
// indexed from 0.
constexpr int kLevels = 4;

// Verse and Chorus are the eight-bar sections with melody, bass and full drums. The other three
// last four bars and carry no melody, and charting treats them differently as well.
enum class SectionKind { Intro, Verse, Chorus, Break, Outro };

// The tables below fill this struct by position, so inserting or reordering a field means changing
// every table.
struct SongPlan {
  const char* folder;
  const char* title;     // UTF-8; written in Shift-JIS
  const char* composer;  // UTF-8; written in Shift-JIS
  int bpm;
  int tonic;  // MIDI pitch of scale degree 0 of the melody
  // Besides choosing the scale, this changes the arrangement: minor songs keep the arpeggio in
  // their verses and take a different kick pattern there.
  bool minor;
  std::vector<SectionKind> sections;
  // One scale degree per bar. Intro, Break and Outro read these chords too, so a change here is
  // heard outside the verses.
  int verseChords[8];
  int chorusChords[8];
  // One string per bar, made of degree.length tokens with lengths in sixteenths and r for a rest.
  // Each bar restarts at its own downbeat, so lengths that add up to more than 16 would overlap
  // the next bar.
  const char* verseMelody[8];
  const char* chorusMelody[8];
  Voice verseLead;
  Voice chorusLead;
  bool drivingBass;  // eighth-note bass everywhere instead of a syncopated pattern
  // A 0 means the level has no chart: MakeSong skips its file, although Setting.txt still lists
  // the level with its zeros.
  int stars[kLevels];
  int speed[kLevels];
  int clearRate[kLevels];
  uint32_t accent;
};

// Position matters: the first entry also supplies the editor's demo files, and the index goes into
// the Ogg serial numbers.
const SongPlan kSongs[] = {
    {"StarlitPath",
     "Starlit Path",
     "Kestrune Sound Team",
     100,
     62,
     false,
     {SectionKind::Intro, SectionKind::Verse, SectionKind::Chorus, SectionKind::Verse,
      SectionKind::Chorus, SectionKind::Outro},
     {0, 4, 5, 3, 0, 4, 5, 3},
     {3, 4, 2, 5, 3, 4, 0, 0},
     {"4.4 2.2 4.2 7.6 4.2", "6.4 8.2 6.2 4.8", "5.6 4.2 2.4 4.4", "3.8 r.4 2.2 3.2",
      "4.4 2.2 4.2 9.6 7.2", "8.4 6.2 4.2 6.4 4.4", "5.4 7.4 9.4 7.4", "7.12 r.4"},
     {"7.2 7.2 7.2 8.2 9.4 7.4", "8.6 6.2 4.8", "6.2 6.2 6.2 7.2 8.4 6.4", "5.12 r.4",
      "7.2 7.2 7.2 8.2 9.4 10.4", "11.6 9.2 8.8", "7.4 9.4 11.4 9.4", "7.12 r.4"},
     Voice::Bell,
     Voice::Bell,
     false,
     {1, 3, 5, 7},
     {90, 100, 110, 120},
     {6000, 6500, 7000, 7500},
     0x7FB8FF},
    {"YozoraCanon",
     "夜空のカノン",
     "星野ひびき",
     125,
     60,
     false,
     {SectionKind::Intro, SectionKind::Verse, SectionKind::Chorus, SectionKind::Verse,
      SectionKind::Chorus, SectionKind::Chorus, SectionKind::Outro},
     {0, 4, 5, 2, 3, 0, 3, 4},
     {0, 4, 5, 2, 3, 0, 3, 4},
     {"4.2 4.2 2.2 4.2 7.4 4.4", "6.2 6.2 4.2 6.2 8.4 6.4", "5.2 5.2 4.2 5.2 7.4 9.4", "6.8 4.8",
      "3.2 3.2 2.2 3.2 5.4 3.4", "2.2 2.2 0.2 2.2 4.4 2.4", "3.4 5.4 7.4 5.4", "6.8 4.4 r.4"},
     {"9.6 8.2 7.4 4.4", "8.6 6.2 4.8", "7.6 5.2 4.2 5.2 7.4", "6.12 r.4", "5.4 7.4 10.4 9.4",
      "9.6 7.2 4.8", "5.2 7.2 9.2 10.2 12.4 10.4", "11.8 r.8"},
     Voice::Bell,
     Voice::Lead,
     true,
     {2, 4, 6, 8},
     {100, 110, 120, 135},
     {6000, 6500, 7000, 7500},
     0xF2C14E},
    {"CometRunner",
     "Comet Runner",
     "K. Arclight",
     150,
     64,
     true,
     {SectionKind::Intro, SectionKind::Verse, SectionKind::Chorus, SectionKind::Break,
      SectionKind::Verse, SectionKind::Chorus, SectionKind::Chorus, SectionKind::Outro},
     {0, 5, 2, 6, 0, 5, 2, 6},
     {5, 6, 0, 0, 5, 6, 2, 2},
     {"4.2 4.2 7.2 4.2 3.2 4.2 2.4", "5.2 5.2 7.2 5.2 4.2 2.2 0.4", "2.2 2.2 4.2 6.2 9.4 6.4",
      "8.8 6.4 r.4", "4.2 4.2 7.2 4.2 3.2 4.2 2.4", "5.2 5.2 7.2 9.2 11.4 9.4", "9.4 8.4 6.4 8.4",
      "6.12 r.4"},
     {"7.8 9.8", "8.8 6.8", "7.4 4.4 7.4 9.4", "11.12 r.4", "12.8 11.4 9.4", "10.8 8.4 6.4",
      "9.4 11.4 13.4 11.4", "9.12 r.4"},
     Voice::Lead,
     Voice::Lead,
     true,
     {2, 4, 7, 0},
     {110, 120, 135, 0},
     {6000, 6500, 7000, 0},
     0xFF7FA8},
};

// The title and result themes: one chorus each, rendered as seamless loops.
const SongPlan kTitleTheme = {"",
                              "",
                              "",
                              96,
                              67,
                              false,
                              {SectionKind::Verse},
                              {0, 5, 3, 4, 2, 5, 1, 4},
                              {0, 5, 3, 4, 2, 5, 1, 4},
                              {"4.6 2.2 4.8", "5.4 4.4 2.8", "3.6 5.2 7.8", "6.12 r.4",
                               "4.6 2.2 4.8", "5.4 7.4 9.8", "8.6 7.2 5.8", "4.12 r.4"},
                              {},
                              Voice::Bell,
                              Voice::Bell,
                              false,
                              {},
                              {},
                              {},
                              0};
// Only the chorus melody is filled in. The verse entries are null pointers that ParseMelody cannot
// read, so this plan must be arranged with Chorus sections only. The title theme is the mirror
// case and needs Verse.
const SongPlan kResultTheme = {"",
                               "",
                               "",
                               120,
                               60,
                               false,
                               {SectionKind::Chorus},
                               {0, 3, 4, 0, 0, 3, 4, 0},
                               {3, 4, 2, 5, 1, 4, 0, 0},
                               {},
                               {"5.4 4.4 3.4 4.4", "6.8 4.8", "4.4 2.4 4.4 6.4", "5.12 r.4",
                                "3.4 5.4 8.4 7.4", "6.8 8.8", "9.6 7.2 4.8", "7.12 r.4"},
                               Voice::Bell,
                               Voice::Bell,
                               false,
                               {},
                               {},
                               {},
                               0};

// Eight bars match the eight entries of the chord and melody arrays, so a verse or chorus walks
// through them exactly once.
int SectionBars(SectionKind kind) {
  return (kind == SectionKind::Intro || kind == SectionKind::Break || kind == SectionKind::Outro)
             ? 4
             : 8;
}

// Degrees may lie outside 0 to 6. In major, degree 9 is octave 1, step 2, giving tonic + 16;
// degree -3 is octave -1, step 4, giving tonic - 5.
int DegreePitch(int degree, int tonic, bool minor) {
  static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
  static const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
  // Plain integer division would round -3 / 7 to 0 and leave a negative step, which would index
  // before the scale table. This form rounds down instead, so step stays within 0 to 6.
  int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  int step = degree - octave * 7;
  return tonic + 12 * octave + (minor ? kMinor : kMajor)[step];
}

// A melody note of the score, kept in the score's own units for charting.
struct LeadNote {
  int sixteenth;  // from the first downbeat
  int length;     // sixteenths
  int degree;
  // MakeChart thins verse notes more than chorus notes on the two easiest levels.
  bool chorus;
};

// An accompaniment event that MakeChart may turn into a tap. Kind 2 is recorded in every bar, even
// when the chord repeats, and is the only kind whose degree is read; drums store 0.
struct Hit {
  int sixteenth;
  int kind;  // 0 kick, 1 snare, 2 bar start with a chord change
  int degree;
};

// Render reads only the events and the total, MakeChart only the other lists. Both count
// sixteenths from the first downbeat and add the lead-in themselves, which keeps chart and music
// aligned.
struct Arrangement {
  std::vector<std::pair<Voice, NoteEvent>> events;  // times in sixteenths until rendered
  std::vector<LeadNote> lead;
  std::vector<Hit> hits;
  // Filled in ascending order, which MakeChart relies on when it looks up the section of a hit.
  std::vector<std::pair<int, SectionKind>> barKinds;  // bar start in sixteenths
  int totalSixteenths = 0;
};

// "7.6" becomes {7, 6} and "r.4" becomes {999, 4}. Each token needs its dot: without one, npos + 1
// wraps to 0 and "5" would read as degree 5 with length 5.
std::vector<std::pair<int, int>> ParseMelody(const char* text) {
  std::vector<std::pair<int, int>> notes;  // degree (or 999 for a rest), length
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    size_t dot = token.find('.');
    int length = std::atoi(token.c_str() + dot + 1);
    int degree = token[0] == 'r' ? 999 : std::atoi(token.substr(0, dot).c_str());
    notes.push_back({degree, length});
  }
  return notes;
}

// Start and length go into the NoteEvent in sixteenths; Render converts a copy to seconds before
// the note is synthesised.
void Add(Arrangement& a, Voice voice, double sixteenth, double length, int pitch, float velocity,
         float pan = 0) {
  NoteEvent e;
  e.start = sixteenth;
  e.length = length;
  e.pitch = pitch;
  e.velocity = velocity;
  e.pan = pan;
  a.events.push_back({voice, e});
}

// Lays out the whole song (or a list of sections) as note events, bar by bar.
Arrangement Arrange(const SongPlan& song, const std::vector<SectionKind>& sections,
                    bool finalCrash) {
  Arrangement a;
  int at = 0;
  // Counted within one call, so the preview, which arranges a single chorus, does not get the bell
  // doubling.
  int chorusCount = 0;
  for (size_t s = 0; s < sections.size(); s++) {
    SectionKind kind = sections[s];
    bool chorus = kind == SectionKind::Chorus;
    if (chorus) chorusCount++;
    const int* chords = chorus ? song.chorusChords : song.verseChords;
    const char* const* melody = chorus ? song.chorusMelody : song.verseMelody;
    int bars = SectionBars(kind);
    for (int bar = 0; bar < bars; bar++) {
      int start = at + bar * kSixteenthsPerBar;
      a.barKinds.push_back({start, kind});
      int chord = chords[bar % 8];
      // The outro plays the first two verse chords, then rests on the tonic chord for its last two
      // bars.
      if (kind == SectionKind::Outro) chord = bar < 2 ? chords[bar] : 0;
      bool full = kind == SectionKind::Verse || kind == SectionKind::Chorus;
      // pad: a close triad around the tonic an octave down
      int padRoot = chord >= 4 ? chord - 7 : chord;
      // Steps of two degrees stack thirds. With tonic 60 in major, chord 5 gives padRoot -2 and
      // degrees -2, 0 and 2, which are pitches 45, 48 and 52.
      for (int k = 0; k < 3; k++) {
        int pitch = DegreePitch(padRoot + 2 * k, song.tonic - 12, song.minor);
        float pan = k == 0 ? -0.3f : (k == 1 ? 0.3f : 0.f);
        // The last pad rings for a bar and a half, past totalSixteenths; the spare seconds in
        // Render's buffer leave room for it.
        double len = kind == SectionKind::Outro && bar == bars - 1 ? 24 : 16;
        Add(a, Voice::Pad, start, len, pitch, 0.55f, pan);
      }
      a.hits.push_back({start, 2, chord});
      // pluck arpeggio in eighths, rising then falling through the chord
      static const int kArp[8] = {0, 2, 4, 7, 9, 7, 4, 2};
      // Major verses leave the arpeggio out; every other section has it, apart from the outro's
      // last bar.
      bool arp = kind != SectionKind::Verse || song.minor;
      if (arp && !(kind == SectionKind::Outro && bar == bars - 1)) {
        for (int e = 0; e < 8; e++) {
          int pitch = DegreePitch(padRoot + kArp[e], song.tonic - 12, song.minor);
          Add(a, Voice::Pluck, start + e * 2, 1.6, pitch,
              kind == SectionKind::Chorus ? 0.28f : 0.38f, e % 2 ? 0.45f : -0.45f);
        }
      }
      // bass
      int bassPitch = DegreePitch(chord >= 5 ? chord - 7 : chord, song.tonic - 24, song.minor);
      // The intro has no bass at all, and the outro gets one long note from its first bar.
      if (full || kind == SectionKind::Break) {
        if (song.drivingBass || chorus) {
          // Eighth notes on the root; in a chorus the fourth and eighth of them jump up an octave.
          for (int e = 0; e < 8; e++)
            Add(a, Voice::Bass, start + e * 2, 1.7, bassPitch + (e % 4 == 3 && chorus ? 12 : 0),
                e % 2 ? 0.6f : 0.8f);
        } else {
          // Pairs of start and length in sixteenths. Taking 0.3 off each length leaves a short gap
          // before the next note, as between the notes at 6 and 8.
          static const int kPattern[4][2] = {{0, 3}, {6, 2}, {8, 4}, {12, 3}};
          for (const auto& p : kPattern)
            Add(a, Voice::Bass, start + p[0], p[1] - 0.3, bassPitch, 0.8f);
        }
      } else if (kind == SectionKind::Outro && bar == 0) {
        Add(a, Voice::Bass, start, 30, bassPitch, 0.8f);
      }
      // drums
      bool lastBar = bar == bars - 1;
      if (full) {
        for (int beat = 0; beat < 4; beat++) {
          // Choruses kick on all four beats and verses on beats 0 and 2, with beat 3 added in
          // minor songs.
          bool kick = chorus || beat % 2 == 0 || (song.minor && beat == 3);
          if (kick) {
            Add(a, Voice::Kick, start + beat * 4, 1, 36, 0.95f);
            a.hits.push_back({start + beat * 4, 0, 0});
          }
          if (beat % 2 == 1) {
            Add(a, chorus ? Voice::Clap : Voice::Snare, start + beat * 4, 1, 38, 0.7f);
            // The snare layered under the clap is sound only. One hit is recorded for the pair, so
            // the chart does not see the beat twice.
            if (chorus) Add(a, Voice::Snare, start + beat * 4, 1, 38, 0.45f);
            a.hits.push_back({start + beat * 4, 1, 0});
          }
        }
        // Major verses gain a kick at sixteenth 10, halfway between beats 2 and 3.
        if (!chorus && !song.minor) {
          Add(a, Voice::Kick, start + 10, 1, 36, 0.7f);
          a.hits.push_back({start + 10, 0, 0});
        }
        // Sixteenth-note hats occur only in choruses at 100 BPM or slower; all other cases come
        // out as eighths.
        int hatStep = song.bpm >= 150 && chorus ? 2 : (song.bpm <= 100 && chorus ? 1 : 2);
        for (int h = 0; h < 16; h += hatStep) {
          bool open = chorus && h % 4 == 2;
          Add(a, open ? Voice::HatOpen : Voice::HatClosed, start + h, 1, 80,
              h % 4 == 0 ? 0.55f : 0.38f, 0.25f);
        }
        if (lastBar && !chorus) {
          // a snare fill into the next section
          for (int f = 12; f < 16; f++)
            Add(a, Voice::Snare, start + f, 1, 38, 0.35f + 0.08f * (f - 12));
        }
      } else if (kind == SectionKind::Intro || kind == SectionKind::Break) {
        // Hats enter in the third bar. The last bar adds four snares of rising strength, recorded
        // as hits and so open to charting, unlike the verse fill above.
        if (bar >= 2)
          for (int h = 0; h < 16; h += 2) Add(a, Voice::HatClosed, start + h, 1, 80, 0.3f, 0.25f);
        if (bar == bars - 1) {
          for (int f = 8; f < 16; f += 2) {
            Add(a, Voice::Snare, start + f, 1, 38, 0.3f + 0.05f * f / 2);
            a.hits.push_back({start + f, 1, 0});
          }
        }
        if (kind == SectionKind::Break) {
          Add(a, Voice::Kick, start, 1, 36, 0.9f);
          a.hits.push_back({start, 0, 0});
        }
      } else if (kind == SectionKind::Outro && bar == 0) {
        Add(a, Voice::Kick, start, 1, 36, 0.95f);
        a.hits.push_back({start, 0, 0});
      }
      // Each verse and chorus opens with a crash, but an outro has one only when finalCrash is
      // set.
      if (bar == 0 && (full || (kind == SectionKind::Outro && finalCrash)))
        Add(a, Voice::Crash, start, 1, 49, 0.5f);
      // melody
      if (full) {
        int pos = start;
        for (auto [degree, length] : ParseMelody(melody[bar % 8])) {
          // A rest adds no note but still moves pos forward, so the notes after it keep their
          // place in the bar.
          if (degree != 999) {
            int pitch = DegreePitch(degree, song.tonic, song.minor);
            Voice voice = chorus ? song.chorusLead : song.verseLead;
            Add(a, voice, pos, length - 0.25, pitch, 0.8f, -0.1f);
            // the second and later choruses gain a bell an octave up
            if (chorus && chorusCount >= 2)
              Add(a, Voice::Bell, pos, length - 0.25, pitch + 12, 0.3f, 0.35f);
            // Stored once per melody note at its full length, without the shortening used for the
            // sound and without the bell doubling.
            a.lead.push_back({pos, length, degree, chorus});
          }
          pos += length;
        }
      }
    }
    at += bars * kSixteenthsPerBar;
  }
  a.totalSixteenths = at;
  return a;
}

// Renders an arrangement to a stereo track; `loop` folds the tails back onto the start.
Track Render(const SongPlan& song, const Arrangement& a, double leadIn, bool loop) {
  // A beat lasts 60 / bpm seconds and holds four sixteenths, so at 100 BPM one sixteenth is 0.15
  // s.
  double sixteenth = 15.0 / song.bpm;
  double body = a.totalSixteenths * sixteenth;
  // The four spare seconds hold note tails and reverb beyond the last bar; RenderNote drops
  // whatever passes the end of the buffer.
  size_t frames = static_cast<size_t>((leadIn + body + 4.0) * kRate);
  Track dry(frames), send(frames);
  // Each event takes the next seed, so repeated drum hits differ in their noise. Inserting an
  // event shifts the seeds of all events after it.
  uint32_t seed = 1;
  for (const auto& [voice, e] : a.events) {
    NoteEvent n = e;
    n.start = leadIn + e.start * sixteenth;
    n.length = e.length * sixteenth;
    RenderNote(dry, send, voice, n, seed++);
  }
  // Reverb must be added before the fold or the trim, so that its tail is wrapped into the loop or
  // kept in the ending.
  ApplyReverb(dry, send, 0.75, 0.35);
  if (loop) {
    // The fold point is counted from frame 0 and ignores leadIn, so loops have to be rendered with
    // a lead-in of 0, as the callers here do.
    FoldLoop(dry, static_cast<size_t>(std::llround(body * kRate)));
  } else {
    // cut after the last sound has died away
    size_t end = frames;
    while (end > 0 && std::fabs(dry.left[end - 1]) < 1e-4f && std::fabs(dry.right[end - 1]) < 1e-4f)
      end--;
    // A quarter second is kept past the last audible frame. The half-second fade therefore covers
    // that stretch and the final quarter second of sound.
    end = std::min(frames, end + kRate / 4);
    dry.left.resize(end);
    dry.right.resize(end);
    FadeOut(dry, 0.5);
  }
  // SoftClip leaves the peak at about 1, so Normalise has to come last to set the final level.
  SoftClip(dry, 1.5);
  Normalise(dry, 0.8);
  return dry;
}

//---------------------------------------------------------------- charts

struct ChartNote {
  int time = 0;
  // Lane 0 is a bar line; lanes 1 to 5 hold notes to play.
  int lane = 0;
  // In ticks, like time; 0 is a tap and anything longer is a hold.
  int length = 0;
};

// Notes are kept once placed, so the order of the Place calls is their priority: whatever comes
// later must fit around them.
struct LaneBook {
  std::vector<ChartNote> notes;
  // Lanes are free when no note of theirs lies within `gap` ticks of [time, time + length].
  bool Free(int lane, int time, int length, int gap) const {
    for (const ChartNote& n : notes) {
      if (n.lane != lane) continue;
      // Both ends are inclusive. With a gap of 14, a tap at 100 blocks its lane from 86 to 114,
      // and 115 is the first free tick after it.
      int a0 = n.time - gap, a1 = n.time + n.length + gap;
      if (time + length >= a0 && time <= a1) return false;
    }
    return true;
  }
  // Counts only notes that start on this very tick. A hold still running from earlier does not use
  // up the chord limit.
  int AtTime(int time) const {
    int count = 0;
    for (const ChartNote& n : notes)
      if (n.lane >= 1 && n.time == time) count++;
    return count;
  }
  // Places a note in the preferred lane or the nearest free one; false when every lane is taken.
  bool Place(int preferred, int time, int length, int gap, int maxChord) {
    if (AtTime(time) >= maxChord) return false;
    // The search reaches two lanes either way, right before left. From lane 1 it tries 1, 2 and 3
    // only, so a false result does not prove that lanes 4 and 5 are taken.
    static const int kTry[5] = {0, 1, -1, 2, -2};
    for (int d : kTry) {
      int lane = preferred + d;
      if (lane < 1 || lane > 5) continue;
      if (Free(lane, time, length, gap)) {
        notes.push_back({time, lane, length});
        return true;
      }
    }
    return false;
  }
};

// Wraps the melody onto five lanes: degrees 2 and 7 both give lane 3. Adding 5 before the second
// remainder keeps negative degrees in range, so -1 gives lane 5.
int LaneOfDegree(int degree) { return 1 + ((degree % 5) + 5) % 5; }

// A sixteenth lasts 1500 / bpm ticks: 15 at 100 BPM, 12 at 125 and 10 at 150. Multiplying the
// whole position before dividing keeps rounding from adding up along the song at tempos that do
// not divide evenly.
int TickOf(const SongPlan& song, int sixteenth) {
  return kLeadInTicks + sixteenth * 1500 / song.bpm;
}

std::vector<ChartNote> MakeChart(const SongPlan& song, const Arrangement& a, int level) {
  LaneBook book;
  // At 150 BPM a sixteenth is 10 ticks, so neighbouring sixteenths must change lanes; at 100 BPM
  // it is 15 and they may share one.
  int gap = 14;
  int maxChord = level <= 2 ? 1 : (level == 3 ? 2 : 3);
  // Melody first: it is what the player hears most.
  int longFrom = level == 1 ? 12 : (level == 2 ? 8 : (level == 3 ? 6 : 4));
  for (const LeadNote& n : a.lead) {
    bool onBeat = n.sixteenth % 4 == 0;
    bool onHalf = n.sixteenth % 8 == 0;
    // Level 1 keeps verse notes on half bars and chorus notes on beats. Level 2 keeps verse notes
    // on beats and offers the whole chorus melody; levels 3 and 4 offer every melody note.
    if (level == 1 && !(n.chorus ? onBeat : onHalf)) continue;
    if (level == 2 && !n.chorus && !onBeat) continue;
    int time = TickOf(song, n.sixteenth);
    int length = 0;
    // A hold ends one sixteenth before its note does. At 100 BPM a 12-sixteenth note is held for
    // 165 ticks and the next can start at 180, just clear of the 14-tick gap.
    if (n.length >= longFrom) length = TickOf(song, n.sixteenth + n.length - 1) - time;
    // The result is ignored on purpose of thinning: a note that finds no lane is simply left out
    // of the chart.
    book.Place(LaneOfDegree(n.degree), time, length, gap, maxChord);
  }
  // Then the accompaniment, which thickens the harder levels.
  for (const Hit& h : a.hits) {
    int time = TickOf(song, h.sixteenth);
    SectionKind kind = SectionKind::Verse;
    // There is no early exit, so the last bar starting at or before the hit wins; this needs
    // barKinds in ascending order.
    for (const auto& [barStart, barKind] : a.barKinds)
      if (barStart <= h.sixteenth) kind = barKind;
    bool sung = kind == SectionKind::Verse || kind == SectionKind::Chorus;
    bool downbeat = h.sixteenth % 16 == 0;
    bool take = false;
    int lane = 3;
    if (h.kind == 0) {
      // Kicks alternate between the outer lanes by beat: sixteenth 0 gives lane 1 and sixteenth 4
      // gives lane 5.
      lane = 1 + (h.sixteenth / 4) % 2 * 4;
      // Outside verse and chorus, level 1 takes downbeats of every second bar, level 2 every
      // downbeat and higher levels every kick. Chorus kicks appear on level 4 only, and verse
      // kicks are not charted.
      take = (!sung && downbeat && h.sixteenth % 32 == 0) || (!sung && level >= 2 && downbeat) ||
             (level == 4 && kind == SectionKind::Chorus) || (level >= 3 && !sung);
    } else if (h.kind == 1) {
      // Snares alternate between lanes 2 and 4 by half bar: sixteenth 4 gives lane 2 and sixteenth
      // 12 gives lane 4.
      lane = 3 + ((h.sixteenth / 8) % 2 ? 1 : -1);
      take = (level >= 3 && kind == SectionKind::Chorus) || (level >= 2 && !sung) || level == 4;
    } else {
      lane = LaneOfDegree(h.degree + 2);
      take = (level >= 3 && sung) || (level >= 2 && !sung && h.sixteenth % 32 == 0);
    }
    if (take) book.Place(lane, time, 0, gap, maxChord);
  }
  std::vector<ChartNote> notes = book.notes;
  // bar lines at every measure
  for (const auto& [barStart, kind] : a.barKinds) notes.push_back({TickOf(song, barStart), 0, 0});
  // Sorting equal times by lane puts the bar line, lane 0, ahead of the notes on the same tick.
  std::stable_sort(notes.begin(), notes.end(), [](const ChartNote& x, const ChartNote& y) {
    return x.time != y.time ? x.time < y.time : x.lane < y.lane;
  });
  return notes;
}

// The players' files end their lines with CR LF, as the editor saves them.
std::string WithCrLf(const std::string& text) {
  // Expects bare line feeds; text that already has CR LF would end up with two carriage returns
  // per line.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void WriteChart(const std::string& path, const std::vector<ChartNote>& notes) {
  // Binary mode writes the CR LF pairs as they are, with no newline translation by the platform.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::string text;
  for (const ChartNote& n : notes) AppendLevelLine(&text, n.time, n.lane, n.length);
  const std::string bytes = WithCrLf(text);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string ToShiftJis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  // Without a converter for this code page the text is written as its UTF-8 bytes, and asset
  // generation goes on.
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // iconv lowers outLeft by the bytes it writes, so this trims the zero padding off the end.
  out.resize(out.size() - outLeft);
  return out;
}

void WriteSetting(const std::string& path, const SongPlan& song, int seconds) {
  std::string text;
  auto line = [&text](const std::string& label, const std::string& value) {
    text += label + "=" + value + "\r\n";
  };
  line("Title", ToShiftJis(song.title));
  line("Composer", ToShiftJis(song.composer));
  line("BPM", std::to_string(song.bpm));
  line("Time", std::to_string(seconds));
  line("Offset", "0");
  for (int l = 0; l < kLevels; l++) {
    line("Speed" + std::to_string(l + 1), std::to_string(song.speed[l]));
    line("Star" + std::to_string(l + 1), std::to_string(song.stars[l]));
    line("Clear" + std::to_string(l + 1), std::to_string(song.clearRate[l]));
  }
  std::ofstream(path, std::ios::binary) << text;
}

void MakeSong(const SongPlan& song, const std::string& musicsDir, const std::string& editorDir,
              int index) {
  std::string dir = JoinPath(musicsDir, song.folder);
  EnsureDir(dir);
  Arrangement whole = Arrange(song, song.sections, true);
  // The preview and the full music render on two threads.
  std::thread preview([&] {
    // Runs beside the full render but builds its own arrangement and writes its own file, sharing
    // only values that both threads just read.
    Arrangement chorus = Arrange(song, {SectionKind::Chorus}, false);
    Track loop = Render(song, chorus, 0.0, true);
    WriteOgg(JoinPath(dir, "intro.ogg"), loop, false, 0.3f, 0x4B530100 + index * 16 + 1);
  });
  Track music = Render(song, whole, kLeadIn, false);
  WriteOgg(JoinPath(dir, "music.ogg"), music, false, 0.35f, 0x4B530100 + index * 16);
  // The thread refers to this function's locals, so it must be joined before they go out of scope.
  preview.join();
  // Measured from the finished track, so lead-in and final tail count; fractions of a second are
  // dropped.
  int seconds = static_cast<int>(music.Frames() / kRate);
  WriteSetting(JoinPath(dir, "Setting.txt"), song, seconds);
  for (int level = 1; level <= kLevels; level++) {
    if (song.stars[level - 1] == 0) continue;
    std::vector<ChartNote> chart = MakeChart(song, whole, level);
    WriteChart(JoinPath(dir, "level" + std::to_string(level) + ".txt"), chart);
    if (index == 0 && level == 3) {
      // the editor's demo set: the same chart with the grid of this song
      WriteChart(JoinPath(editorDir, "Level0.txt"), chart);
    }
  }
  MakeCreditImage(JoinPath(dir, "credit.png"), song.title, song.composer, song.accent, song.bpm);
  // The copy reads music.ogg back from disk, so it has to come after WriteOgg has closed that
  // file.
  if (index == 0) {
    std::ifstream src(JoinPath(dir, "music.ogg"), std::ios::binary);
    std::ofstream(JoinPath(editorDir, "music0.ogg"), std::ios::binary) << src.rdbuf();
    // cursor, beats per measure, grid offset, tempo, division (eighths), sub-division
    const std::int32_t config[kConfigLines] = {0, 4, kLeadInTicks, song.bpm, 2, 1};
    std::ofstream(JoinPath(editorDir, "config0.txt"), std::ios::binary)
        << WithCrLf(FormatConfigText(config));
  }
}

}  // namespace

void MakeMusicLoops(const std::string& soundDir) {
  // The two themes render side by side. The thread borrows soundDir by reference, so the join
  // below must come before the return.
  std::thread result([&] {
    Track loop =
        Render(kResultTheme, Arrange(kResultTheme, {SectionKind::Chorus}, false), 0.0, true);
    WriteOgg(JoinPath(soundDir, "result.ogg"), loop, false, 0.3f, 0x4B530202);
  });
  Track title = Render(kTitleTheme, Arrange(kTitleTheme, {SectionKind::Verse}, false), 0.0, true);
  WriteOgg(JoinPath(soundDir, "title.ogg"), title, false, 0.3f, 0x4B530201);
  result.join();
}

void MakeDemoSongs(const std::string& musicsDir, const std::string& editorDir) {
  std::vector<std::thread> threads;
  int index = 0;
  for (const SongPlan& song : kSongs) {
    // index is captured by value because the loop increments it while the threads run; the song
    // reference stays valid because kSongs is static.
    threads.emplace_back(
        [&song, &musicsDir, &editorDir, index] { MakeSong(song, musicsDir, editorDir, index); });
    index++;
  }
  for (auto& t : threads) t.join();
}

}  // namespace assetgen
