// The program itself on a real X server: `kq` plays the sample in its own
// process while keys and clicks reach it through the server, from the title
// through every screen of the game to its ending in a window, and through the
// opening in desktop full screen; what the server shows inside the view
// equals the headless run's golden frames wherever no rolled value or
// wall-clock motion lies.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "host/host_remote_desktop.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/xvfb_runner.h"
#include "tests/playthrough/window_play.h"
#include "tests/playthrough/window_player.h"

namespace playtest {
namespace {

constexpr const char* kInnerVar = "KQ_PLAYTHROUGH_XVFB_INNER";

using Clock = std::chrono::steady_clock;

// How a run in the window ends: by the game's own quit, or by the desktop's
// request to end the program.
enum class EndOfPlay : uint8_t { kByTheGame, kTerminate };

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

// Plays the steps in `kq`'s window, stopping at the first that fails; gives
// what went wrong, or nothing when the whole run held.
std::string PlayInWindow(host::remote::Desktop& desktop, window::Screen screen, const std::vector<window::Step>& steps,
                         EndOfPlay end) {
  kqtest::TempDir folder;
  // The scenario's screen modes: 1 a window, 2 the desktop's full screen.
  if (!WriteProgramFolder(folder.path(), screen == window::Screen::kFullScreen ? 2 : 1)) {
    return "the program folder could not be written";
  }
  window::Program kq(folder.path());
  if (!kq.Started()) return "kq did not start";
  uint64_t shown = 0;
  for (const auto until = Clock::now() + window::kPatience; shown == 0 && Clock::now() < until && !kq.Ended();) {
    shown = desktop.FindWindow("Sample Quest");
    if (shown == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (shown == 0) return "kq showed no window";
  window::Player player(desktop, shown, kq, screen);
  for (size_t i = 0; i < steps.size(); ++i) {
    const window::Step& step = steps[i];
    const std::string failed = player.Carry(step);
    if (!failed.empty()) {
      return "step " + std::to_string(i) + " (" + std::string(step.name) + std::string(step.area) + "): " + failed;
    }
  }
  if (end == EndOfPlay::kTerminate) {
    // A termination request ends the game normally, even inside a dialog.
    kq.Terminate();
    if (!kq.WaitForEnd()) return "kq did not quit";
    if (kq.ExitCode() != 0) return "kq ended with exit code " + std::to_string(kq.ExitCode());
  }
  return "";
}

// Keys and clicks reach the program through the server on the wall clock: a
// key or a click pressed and let go within one slow frame still counts, on
// the map as in the dialogs, and each of two clicks within one frame is seen
// in a frame of its own, so one run is played once and must hold.
void PlayOnce(host::remote::Desktop& desktop, window::Screen screen, const std::vector<window::Step>& steps,
              EndOfPlay end) {
  SCOPED_TRACE(screen == window::Screen::kFullScreen ? "desktop full screen" : "windowed");
  EXPECT_EQ(PlayInWindow(desktop, screen, steps, end), "");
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
  // The whole game in a window, from the title to its ending; the opening
  // again in desktop full screen, ended by the desktop's request, and once
  // more in a window, ended by Ctrl+Q.
  PlayOnce(desktop, window::Screen::kWindowed, window::TheWholeGame(), EndOfPlay::kByTheGame);
  PlayOnce(desktop, window::Screen::kFullScreen, window::TheOpening(), EndOfPlay::kTerminate);
  PlayOnce(desktop, window::Screen::kWindowed, window::TheOpeningAndCtrlQ(), EndOfPlay::kByTheGame);
}

}  // namespace
}  // namespace playtest
