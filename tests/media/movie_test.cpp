// Movies: the box, scaling, the start at the next paint, the current clip,
// the end with and without looping, plugins, and the frame shown above the
// back buffer in a real (dummy-driver) window.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/app/settings.h"
#include "host/host.h"
#include "host/host_audio.h"
#include "host/host_media_encoder.h"
#include "host/host_media_player.h"
#include "host/host_test_hooks.h"
#include "host/host_view_layout.h"
#include "host/host_window.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/region.h"
#include "presentation/media/movie_clip.h"
#include "presentation/media/sound_effect.h"
#include "presentation/window/game_window.h"
#include "presentation/window/screen_presenter.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/wait_for.h"
#include "tests/media/media_test_support.h"

namespace {

using mediatest::MediaTest;

// Time in microseconds, read by the media clock that MovieTest installs. Movie time moves only
// when a test assigns it, so a frame's due moment can be hit exactly. Decoding still runs in real
// time, which is why many checks sit inside WaitFor.
int64_t gNow = 0;

using kqtest::WaitFor;

// The tests count 40 ms for each frame of such a clip, so the default 4 frames last 160 ms and
// frame 2 is due at 80000. Fields not set here keep the defaults of TestClipSpec.
host::test::TestClipSpec Clip(int32_t w, int32_t h, int32_t frames = 4) {
  host::test::TestClipSpec spec;
  spec.width = w;
  spec.height = h;
  spec.frames = frames;
  return spec;
}

class MovieTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    // The variable outlives a test, so a value such as 80000 left by an earlier one would make a
    // new clip start late on the clock.
    gNow = 0;
    // The function reads the global at each call, so a later assignment to gNow takes effect
    // without installing the clock again.
    host::SetMediaClock([] { return gNow; });
    InitMovies();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the movies end while the test clock is still in place, and the base
    // fixture goes last.
    ShutdownMovies();
    host::SetMediaClock(nullptr);
    MediaTest::TearDown();
  }
  // A failed ASSERT in here returns from this helper only, and the calling test runs on. The
  // callers' own null checks after LoadMovieByName are what stop them.
  void WriteMovie(const std::string& relative, const host::test::TestClipSpec& spec) {
    const std::string path = dir.Join(relative);
    ASSERT_TRUE(kqtest::WriteFileBytes(path, ""));  // makes the folders
    ASSERT_TRUE(host::test::WriteTestClip(path, spec));
  }
};

TEST_F(MovieTest, BoxAndScale) {
  WriteMovie("Movies/big.mov", Clip(320, 240, 1));
  std::unique_ptr<MovieClip> clip(LoadMovieByName("big.mov"));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->x, 0);
  EXPECT_EQ(clip->y, 0);
  EXPECT_EQ(clip->GetWidth(), 320);
  EXPECT_EQ(clip->GetHeight(), 240);
  clip->SetPosition(5, 6);
  clip->Scale(2);
  EXPECT_EQ(clip->GetWidth(), 640);
  EXPECT_EQ(clip->GetHeight(), 480);
  EXPECT_EQ(clip->x, 5);
  EXPECT_EQ(clip->y, 6);
  // 320 times 2^30 does not fit in 32 bits, so this checks that the size is limited instead of
  // wrapping. Each side is limited by itself: both become 16384 and the 4:3 shape is lost.
  clip->Scale(1 << 30);
  EXPECT_EQ(clip->GetWidth(), 16384);
  EXPECT_EQ(clip->GetHeight(), 16384);
  // A negative factor gives an empty box, not a mirrored or negative one.
  clip->Scale(-1);
  EXPECT_EQ(clip->GetWidth(), 0);
  // No extension is tried for movies.
  EXPECT_EQ(LoadMovieByName("big"), nullptr);
  EXPECT_EQ(LoadMovieByName("../big.mov"), nullptr);
}

TEST_F(MovieTest, PlayStartsAtTheNextPaintOnce) {
  WriteMovie("Movies/m.mov", Clip(16, 16));
  std::unique_ptr<MovieClip> clip(LoadMovieByName("m.mov"));
  ASSERT_NE(clip, nullptr);
  SetCurrentMovie(clip.get());
  EXPECT_FALSE(CurrentMovieShows());
  clip->RequestPlay();
  EXPECT_TRUE(clip->startPending);
  EXPECT_FALSE(clip->playing);
  EXPECT_FALSE(clip->movie->IsPlaying());
  EXPECT_TRUE(CurrentMovieShows());
  IdleMovie();  // idle time starts nothing
  EXPECT_FALSE(clip->movie->IsPlaying());
  // The start does not depend on a window: a paint with null still turns startPending into
  // playing.
  PaintCurrentMovie(nullptr);
  EXPECT_TRUE(clip->playing);
  EXPECT_FALSE(clip->startPending);
  EXPECT_TRUE(clip->movie->IsPlaying());
  // A request while the clip already plays is ignored. If it set startPending again, the next
  // paint would start the clip a second time.
  clip->RequestPlay();
  EXPECT_FALSE(clip->startPending);
}

