// savereport.cpp -- says a save that failed: on standard error at once, and in a line over the
// scene the player is in, for a few seconds
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/shell.h"

SaveReport saveReport;

namespace {

constexpr int kReportFrames = 600;
constexpr int kReportTop = 704;
constexpr int kReportHeight = 40;
constexpr int kReportLeft = 24;

}  // namespace

bool SaveFile(const char* path, const std::string& bytes, const char* what) {
  errno = 0;
  if (kit::WriteFileAtomic(path, bytes)) return true;
  // A run that was told it may not write (a read-only data folder) has already said so.
  if (!kit::WritesAllowed()) return false;
  const int error = errno;
  ReportFailedSave(path, what, error != 0 ? std::strerror(error) : "it could not be written");
  return false;
}

void ReportFailedSave(const char* path, const char* what, const char* why) {
  std::fprintf(stderr, "kestrune: %s was not saved: %s: %s\n", what, path, why);
  std::snprintf(saveReport.line, sizeof saveReport.line,
                "保存できませんでした / Not saved: %s (%s)", path, why);
  saveReport.framesLeft = kReportFrames;
  saveReport.failures++;
}

void DrawSaveReport() {
  if (saveReport.framesLeft <= 0) return;
  saveReport.framesLeft--;
  kit::SetBlend(kit::BlendAlpha, 200);
  kit::DrawBox(0, kReportTop, kScreenWidth, kReportTop + kReportHeight, kit::Colour(60, 8, 16),
               true);
  kit::SetBlend(kit::BlendOpaque, 0);
  kit::DrawText(kReportLeft, kReportTop + 8, saveReport.line, kit::Colour(255, 200, 200),
                Assets.font24);
}
