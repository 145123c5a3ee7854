/*
 * Runs screen fades and pauses over a small white scene and reads the result from the first byte
 * of gScreenSnapshot, the picture shown in place of the back buffer. A fake clock moves on with
 * every read, so a fade passes through its frames without real waiting, and the scripted pump
 * records the brightness or acts in the middle of a fade. Fades and pauses share the snapshot,
 * gScreenFadedOut and the paused bit, and most tests check which of them wins.
 */
#include "presentation/graphics/screen_fade.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/app/menus.h"
#include "presentation/graphics/pause_snapshot.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"
#include "tests/shell/shell_test_support.h"

namespace {

using shelltest::FakeClock;
using shelltest::ScriptedPump;

constexpr PixelColor kWhite{255, 255, 255, 255};

// The scene shows one white picture over its whole 8 x 4 back buffer.
class FadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInput();
    ASSERT_EQ(scene.Create(8, 4, 24, 0), 0);
    picture = std::make_unique<PixelBuffer>();
    ASSERT_EQ(picture->Allocate(8, 4, kPixelFormatOpaque24), 0);
    FillPixelRect(*picture, IntRect{0, 0, 8, 4}, kWhite);
    Layer* layer = scene.GetLayer(scene.AddLayer(kLayerScreen));
    layer->SetSourcePicture(picture.get());
    SpriteHandle handle = kNoSprite;
    layer->AddSprite(&handle, 0, 0);
    gMainScene = &scene;
    gGameState = kGameRunning;
    FakeClock::step = 100'000;  // every clock read is 100 ms later
  }
  void TearDown() override {
    // The snapshot and the globals go first, because the scene they refer to is a member and is
    // destroyed only after TearDown.
    SetScreenSnapshot(nullptr);
    gGamePaused = 0;
    gScreenFadedOut = 0;
    gMainScene = nullptr;
    gGameState = 0;
    ShutdownInput();
  }
  // The blue byte of the shown snapshot's first pixel, -1 when there is none.
  static int32_t Shown() { return gScreenSnapshot != nullptr ? gScreenSnapshot->GetPixels()[0] : -1; }
  // Runs the action on the pump of the given frame (counted from 0).
  void OnFrame(int32_t frame, std::function<void()> action) {
    ScriptedPump::onPoll = [this, frame, action] {
      // The level is stored before the frame is compared, so size minus one is the current frame:
      // for frame 1 the action runs when two levels are stored. This counts polls, which equal
      // frames only while no events are queued.
      levels.push_back(Shown());
      if (static_cast<int32_t>(levels.size()) - 1 == frame) action();
    };
  }
  void Record() {
    ScriptedPump::onPoll = [this] { levels.push_back(Shown()); };
  }
  // Sets both halves of a pause: the bit in gGameState, which alone is enough to end a running
  // fade, and SetGamePaused, which deals with the snapshot.
  void Pause() {
    gGameState |= kGamePaused;
    SetGamePaused(true);
  }
  void Resume() {
    gGameState &= ~static_cast<uint32_t>(kGamePaused);
    SetGamePaused(false);
  }

  FakeClock clock;
  ScriptedPump pump;
  Scene scene;
  std::unique_ptr<PixelBuffer> picture;
  std::vector<int32_t> levels;
};

TEST_F(FadeTest, PauseShowsADarkenedSnapshotOnce) {
  SetGamePaused(true);
  ASSERT_NE(gScreenSnapshot, nullptr);
  EXPECT_EQ(Shown(), 127) << "white darkened by 127/255";
  EXPECT_TRUE(IsGamePaused());
  PixelBuffer* first = gScreenSnapshot;
  SetGamePaused(true);
  EXPECT_EQ(gScreenSnapshot, first) << "pausing twice changes nothing";
  SetGamePaused(false);
  EXPECT_EQ(gScreenSnapshot, nullptr);
  EXPECT_FALSE(IsGamePaused());
}

TEST_F(FadeTest, FadeOutDarkensFrameByFrameAndStaysBlack) {
  Record();
  FadeOut(60);
  ASSERT_GE(levels.size(), 10u);
  EXPECT_EQ(levels.front(), 255) << "the first frame shows the picture at full brightness";
  // The last entry is left out, as it comes from the extra pump at the fade's end, and the fade
  // frame before it may already be black.
  for (size_t i = 1; i + 1 < levels.size(); ++i) EXPECT_LT(levels[i], levels[i - 1]) << "frame " << i;
  EXPECT_EQ(levels.back(), 0) << "the end is black";
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(gScreenFadedOut, 1);
  // The game goes on rendering; the window keeps showing black.
  Region drawn;
  scene.InvalidateAllLayers();
  scene.Render(&drawn);
  EXPECT_EQ(Shown(), 0);
  // The back buffer is white again while the snapshot stays black, so the fade covers the scene
  // and does not paint into it.
  EXPECT_EQ(scene.GetBackBuffer()->GetPixels()[0], 255);
}

