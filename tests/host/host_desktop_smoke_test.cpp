// A real window on a real X server: the outer test starts this program again
// under xvfb-run, and the inner test opens, presents, goes full screen and back.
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
#include "tests/fixtures/test_paths.h"

extern char** environ;

namespace {

constexpr const char* kInnerVar = "KQ_XVFB_INNER";

std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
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

// Lets the desktop settle (map, resize) while the host handles its events.
void Settle() {
  host::Event e;
  const int64_t until = host::MonotonicMicroseconds() + 300000;
  while (host::MonotonicMicroseconds() < until) host::WaitEvent(e, 20);
}

TEST(HostDesktopSmoke, RealWindowUnderXvfb) {
  if (std::getenv(kInnerVar)) GTEST_SKIP() << "this is the inner run";
  const std::string xvfbRun = FindInPath("xvfb-run");
  if (xvfbRun.empty()) GTEST_SKIP() << "xvfb-run is not installed; no real-window test";
  kqtest::TempDir tmp;
  const std::string marker = tmp.Join("started");

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind(kInnerVar, 0) == 0) continue;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) continue;
    env.push_back(entry);
  }
  // The desktop's own libraries (D-Bus, the GL driver) keep allocations until the
  // process ends; our code's leaks are checked by the same tests on the dummy driver.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back(std::string(kInnerVar) + "=" + marker);
  std::vector<std::string> args = {xvfbRun, "-a", "-s", "-screen 0 1280x1024x24", SelfPath(),
                                   "--gtest_filter=HostDesktopSmoke.InsideXvfb"};
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, xvfbRun.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  // A generous limit, so that a hung X server cannot hang the test run.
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

TEST(HostDesktopSmoke, InsideXvfb) {
  const char* marker = std::getenv(kInnerVar);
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
