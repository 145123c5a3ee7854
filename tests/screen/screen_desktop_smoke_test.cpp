// The game window on a real X server: the outer test starts this program again
// under xvfb-run; the inner test opens the window at the scenario's size,
// shows a frame with text, switches full screen on and off, and closes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_test_hooks.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"
#include "presentation/window/game_window.h"
#include "presentation/window/screen_presenter.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/xvfb_runner.h"
#include "tests/fixtures/golden_frames.h"

namespace {

// Names the variable that tells the two runs apart: the outer test skips when it is set, the inner
// one when it is not.
constexpr const char* kInnerVar = "KQ_SCREEN_XVFB_INNER";

// Takes and drops host events for 300 ms, because an X server applies window changes some time
// after they are requested.
void Settle() {
  host::Event e;
  const int64_t until = host::MonotonicMicroseconds() + 300000;
  while (host::MonotonicMicroseconds() < until) host::WaitEvent(e, 20);
}

TEST(ScreenDesktopSmoke, GameWindowUnderXvfb) {
  if (kqtest::XvfbMarker(kInnerVar)) GTEST_SKIP() << "this is the inner run";
  const kqtest::XvfbRun run = kqtest::RunUnderXvfb(kInnerVar, "ScreenDesktopSmoke.InsideXvfb", "1024x768x24", {"KQ_SCALE"});
  // Only a missing server skips the test; any other outcome than a pass fails it below.
  if (run.outcome == kqtest::XvfbOutcome::kNoServer) GTEST_SKIP() << run.reason << "; no real-window test";
  EXPECT_EQ(run.outcome, kqtest::XvfbOutcome::kPassed) << "inner run status " << run.status;
}

TEST(ScreenDesktopSmoke, InsideXvfb) {
  const char* marker = kqtest::XvfbMarker(kInnerVar);
  if (!marker) GTEST_SKIP() << "runs only under xvfb-run, started by GameWindowUnderXvfb";
  if (host::Init() != host::Status::kOk) GTEST_SKIP() << "the X server did not accept a connection";
  // The marker's value is the path of a file. It is written only once the host is up, so a run
  // that skipped above leaves none.
  ASSERT_TRUE(kqtest::WriteFileBytes(marker, "1"));

  constexpr int32_t kW = 320, kH = 240;
  Scene scene;
  ASSERT_EQ(scene.Create(kW, kH, 24, 0), 0);
  scene.currentFont = scene.GetFont(scene.AddFont("", 14, {255, 255, 255, 255}, 1));
  PixelBuffer backdrop;
  ASSERT_EQ(backdrop.Allocate(kW, kH, kPixelFormatOpaque24), 0);
  FillPixelRect(backdrop, {0, 0, kW, kH}, PixelColor{90, 40, 20, 255});
  const LayerRef back = scene.AddLayer(kLayerScreen);
  scene.SetCurrentLayer(back);
  scene.SetSourcePicture(&backdrop);
  scene.GetCurrentLayer()->AddSprite(nullptr, 0, 0);
  scene.SetCurrentLayer(scene.AddLayer(kLayerScreen));
  scene.DrawTextCentred({0, 0, kW, kH}, "A real window");
  Region rendered;
  scene.Render(&rendered);
  const PixelBuffer& frame = *scene.GetBackBuffer();
  // Copies 320 * 240 * 3 = 230400 bytes, taking the rows as packed without padding. The window's
  // pixels are checked against this copy.
  const std::vector<uint8_t> expected(frame.pixels, frame.pixels + size_t(kW) * kH * 3);

  {
    GameWindow window(kW, kH, 24, FullscreenMode::kWindowed, MenuBarMode::kHidden, "kq screen smoke",
                      NativeHandles{});
    ASSERT_EQ(window.Create(FullscreenMode::kWindowed), kGameWindowOk);
    window.Show();
    ScreenPresenter presenter(&window, kW, kH);
    Region all;
    all.SetToRect({0, 0, kW, kH});
    EXPECT_EQ(presenter.Present(frame, all), kH);
    Settle();
    const host::WindowId id = window.GetHostWindow();
    // A 1024 x 768 desktop fits the view three times.
    EXPECT_EQ(window.GetScale(), 3);
    const host::ViewLayout l = host::GetViewLayout(id);
    // Three times gives 960 x 720, which the desktop holds; four times would need 1280 x 960.
    EXPECT_EQ(l.windowWidth, kW * 3);
    EXPECT_EQ(l.windowHeight, kH * 3);
    screentest::Frame shot;
    shot.bgr = host::test::ReadWindowPixels(id, shot.width, shot.height);
    ASSERT_EQ(shot.width, kW * 3);
    // Every window pixel is the back-buffer pixel it magnifies.
    for (int32_t y = 0; y < shot.height; y += 7) {
      // Steps of 5 and 7 share no factor with the scale of 3, so the samples fall on every
      // position within the 3 x 3 blocks.
      for (int32_t x = 0; x < shot.width; x += 5) {
        const size_t w = (size_t(y) * size_t(shot.width) + size_t(x)) * 3;
        // Dividing by the scale finds the source pixel: window pixel (5, 7) comes from (1, 2), so
        // byte 20175 is compared with byte 1923. Just the first byte of the pixel, blue, is looked
        // at.
        const size_t b = (size_t(y / 3) * kW + size_t(x / 3)) * 3;
        ASSERT_EQ(shot.bgr[w], expected[b]) << x << "," << y;
      }
    }
    screentest::WritePng(std::string(KQ_BINARY_DIR) + "/screen_smoke_window.png", shot);

    EXPECT_EQ(window.SetFullscreen(true), 0);
    Settle();
    EXPECT_TRUE(host::IsFullscreen(id));
    EXPECT_EQ(window.SetFullscreen(false), 0);
    Settle();
    EXPECT_FALSE(host::IsFullscreen(id));
    EXPECT_EQ(host::GetViewLayout(id).windowWidth, kW * 3);
    // The test has not presented again since the first shot, so the same pixels must come back
    // after the trip through full screen.
    EXPECT_EQ(host::test::ReadWindowPixels(id, shot.width, shot.height), shot.bgr);
    window.Close();
    EXPECT_FALSE(host::IsWindowOpen(id));
  }
  // The presenter and the window were destroyed at the end of the block above, so the host shuts
  // down after both.
  host::Shutdown();
}

}  // namespace
