/*
 * Presents known pictures to a host window and compares two things: the picture the host keeps and
 * the pixels the window shows. Most tests fill a 24-bit buffer, pass it to Present with the
 * changed rectangles, then read both back, at different scales, in full screen or after an expose
 * event. Others check refused arguments, titles, window ids and what the platform layer learns of
 * the window. The last test runs without the fixture and starts and stops the host itself.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "platform/graphics/plat_device_context.h"
#include "platform/runtime/plat_runtime.h"
#include "tests/host/host_fixture.h"

namespace {

using hosttest::HostWindowTest;

// Bytes step by 7 and wrap at 256, so neighbouring pixels differ. Two pictures with different
// salts differ in every byte, which lets a test tell which one a pixel came from.
std::vector<uint8_t> Pattern(int32_t w, int32_t h, uint8_t salt) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + salt);
  return p;
}

// The pixel at (x, y) of a 24-bit picture, as blue | green << 8 | red << 16.
uint32_t PixelAt(const std::vector<uint8_t>& p, int32_t width, int32_t x, int32_t y) {
  // Rows are packed without padding. In a picture 100 wide, pixel (2, 1) starts at byte (1 * 100 +
  // 2) * 3 = 306.
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return p[i] | p[i + 1] << 8 | p[i + 2] << 16;
}

TEST_F(HostWindowTest, PresentCopiesOnlyTheChangedRectanglesClipped) {
  const auto first = Pattern(kWidth, kHeight, 1);
  const host::Rect all{0, 0, kWidth, kHeight};
  ASSERT_EQ(host::Present(window, first.data(), {&all, 1}), host::Status::kOk);
  EXPECT_EQ(host::test::LastPicture(window), first);

  const auto second = Pattern(kWidth, kHeight, 99);
  // The first rectangle lies inside the view and the second overhangs its right and bottom edges.
  // The third spans only -5 to -4 and the fourth has no width, so neither may change a pixel.
  const host::Rect changed[] = {{10, 5, 4, 3}, {60, 40, 20, 20}, {-5, -5, 2, 2}, {0, 0, 0, 9}};
  ASSERT_EQ(host::Present(window, second.data(), changed), host::Status::kOk);
  const auto shown = host::test::LastPicture(window);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool inFirst = x >= 10 && x < 14 && y >= 5 && y < 8;
      const bool inSecond = x >= 60 && y >= 40;  // clipped at the view's edge
      const auto& want = (inFirst || inSecond) ? second : first;
      ASSERT_EQ(PixelAt(shown, kWidth, x, y), PixelAt(want, kWidth, x, y)) << x << "," << y;
    }
  }

  // What the window shows is the texture of that picture, pixel for pixel.
  int32_t w = 0, h = 0;
  const auto window_pixels = host::test::ReadWindowPixels(window, w, h);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  EXPECT_EQ(window_pixels, shown);
}

// A frame whose band differs in a few scattered pixels, then one that draws
// the same again, at 1x and 2x: the window shows each frame whole, each pixel
// as its block, whichever pixels the host found changed.
TEST_F(HostWindowTest, PresentOfFewOrNoChangedPixelsShowsTheWholeFrame) {
  for (const int32_t scale : {1, 2}) {
    // The scale is set before the frame is presented, so both the full present and the sparse one
    // below run at that scale.
    ASSERT_EQ(host::SetWindowScale(window, scale), host::Status::kOk);
    auto frame = Pattern(kWidth, kHeight, static_cast<uint8_t>(scale));
    const host::Rect all{0, 0, kWidth, kHeight};
    ASSERT_EQ(host::Present(window, frame.data(), {&all, 1}), host::Status::kOk);
    for (const auto& [x, y] : {std::pair{17, 20}, {40, 5}, {30, 33}}) {
      // Flips bits in the green byte only. XOR with a nonzero value always changes the byte, so
      // these three pixels are sure to differ from the frame before.
      frame[(static_cast<size_t>(y) * kWidth + x) * 3 + 1] ^= 0x5A;
    }
    // The first pass presents three changed pixels, the second an identical frame. The rectangle
    // still claims the whole view both times.
    for (int present = 0; present < 2; ++present) {
      ASSERT_EQ(host::Present(window, frame.data(), {&all, 1}), host::Status::kOk);
      EXPECT_EQ(host::test::LastPicture(window), frame);
      int32_t w = 0, h = 0;
      const auto shown = host::test::ReadWindowPixels(window, w, h);
      ASSERT_EQ(w, kWidth * scale);
      ASSERT_EQ(h, kHeight * scale);
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
          // Integer division maps a block back to its pixel: at scale 2, window columns 34 and 35
          // both give column 17.
          ASSERT_EQ(PixelAt(shown, w, x, y), PixelAt(frame, kWidth, x / scale, y / scale))
              << "scale " << scale << " present " << present << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(HostWindowTest, RefusesBadCallsWithoutTouchingThePicture) {
  const host::Rect all{0, 0, kWidth, kHeight};
  EXPECT_EQ(host::Present(window, nullptr, {&all, 1}), host::Status::kBadArgument);
  // An unknown window id gives kBadWindow even though the picture is null as well.
  EXPECT_EQ(host::Present(window + 100, nullptr, {}), host::Status::kBadWindow);
  // No Present has succeeded yet, so the kept picture must still be all black.
  EXPECT_EQ(host::test::LastPicture(window), std::vector<uint8_t>(kWidth * kHeight * 3, 0));
  EXPECT_EQ(host::SetWindowScale(window, 0), host::Status::kBadArgument);

  struct SpecCase {
    int32_t w, h, scale;
  };
  // Each case has one bad field and is otherwise valid, so a refusal can only come from that
  // field.
  for (const SpecCase c : {SpecCase{0, 480, 1}, {640, -1, 1}, {16385, 10, 1}, {640, 480, 0}}) {
    // Starts at a value other than kNoWindow, to show that a refused CreateWindow resets the id.
    host::WindowId id = 77;
    host::WindowSpec spec;
    spec.viewWidth = c.w;
    spec.viewHeight = c.h;
    spec.scale = c.scale;
    EXPECT_EQ(host::CreateWindow(spec, id), host::Status::kBadArgument);
    EXPECT_EQ(id, host::kNoWindow);
  }
}

TEST_F(HostWindowTest, IconTakesBgraOrBgrPicturesAndRefusesBadOnes) {
  std::vector<uint8_t> bgra(16 * 16 * 4, 0x80);
  std::vector<uint8_t> bgr(16 * 16 * 3, 0x40);
  EXPECT_EQ(host::SetWindowIcon(window, bgra.data(), 16, 16, 4, 64), host::Status::kOk);
  EXPECT_EQ(host::SetWindowIcon(window, bgr.data(), 16, 16, 3, 48), host::Status::kOk);
  // The last argument is the row length in bytes. Sixteen pixels of 3 bytes need 48, so 47 is one
  // short.
  EXPECT_EQ(host::SetWindowIcon(window, bgr.data(), 16, 16, 3, 47), host::Status::kBadArgument);
  EXPECT_EQ(host::SetWindowIcon(window, bgr.data(), 16, 16, 2, 48), host::Status::kBadArgument);
  EXPECT_EQ(host::SetWindowIcon(window, nullptr, 16, 16, 3, 48), host::Status::kBadArgument);
  EXPECT_EQ(host::SetWindowIcon(window, bgr.data(), 0, 16, 3, 48), host::Status::kBadArgument);
}

TEST_F(HostWindowTest, ScaledWindowShowsEachPixelAsABlock) {
  const auto picture = Pattern(kWidth, kHeight, 3);
  const host::Rect all{0, 0, kWidth, kHeight};
  ASSERT_EQ(host::SetWindowScale(window, 2), host::Status::kOk);
  ASSERT_EQ(host::Present(window, picture.data(), {&all, 1}), host::Status::kOk);
  int32_t w = 0, h = 0;
  const auto shown = host::test::ReadWindowPixels(window, w, h);
  ASSERT_EQ(w, kWidth * 2);
  ASSERT_EQ(h, kHeight * 2);
  for (const auto& [x, y] : {std::pair{0, 0}, {5, 7}, {63, 47}}) {
    const uint32_t want = PixelAt(picture, kWidth, x, y);
    // Checks opposite corners of each 2 × 2 block: pixel (5, 7) must fill window pixels (10, 14)
    // and (11, 15).
    EXPECT_EQ(PixelAt(shown, w, 2 * x, 2 * y), want);
    EXPECT_EQ(PixelAt(shown, w, 2 * x + 1, 2 * y + 1), want);
  }
}

TEST_F(HostWindowTest, FullScreenLetterboxesAndComesBack) {
  // A view whose shape differs from the desktop's, so that bars must show.
  constexpr int32_t kW = 100, kH = 30;
  // The new window's id goes into the fixture's own variable, replacing the one destroyed here.
  host::DestroyWindow(window);
  host::WindowSpec spec;
  spec.viewWidth = kW;
  spec.viewHeight = kH;
  ASSERT_EQ(host::CreateWindow(spec, window), host::Status::kOk);
  const std::vector<uint8_t> white(kW * kH * 3, 0xFF);
  const host::Rect all{0, 0, kW, kH};
  ASSERT_EQ(host::Present(window, white.data(), {&all, 1}), host::Status::kOk);
  ASSERT_EQ(host::ShowWindow(window), host::Status::kOk);
  // Nothing is presented after this switch, so the full-screen pixels must come from the picture
  // given before it.
  ASSERT_EQ(host::SetFullscreen(window, true), host::Status::kOk);
  EXPECT_TRUE(host::IsFullscreen(window));
  const host::ViewLayout full = host::GetViewLayout(window);
  const host::Rect view = host::ViewRectInWindow(full);
  int32_t w = 0, h = 0;
  const auto shown = host::test::ReadWindowPixels(window, w, h);
  // Any desktop is larger than this small view: whole-number scaling with black bars.
  ASSERT_GT(w, kW * 2);
  EXPECT_EQ(w, full.windowWidth);
  EXPECT_GE(view.width / kW, 2);
  EXPECT_EQ(view.width % kW, 0);
  // Cross-multiplied to compare shapes without rounding. On a 1920 × 1080 desktop the scale is 19,
  // giving a view of 1900 × 570 at (10, 255).
  EXPECT_EQ(view.width * kH, view.height * kW);
  EXPECT_GT(view.y, 0);
  // Samples both sides of each edge: the last row of the upper bar, the first and last rows of the
  // view, and the first row of the lower bar.
  EXPECT_EQ(PixelAt(shown, w, w / 2, view.y - 1), 0u);
  EXPECT_EQ(PixelAt(shown, w, w / 2, view.y), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(shown, w, view.x + view.width - 1, view.y + view.height - 1), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(shown, w, w / 2, view.y + view.height), 0u);

  ASSERT_EQ(host::SetFullscreen(window, false), host::Status::kOk);
  EXPECT_FALSE(host::IsFullscreen(window));
  const host::ViewLayout back = host::GetViewLayout(window);
  // Leaving full screen must restore the window's earlier size, and the kept picture must outlive
  // both switches.
  EXPECT_EQ(back.windowWidth, kW);
  EXPECT_EQ(back.windowHeight, kH);
  EXPECT_EQ(host::test::LastPicture(window), white);
}

TEST_F(HostWindowTest, ExposeRepaintsFromTheLastPicture) {
  const auto picture = Pattern(kWidth, kHeight, 5);
  const host::Rect all{0, 0, kWidth, kHeight};
  ASSERT_EQ(host::Present(window, picture.data(), {&all, 1}), host::Status::kOk);
  host::test::PushWindowEvent(window, host::test::WindowEventKind::kExposed);
  const auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, host::EventKind::kExpose);
  int32_t w = 0, h = 0;
  // There was no second Present after the expose event, so these pixels come from the picture the
  // host kept.
  EXPECT_EQ(host::test::ReadWindowPixels(window, w, h), picture);
}

TEST_F(HostWindowTest, TitleIsWindows1252Text) {
  EXPECT_EQ(host::test::WindowTitle(window), "kq");
  ASSERT_EQ(host::SetWindowTitle(window, "Caf\xE9 \x80"), host::Status::kOk);
  // The single bytes E9 and 80 come out as the UTF-8 sequences C3 A9 and E2 82 AC.
  EXPECT_EQ(host::test::WindowTitle(window), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(HostWindowTest, DestroyedWindowIsGoneAndItsIdRefused) {
  host::DestroyWindow(window);
  EXPECT_FALSE(host::IsWindowOpen(window));
  EXPECT_EQ(host::ShowWindow(window), host::Status::kBadWindow);
  EXPECT_EQ(host::SetWindowTitle(window, "x"), host::Status::kBadWindow);
  host::DestroyWindow(window);  // twice is harmless
}

TEST_F(HostWindowTest, FirstWindowIsThePlatformsOwnerUntilItCloses) {
  EXPECT_EQ(PlatOwnerWindow(), static_cast<intptr_t>(window));
  host::WindowSpec spec;
  spec.viewWidth = 8;
  spec.viewHeight = 8;
  host::WindowId second = host::kNoWindow;
  ASSERT_EQ(host::CreateWindow(spec, second), host::Status::kOk);
  // A later window does not take over ownership, and closing it leaves the owner as it was.
  EXPECT_EQ(PlatOwnerWindow(), static_cast<intptr_t>(window));
  host::DestroyWindow(second);
  EXPECT_EQ(PlatOwnerWindow(), static_cast<intptr_t>(window));
  host::DestroyWindow(window);
  EXPECT_EQ(PlatOwnerWindow(), kPlatNoOwnerWindow);
}

// The platform's window worlds learn a window's client area (the game view)
// from the host, and get nothing for a window that is gone.
TEST_F(HostWindowTest, PlatformSeesTheViewAsTheClientArea) {
  // Filled with values unlike the expected ones, so a call that reports success without writing
  // the rectangle fails the test.
  PlatRect client{1, 2, 3, 4};
  ASSERT_TRUE(PlatGetClientRect(static_cast<PlatWindowId>(window), &client));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  // Right and bottom are exclusive edges, so from a zero origin they equal the view's width and
  // height.
  EXPECT_EQ(client.right, kWidth);
  EXPECT_EQ(client.bottom, kHeight);
  PlatDC* dc = PlatGetDC(static_cast<PlatWindowId>(window));
  EXPECT_NE(dc, nullptr);
  PlatReleaseDC(dc);
  host::DestroyWindow(window);
  EXPECT_FALSE(PlatGetClientRect(static_cast<PlatWindowId>(window), &client));
  EXPECT_EQ(PlatGetDC(static_cast<PlatWindowId>(window)), nullptr);
}

TEST(HostRuntime, ClockProgramFolderCursorAndScreenSaver) {
  const int64_t t0 = host::MonotonicMicroseconds();
  host::SleepMilliseconds(2);
  // The sleep may run long but must not end early: 2 ms is 2000 microseconds.
  EXPECT_GE(host::MonotonicMicroseconds() - t0, 2000);

  char exe[4096] = {};
  // readlink adds no terminator. The zeroed buffer and the byte held back by sizeof exe - 1 supply
  // it.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  // Ties the test to an executable named test_host, and to a folder returned without a trailing
  // slash.
  EXPECT_EQ(host::ProgramFolder() + "/test_host", std::string(exe));

  // Needs a host that is not yet started; after Init the same call succeeds.
  EXPECT_EQ(host::SetCursor(host::Cursor::kBusy), host::Status::kNoDisplay);
  ASSERT_EQ(host::Init(), host::Status::kOk);
  for (const host::Cursor c : {host::Cursor::kBusy, host::Cursor::kHidden, host::Cursor::kArrow}) {
    EXPECT_EQ(host::SetCursor(c), host::Status::kOk);
    EXPECT_EQ(host::CurrentCursor(), c);
  }
  EXPECT_EQ(host::SetScreenSaver(host::ScreenSaver::kOff), host::Status::kOk);
  EXPECT_EQ(host::CurrentScreenSaver(), host::ScreenSaver::kOff);
  EXPECT_EQ(host::SetScreenSaver(host::ScreenSaver::kOn), host::Status::kOk);
  EXPECT_EQ(host::CurrentScreenSaver(), host::ScreenSaver::kOn);
  // Stops the host again, so that this test leaves it as it found it.
  host::Shutdown();
}

}  // namespace