// Raw pointers let the test choose the order of destruction. gCurrentMovie does not own its clip,
// so a clip's destructor has to clear it, but only when it points to that very clip.
TEST_F(MovieTest, DestroyingClearsOnlyTheCurrentClip) {
  WriteMovie("Movies/m.mov", Clip(16, 16));
  MovieClip* a = LoadMovieByName("m.mov");
  MovieClip* b = LoadMovieByName("m.mov");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  SetCurrentMovie(a);
  a->RequestPlay();
  PaintCurrentMovie(nullptr);
  delete b;
  EXPECT_EQ(gCurrentMovie, a);
  delete a;
  EXPECT_EQ(gCurrentMovie, nullptr);
  // With no current clip both calls must do nothing; a pointer left to the deleted clip would be
  // used here.
  PaintCurrentMovie(nullptr);
  IdleMovie();
}

TEST_F(MovieTest, DoneWithAndWithoutLooping) {
  WriteMovie("Movies/m.mov", Clip(16, 16, 2));  // 80 ms
  for (bool looping : {false, true}) {
    SCOPED_TRACE(looping);
    gNow = 0;
    std::unique_ptr<MovieClip> clip(LoadMovieByName("m.mov"));
    ASSERT_NE(clip, nullptr);
    clip->SetLooping(looping);
    // The clip is still current when the loop body ends, and its destruction clears gCurrentMovie
    // before the next round.
    SetCurrentMovie(clip.get());
    clip->RequestPlay();
    PaintCurrentMovie(nullptr);
    // The last microsecond before the end of two 40 ms frames.
    gNow = 79999;
    EXPECT_FALSE(clip->IsDone());
    gNow = 80000;
    if (!looping) {
      EXPECT_TRUE(WaitFor([&] { return clip->IsDone(); }));
    } else {
      // The player and the clip differ here: the player reports its end, while a looping clip is
      // never done. IdleMovie sees the finished player and starts it again.
      EXPECT_TRUE(WaitFor([&] { return clip->movie->IsDone(); }));
      EXPECT_FALSE(clip->IsDone());
      IdleMovie();
      EXPECT_FALSE(clip->movie->IsDone());
      EXPECT_TRUE(clip->movie->IsPlaying());
    }
  }
}

// A one-shot movie while a menu is open: the menu's timers give it idle
// time, but nothing paints, so no picture is taken. Its pictures (raw
// 640 x 480 ones, 0.9 MB each, past the decoder's 32 MiB read-ahead) give
// way to the clock and its sound plays on to its end.
TEST_F(MovieTest, AMovieUnderAnOpenMenuKeepsItsSound) {
  InitSound(NativeHandles{});
  ASSERT_NE(gSoundManager, nullptr);
  // 50 pictures at 10 a second match the 5 seconds of sound. At 640 x 480 x 3 = 921600 bytes each,
  // only about 36 fit into 32 MiB, so the read-ahead fills long before the end.
  host::test::TestClipSpec spec = Clip(640, 480, 50);
  spec.container = "avi";
  spec.fps = 10;
  spec.audioCodec = "pcm_s16le";
  spec.audioSeconds = 5.0;
  WriteMovie("Movies/menu.avi", spec);
  std::unique_ptr<MovieClip> clip(LoadMovieByName("menu.avi"));
  ASSERT_NE(clip, nullptr);
  SetCurrentMovie(clip.get());
  clip->RequestPlay();
  PaintCurrentMovie(nullptr);  // the start, at the paint before the menu opens
  ASSERT_TRUE(clip->playing);
  constexpr int32_t kBlock = 441;
  int64_t sounding = 0;
  // gNow stays 0 throughout this test, so it is the sound pulled here that carries the movie to
  // its end.
  for (int64_t pulled = 0; pulled < 5 * host::kMixRate; pulled += kBlock) {
    IdleMovie();
    // Waits until a whole block is decoded before pulling it; otherwise a slow decoder would show
    // up as silence and be counted as lost sound.
    ASSERT_TRUE(WaitFor([&] { return clip->movie->AudioFramesAhead() >= kBlock; }))
        << "the sound stopped after " << pulled << " frames";
    const std::vector<int16_t> out = Pull(kBlock);
    // The samples are interleaved in pairs, so index i * 2 is the first channel of frame i.
    for (int32_t i = 0; i < kBlock; ++i) sounding += out[static_cast<size_t>(i) * 2] != 0 ? 1 : 0;
  }
  // Strict on purpose: a single silent frame in the five seconds fails the test.
  EXPECT_EQ(sounding, 5 * host::kMixRate);
  // The menu closes: the movie ends with its last picture.
  EXPECT_TRUE(WaitFor([&] { return clip->IsDone(); }));
  PaintCurrentMovie(nullptr);
  // The last of 50 pictures has index 49, and 49 x 100000 microseconds is 4900000.
  EXPECT_EQ(clip->movie->CurrentFrame()->ptsMicroseconds, 4900000);
}

