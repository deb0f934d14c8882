// dialog.cpp -- modal message boxes and questions: shown over the window, or recorded when scripted
#include "internal.h"

namespace kit {

void ShowMessageBox(const char* text, const char* caption) {
  std::string textUtf8 = ToUtf8(text ? text : "");
  std::string captionUtf8 = ToUtf8(caption ? caption : "");
  if (detail::Scripted()) {
    detail::ScriptedRecordMessage(textUtf8, captionUtf8);
    return;
  }
  detail::LiveShowMessageBox(textUtf8, captionUtf8);
}

Answer AskYesNoCancel(const char* text, const char* caption, Answer unanswered) {
  std::string textUtf8 = ToUtf8(text ? text : "");
  std::string captionUtf8 = ToUtf8(caption ? caption : "");
  if (detail::Scripted()) return detail::ScriptedAnswerQuestion(textUtf8, captionUtf8, unanswered);
  return detail::LiveAskYesNoCancel(textUtf8, captionUtf8);
}

}  // namespace kit
