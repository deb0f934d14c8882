// song.h -- kestrune-song: makes song folders, sets up the editor, imports charts, checks songs.
// One section per source file; gamebridge.cpp is the only file that includes the game's headers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "beat.h"
#include "chart.h"

namespace songtool {

constexpr int kLevels = 4;
constexpr int kPlayLanes = kChartLanes;
constexpr int kMaxRecords = kMaxNotes;  // a chart holds at most this many records
// The 32-bit limit as a 64-bit number, for digit runs read before they are clamped.
constexpr std::int64_t kLargestRaw = kLargestValue;
// The select draws the credit image unscaled at this size inside its details panel.
constexpr int kCreditWidth = 400;
constexpr int kCreditHeight = 68;
// A level file of 4096 lines is well under this; anything larger is not a level file.
constexpr std::size_t kMaxLevelFileBytes = 1 << 20;
// Half an hour of Ogg Vorbis at its highest quality is about 120 MB: no music is larger.
constexpr std::size_t kMaxMusicFileBytes = std::size_t{256} << 20;
// Longer than this is no song: it would also take gigabytes to hold.
constexpr double kLongestMusicSeconds = 30 * 60;
// Exit statuses of every command.
constexpr int kExitOk = 0;
constexpr int kExitProblem = 1;     // the input or a checked song has something wrong
constexpr int kExitUnreadable = 2;  // a path cannot be read, or the command line is wrong

struct Record {
  std::int32_t time = 0;
  std::int32_t lane = 0;
  std::int32_t length = 0;
};

// The values of a song's Setting.txt, in the order the file holds them.
struct SongValues {
  std::string title;  // bytes as stored (Shift-JIS or UTF-8)
  std::string composer;
  std::int32_t bpm = 0;
  std::int32_t lengthSeconds = 0;
  std::int32_t chartOffset = 0;
  std::int32_t speed[kLevels] = {};
  std::int32_t stars[kLevels] = {};
  std::int32_t clearRate[kLevels] = {};
};

//---------------------------------------------------------------- gamebridge.cpp

// The song values the game reads from a Setting.txt's bytes.
SongValues ReadSongValues(const std::string& settingBytes);
// Why the game would leave a folder of this name out of its library, or nullptr.
const char* FolderNameProblem(const std::string& name);
// The game's limit on its song library.
int LibraryCapacity();
// The folder the running tool lies in.
std::string ProgramFolderOfTool();
// The game folder to work in when none is given: "." for a tool beside a game of its own (a
// build), the game's data folder for an installed one (made with the demo songs when missing,
// as the game's first start makes it). False with a message when it cannot be had.
bool DefaultGameFolder(const std::string& programFolder, std::string* folder, std::string* error);
// The editor folder when none is given: the installed editor's data folder (made when missing);
// false beside a build, where it must be given.
bool DefaultEditorFolder(const std::string& programFolder, std::string* folder, std::string* error);

// A level as the game's own loader leaves it: the counted records sorted by time, then the tail
// record (the text after the last line feed), with the song's offset added and long notes cut by
// the overlap rule.
struct LoadedChart {
  std::vector<Record> notes;
  int lineCount = 0;  // counted records; notes[lineCount] is the tail when there is one
  std::int32_t noteCount = 0;
  std::int32_t maxScore = 0;
  std::vector<OverlapCut> cuts;  // what the game's overlap rule cut, in the order it cut
};
// Loads the level file at path as the game does; false when it cannot be opened.
bool LoadChartAsGame(const std::string& path, std::int32_t offset, LoadedChart* out);

// The headless game: the scripted driver, no window, no drawing, no sound device.
bool StartHeadlessGame(std::string* error);
void StopHeadlessGame();
struct BotResult {
  bool played = false;
  std::string failure;  // why the level could not be played
  std::int32_t score = 0;
  std::int32_t maxScore = 0;
  std::int32_t gradeCount[4] = {};
  std::int32_t maxCombo = 0;
  std::vector<int> unhit;    // chart positions of the notes left unhit
  std::vector<int> offBest;  // chart positions of the notes the bot hit below the best grade
  long frames = 0;           // play frames run, the intro included
};
// Plays level 1..4 of the song folder ./Musics/<folder> through the game's load and play steps,
// with a bot that presses every note in the frame where it is judged best and holds long notes.
BotResult PlayLevelWithBot(const std::string& folder, const std::string& settingBytes, int level);

// A replay file's play, run headless through the game's load and play steps as the game watches
// it, beside what the file keeps.
struct ReplayFigures {
  int score = 0;
  int gradeCount[4] = {};
  int missCount = 0;
  int maxCombo = 0;
};
struct ReplayReport {
  std::string refused;  // why the replay was not played (damaged, another chart ...)
  std::string songFolder;
  int level = 0;  // 1..4
  std::string options;
  ReplayFigures stored;
  ReplayFigures played;
  bool reproduces = false;
  // The play's timing: presses, misses, mean and spread of the hits' distances in ms (late
  // positive), early and late counts, each lane's mean and count.
  int presses = 0;
  int misses = 0;
  double meanMs = 0.0;
  double sdMs = 0.0;
  int early = 0;
  int late = 0;
  double laneMeanMs[kPlayLanes] = {};
  int laneCount[kPlayLanes] = {};
};
// The replay's folder name as the file keeps it (empty when the file is not a replay's).
std::string ReplaySongFolder(const std::string& bytes);
// Plays the replay of `bytes` on ./Musics/<folder> (the game folder is the working folder);
// with the headless game started. Nothing is written.
ReplayReport PlayReplayHeadless(const std::string& bytes, const std::string& folder);
// kestrune-song replay FILE [--game DIR]: prints the replay's play; 0 when it reproduces the
// stored score, 1 when it does not or is refused, 2 when the file cannot be read.
int ReplayCommand(const std::string& file, const std::string& game, bool gameGiven);

//---------------------------------------------------------------- chartscan.cpp

// What one line of a level file holds, as the game's tokeniser reads it.
struct LineScan {
  int line = 0;                     // 1-based
  std::int64_t raw[3] = {0, 0, 0};  // time, lane, length before the 32-bit clamp
  bool hasDigits[3] = {false, false, false};
  int fields = 1;            // commas + 1
  bool terminated = false;   // ended by a line feed
  bool kept = false;         // the game keeps this record (lane 0..5)
  bool minus = false;        // holds a minus sign, which the game skips
  bool extraDigits = false;  // digits in a fourth or later field
  bool blank = false;        // nothing but spaces, tabs and the line end
  std::string odd;           // other printable bytes the game skips (letters, '.', '+')
  int binary = 0;            // control bytes (not tab, CR, LF) on the line
};
struct ChartScan {
  std::vector<LineScan> lines;  // every line the game reads, in file order
  int keptCount = 0;            // records the game keeps, the tail included
  bool hasTail = false;         // the last kept record had no line feed
  int tailLine = 0;
  int stopLine = 0;     // line of the 0xFF byte where reading stopped, or 0
  int unreadLines = 0;  // lines after the 4096th record, which the game never reads
  int firstUnreadLine = 0;
};
void ScanChartText(const std::string& bytes, ChartScan* out);

//---------------------------------------------------------------- levelcheck.cpp

struct Problem {
  std::string file;  // the file shown, relative to what was checked
  int line = 0;      // 1-based, 0 = the whole file
  std::string kind;  // a short stable name
  std::string message;
};
struct MusicFacts {
  bool readable = false;
  int rate = 0;
  int channels = 0;
  std::int64_t frames = 0;
  std::string problem;  // why the game cannot play it
};
struct LevelReport {
  int level = 0;  // 1..4
  std::string file;
  bool exists = false;
  bool analysed = false;
  std::int32_t stars = 0, speed = 0, clearRate = 0;
  int lines = 0, records = 0, notes = 0, barLines = 0, longNotes = 0;
  std::int32_t firstTime = 0, lastEnd = 0;  // ticks, offset included
  std::int32_t maxScore = 0;
  int densestCount = 0;
  std::int32_t densestAt = 0;
  int longestChord = 0;
  std::int32_t chordAt = 0;
  std::vector<int> neverHitLines;  // lines whose problem means the note can never be hit
  BotResult bot;
  bool botRan = false;
  std::vector<int> unhitLines;  // lines of the notes the bot left unhit
  std::vector<Problem> problems;
};
// Everything about one level file that can be told without playing it, into report; the chart
// as the game loads it into chart (for the bot's findings), and each chart position's line.
void CheckLevelFile(const std::string& path, const std::string& shownFile, const SongValues& song,
                    const MusicFacts& music, LevelReport* report, LoadedChart* chart,
                    std::vector<int>* positionLines);
// Adds the bot's findings (notes left unhit, hit off the best grade, a clear out of reach).
void AddBotFindings(const LoadedChart& chart, const std::vector<int>& positionLines,
                    LevelReport* report);
std::string TicksAsClock(std::int64_t ticks, int rate);

//---------------------------------------------------------------- songcheck.cpp

struct SongReport {
  std::string path;    // as shown
  std::string folder;  // the folder's own name
  bool hasSettings = false;
  SongValues values;
  MusicFacts music;
  std::string musicFile;
  std::vector<LevelReport> levels;
  std::vector<Problem> problems;  // the song's own, not its levels'
};
struct CheckReport {
  std::vector<SongReport> songs;
  std::vector<Problem> problems;  // the library's own
  bool botAsked = false;          // the levels were to be played
  bool botUnavailable = false;
  std::string botError;
};
struct CheckOptions {
  bool play = true;  // play each level with the bot
};
// Checks a song folder, a Musics folder or a game folder (one holding Musics). False with a
// message when the path cannot be read.
bool CheckPath(const std::string& path, const CheckOptions& options, CheckReport* report,
               std::string* error);
int ProblemCount(const CheckReport& report);
// The facts of an Ogg Vorbis file as the game's sound loader would take it.
MusicFacts ReadOggFacts(const std::string& path);

//---------------------------------------------------------------- report.cpp

std::string FormatReportText(const CheckReport& report);
std::string FormatReportJson(const CheckReport& report);

//---------------------------------------------------------------- audio.cpp

// A sound file read whole into memory as float samples (interleaved).
struct Audio {
  int rate = 0;
  int channels = 0;
  std::int64_t frames = 0;
  std::vector<float> samples;
  bool isOggVorbis = false;  // the file is Ogg Vorbis the game can play as it is
};
// Reads any file libsndfile reads (WAV, FLAC, Ogg Vorbis, ...) and MP3, of at most
// kLongestMusicSeconds, a longer one refused from its header before it is decoded. False with a
// message.
bool ReadAudioFile(const std::string& path, Audio* out, std::string* error);
// MP3 (convert/mp3.cpp): whether the file begins as one, and its gapless decoding.
bool LooksLikeMp3(const std::string& path);
bool ReadMp3File(const std::string& path, Audio* out, std::string* error);
// The rate every music and intro is written at: the editor's grid counts ticks of 1/100 s of it.
constexpr int kSongRate = 44100;
// Resamples the audio in place to rate (libsoxr, high quality); a no-op at the same rate.
bool ResampleAudio(Audio* audio, int rate, std::string* error);
// Encodes frames [first, first + count) as Ogg Vorbis (mono or stereo; more channels are mixed
// down to stereo), with fades of fadeIn and fadeOut seconds at the ends.
bool EncodeOgg(const Audio& audio, std::int64_t first, std::int64_t count, double fadeIn,
               double fadeOut, float quality, std::string* bytes, std::string* error);
// The onset strength of the music, one value per tick, from frequencies up to topHz (0 = all).
std::vector<float> OnsetEnvelope(const Audio& audio, double topHz = 0);
// The tempo and the beats of the onsets (beat/beat.h).
using beat::EstimateBeatPhase;
using beat::EstimateTempo;
using beat::FirstSoundedBeat;
using beat::kBeatBandHz;
using beat::TempoEstimate;

//---------------------------------------------------------------- credit.cpp

// The credit plate from a PNG image, scaled to cover it and cropped to the middle.
bool MakeCreditFromImage(const std::string& imagePath, const std::string& outPath,
                         std::string* error);
// A generated plate with the title and composer (UTF-8).
bool MakeCreditPlate(const std::string& titleUtf8, const std::string& composerUtf8,
                     const std::string& outPath, std::string* error);
// The size of a PNG from its header; false with a message when it is no PNG.
bool ReadPngSize(const std::string& path, int* width, int* height, std::string* error);
// Whether the PNG decodes to its end.
bool PngDecodes(const std::string& path, std::string* error);

//---------------------------------------------------------------- settingfile.cpp

constexpr int kSettingValues = 17;
constexpr int kSongTextBytes = 63;
// What a new song's levels hold until they are made: no stars, the usual speed, clear at 70 %.
constexpr std::int32_t kDefaultSpeed = 100;
constexpr std::int32_t kDefaultClear =
    7000;  // the game keeps this many bytes of a title or composer
// Where one value of a Setting.txt stands, as the game reads the file.
struct SettingValueSpot {
  int line = 0;           // 1-based
  std::size_t begin = 0;  // the value's bytes, after "=" and before the line end
  std::size_t end = 0;
};
// The values the game reads, in order (fewer than 17 when the file ends early); stopLine is the
// line of a 0xFF byte, where the game stops reading, or 0.
std::vector<SettingValueSpot> FindSettingValues(const std::string& bytes, int* stopLine);
// Setting.txt's text for new song values, CR LF line ends; Shift-JIS when every text fits it,
// UTF-8 otherwise (utf8 tells which). Texts are given in UTF-8.
std::string FormatSettingFile(const SongValues& valuesUtf8, bool* utf8);
// Whether the UTF-8 text has a Shift-JIS form.
bool FitsShiftJis(const std::string& utf8);
// Why a title or composer cannot stand in Setting.txt as written in the given encoding, or empty.
std::string TextValueProblem(const std::string& utf8, bool fileIsUtf8);
// The file's bytes with value number `index` (0-based, in file order) set to `value`; values
// beyond the file's end are added with their level's labels. False with a message when that
// cannot be done safely.
bool SetSettingValue(const std::string& bytes, int index, std::int32_t value, std::string* out,
                     std::string* error);
// The positions of the level values: speed, stars, clear rate of level 1..4.
int SpeedIndex(int level);
int StarIndex(int level);
int ClearIndex(int level);

//---------------------------------------------------------------- files.cpp

// Opens a regular file for reading without ever waiting: a pipe, a device or a folder under the
// name is refused. -1 (nullptr) with a message.
int OpenForReading(const std::string& path, std::string* error);
std::FILE* OpenStreamForReading(const std::string& path, std::string* error);
// The first `limit` bytes of a regular file (all of a shorter one).
bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* error,
                   std::size_t limit);
