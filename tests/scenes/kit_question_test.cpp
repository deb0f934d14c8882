// kit_question_test.cpp -- yes/no/cancel questions and the window's close box on the scripted
// driver
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit.h"

namespace {

constexpr const char* kQuestion = "保存しますか？";

// Starts the scripted kit on `script`, with the close guard as given.
void StartScript(const std::string& script, bool guard) {
  kit::ScriptedOptions options;
  std::string error;
  ASSERT_TRUE(kit::ParseScript(script, &options.events, &error)) << error;
  kit::UseScriptedDriver(options);
  kit::SetScreenSize(64, 48);
  kit::SetCloseGuard(guard);
  ASSERT_TRUE(kit::Init());
}

void Stop() {
  kit::Shutdown();
  kit::SetCloseGuard(false);
}

TEST(ScriptedQuestion, AnswersNoUntilTheScriptOrTheTestSetsAnAnswer) {
  StartScript("1 answer cancel\n3 answer yes\n", false);
  std::vector<kit::Answer> answers;
  for (int frame = 0; frame < 4; ++frame) {
    ASSERT_EQ(kit::ProcessMessages(), 0);
    answers.push_back(kit::AskYesNoCancel(kQuestion, "確認"));
  }
  kit::ScriptSetAnswer(kit::AnswerNo);
  answers.push_back(kit::AskYesNoCancel(kQuestion, "確認"));
  const std::vector<kit::Answer> expected = {kit::AnswerNo, kit::AnswerCancel, kit::AnswerCancel,
                                             kit::AnswerYes, kit::AnswerNo};
  EXPECT_EQ(answers, expected);
  const std::vector<std::string>& messages = kit::RecordedMessages();
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[0], "確認: 保存しますか？ -> no");
  EXPECT_EQ(messages[1], "確認: 保存しますか？ -> cancel");
  EXPECT_EQ(messages[3], "確認: 保存しますか？ -> yes");
  Stop();
}

TEST(ScriptedQuestion, AQuestionNamesTheAnswerOfARunThatChoseNone) {
  StartScript("2 answer no\n", false);
  std::vector<kit::Answer> answers;
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(kit::ProcessMessages(), 0);
    answers.push_back(kit::AskYesNoCancel(kQuestion, "確認", kit::AnswerCancel));
  }
  const std::vector<kit::Answer> expected = {kit::AnswerCancel, kit::AnswerCancel, kit::AnswerNo};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(kit::RecordedMessages()[0], "確認: 保存しますか？ -> cancel");
  Stop();
  // A new run has chosen nothing again, also after a test set the answer directly.
  StartScript("", false);
  kit::ScriptSetAnswer(kit::AnswerYes);
  EXPECT_EQ(kit::AskYesNoCancel(kQuestion, "確認", kit::AnswerCancel), kit::AnswerYes);
  Stop();
  StartScript("", false);
  EXPECT_EQ(kit::AskYesNoCancel(kQuestion, "確認", kit::AnswerCancel), kit::AnswerCancel);
  Stop();
}

struct BadAnswer {
  const char* script;
  const char* error;
};

TEST(ScriptedQuestion, AnswerAndCloseLinesAreChecked) {
  const BadAnswer cases[] = {
      {"0 answer maybe\n", "line 1: answer takes yes, no or cancel"},
      {"0 answer\n", "line 1: answer takes yes, no or cancel"},
      {"0 close now\n", "line 1: close takes nothing"},
  };
  for (const BadAnswer& c : cases) {
    std::vector<kit::ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(kit::ParseScript(c.script, &events, &error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
}

TEST(ScriptedClose, WithoutTheGuardTheCloseBoxEndsTheRun) {
  StartScript("2 close\n", false);
  EXPECT_EQ(kit::ProcessMessages(), 0);
  EXPECT_EQ(kit::ProcessMessages(), 0);
  EXPECT_NE(kit::ProcessMessages(), 0);
  EXPECT_EQ(kit::StopReason(), "closed");
  EXPECT_FALSE(kit::TakeCloseRequest());
  Stop();
}

TEST(ScriptedClose, WithTheGuardTheCloseWaitsForTheProgramOnce) {
  StartScript("2 close\n", true);
  for (int frame = 0; frame < 5; ++frame) {
    ASSERT_EQ(kit::ProcessMessages(), 0) << "frame " << frame;
    EXPECT_EQ(kit::TakeCloseRequest(), frame == 2) << "frame " << frame;
  }
  kit::ScriptRequestClose();
  EXPECT_TRUE(kit::TakeCloseRequest());
  EXPECT_FALSE(kit::TakeCloseRequest());
  EXPECT_EQ(kit::StopReason(), "");
  Stop();
}

TEST(WindowTitle, ChangesWhileRunningAndReadsBack) {
  StartScript("", false);
  kit::SetWindowTitle("KestruneScoreMaker *");
  EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker *");
  kit::SetWindowTitle("KestruneScoreMaker");
  EXPECT_EQ(kit::GetWindowTitle(), "KestruneScoreMaker");
  Stop();
}

TEST(DriverClock, TheScriptedClockCountsSixtiethsFromInit) {
  StartScript("", false);
  EXPECT_DOUBLE_EQ(kit::GetTime(), 0.0);
  for (int i = 0; i < 90; ++i) kit::Present();
  EXPECT_DOUBLE_EQ(kit::GetTime(), 1.5);
  Stop();
}

}  // namespace
