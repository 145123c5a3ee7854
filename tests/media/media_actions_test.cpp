// The sound, fade, wait, refresh and menu bar actions, read from the bytes the
// event builder writes and run through the action table, with the stopwatch
// clock and the message pump scripted by the test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/main_loop.h"
#include "core/app/message_pump.h"
#include "core/app/settings.h"
#include "core/app/stopwatch.h"
#include "core/data/data_stream.h"
#include "core/script/event_action.h"
#include "host/host.h"
#include "host/host_audio.h"
#include "presentation/graphics/pause_snapshot.h"
#include "presentation/graphics/scene.h"
#include "core/data/preference_file.h"
#include "presentation/media/music.h"
#include "presentation/media/sound_effect.h"
#include "presentation/window/game_window.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/event_builder.h"
#include "tests/media/media_test_support.h"

namespace {

using mediatest::MediaTest;

// Microseconds, starting at 0 in each test. Time moves only when ScriptedPoll adds 40000, so 25
// polled frames make exactly one second.
int64_t gNow = 0;
int32_t gFrames = 0;
// Runs inside the poll, after the frame count and the clock have moved on. An action that waits
// does not return until it is over, so this hook is how a test looks at the state in the middle of
// Execute.
std::function<void()> gOnFrame;

int64_t FakeNow() { return gNow; }

// The pump polls once per frame here (it never hands out an event); the
// clock moves a frame on.
int32_t gCloseAtFrame = -1;
bool gClosing = false;
bool ScriptedPoll(host::Event& out) {
  bool& closing = gClosing;
  out = host::Event{};
  // The poll after a close request reports an empty queue without counting a frame or moving the
  // clock. A pump that polls until nothing is left therefore still sees one frame, not two.
  if (closing) {
    closing = false;
    return false;
  }
  ++gFrames;
  gNow += 40000;
  if (gOnFrame) gOnFrame();
  // The count is at least 1 by now, so the default of -1 matches no frame.
  if (gFrames == gCloseAtFrame) {
    // The desktop's close button: the window procedure stops the game.
    out.kind = host::EventKind::kCloseRequest;
    closing = true;
    return true;
  }
  return false;
}
// Neither the wait nor the sleep takes real time or touches gNow, so frame counts do not depend on
// the machine's speed.
bool ScriptedWait(host::Event&, int32_t) { return false; }
void ScriptedSleep(int32_t) {}

// Goes through the serialized bytes instead of filling in an EventAction directly, so each test
// also covers the reading of the type and its parameters.
EventAction Action(const std::string& type, const std::vector<std::string>& parameters) {
  kqtest::ActionSpec spec;
  spec.type = type;
  spec.parameters = parameters;
  auto stream = kqtest::MemoryStreamOf(kqtest::BuildActionBytes(spec));
  return EventAction(*stream);
}

class MediaActionsTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    gNow = 0;
    gFrames = 0;
    gOnFrame = nullptr;
    gClosing = false;
    gCloseAtFrame = -1;
    // The fake clock and pump go in before the frame clock starts, so that it does not start from
    // real time.
    SetStopwatchClock(FakeNow);
    SetMessageSource(MessageSource{ScriptedPoll, ScriptedWait, ScriptedSleep});
    InitFrameClock();
    PushFramePacing(false);
    gMainScene = new Scene();
    ASSERT_EQ(gMainScene->Create(64, 48, 24, 0), 0);
    gGameState = kGameRunning;
  }
  // Puts back the process-wide clock, message source and settings, which would otherwise leak into
  // later tests. The base fixture goes last, as it closes the file layer.
  void TearDown() override {
    delete gMainScene;
    gMainScene = nullptr;
    FreeFrameClock();
    ResetMessageSource();
    SetStopwatchClock(nullptr);
    gOnFrame = nullptr;
    ResetSettings();
    MediaTest::TearDown();
  }
};

