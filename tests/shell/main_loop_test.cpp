/*
 * Drives RunFrame and RunMainLoop with scripted events and checks when they report -1 (not
 * running, or stopped during the frame) and when 0. The fixture sets up input, the frame clock and
 * the game picture pool, while each test sets the running bit in gGameState itself. Code placed in
 * onPoll acts from inside a frame's pump.
 */
#include "core/app/main_loop.h"

#include <gtest/gtest.h>

#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/shell/shell_test_support.h"

namespace {

using shelltest::ScriptedPump;

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInput();
    InitFrameClock();
    PushFramePacing(false);
    gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  }
  void TearDown() override {
    DeletePicturePool(gGamePicturePool);
    gGamePicturePool = nullptr;
    FreeFrameClock();
    ShutdownInput();
    gGameState = 0;
  }
  ScriptedPump pump;
};

TEST_F(MainLoopTest, RunFrameResults) {
  gGameState = 0;
  EXPECT_EQ(RunFrame(), -1) << "not running";
  gGameState = kGameRunning;
  EXPECT_EQ(RunFrame(), 0);
  ScriptedPump::events.push_back(shelltest::Simple(host::EventKind::kCloseRequest));
  EXPECT_EQ(RunFrame(), -1) << "a close request in the frame's pump";
  // The close request has cleared the running bit, so it is set again before the next case.
  gGameState = kGameRunning;
  ScriptedPump::onPoll = [] { StopMainLoop(); };
  EXPECT_EQ(RunFrame(), -1) << "stopped during the frame";
}

TEST_F(MainLoopTest, LoopRunsFramesUntilTheCloseRequestAndTakesInputEachFrame) {
  gGameState = kGameRunning;
  static int32_t polls = 0;
  polls = 0;
  ScriptedPump::onPoll = [] {
    ++polls;
    // Polls 1 and 2 find nothing, poll 3 hands out the key and poll 4 finds the queue empty, so
    // poll 5 belongs to the fourth frame.
    if (polls == 3) {
      ScriptedPump::events.push_back(shelltest::Key(host::EventKind::kKeyDown, 'G'));
    } else if (polls == 5) {
      EXPECT_EQ(IsKeyDown('g'), 1) << "the next frame's snapshot holds the key";
      ScriptedPump::events.push_back(shelltest::Simple(host::EventKind::kCloseRequest));
    }
  };
  PicturePool* before = gCurrentPicturePool;
  EXPECT_EQ(RunMainLoop(), -1);
  EXPECT_EQ(MainLoopFrameCount(), 4);
  EXPECT_EQ(gCurrentPicturePool, before) << "the loop gives back the pool it found";
  EXPECT_EQ(gGameState & kGameRunning, 0u);
}

}  // namespace