TEST_F(MovieTest, APluginsMovieComesFirst) {
  WriteMovie("Movies/m.mov", Clip(64, 48, 1));
  WriteMovie("Plugins/P/Movies/m.mov", Clip(32, 24, 1));
  std::unique_ptr<MovieClip> base(LoadMovieByName("m.mov"));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetWidth(), 64);
  SetPluginsEnabled(true);
  // Q has no folder, so the search must pass over it and go on to P.
  gActivePluginNames = {"Q", "P"};
  std::unique_ptr<MovieClip> plugin(LoadMovieByName("m.mov"));
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->GetWidth(), 32);
  EXPECT_EQ(plugin->path, dir.Join("Plugins/P/Movies/m.mov"));
}

// The window shows the back buffer with the frame due drawn into the clip's
// box (nearest scaling, clipped to the view); the back buffer is untouched.
class MovieWindowTest : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    ASSERT_EQ(host::Init(), host::Status::kOk);
    window = std::make_unique<GameWindow>(kW, kH, 24, FullscreenMode::kWindowed, MenuBarMode::kHidden, "kq",
                                          NativeHandles{});
    ASSERT_EQ(window->Create(FullscreenMode::kWindowed), kGameWindowOk);
    presenter = std::make_unique<ScreenPresenter>(window.get(), kW, kH);
    gScreenPresenter = presenter.get();
    ASSERT_EQ(back.Allocate(kW, kH, kPixelFormatOpaque24), 0);
    // The values run from 7 to 206, so the pattern never holds the black of the bars. A row is 480
    // bytes, no multiple of 200, so the next row starts at another value (87 after 7) and a
    // shifted row is noticed.
    for (int32_t i = 0; i < kW * kH * 3; ++i) back.pixels[i] = static_cast<uint8_t>(7 + i % 200);
  }
  void TearDown() override {
    // The global only borrows the presenter, and the presenter holds the window's pointer, so they
    // go in this order, before the host itself shuts down.
    gScreenPresenter = nullptr;
    presenter.reset();
    window.reset();
    host::Shutdown();
    MovieTest::TearDown();
  }
  // Builds the wanted picture independently of the presenter: a copy of the back buffer with the
  // frame drawn over it. Sampling counts from the box's own corner, so clipping crops the picture
  // and does not shift it. For a 64-wide clip in a 128-wide box at x = 40, view column 159 takes
  // source column 119 * 64 / 128 = 59.
  std::vector<uint8_t> Expected(const host::test::TestClipSpec& spec, int32_t frame, const IntRect& box) {
    std::vector<uint8_t> out(back.pixels, back.pixels + kW * kH * 3);
    const std::vector<uint8_t> pic = host::test::TestClipPicture(spec, frame);
    for (int32_t y = std::max(box.y, 0); y < std::min(box.y + box.height, kH); ++y) {
      for (int32_t x = std::max(box.x, 0); x < std::min(box.x + box.width, kW); ++x) {
        const int32_t sx = (x - box.x) * spec.width / box.width;
        const int32_t sy = (y - box.y) * spec.height / box.height;
        for (int c = 0; c < 3; ++c) out[(y * kW + x) * 3 + c] = pic[(sy * spec.width + sx) * 3 + c];
      }
    }
    return out;
  }
  static constexpr int32_t kW = 160;
  static constexpr int32_t kH = 120;
  std::unique_ptr<GameWindow> window;
  std::unique_ptr<ScreenPresenter> presenter;
  PixelBuffer back;
};