TEST_F(MediaActionsTest, WaitDrawsFramesForItsTime) {
  struct Row {
    const char* p0;
    int32_t frames;
  };
  // The time is in milliseconds and a started frame counts whole: 100 needs three 40 ms frames, as
  // two reach only 80, while 1000 is exactly 25. Zero, negative and non-numeric text draw nothing.
  const Row rows[] = {{"0", 0}, {"-5", 0}, {"abc", 0}, {"1000", 25}, {"100", 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.p0);
    gFrames = 0;
    // A depth of 2 shows that the wait lifts every level of suspension and then restores the same
    // depth, not just one level.
    gMainScene->suspendCount = 2;
    const size_t stackBefore = gMainScene->suspendStack.size();
    gOnFrame = [] {
      EXPECT_EQ(gMainScene->suspendCount, 0) << "frames render during the wait";
      EXPECT_EQ(gFrameSkipAllowed, 0) << "every frame is drawn";
    };
    Action("Wait", {row.p0}).Execute();
    EXPECT_EQ(gFrames, row.frames);
    EXPECT_EQ(gMainScene->suspendCount, 2);
    EXPECT_EQ(gMainScene->suspendStack.size(), stackBefore);
    EXPECT_EQ(gFrameSkipAllowed, 1);
  }
}

TEST_F(MediaActionsTest, ACloseRequestEndsAWait) {
  gCloseAtFrame = 3;
  // At 40 ms a frame this wait would take over 53 million frames, so stopping at 3 can only come
  // from the close request.
  Action("Wait", {"2147483647"}).Execute();
  gCloseAtFrame = -1;
  EXPECT_EQ(gFrames, 3);
  EXPECT_EQ(gGameState & kGameRunning, 0u);
}

TEST_F(MediaActionsTest, RefreshDrawsOneFrameOnAClearedBackBuffer) {
  const PixelBuffer* back = gMainScene->GetBackBuffer();
  ASSERT_NE(back, nullptr);
  // A nonzero byte left in the buffer proves the clearing, since a fresh buffer might already hold
  // 0.
  back->pixels[0] = 200;
  gMainScene->suspendCount = 1;
  gOnFrame = [] { EXPECT_EQ(gMainScene->suspendCount, 0); };
  Action("Refresh", {}).Execute();
  EXPECT_EQ(gFrames, 1);
  EXPECT_EQ(back->pixels[0], 0);
  EXPECT_EQ(gMainScene->suspendCount, 1);
}

TEST_F(MediaActionsTest, FadesOnlyWhenTheScenarioAllowsThem) {
  SetFadesEnabled(false);
  // With fades disabled the action must leave the flag alone. Once enabled, a first parameter of 0
  // fades out and 1 fades back in.
  Action("Fade", {"0", "0"}).Execute();
  EXPECT_EQ(gScreenFadedOut, 0);
  SetFadesEnabled(true);
  Action("Fade", {"0", "0"}).Execute();
  EXPECT_EQ(gScreenFadedOut, 1);
  Action("Fade", {"1", "0"}).Execute();
  EXPECT_EQ(gScreenFadedOut, 0);
  SetScreenSnapshot(nullptr);
}

TEST_F(MediaActionsTest, PlaySoundWaitsUnlessToldExactlyZero) {
  InitSound(NativeHandles{});
  ASSERT_NE(gSoundManager, nullptr);
  WriteSound("ding.aiff", Constant(3, 4410));
  // Each pass of the wait pulls 20 ms from the mixer by hand.
  gOnFrame = [] {
    std::vector<int16_t> out(2 * 882);
    gSoundManager->Pull(out.data(), 882);
  };
  gFrames = 0;
  Action("Play Sound", {"ding", "0"}).Execute();
  EXPECT_EQ(gFrames, 0);
  ASSERT_EQ(gSoundCache.size(), 1u);
  // The sound that was not waited for is still cached. It is stopped and purged here, or the
  // empty-cache check in the loop below would see it.
  gSoundCache[0]->Stop();
  PurgeFinishedSounds();
  // The comparison is with the text "0", not its numeric value, so "00" and an empty parameter
  // both wait. The 4410 frames at 44100 Hz last 100 ms, which is five pulls of 882.
  for (const char* p1 : {"", "1", "00"}) {
    SCOPED_TRACE(p1);
    gFrames = 0;
    Action("Play Sound", {"ding", p1}).Execute();
    EXPECT_EQ(gFrames, 5);  // 100 ms of sound
    EXPECT_TRUE(gSoundCache.empty());
  }
}