TEST_F(FadeTest, ClickEndsAFadeInAtFullBrightness) {
  FadeOut(30);
  // The hook is set after the fade-out, so levels counts the pumps of the fade-in alone. The fade
  // also uses up the click, which the WasClicked check below relies on.
  OnFrame(1, [] { gMouseClicked = 1; });
  FadeIn(120);
  EXPECT_LE(levels.size(), 4u) << "the click ends the fade at the next frame";
  EXPECT_EQ(gScreenSnapshot, nullptr) << "the back buffer is shown again";
  EXPECT_EQ(gScreenFadedOut, 0);
  EXPECT_FALSE(WasClicked());
}

TEST_F(FadeTest, MenusAreGreyedWhileAFadeRuns) {
  InitMenus();
  UpdateMenus(false);
  // Here levels holds the first menu's enabled flag for each pump, not a brightness.
  ScriptedPump::onPoll = [this] { levels.push_back(gMenuBar.menus[0].enabled ? 1 : 0); };
  FadeOut(20);
  ASSERT_FALSE(levels.empty());
  for (const int32_t enabled : levels) EXPECT_EQ(enabled, 0);
  EXPECT_TRUE(gMenuBar.menus[0].enabled) << "the menus come back when the fade ends";
  FreeMenus();
}

TEST_F(FadeTest, ZeroDurationsRunNoFrame) {
  FadeOut(0);
  EXPECT_EQ(Shown(), 0);
  FadeIn(0);
  EXPECT_EQ(gScreenSnapshot, nullptr);
  EXPECT_EQ(gScreenFadedOut, 0);
}

TEST_F(FadeTest, PauseWhileFadedOutKeepsTheScreenBlack) {
  FadeOut(10);
  Pause();
  EXPECT_EQ(Shown(), 0) << "no darkened scene over a faded-out screen";
  Resume();
  EXPECT_EQ(Shown(), 0) << "resuming keeps the black screen until a fade-in";
  FadeIn(10);
  EXPECT_EQ(gScreenSnapshot, nullptr);
}

TEST_F(FadeTest, PauseDuringFadeOutStopsItAndResumeEndsBlack) {
  // Frames 0, 1 and 2 are recorded before the pause takes hold, and the pump at the end adds the
  // fourth entry.
  OnFrame(2, [this] { Pause(); });
  FadeOut(60);
  EXPECT_EQ(levels.size(), 4u) << "three fade frames and the end's pump";
  EXPECT_GT(Shown(), 0) << "the pause keeps the half-dark picture";
  Resume();
  EXPECT_EQ(Shown(), 0) << "resuming while faded out shows black again";
}

TEST_F(FadeTest, PauseDuringFadeInKeepsThePauseSnapshot) {
  FadeOut(10);
  OnFrame(1, [this] { Pause(); });
  FadeIn(60);
  ASSERT_NE(gScreenSnapshot, nullptr) << "the fade's end does not take the pause's picture away";
  EXPECT_EQ(Shown(), 127) << "the paused screen shows the darkened picture, not the fade's half-dark frame";
  // The fade-in counts as finished although the pause cut it short. That is why Resume then
  // removes the snapshot instead of showing black.
  EXPECT_EQ(gScreenFadedOut, 0);
  Resume();
  EXPECT_EQ(gScreenSnapshot, nullptr);

  // Without a map a focus loss pauses the game without a snapshot of its own.
  FadeOut(10);
  // Drops the earlier entries so that frames count from 0 again. The old hook was still set during
  // the fade-out above but could not pause again, because levels already held more than two
  // entries by then.
  levels.clear();
  OnFrame(1, [] { gGameState |= kGamePaused; });
  FadeIn(60);
  EXPECT_EQ(levels.size(), 3u) << "two fade frames and the end's pump";
  EXPECT_NE(gGameState & kGamePaused, 0u);
  EXPECT_EQ(gScreenSnapshot, nullptr) << "the fade's half-bright picture does not outlive the fade";
  EXPECT_EQ(gScreenFadedOut, 0);
}

TEST_F(FadeTest, SnapshotFreedInsideThePumpEndsTheFade) {
  // An event handled in the pump may free the snapshot while a fade is using it. The fade has to
  // notice this after the pump: frames 0 and 1 and the end's pump make three entries.
  OnFrame(1, [] { SetScreenSnapshot(nullptr); });
  FadeIn(60);
  EXPECT_EQ(levels.size(), 3u);
  EXPECT_EQ(gScreenSnapshot, nullptr);
}

}  // namespace
