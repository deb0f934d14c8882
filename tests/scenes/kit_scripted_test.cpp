// kit_scripted_test.cpp -- the scripted driver: which frame sees which event, quit, frame limit
#include <gtest/gtest.h>

#include <string>

#include "kit.h"

namespace {

// A loop shaped like the game's: present once, then message step, read input, draw, present.
// The iteration `loadAt` presents and steps a second time after its read, as the song load does.
struct LoopLog {
  std::vector<int> spaceHeld;
  std::vector<int> wheel;
  std::vector<int> mouseX;
  std::vector<double> spaceAge;  // frames since Space last went down, -1 before it ever did
};

LoopLog RunLoop(const std::string& script, long maxFrames, int loadAt = -1) {
  kit::ScriptedOptions options;
  std::string error;
  EXPECT_TRUE(kit::ParseScript(script, &options.events, &error)) << error;
  options.maxFrames = maxFrames;
  kit::UseScriptedDriver(options);
  kit::SetScreenSize(64, 48);
  kit::SetMultisample(0);
  LoopLog log;
  if (!kit::Init()) {
    ADD_FAILURE() << "kit did not start";
    return log;
  }
  kit::Present();
  while (kit::ProcessMessages() == 0) {
    kit::ClearScreen();
    log.spaceHeld.push_back(kit::CheckKey(kit::KeySpace));
    const double down = kit::KeyDownMoment(kit::KeySpace);
    log.spaceAge.push_back(down < 0 ? -1.0 : (kit::ClockSeconds() - down) * 60.0);
    log.wheel.push_back(kit::TakeWheel());
    int x = 0, y = 0;
    kit::GetMousePoint(&x, &y);
    log.mouseX.push_back(x);
    // Each frame draws its own number as the brightness of the first pixel.
    kit::DrawBox(0, 0, 1, 1, kit::Colour(static_cast<int>(log.spaceHeld.size()) * 10, 0, 0), true);
    if (static_cast<int>(log.spaceHeld.size()) == loadAt + 1) kit::PresentNow();
    kit::Present();
  }
  kit::Shutdown();
  return log;
}

TEST(ScriptedDriver, EventsOfFrameNReachTheNthIterationAndQuitEndsBeforeIt) {
  LoopLog log = RunLoop("0 move 7 3\n2 tap Space\n3 wheel 2\n4 hold Space 2\n6 quit\n", -1);
  EXPECT_EQ(kit::StopReason(), "quit");
  EXPECT_EQ(kit::ScriptFramesRun(), 6);
  const std::vector<int> space = {0, 0, 1, 0, 1, 1};
  const std::vector<int> wheel = {0, 0, 0, 2, 0, 0};
  EXPECT_EQ(log.spaceHeld, space);
  EXPECT_EQ(log.wheel, wheel);
  EXPECT_EQ(log.mouseX.front(), 7);
}

// A down between two frames is seen by the next frame and stamped with its own moment; a down
// on a frame is stamped with that frame's moment. Held without a new down, the moment stays.
TEST(ScriptedDriver, ADownBetweenFramesKeepsItsMoment) {
  LoopLog log = RunLoop("2.25 down Space\n4 up Space\n5 down Space\n7 quit\n", -1);
  const std::vector<int> space = {0, 0, 0, 1, 0, 1, 1};
  EXPECT_EQ(log.spaceHeld, space);
  ASSERT_EQ(log.spaceAge.size(), 7u);
  EXPECT_EQ(log.spaceAge[2], -1.0);
  EXPECT_NEAR(log.spaceAge[3], 0.75, 1e-6);
  EXPECT_NEAR(log.spaceAge[5], 0.0, 1e-6);
  EXPECT_NEAR(log.spaceAge[6], 1.0, 1e-6);
}

// A scripted pad is heard as the live driver's: its press between frames keeps its moment, an
// axis presses past half its travel, and pulling the pad out lets go of what it held.
TEST(ScriptedDriver, PadEventsReachTheirFramesWithTheirMoments) {
  kit::ScriptedOptions options;
  std::string error;
  ASSERT_TRUE(
      kit::ParseScript("1 pad-add 0\n"
                       "2.25 pad-down 0 a\n"
                       "3 pad-up 0 a\n"
                       "4 pad-axis 0 leftx 20000\n"
                       "5 pad-axis 0 leftx 0\n"
                       "6 pad-down 0 a\n"
                       "7 pad-remove 0\n"
                       "9 quit\n",
                       &options.events, &error))
      << error;
  kit::UseScriptedDriver(options);
  kit::SetScreenSize(64, 48);
  kit::SetMultisample(0);
  ASSERT_TRUE(kit::Init());
  const int a = kit::PadInputFromName("a"), right = kit::PadInputFromName("leftx+");
  std::vector<int> held, axis, plugged;
  std::vector<double> age;
  kit::Present();
  while (kit::ProcessMessages() == 0) {
    held.push_back(kit::CheckPadInput(a));
    axis.push_back(kit::CheckPadInput(right));
    plugged.push_back(kit::PadsPlugged());
    const double down = kit::PadInputDownMoment(a);
    age.push_back(down < 0 ? -1.0 : (kit::ClockSeconds() - down) * 60.0);
    kit::Present();
  }
  kit::Shutdown();
  // The events of frame N reach the Nth read (from 0); a down and up in one step is seen once.
  EXPECT_EQ(held, (std::vector<int>{0, 0, 0, 1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(axis, (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(plugged, (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 0, 0}));
  ASSERT_EQ(age.size(), 9u);
  EXPECT_NEAR(age[3], 0.75, 1e-6);
  EXPECT_NEAR(age[6], 0.0, 1e-6);
}

TEST(ScriptedDriver, AKeyDownAndUpInOneFrameIsHeldInThatFrameOnly) {
  LoopLog log = RunLoop("2 down Space\n2 up Space\n4 quit\n", -1);
  const std::vector<int> space = {0, 0, 1, 0};
  EXPECT_EQ(log.spaceHeld, space);
}

// A frame of the script is a message step: an iteration that steps twice takes two frames, so
// the frames after it run one ahead of the iterations, and a tap the second step brings is
// still seen by the next iteration.
TEST(ScriptedDriver, AnIterationThatStepsTwiceTakesTwoFrames) {
  LoopLog log = RunLoop("3 tap Space\n5 wheel 1\n7 quit\n", -1, 2);
  EXPECT_EQ(kit::ScriptFramesRun(), 7);
  EXPECT_EQ(kit::FrameCount(), 8);  // the first present, then one per frame
  const std::vector<int> space = {0, 0, 0, 1, 0, 0};
  const std::vector<int> wheel = {0, 0, 0, 0, 1, 0};
  EXPECT_EQ(log.spaceHeld, space);
  EXPECT_EQ(log.wheel, wheel);
}

TEST(ScriptedDriver, TheFrameLimitStopsAfterThatManyIterations) {
  LoopLog log = RunLoop("", 5);
  EXPECT_EQ(kit::StopReason(), "frames");
  EXPECT_EQ(log.spaceHeld.size(), 5u);
}

TEST(ScriptedDriver, AShotSavesThePictureOfItsOwnFrame) {
  std::string file = ::testing::TempDir() + "kit_scripted_shot.png";
  std::remove(file.c_str());
  RunLoop("3 shot " + file + "\n5 quit\n", -1);
  std::string bytes;
  ASSERT_TRUE(kit::ReadWholeFile(file.c_str(), &bytes));
  // Read it back through the kit: frame 3 is the 4th iteration and drew red 40.
  int pixels = kit::LoadPixels(file.c_str());
  int r = 0, g = 0, b = 0, a = 0;
  kit::ReadPixel(pixels, 0, 0, &r, &g, &b, &a);
  EXPECT_EQ(r, 40);
  kit::FreePixels(pixels);
}

// The same frame drawn with and without the option that skips drawing: a white box, a white 3D
// triangle across the screen, and a capture of the screen into an image.
TEST(ScriptedDriver, SkippingDrawingReachesNoPixelWhileTheTraceKeepsEveryCall) {
  const bool skips[2] = {false, true};
  for (bool skip : skips) {
    kit::ScriptedOptions options;
    options.trace = true;
    options.skipDrawing = skip;
    kit::UseScriptedDriver(options);
    kit::SetScreenSize(64, 48);
    ASSERT_TRUE(kit::Init());
    kit::ClearScreen();
    kit::DrawBox(0, 0, 8, 8, kit::Colour(255, 255, 255), true);
    kit::Vertex3D v[3];
    const kit::Vec3 corners[3] = {{-50, -50, 0}, {50, -50, 0}, {0, 50, 0}};
    for (int i = 0; i < 3; i++) {
      v[i].pos = corners[i];
      v[i].dif = kit::PackColour8(255, 255, 255, 255);
    }
    kit::SetCamera({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    kit::DrawTriangles3D(v, 3, kit::kUntextured, false);
    int copy = kit::MakeScreenImage(64, 48, false);
    kit::CaptureScreen(0, 0, 64, 48, copy);
    kit::Present();
    int r = 0, g = 0, b = 0;
    ASSERT_TRUE(kit::ReadScreenPixel(2, 2, &r, &g, &b));
    EXPECT_EQ(r, skip ? 0 : 255) << (skip ? "skipped" : "drawn");
    ASSERT_TRUE(kit::ReadScreenPixel(32, 24, &r, &g, &b));
    EXPECT_EQ(r, skip ? 0 : 255) << (skip ? "skipped" : "drawn");
    std::string trace;
    for (const std::string& line : kit::TraceLog()) trace += line + "\n";
    EXPECT_NE(trace.find("DrawBox"), std::string::npos);
    EXPECT_NE(trace.find("DrawTriangles3D"), std::string::npos);
    kit::Shutdown();
  }
}

TEST(ScriptedDriver, MessageBoxesAreRecordedInUtf8) {
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  kit::ShowMessageBox("\x83\x8d\x81\x5b\x83\x68\x82\xb5\x82\xdc\x82\xb5\x82\xbd", "Load");
  ASSERT_EQ(kit::RecordedMessages().size(), 1u);
  EXPECT_EQ(kit::RecordedMessages()[0], "Load: ロードしました");
}

}  // namespace

// Typed text is kept only while text input is on, taken once, and dropped when it goes off.
TEST(ScriptedDriver, TypedTextIsKeptWhileTextInputIsOnAndTakenOnce) {
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  ASSERT_TRUE(kit::Init());
  kit::AddTextInput("lost");
  EXPECT_FALSE(kit::TextInputOn());
  EXPECT_EQ(kit::TakeTextInput(), "");
  kit::StartTextInput();
  EXPECT_TRUE(kit::TextInputOn());
  kit::AddTextInput("ab");
  kit::AddTextInput("夜空");
  EXPECT_EQ(kit::TakeTextInput(), "ab夜空");
  EXPECT_EQ(kit::TakeTextInput(), "");
  kit::AddTextInput("left over");
  kit::StopTextInput();
  EXPECT_FALSE(kit::TextInputOn());
  kit::StartTextInput();
  EXPECT_EQ(kit::TakeTextInput(), "") << "text typed before the stop is gone";
  kit::StopTextInput();
  kit::Shutdown();
}
