// bmson.cpp -- bmson charts
#include "convert.h"

namespace songtool {

bool ParseBmsonText(const std::string&, const std::string& shown, SourceSong*, SourceChart*,
                    std::string* error) {
  *error = shown + ": bmson charts are not read yet";
  return false;
}

bool ReadBmsonChart(const std::string& file, SourceSong* song, std::string* error) {
  return ParseBmsonText("", file, song, nullptr, error);
}

}  // namespace songtool
