// bms.cpp -- BMS charts (.bms, .bme, .bml)
#include "convert.h"

namespace songtool {

bool ParseBmsChart(const std::string&, const std::string& shown, SourceSong*, SourceChart*,
                   std::string* error) {
  *error = shown + ": BMS charts are not read yet";
  return false;
}

bool ReadBmsSong(const std::string& folder, const std::vector<std::string>&, SourceSong* song,
                 std::string* error) {
  return ParseBmsChart("", folder, song, nullptr, error);
}

}  // namespace songtool