TEST_F(MediaActionsTest, MenuBarModes) {
  ASSERT_EQ(host::Init(), host::Status::kOk);
  {
    GameWindow window(64, 48, 24, FullscreenMode::kWindowed, MenuBarMode::kShown, "kq", NativeHandles{});
    ASSERT_EQ(window.Create(FullscreenMode::kWindowed), kGameWindowOk);
    ASSERT_EQ(GetCurrentGameWindow(), &window);
    Action("Menu", {"1"}).Execute();
    EXPECT_FALSE(window.HasMenuBar());
    Action("Menu", {"0"}).Execute();
    EXPECT_TRUE(window.HasMenuBar());
    Action("Menu", {"2"}).Execute();
    EXPECT_FALSE(window.HasMenuBar());
    // Mode 2 toggles, so running it twice hides the bar and brings it back. The unknown mode 7
    // then changes nothing.
    Action("Menu", {"2"}).Execute();
    EXPECT_TRUE(window.HasMenuBar());
    Action("Menu", {"7"}).Execute();
    EXPECT_TRUE(window.HasMenuBar());
  }
  host::Shutdown();
  Action("Menu", {"1"}).Execute();  // no window: nothing
}

TEST_F(MediaActionsTest, MusicVolumeIsKeptInRangeAndTheTextStored) {
  // Set before the preference file is created, so the settings land in the temporary folder and
  // not in the user's own.
  setenv("XDG_CONFIG_HOME", dir.Join("config").c_str(), 1);
  gPreferences = new PreferenceFile("Media Quest");
  InitMusic();
  const std::pair<const char*, int32_t> rows[] = {{"-3", 0}, {"50", 50}, {"150", 100}, {"abc", 0}};
  for (auto [text, volume] : rows) {
    SCOPED_TRACE(text);
    // Starting each row from 70, a value no row expects, shows that the action itself set the
    // volume.
    SetMusicVolume(70);
    Action("Set Music Volume", {text}).Execute();
    EXPECT_EQ(gMusicVolume, volume);
    EXPECT_EQ(gPreferences->GetValue("music_volume"), text);
  }
  // A second object reads the file from disk, which shows that the action saved the text and did
  // not only keep it in memory.
  PreferenceFile reread("Media Quest");
  reread.Read();
  EXPECT_EQ(reread.GetValue("music_volume"), "abc");
  delete gPreferences;
  gPreferences = nullptr;
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(MediaActionsTest, PlayMusicExpandsItsNameAndEmptyStops) {
  InitSound(NativeHandles{});
  InitMusic();
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join("Music/tune100.aiff"), kqtest::BuildAiff(Constant(1, 4410))));
  Action("Play Music", {"tune&&MusicVolume", ""}).Execute();
  ASSERT_NE(gCurrentMusic, nullptr);
  EXPECT_EQ(GetMusicName(), "tune100");
  // An empty name stops the track but keeps its object, whereas a name with no file leaves no
  // current music at all.
  Action("Play Music", {"", ""}).Execute();
  ASSERT_NE(gCurrentMusic, nullptr);
  EXPECT_FALSE(gCurrentMusic->playing);
  Action("Play Music", {"missing", ""}).Execute();
  EXPECT_EQ(gCurrentMusic, nullptr);
  ShutdownMusic();
}

}  // namespace
