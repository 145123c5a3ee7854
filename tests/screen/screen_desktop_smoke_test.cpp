// The game window on a real X server: the outer test starts this program again
// under xvfb-run; the inner test opens the window at the scenario's size,
// shows a frame with text, switches full screen on and off, and closes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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
#include "tests/screen/golden_frames.h"

extern char** environ;

namespace {

constexpr const char* kInnerVar = "KQ_SCREEN_XVFB_INNER";

std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

std::string SelfPath() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  path.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return path;
}

void Settle() {
  host::Event e;
  const int64_t until = host::MonotonicMicroseconds() + 300000;
  while (host::MonotonicMicroseconds() < until) host::WaitEvent(e, 20);
}

TEST(ScreenDesktopSmoke, GameWindowUnderXvfb) {
  if (std::getenv(kInnerVar)) GTEST_SKIP() << "this is the inner run";
  const std::string xvfbRun = FindInPath("xvfb-run");
  if (xvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed; no real-window test";
  kqtest::TempDir tmp;
  const std::string marker = tmp.Join("started");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind(kInnerVar, 0) == 0) continue;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0 || entry.rfind("KQ_SCALE=", 0) == 0) continue;
    env.push_back(entry);
  }
  // The X libraries keep allocations until the process ends; our own leaks are
  // checked by the same code on the dummy driver.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back(std::string(kInnerVar) + "=" + marker);
  std::vector<std::string> args = {xvfbRun, "-a", "-s", "-screen 0 1024x768x24", SelfPath(),
                                   "--gtest_filter=ScreenDesktopSmoke.InsideXvfb"};
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, xvfbRun.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  const int64_t limit = host::MonotonicMicroseconds() + 120 * 1000000LL;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && host::MonotonicMicroseconds() < limit) {
    host::SleepMilliseconds(20);
  }
  if (done == 0) {
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    FAIL() << "the run under xvfb-run did not finish";
  }
  if (kqtest::ReadFileBytes(marker).empty()) {
    GTEST_SKIP() << "no X server could be started under xvfb-run (status " << status << ")";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "inner run failed, status " << status;
}

TEST(ScreenDesktopSmoke, InsideXvfb) {
  const char* marker = std::getenv(kInnerVar);
  if (!marker) GTEST_SKIP() << "runs only under xvfb-run, started by GameWindowUnderXvfb";
  if (host::Init() != host::Status::kOk) GTEST_SKIP() << "the X server did not accept a connection";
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
    EXPECT_EQ(l.windowWidth, kW * 3);
    EXPECT_EQ(l.windowHeight, kH * 3);
    screentest::Frame shot;
    shot.bgr = host::test::ReadWindowPixels(id, shot.width, shot.height);
    ASSERT_EQ(shot.width, kW * 3);
    // Every window pixel is the back-buffer pixel it magnifies.
    for (int32_t y = 0; y < shot.height; y += 7) {
      for (int32_t x = 0; x < shot.width; x += 5) {
        const size_t w = (size_t(y) * size_t(shot.width) + size_t(x)) * 3;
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
    EXPECT_EQ(host::test::ReadWindowPixels(id, shot.width, shot.height), shot.bgr);
    window.Close();
    EXPECT_FALSE(host::IsWindowOpen(id));
  }
  host::Shutdown();
}

}  // namespace
