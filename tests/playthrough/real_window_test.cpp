// The program itself on a real X server: `kq` plays the sample in its own
// process while keys and clicks reach it through the server, and what the
// server shows inside the view equals the headless run's golden frames at
// the same checkpoints, in a window and in desktop full screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "host/host_remote_desktop.h"
#include "host/host_view_layout.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/screen_layouts.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/xvfb_runner.h"
#include "tests/playthrough/sample_play.h"

extern char** environ;

namespace playtest {
namespace {

constexpr const char* kInnerVar = "KQ_PLAYTHROUGH_XVFB_INNER";
constexpr int32_t kViewWidth = 640;
constexpr int32_t kViewHeight = 480;
constexpr auto kPatience = std::chrono::seconds(20);

using Clock = std::chrono::steady_clock;

// The sample written into a folder beside a link to the program, which reads
// "kq.cfg" from its own folder; full screen or in a window.
bool WriteProgramFolder(const std::string& folder, int32_t screenMode) {
  if (!kqtest::WriteSampleScenario(folder)) return false;
  kqtest::ConfigSpec config = kqtest::SampleConfig();
  config.screenMode = screenMode;
  std::vector<kqtest::FolderSpec> folders = kqtest::SampleFolders();
  folders.front().members.front().bytes = kqtest::BuildConfigBytes(config);
  if (!kqtest::WriteArchive(folder + "/Data/Data001.dat", folders)) return false;
  std::error_code error;
  const std::string program = std::string(KQ_BINARY_DIR) + "/kq";
  std::filesystem::create_hard_link(program, folder + "/kq", error);
  if (error) std::filesystem::copy_file(program, folder + "/kq", error);
  return !error;
}

// A running `kq`, stopped when the object goes if it has not ended.
class Program {
 public:
  explicit Program(const std::string& folder) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0 &&
          entry.rfind("SDL_RENDER_DRIVER=", 0) != 0) {
        env.push_back(entry);
      }
    }
    env.push_back("XDG_CONFIG_HOME=" + folder + "/config");
    env.push_back("XDG_DATA_HOME=" + folder + "/data");
    // On the virtual server the GL renderer's drawable follows a switch to
    // full screen only some presents later, and a still title presents no
    // more; the software renderer draws into the window's own surface at once.
    env.push_back("SDL_RENDER_DRIVER=software");
    std::string path = folder + "/kq";
    std::vector<char*> argv{path.data(), nullptr};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
  }
  ~Program() {
    if (pid_ <= 0 || Ended()) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return pid_ > 0; }
  // Asks for a quit as the desktop's session end would.
  void Terminate() {
    if (pid_ > 0 && !Ended()) kill(pid_, SIGTERM);
  }
  bool Ended() {
    if (ended_) return true;
    ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    return ended_;
  }
  // Waits for the end; false when it did not come in time.
  bool WaitForEnd() {
    for (const auto until = Clock::now() + kPatience; Clock::now() < until;) {
      if (Ended()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  int ExitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

 private:
  pid_t pid_ = 0;
  int status_ = 0;
  bool ended_ = false;
};

// What differs between the view inside a window's picture and a golden
// frame; empty when every pixel of the view equals the golden's.
std::string ViewDifference(const std::vector<uint8_t>& shot, int32_t width, const host::Rect& view,
                           const screentest::Frame& golden) {
  const int32_t scale = view.width / golden.width;
  size_t differing = 0;
  int32_t firstX = -1, firstY = -1;
  for (int32_t y = 0; y < view.height; ++y) {
    for (int32_t x = 0; x < view.width; ++x) {
      const size_t s = (static_cast<size_t>(view.y + y) * static_cast<size_t>(width) + static_cast<size_t>(view.x + x)) * 3;
      const size_t g = (static_cast<size_t>(y / scale) * static_cast<size_t>(golden.width) + static_cast<size_t>(x / scale)) * 3;
      if (shot[s] != golden.bgr[g] || shot[s + 1] != golden.bgr[g + 1] || shot[s + 2] != golden.bgr[g + 2]) {
        if (differing++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    }
  }
  if (differing == 0) return "";
  std::ostringstream out;
  out << differing << " pixels differ, the first at (" << firstX << ", " << firstY << ") of the view";
  return out.str();
}

struct Shown {
  host::Rect view;
  std::string difference;  // from the last picture taken
};

// The window's last picture, kept beside the build for a look.
std::string KeepPicture(const std::vector<uint8_t>& shot, int32_t width, int32_t height, std::string_view checkpoint) {
  const std::string path = std::string(KQ_BINARY_DIR) + "/" + GoldenName(checkpoint) + ".window.png";
  return screentest::WritePng(path, screentest::Frame{width, height, shot}) ? "; the window showed " + path : "";
}

// Takes the window's picture until its view equals the golden frame of the
// checkpoint or the patience runs out. In a window the view fills what the
// menu strip leaves exactly, at a whole scale; full screen shows no strip.
Shown WaitForCheckpoint(host::remote::Desktop& desktop, uint64_t window, std::string_view checkpoint,
                        bool fullscreen) {
  Shown shown;
  screentest::Frame golden;
  if (!screentest::ReadPng(kqtest::SourceDir() + "/tests/golden/" + GoldenName(checkpoint), golden)) {
    shown.difference = "no golden frame for " + std::string(checkpoint);
    return shown;
  }
  for (const auto until = Clock::now() + kPatience; Clock::now() < until;) {
    int32_t width = 0, height = 0;
    const std::vector<uint8_t> shot = desktop.Grab(window, width, height);
    if (!shot.empty() && width >= kViewWidth && height >= kViewHeight) {
      host::ViewLayout layout{width, height, 0, kViewWidth, kViewHeight, 0};
      layout.stripHeight = fullscreen ? 0 : height - (width / kViewWidth) * kViewHeight;
      shown.view = host::ViewRectInWindow(layout);
      shown.difference = ViewDifference(shot, width, shown.view, golden);
      if (shown.difference.empty()) return shown;
      if (Clock::now() + std::chrono::milliseconds(60) >= until) {
        shown.difference += KeepPicture(shot, width, height, checkpoint);
      }
    } else {
      shown.difference = "the window cannot be read";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return shown;
}

// The centre of a layout area of a dialog centred in the view, in window pixels.
void ClickArea(host::remote::Desktop& desktop, uint64_t window, const host::Rect& view, int32_t layoutIndex,
               std::string_view area) {
  const kqtest::ScreenSize size = kqtest::ScreenLayoutSize(layoutIndex);
  const kqtest::LayoutSpec layout = kqtest::ScreenLayout(layoutIndex, "");
  const int32_t scale = view.width / kViewWidth;
  for (const kqtest::LayoutAreaSpec& a : layout.areas) {
    if (a.name != area) continue;
    const int32_t x = (kViewWidth - size.width) / 2 + a.left + a.width / 2;
    const int32_t y = (kViewHeight - size.height) / 2 + a.top + a.height / 2;
    EXPECT_TRUE(desktop.Click(window, view.x + x * scale + scale / 2, view.y + y * scale + scale / 2));
    return;
  }
  ADD_FAILURE() << "no area " << area << " in layout " << layoutIndex;
}

void PlayInWindow(host::remote::Desktop& desktop, int32_t screenMode) {
  SCOPED_TRACE(screenMode == 2 ? "desktop full screen" : "windowed");
  kqtest::TempDir folder;
  ASSERT_TRUE(WriteProgramFolder(folder.path(), screenMode));
  Program kq(folder.path());
  ASSERT_TRUE(kq.Started());
  uint64_t window = 0;
  for (const auto until = Clock::now() + kPatience; window == 0 && Clock::now() < until && !kq.Ended();) {
    window = desktop.FindWindow("Sample Quest");
    if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(window, 0u) << "kq showed no window";
  for (const WindowCheckpoint& step : WindowCheckpoints()) {
    SCOPED_TRACE(std::string(step.checkpoint));
    const Shown shown = WaitForCheckpoint(desktop, window, step.checkpoint, screenMode == 2);
    ASSERT_EQ(shown.difference, "");
    if (screenMode == 2) {
      host::Rect screen;
      ASSERT_TRUE(desktop.WindowRect(window, screen));
      EXPECT_EQ(screen.width, 1024);
      EXPECT_EQ(screen.height, 768);
    }
    for (size_t at = 0; at < step.keys.size();) {
      const size_t end = std::min(step.keys.find(' ', at), step.keys.size());
      EXPECT_TRUE(desktop.PressKey(window, step.keys.substr(at, end - at)));
      at = end + 1;
    }
    if (step.layout >= 0) ClickArea(desktop, window, shown.view, step.layout, step.area);
  }
  // A termination request ends the game normally, even inside a dialog.
  kq.Terminate();
  EXPECT_TRUE(kq.WaitForEnd()) << "kq did not quit";
  EXPECT_EQ(kq.ExitCode(), 0);
}

TEST(RealWindow, KqPlaysTheSampleOnAnXServer) {
  if (kqtest::XvfbMarker(kInnerVar)) GTEST_SKIP() << "this is the inner run";
  const kqtest::XvfbRun run = kqtest::RunUnderXvfb(kInnerVar, "RealWindow.InsideXvfb", "1024x768x24", {"KQ_SCALE"});
  if (run.outcome == kqtest::XvfbOutcome::kNoServer) GTEST_SKIP() << run.reason << "; no real-window test";
  EXPECT_EQ(run.outcome, kqtest::XvfbOutcome::kPassed) << "inner run status " << run.status;
}

TEST(RealWindow, InsideXvfb) {
  const char* marker = kqtest::XvfbMarker(kInnerVar);
  if (!marker) GTEST_SKIP() << "runs only under xvfb-run, started by KqPlaysTheSampleOnAnXServer";
  host::remote::Desktop desktop;
  const host::remote::Desktop::Connection connection = desktop.Connect();
  if (connection == host::remote::Desktop::Connection::kNoServer) GTEST_SKIP() << desktop.Reason();
  ASSERT_TRUE(kqtest::WriteFileBytes(marker, "1"));
  // The server is there: libraries that cannot drive it are a fault of the set-up.
  ASSERT_EQ(connection, host::remote::Desktop::Connection::kConnected) << desktop.Reason();
  // A bare server has no window manager to honour the full screen state.
  ASSERT_TRUE(desktop.ManageWindows()) << desktop.Reason();
  PlayInWindow(desktop, 1);
  PlayInWindow(desktop, 2);
}

}  // namespace
}  // namespace playtest
