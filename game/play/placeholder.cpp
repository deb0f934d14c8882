// placeholder.cpp -- stands in for the play until it lands.
#include "play/play.h"

Chart chart;
std::int32_t score = 0;
std::int32_t gradeCount[4] = {};
std::int32_t missCount = 0;
std::int32_t maxCombo = 0;
int PlayScreenshot = -1;
void ReadChartBytes(const std::string&, ChartRecords*) {}
void PlayLoadStep() {}
void PlayStep() {}
