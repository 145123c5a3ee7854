// A real window on a real X server: the outer test starts this program again
// under xvfb-run, and the inner test opens, presents, goes full screen and back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_test_hooks.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/xvfb_runner.h"

namespace {

constexpr const char* kInnerVar = "KQ_XVFB_INNER";

// Lets the desktop settle (map, resize) while the host handles its events.
void Settle() {
  host::Event e;
  const int64_t until = host::MonotonicMicroseconds() + 300000;
  while (host::MonotonicMicroseconds() < until) host::WaitEvent(e, 20);
}

TEST(HostDesktopSmoke, RealWindowUnderXvfb) {
  if (kqtest::XvfbMarker(kInnerVar)) GTEST_SKIP() << "this is the inner run";
  const kqtest::XvfbRun run = kqtest::RunUnderXvfb(kInnerVar, "HostDesktopSmoke.InsideXvfb", "1280x1024x24");
  if (run.outcome == kqtest::XvfbOutcome::kNoServer) GTEST_SKIP() << run.reason << "; no real-window test";
  EXPECT_EQ(run.outcome, kqtest::XvfbOutcome::kPassed) << "inner run status " << run.status;
}

TEST(HostDesktopSmoke, InsideXvfb) {
  const char* marker = kqtest::XvfbMarker(kInnerVar);
  if (!marker) GTEST_SKIP() << "runs only under xvfb-run, started by RealWindowUnderXvfb";
  if (host::Init() != host::Status::kOk) GTEST_SKIP() << "the X server did not accept a connection";
  ASSERT_TRUE(kqtest::WriteFileBytes(marker, "1"));

  constexpr int32_t kW = 320, kH = 200;
  host::WindowId window = host::kNoWindow;
  ASSERT_EQ(host::CreateWindow({kW, kH, 1, "kq smoke", false}, window), host::Status::kOk);
  ASSERT_EQ(host::ShowWindow(window), host::Status::kOk);
  std::vector<uint8_t> frame(kW * kH * 3);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 5);
  const host::Rect all{0, 0, kW, kH};
  ASSERT_EQ(host::Present(window, frame.data(), {&all, 1}), host::Status::kOk);
  Settle();
  int32_t w = 0, h = 0;
  EXPECT_EQ(host::test::ReadWindowPixels(window, w, h), frame);

  ASSERT_EQ(host::SetFullscreen(window, true), host::Status::kOk);
  Settle();
  EXPECT_TRUE(host::IsFullscreen(window));
  EXPECT_EQ(host::Present(window, frame.data(), {&all, 1}), host::Status::kOk);
  // The 1280 × 1024 screen fits the view at scale 4 with bars above and below.
  // (What the screen shows is not read back here: without a window manager the
  // X server does not resize the window itself.)
  EXPECT_EQ(host::ViewRectInWindow(host::GetViewLayout(window)), (host::Rect{0, 112, 1280, 800}));

  ASSERT_EQ(host::SetFullscreen(window, false), host::Status::kOk);
  Settle();
  const host::ViewLayout back = host::GetViewLayout(window);
  EXPECT_EQ(back.windowWidth, kW);
  EXPECT_EQ(back.windowHeight, kH);
  EXPECT_EQ(host::test::ReadWindowPixels(window, w, h), frame);

  host::DestroyWindow(window);
  EXPECT_FALSE(host::IsWindowOpen(window));
  host::Shutdown();
}

}  // namespace