// The box shows a picture at every paint: the first from the first paint on
// (before the decoder thread has had a moment), and across each loop's join
// the last one until the first of the next pass is due.
TEST_F(MovieWindowTest, ALoopingMovieShowsAPictureAtEveryPaint) {
  const host::test::TestClipSpec spec = Clip(16, 16, 2);  // 80 ms
  WriteMovie("Movies/m.mov", spec);
  std::unique_ptr<MovieClip> clip(LoadMovieByName("m.mov"));
  ASSERT_NE(clip, nullptr);
  clip->SetLooping(true);
  SetCurrentMovie(clip.get());
  clip->RequestPlay();
  Region region;
  // Only one pixel is marked as changed, yet the whole picture is compared, so the movie's box
  // must be shown whatever the region says.
  region.SetToRect({0, 0, 1, 1});
  const IntRect box{0, 0, 16, 16};
  // Presenting uses up the overlay, so each call paints anew, which also lets WaitFor repeat it.
  // It is false when the paint supplied no picture at all.
  auto paintShows = [&](int32_t frame) {
    PaintCurrentMovie(window.get());
    if (!presenter->HasOverlay()) return false;
    presenter->Present(back, region);
    screentest::Frame shown{kW, kH, host::test::LastPicture(window->GetHostWindow())};
    return shown.bgr == Expected(spec, frame, box);
  };
  // Not wrapped in WaitFor: the very first paint has to bring frame 0 with it.
  EXPECT_TRUE(paintShows(0));
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    const int64_t start = gNow;  // the clock of each pass starts where the last ended
    // The second pass, for example, starts at 80000, has frame 1 due at 120000 and ends at 160000.
    gNow = start + 40000;
    ASSERT_TRUE(WaitFor([&] { return paintShows(1); }));
    gNow = start + 80000;
    ASSERT_TRUE(WaitFor([&] { return clip->movie->IsDone(); }));
    IdleMovie();  // the loop's join
    // The order of the two calls matters. The new pass's frame 0 may arrive between them; asking
    // for 1 first still finds it in the second call, while asking for 0 first could miss both.
    EXPECT_TRUE(paintShows(1) || paintShows(0));
    ASSERT_TRUE(WaitFor([&] { return paintShows(0); }));
  }
}

TEST_F(MovieWindowTest, FramesShowAboveTheBackBufferScaledAndClipped) {
  const host::test::TestClipSpec spec = Clip(64, 48);
  WriteMovie("Movies/m.mov", spec);
  std::unique_ptr<MovieClip> clip(LoadMovieByName("m.mov"));
  ASSERT_NE(clip, nullptr);
  clip->Scale(2);
  clip->SetPosition(40, 30);
  SetCurrentMovie(clip.get());
  clip->RequestPlay();
  const std::vector<uint8_t> before(back.pixels, back.pixels + kW * kH * 3);
  // The doubled clip reaches to x = 168 and y = 126, so 8 columns and 6 rows fall outside the 160
  // x 120 view and must be cut off.
  const IntRect box{40, 30, 128, 96};
  Region region;
  region.SetToRect({0, 0, 1, 1});
  for (int32_t frame : {0, 2}) {
    SCOPED_TRACE(frame);
    // The clock jumps from 0 to 80000, so frame 1 is passed over and must not be what is shown.
    gNow = frame * 40000;
    ASSERT_TRUE(WaitFor([&] {
      PaintCurrentMovie(window.get());
      const host::MediaFrame* f = clip->movie->CurrentFrame();
      return f != nullptr && f->ptsMicroseconds == gNow;
    }));
    PaintCurrentMovie(window.get());
    ASSERT_TRUE(presenter->HasOverlay());
    presenter->Present(back, region);
    // An overlay serves one Present only, so a movie has to be painted again before the next.
    EXPECT_FALSE(presenter->HasOverlay());
    screentest::Frame shown{kW, kH, host::test::LastPicture(window->GetHostWindow())};
    EXPECT_TRUE(shown.bgr == Expected(spec, frame, box));
    EXPECT_EQ(screentest::CompareWithGolden(shown, "movie_frame" + std::to_string(frame) + "_at_40_30_scale2.png"), "");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), back.pixels));
  }

  // At a display scale of 2 the composed picture is scaled whole (nearest).
  ASSERT_EQ(host::SetWindowScale(window->GetHostWindow(), 2), host::Status::kOk);
  PaintCurrentMovie(window.get());
  presenter->Present(back, region);
  const host::ViewLayout layout = host::GetViewLayout(window->GetHostWindow());
  const host::Rect view = host::ViewRectInWindow(layout);
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> shown = host::test::ReadWindowPixels(window->GetHostWindow(), w, h);
  ASSERT_EQ(shown.size(), size_t(w) * h * 3);
  // Without a view larger than the back buffer, the comparison below would prove nothing about
  // scaling.
  ASSERT_GT(view.width, kW);
  // gNow still stands at 80000 from the loop, so frame 2 is the one due.
  const std::vector<uint8_t> expected = Expected(spec, 2, box);
  int32_t wrong = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Goes from each window pixel back to the view pixel it should show; pixels outside the view
      // must be black.
      const host::ViewPoint p = host::WindowToView(layout, x, y);
      const uint8_t* got = &shown[(size_t(y) * w + x) * 3];
      for (int c = 0; c < 3; ++c) {
        const uint8_t want = p.inView ? expected[(size_t(p.y) * kW + p.x) * 3 + c] : 0;
        if (got[c] != want) ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
