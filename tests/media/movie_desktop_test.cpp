// A movie on a real X server in full screen: the outer test starts this
// program again under xvfb-run; the inner test shows a frame of a clip over a
// back buffer in a full-screen window, letterboxed with black bars, and reads
// the window back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/host_media_encoder.h"
#include "host/host_media_player.h"
#include "host/host_test_hooks.h"
#include "host/host_view_layout.h"
#include "host/host_window.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/region.h"
#include "presentation/media/movie_clip.h"
#include "presentation/window/game_window.h"
#include "presentation/window/screen_presenter.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/xvfb_runner.h"
#include "tests/media/media_test_support.h"

namespace {

constexpr const char* kInnerVar = "KQ_MOVIE_XVFB_INNER";
int64_t gNow = 0;

void Settle() {
  host::Event e;
  const int64_t until = host::MonotonicMicroseconds() + 300000;
  while (host::MonotonicMicroseconds() < until) host::WaitEvent(e, 20);
}

using MovieDesktop = mediatest::MediaTest;

TEST_F(MovieDesktop, LetterboxedFullScreenUnderXvfb) {
  if (kqtest::XvfbMarker(kInnerVar)) GTEST_SKIP() << "this is the inner run";
  // The virtual server's GL drawable follows a resize a few swaps late, so a
  // read-back right after the switch to full screen would see the old size;
  // the software renderer draws into the window's own surface at once.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  const kqtest::XvfbRun run = kqtest::RunUnderXvfb(kInnerVar, "MovieDesktop.InsideXvfb", "1024x768x24", {"KQ_SCALE"});
  unsetenv("SDL_RENDER_DRIVER");
  if (run.outcome == kqtest::XvfbOutcome::kNoServer) GTEST_SKIP() << run.reason << "; no real-window test";
  EXPECT_EQ(run.outcome, kqtest::XvfbOutcome::kPassed) << "inner run status " << run.status;
}

TEST_F(MovieDesktop, InsideXvfb) {
  const char* marker = kqtest::XvfbMarker(kInnerVar);
  if (!marker) GTEST_SKIP() << "runs only under xvfb-run, started by LetterboxedFullScreenUnderXvfb";
  if (host::Init() != host::Status::kOk) GTEST_SKIP() << "the X server did not accept a connection";
  ASSERT_TRUE(kqtest::WriteFileBytes(marker, "1"));
  host::SetMediaClock([] { return gNow; });
  InitMovies();

  constexpr int32_t kW = 160, kH = 120;
  host::test::TestClipSpec spec;
  spec.width = 64;
  spec.height = 48;
  spec.frames = 4;
  const std::string path = dir.Join("Movies/m.mov");
  ASSERT_TRUE(kqtest::WriteFileBytes(path, ""));
  ASSERT_TRUE(host::test::WriteTestClip(path, spec));
  {
    std::unique_ptr<MovieClip> clip(LoadMovieByName("m.mov"));
    ASSERT_NE(clip, nullptr);
    clip->Scale(2);
    clip->SetPosition(40, 30);
    SetCurrentMovie(clip.get());
    clip->RequestPlay();

    PixelBuffer back;
    ASSERT_EQ(back.Allocate(kW, kH, kPixelFormatOpaque24), 0);
    for (int32_t i = 0; i < kW * kH * 3; ++i) back.pixels[i] = static_cast<uint8_t>(7 + i % 200);

    GameWindow window(kW, kH, 24, FullscreenMode::kWindowed, MenuBarMode::kHidden, "kq movie", NativeHandles{});
    ASSERT_EQ(window.Create(FullscreenMode::kWindowed), kGameWindowOk);
    window.Show();
    Settle();
    // Switched once shown, as a player does: a desktop without a window
    // manager sizes a full-screen window only when it is mapped.
    ASSERT_EQ(window.SetFullscreen(true), 0);
    Settle();
    ScreenPresenter presenter(&window, kW, kH);
    gScreenPresenter = &presenter;
    const host::WindowId id = window.GetHostWindow();
    ASSERT_TRUE(host::IsFullscreen(id));
    const host::ViewLayout layout = host::GetViewLayout(id);
    ASSERT_EQ(layout.windowWidth, 1024);
    ASSERT_EQ(layout.windowHeight, 768);

    // The clip starts at the first paint after the request, at time 0.
    PaintCurrentMovie(&window);
    for (int32_t frame : {0, 2}) {
      SCOPED_TRACE(frame);
      gNow = frame * 40000;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      for (;;) {
        PaintCurrentMovie(&window);
        const host::MediaFrame* f = clip->movie->CurrentFrame();
        if (f != nullptr && f->ptsMicroseconds == gNow) break;
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the frame never came";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      PaintCurrentMovie(&window);
      // The whole back buffer, as a first frame is, under the movie's paint.
      Region region;
      region.SetToRect({0, 0, kW, kH});
      presenter.Present(back, region);
      Settle();

      screentest::Frame shot;
      shot.bgr = host::test::ReadWindowPixels(id, shot.width, shot.height);
      ASSERT_EQ(shot.width, 1024);
      ASSERT_EQ(shot.height, 768);
      // The view fits six times (960 x 720), centred: 32-pixel bars left and
      // right, 24-pixel bars above and below; inside, every window pixel is
      // the back buffer's, or the clip's nearest pixel within its doubled box.
      const std::vector<uint8_t> clipPicture = host::test::TestClipPicture(spec, frame);
      int32_t wrong = 0;
      for (int32_t y = 0; y < shot.height; ++y) {
        for (int32_t x = 0; x < shot.width; ++x) {
          const uint8_t* got = &shot.bgr[(size_t(y) * shot.width + x) * 3];
          const int32_t vx = (x - 32) / 6, vy = (y - 24) / 6;
          const bool inView = x >= 32 && x < 992 && y >= 24 && y < 744;
          uint8_t want[3] = {0, 0, 0};
          if (inView) {
            const bool inClip = vx >= 40 && vx < 168 && vy >= 30 && vy < 126;
            for (int c = 0; c < 3; ++c) {
              want[c] = inClip ? clipPicture[(size_t((vy - 30) / 2) * spec.width + size_t((vx - 40) / 2)) * 3 + c]
                               : back.pixels[(size_t(vy) * kW + vx) * 3 + c];
            }
          }
          for (int c = 0; c < 3; ++c) wrong += got[c] != want[c];
        }
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(screentest::CompareWithGolden(
                    shot, "movie_frame" + std::to_string(frame) + "_letterboxed_fullscreen.png"),
                "");
    }
    SetCurrentMovie(nullptr);
    gScreenPresenter = nullptr;
  }
  ShutdownMovies();
  host::SetMediaClock(nullptr);
  host::Shutdown();
}

}  // namespace