// A whole regular file of at most `limit` bytes; a larger one is refused from its size before
// anything is read (tooLarge tells which refusal it was).
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string* bytes,
                   std::string* error, bool* tooLarge = nullptr);
// Temporaries are named <name><mark><six letters or digits> and held locked while in use; what a
// run cut short leaves is removed by the next run that works in the same folder.
constexpr const char* kTempFileMark = ".kestrune-song-";
constexpr const char* kStagingMark = ".kestrune-song-new-";
constexpr const char* kScratchMark = "kestrune-song-check-";
bool IsTemporaryName(const std::string& name, const std::string& mark);
// Locks the temporary file or folder at path for this run: the descriptor, -1 when it cannot.
int HoldTemporary(const std::string& path);
void ReleaseTemporary(int fd);
// Removes the temporaries of `mark` in folder that no run holds.
void RemoveLeftovers(const std::string& folder, const std::string& mark);
// Writes through a temporary file in the same folder, renamed over the target.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* error);
bool IsDirectory(const std::string& path);
bool IsFile(const std::string& path);
bool Exists(const std::string& path);
std::string JoinPath(const std::string& a, const std::string& b);
std::string BaseName(const std::string& path);
std::string ParentPath(const std::string& path);
std::string AbsolutePath(const std::string& path);
std::vector<std::string> ListFolders(const std::string& path);  // sorted by name
// A file under folder whose name matches `name` without regard to case, as the game finds it.
std::string FindFileNoCase(const std::string& folder, const std::string& name);
void RemoveTree(const std::string& path);

//---------------------------------------------------------------- commands.cpp

struct NewOptions {
  std::string game = ".";
  std::string folder;
  std::string music;
  std::string title, composer;  // UTF-8
  bool hasTitle = false;
  int bpm = 0;  // 0 = estimate
  int offset = 0;
  double previewStart = -1;  // seconds; < 0 = a third of the way in
  double previewLength = 15;
  std::string credit;
};
int NewSong(const NewOptions& options);
struct EditOptions {
  std::string game = ".";
  std::string folder;
  int level = 0;
  std::string editor;
  int number = -1;  // -1 = the lowest free number
};
int SetUpEditor(const EditOptions& options);
struct ImportOptions {
  std::string game = ".";
  std::string folder;
  int level = 0;
  std::string editor;
  int number = -1;                        // -1 = the editor set holding this song's music
  int star = -1, speed = -1, clear = -1;  // -1 = leave as it is
};
int ImportLevel(const ImportOptions& options);
int CheckCommand(const std::string& path, bool json, bool play);
// The song's tempo map for the editor (convert/convert.h makes it).
constexpr const char* kTempoFile = "tempo.txt";

//---------------------------------------------------------------- cli.cpp

int SongToolMain(int argc, char** argv);

}  // namespace songtool
