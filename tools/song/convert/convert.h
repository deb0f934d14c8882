// convert.h -- kestrune-song convert: charts of other games read into one model (notes in
// milliseconds of the source's audio, a tempo map), then written as a song folder
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song.h"

namespace songtool {

//---------------------------------------------------------------- tempo.cpp

// Tempo and pauses along the beats of a chart, for the formats that place notes on beats.
struct TempoMap {
  double offsetMs = 0;  // where beat 0 lies in the audio
  struct Bpm {
    double beat = 0, bpm = 120;
  };
  struct Pause {
    double beat = 0, ms = 0;
  };
  struct Warp {
    double beat = 0, beats = 0;
  };
  struct Meter {
    double beat = 0;
    int beatsPerMeasure = 4;
  };
  std::vector<Bpm> bpms;      // sorted by beat
  std::vector<Pause> stops;   // after the notes of their beat
  std::vector<Pause> delays;  // before the notes of their beat
  std::vector<Warp> warps;    // beats that take no time
  std::vector<Meter> meters;  // sorted by beat
};
// The moment of a beat in milliseconds of the audio, exact (no rounding).
double BeatMs(const TempoMap& map, double beat);
// Whether a beat lies inside a warp, where nothing can be hit.
bool BeatWarped(const TempoMap& map, double beat);
double BpmAt(const TempoMap& map, double beat);

// One line of tempo.txt: from this moment on, this tempo and this measure.
struct TempoRow {
  double ms = 0;
  double bpm = 120;
  int beatsPerMeasure = 4;
};
// The rows of a beat-based map: each tempo or measure change and the end of each pause.
std::vector<TempoRow> TempoRowsOf(const TempoMap& map);
// tempo.txt's text: sorted, one tick a line at most, none before the music (a row before it
// moves forward by whole measures), CR LF line ends.
std::string FormatTempoFile(std::vector<TempoRow> rows);
// Bar lines at every measure of the rows, from the first row up to endMs.
std::vector<double> BarLinesOfRows(const std::vector<TempoRow>& rows, double endMs);
// The tick of a moment: milliseconds / 10, rounded once.
std::int32_t MsToTick(double ms);

//---------------------------------------------------------------- the model

struct SourceNote {
  double ms = 0;
  double endMs = -1;  // > ms for a long note
  int column = 0;     // 0-based
};
// A sound placed in time: the keysounds and the background of a BMS or bmson chart.
struct SoundEvent {
  double ms = 0;
  int sound = 0;        // index into SourceSong::sounds
  double offsetMs = 0;  // from where in the sample it plays (a bmson slice continued)
  double cutMs = -1;    // where it stops, -1 = its own end
};
struct SourceChart {
  std::string file;  // where it came from, as shown
  std::string name;  // the source's own name for it (difficulty, version)
  int columns = 0;
  bool hasScratch = false;        // BMS: notes on the scratch, column `columns`
  double difficulty = -1;         // the source's figure (OD, meter, play level), -1 = none
  double difficultyScale = 10;    // the value the source's figure reaches for a hardest chart
  bool starsWithDensity = false;  // osu!: the figure is OverallDifficulty, density adds to it
  int order = 0;                  // the source's difficulty rank, easiest first
  std::vector<SourceNote> notes;  // columns 0..columns-1, the scratch at `columns`
  std::vector<double> barLines;   // ms
  std::vector<TempoRow> tempo;
  std::vector<std::string> features;    // "tempo changes", "stops", ...
  std::vector<std::string> notices;     // things left out, in words
  std::string skipped;                  // why this chart cannot be converted, or empty
  std::vector<SoundEvent> soundEvents;  // its keysounds and background, when it has them
};
struct SourceSong {
  std::string format;         // "osu!", "StepMania", "BMS", "bmson"
  std::string folder;         // the source folder, files resolve against it
  std::string title, artist;  // UTF-8
  std::string textEncoding;   // how the titles were written, when it had to be found
  std::string audio;          // path, or empty when the song is made of keysounds
  std::string previewAudio;   // a separate preview file
  double previewMs = -1, previewLengthMs = -1;
  std::string image;  // banner or background
  std::vector<SourceChart> charts;
  std::vector<std::string> sounds;  // keysound files (paths; empty when missing), all charts'
  std::vector<double> soundVolume;  // 0..1 for each
  std::vector<std::string> notices;
};
// Limits on what is read: a chart file larger than this is no chart.
constexpr std::size_t kMaxSourceChartBytes = 16u << 20;

//---------------------------------------------------------------- text.cpp

// The text of a chart file's title: UTF-8 as it is, else Shift-JIS or EUC-KR, whichever reads
// it better; the encoding found is named in *encoding.
std::string DecodeTitleText(const std::string& bytes, std::string* encoding);
// The whole file as text lines, a UTF-8 byte order mark dropped, CR LF or LF, no line ends.
std::vector<std::string> SplitLines(const std::string& bytes);
// Whether the bytes can be a text file (no NUL, few control bytes).
bool LooksLikeText(const std::string& bytes);
std::string Trim(const std::string& s);
bool StartsWithNoCase(const std::string& s, const std::string& prefix);
std::string LowerAscii(std::string s);
// The UTF-8 text cut to at most `bytes` bytes at a character boundary.
std::string CutUtf8(const std::string& s, std::size_t bytes);
// A file of the source folder named in a chart, found without regard to case or '\' paths.
std::string ResolveSourceFile(const std::string& folder, const std::string& name);
// A chart file read whole, refused when larger than a chart can be or when it is no text.
bool ReadChartFile(const std::string& path, std::string* bytes, std::string* error);
bool ParseNumber(const std::string& text, double* out);
// "1 note", "2 notes": the count and the word that goes with it.
std::string Counted(long long n, const char* one, const char* many);

//---------------------------------------------------------------- the formats

// Each reads one song from its folder (and the chart files in it); false with a message.
bool ReadOsuSong(const std::string& folder, const std::vector<std::string>& files, SourceSong* song,
                 std::string* error);
bool ReadStepManiaSong(const std::string& file, SourceSong* song, std::string* error);
bool ReadBmsSong(const std::string& folder, const std::vector<std::string>& files, SourceSong* song,
                 std::string* error);
// A bmson file into the song (several files of one folder make one song).
bool ReadBmsonChart(const std::string& file, SourceSong* song, std::string* error);
// One osu! chart from its text (for the tests too).
bool ParseOsuChart(const std::string& bytes, const std::string& shown, SourceSong* song,
                   SourceChart* chart, std::string* error);
bool ParseStepManiaText(const std::string& bytes, bool ssc, const std::string& shown,
                        SourceSong* song, std::string* error);
bool ParseBmsChart(const std::string& bytes, const std::string& shown, SourceSong* song,
                   SourceChart* chart, std::string* error);
bool ParseBmsonText(const std::string& bytes, const std::string& shown, SourceSong* song,
                    SourceChart* chart, std::string* error);

//---------------------------------------------------------------- levels.cpp

struct ConvertOptions {
  std::string game = ".";
  std::string folder;  // the song folder's name; empty = from the title
  int fourLanes[4] = {1, 2, 4, 5};
  // Folding of other column counts: keyMaps[n] maps column c of an n-column chart to a lane
  // (0 = left out); empty = not converted.
  std::vector<std::vector<int>> keyMaps = std::vector<std::vector<int>>(19);
  int scratchLane = 0;      // BMS scratch onto this lane, 0 = left out
  std::vector<int> charts;  // 1-based chart numbers to take, empty = chosen
  bool play = true;         // check's bot plays the result
};
struct LevelPlan {
  int chart = -1;  // index into the song's charts
  std::vector<Record> records;
  std::int32_t stars = 0, speed = kDefaultSpeed;
  std::string lanes;  // the column to lane mapping in words
  int droppedCollisions = 0, droppedBefore = 0, droppedOver = 0, droppedBars = 0, dropped = 0;
  int scratchDropped = 0;
  std::int32_t overFromTick = 0;
  double largestRoundingMs = 0;
};
// Chooses up to four charts and makes their level records; the report lines say why.
std::vector<LevelPlan> PlanLevels(const SourceSong& song, const ConvertOptions& options,
                                  std::vector<std::string>* report);
// The star and speed rules.
std::int32_t StarsOf(const SourceChart& chart);
std::int32_t SpeedOf(const SourceChart& chart);
double NotesPerSecond(const SourceChart& chart);

//---------------------------------------------------------------- picture.cpp

bool IsPng(const std::string& path);
// A JPEG picture (a banner or background) written as a PNG; false with a message.
bool ImageToPng(const std::string& image, const std::string& png, std::string* error);

//---------------------------------------------------------------- writer.cpp and source.cpp

// Converts one song of the source into DIR/Musics; returns an exit status.
int ConvertSong(const SourceSong& song, const ConvertOptions& options, std::string* madeFolder);
// The render of a keysounded chart: every sound at its time, at kSongRate.
bool RenderKeysounds(const SourceSong& song, const SourceChart& chart, Audio* out,
                     std::vector<std::string>* report, std::string* error);
// Reads the song at a source path (a chart file, a song folder or an unpacked .osz).
bool ReadSourceSong(const std::string& path, SourceSong* song, std::string* error);
// Unpacks an .osz into the new folder `into`; false with a message (nothing is left outside).
bool UnpackOsz(const std::string& osz, const std::string& into, std::string* error);
// A folder name for the title, made safe for the library scan.
std::string SafeFolderName(const std::string& title);
int ConvertCommand(const std::string& source, const ConvertOptions& options);

}  // namespace songtool
