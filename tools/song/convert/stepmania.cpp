// stepmania.cpp -- StepMania simfiles (.sm, .ssc)
#include "convert.h"

namespace songtool {

bool ParseStepManiaText(const std::string&, bool, const std::string& shown, SourceSong*,
                        std::string* error) {
  *error = shown + ": StepMania charts are not read yet";
  return false;
}

bool ReadStepManiaSong(const std::string& file, SourceSong* song, std::string* error) {
  return ParseStepManiaText("", false, file, song, error);
}

}  // namespace songtool
