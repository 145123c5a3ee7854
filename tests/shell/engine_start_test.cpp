/*
 * Starts the engine through a harness, runs frames and shuts it down, checking what the player
 * would see and which exit code comes out. A test writes a scenario or only start-up options,
 * calls Start, drives the loop with RunFrames and pushed input, and ends with Finish. Engine state
 * such as gGameState, gMainWindow and gMainScene is global, so tests look at it directly and also
 * check that shutdown has cleared it. Input pushed before a frame is taken by that frame's pump
 * and shows in the snapshot of the next one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/app/frame_clock.h"
#include "core/app/game_entry.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/app/settings.h"
#include "core/locations/location.h"
#include "host/host_file_chooser.h"
#include "host/host_test_hooks.h"
#include "platform/files/plat_files.h"
#include "presentation/graphics/bitmap_font.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "presentation/window/game_window.h"
#include "presentation/window/screen_presenter.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/sample_walkthrough.h"

namespace {

using kqtest::EngineHarness;
using kqtest::HarnessScenario;

TEST(EngineStart, ScenarioRunsFramesAndTheCloseButtonEndsWithZero) {
  EngineHarness harness;
  HarnessScenario scenario;
  scenario.config.title = "Harness Quest::hq-1";
  scenario.config.width = 320;
  scenario.config.height = 200;
  harness.WriteScenario(scenario);
  ASSERT_EQ(harness.Start(), 0) << (harness.AskedMessageBoxes().empty() ? "" : harness.AskedMessageBoxes()[0].text);
  EXPECT_TRUE(harness.AskedMessageBoxes().empty());
  EXPECT_EQ(host::test::WindowTitle(harness.Window()), "Harness Quest");
  EXPECT_EQ(GetScreenWidth(), 320);
  ASSERT_NE(harness.BackBuffer(), nullptr);
  EXPECT_EQ(harness.BackBuffer()->width, 320);
  EXPECT_EQ(harness.BackBuffer()->height, 200);
  ASSERT_EQ(gMainScene->fonts.size(), 9u);
  EXPECT_EQ(gMainScene->currentFont, gMainScene->fonts[0].get());
  // The period is worked out in float and then widened. Dividing doubles would give a slightly
  // different number and the exact comparison would fail.
  EXPECT_EQ(gFrameTiming.period, static_cast<double>(1000.0f / 30.0f));

  EXPECT_EQ(harness.RunFrames(30), 30);
  EXPECT_TRUE(harness.LoopRunning());
  EXPECT_NE(gGameState & kGameRunning, 0u);

  harness.PushClose();
  // RunFrames reports how many frames really ran, so 1 out of 5 means the loop stopped by itself.
  EXPECT_EQ(harness.RunFrames(5), 1) << "the close button ends the loop in the frame that sees it";
  EXPECT_EQ(gGameState & kGameRunning, 0u);
  EXPECT_EQ(harness.Finish(), 0);
  EXPECT_EQ(gMainWindow, nullptr);
  EXPECT_EQ(gMainScene, nullptr);
}

// One start-up that must fail. The size columns matter only to rows that write a scenario with
// empty configBytes, since other bytes stand in for the whole Config file.
struct FailureRow {
  const char* name;
  std::string options;  // "" writes no scenario, only these options
  bool writeScenario;
  std::string configBytes;
  int16_t width, height;
  std::string message;
};

TEST(EngineStart, FailuresTellThePlayerAndExitWithOne) {
  const std::string cannotLoad = "Cannot load the game.\n";
  // The harness replaces %p with the archive path. The byte strings carry an explicit length
  // because they begin with a zero. "Truncated" holds version 6 and a title length of 3 with
  // nothing behind it, so no screen size can be read. 16384 by 16384 passes the limit for each
  // side and fails only on the product.
  const FailureRow rows[] = {
      {"missing data path", "-f -p%p", false, "", 640, 480, "Cannot find the specified file : \n"},
      {"no -p at all", "-f", false, "", 640, 480, "Cannot find the specified file : \n"},
      {"wrong Config version", "-f -p%p", true, std::string("\0\5", 2), 640, 480, cannotLoad},
      {"truncated Config", "-f -p%p", true, std::string("\0\6\3", 3), 640, 480, cannotLoad},
      {"screen too wide", "-f -p%p", true, "", 16385, 480, cannotLoad},
      {"screen without height", "-f -p%p", true, "", 640, 0, cannotLoad},
      {"screen over 64 Mpixels", "-f -p%p", true, "", 16384, 16384, cannotLoad},
  };
  for (const FailureRow& row : rows) {
    EngineHarness harness;
    if (row.writeScenario) {
      HarnessScenario scenario;
      scenario.configBytes = row.configBytes;
      scenario.config.width = row.width;
      scenario.config.height = row.height;
      harness.WriteScenario(scenario, row.options);
    } else {
      harness.WriteStartupOptions(row.options);
    }
    EXPECT_EQ(harness.Start(), 1) << row.name;
    const auto& asked = harness.AskedMessageBoxes();
    ASSERT_EQ(asked.size(), 1u) << row.name;
    EXPECT_EQ(asked[0].kind, host::MessageBoxKind::kOk) << row.name;
    EXPECT_EQ(asked[0].title, "Error") << row.name;
    std::string expected = row.message;
    // The message ends with the path that was looked for. Without -p there is no path, and it
    // stops after the colon and line break.
    if (row.options == "-f -p%p" && !row.writeScenario) expected += harness.ArchivePath();
    EXPECT_EQ(asked[0].text, expected) << row.name;
    // Finish hands back the same code as the failed start, and shutting down after a start that
    // got only part of the way must leave no scene or pacing entry.
    EXPECT_EQ(harness.Finish(), 1) << row.name;
    EXPECT_EQ(gMainScene, nullptr) << row.name;
    EXPECT_TRUE(gFramePacingStack.empty()) << row.name;
  }
}

TEST(EngineStart, WithoutADataPathTheGameIsNotShutDown) {
  EngineHarness harness;
  harness.WriteStartupOptions("-f -p%p");
  // The game's shutdown clears the whole state word; a start-up that found no
  // scenario never runs it.
  gGameState = kGamePausedByGame;
  EXPECT_EQ(harness.Start(), 1);
  EXPECT_EQ(gGameState, kGamePausedByGame);
  EXPECT_EQ(gFrameClock, nullptr);
  EXPECT_TRUE(gFramePacingStack.empty());
  // The state word is global, so the marker set above is taken out again for the tests that
  // follow.
  gGameState = 0;
}

TEST(EngineStart, FullscreenQuestionIsAskedOnceAndRemembered) {
  HarnessScenario scenario;
  // Mode 0 in the scenario means that the player is asked.
  scenario.config.screenMode = 0;
  scenario.config.title = "Asking::ask-1";
  EngineHarness first;
  first.WriteScenario(scenario);
  // "No" is the answer that has to be remembered. The second start must then stay in the window
  // without asking, which shows that a stored refusal differs from having no record.
  first.SetMessageBoxAnswers({host::MessageBoxAnswer::kNo});
  ASSERT_EQ(first.Start(), 0);
  ASSERT_EQ(first.AskedMessageBoxes().size(), 1u);
  EXPECT_EQ(first.AskedMessageBoxes()[0].kind, host::MessageBoxKind::kYesNo);
  EXPECT_EQ(first.AskedMessageBoxes()[0].title, "Asking");
  EXPECT_EQ(first.AskedMessageBoxes()[0].text, "Do you want to play this game in fullscreen mode?");
  EXPECT_FALSE(gMainWindow->IsFullscreen());
  // A second start with the same preferences folder asks nothing.
  first.Finish();
  first.SetMessageBoxAnswers({});
  EngineHarness second;
  // Points the second engine at the first one's configuration folder. This comes after its harness
  // is constructed and before the start that reads the preferences. Both use the same title, which
  // names the preference file.
  setenv("XDG_CONFIG_HOME", (first.Folder() + "/config").c_str(), 1);
  second.WriteScenario(scenario);
  ASSERT_EQ(second.Start(), 0);
  EXPECT_TRUE(second.AskedMessageBoxes().empty());
  EXPECT_FALSE(gMainWindow->IsFullscreen());
}

}  // namespace

namespace {

struct QuitRow {
  const char* name;
  int16_t menuBar;
  bool useMenu;  // else Ctrl+Q
};

TEST(EngineStart, FileExitAndItsShortcutEndTheGameWithZero) {
  const QuitRow rows[] = {
      {"File > Exit on the strip", 1, true},
      {"Ctrl+Q with the strip shown", 1, false},
      {"Ctrl+Q with the strip hidden", 0, false},
  };
  for (const QuitRow& row : rows) {
    EngineHarness harness;
    HarnessScenario scenario;
    scenario.config.menuBar = row.menuBar;
    // The first list is Help. Its empty title leaves the menu with the name "&Help", and since the
    // File list gets no entries here, Exit is item 0 of File.
    scenario.config.menus[0] = kqtest::MenuListSpec{"", {{"Visit the site", "Site"}}};
    harness.WriteScenario(scenario);
    ASSERT_EQ(harness.Start(), 0) << row.name;
    // The bar is fetched even for the row with the strip hidden: the menus exist either way, and
    // only IsMenuStripShown tells the two apart.
    const host::MenuBar bar = host::GetMenuBar(harness.Window());
    ASSERT_EQ(bar.menus.size(), 2u) << row.name;
    EXPECT_EQ(bar.menus[0].title, "&File");
    EXPECT_EQ(bar.menus[1].title, "&Help");
    EXPECT_TRUE(bar.menus[0].enabled) << row.name;
    EXPECT_EQ(host::IsMenuStripShown(harness.Window()), row.menuBar != 0) << row.name;
    EXPECT_EQ(harness.RunFrames(3), 3);
    if (row.useMenu) {
      harness.ChooseMenuItem(0, 0);
    } else {
      harness.PushKey('q', true, host::kModCtrl);
    }
    EXPECT_LE(harness.RunFrames(10), 2) << row.name << ": the loop ends after the frame of the command";
    EXPECT_FALSE(harness.LoopRunning()) << row.name;
    EXPECT_FALSE(bar.menus.empty());
    // Asks the host again, because bar is the copy taken before quitting and still has its menus
    // enabled.
    EXPECT_FALSE(host::GetMenuBar(harness.Window()).menus[0].enabled) << row.name << ": quitting greys the menus";
    EXPECT_EQ(harness.Finish(), 0) << row.name;
  }
}

}  // namespace

namespace {

TEST(EngineStart, SampleScenarioRunsThirtyFramesAndFileExitQuits) {
  EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  EXPECT_EQ(host::test::WindowTitle(harness.Window()), "Sample Quest");
  const host::MenuBar bar = host::GetMenuBar(harness.Window());
  ASSERT_EQ(bar.menus.size(), 2u);
  ASSERT_EQ(bar.menus[1].items.size(), 3u);
  EXPECT_EQ(bar.menus[1].items[kqtest::walkthrough::kAboutSampleMenuItem].text, "About the sample");
  EXPECT_EQ(bar.menus[1].items[kqtest::walkthrough::kKeysMenuItem].text, "Keys");
  ASSERT_EQ(bar.menus[0].items.size(), 5u) << "the scenario's Save, Open, Full screen and Window above Exit";
  EXPECT_EQ(bar.menus[0].items[kqtest::walkthrough::kSaveMenuItem].text, "Save");
  EXPECT_EQ(bar.menus[0].items[kqtest::walkthrough::kOpenMenuItem].text, "Open");
  EXPECT_EQ(harness.RunFrames(30), 30);
  harness.ChooseMenuItem(kqtest::walkthrough::kFileMenu, kqtest::walkthrough::kExitMenuItem);
  harness.RunFrames(10);
  EXPECT_FALSE(harness.LoopRunning());
  // The 30 frames from before and the single frame that sees the Exit command; the rest of the 10
  // requested frames do not run.
  EXPECT_EQ(harness.FramesRun(), 31);
  EXPECT_EQ(harness.Finish(), 0);
}

}  // namespace

namespace {

TEST(EngineStart, KeysReachTheFrameThroughTheRealHost) {
  EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(1);
  harness.PushKey('a', true);
  harness.PushKey(13, true);
  harness.RunFrames(1);  // the pump of this frame takes the events
  harness.RunFrames(1);  // the next frame's snapshot shows them
  EXPECT_EQ(IsKeyDown('a'), 1);
  EXPECT_EQ(IsKeyDown(kKeyReturn), 1);
  // The Return key answers under its own key constant and under its character code 13, so both
  // kinds of caller see it.
  EXPECT_EQ(IsKeyDown(13), 1);
  harness.PushKey('a', false);
  // Two frames again, one to take the release and one to show it. Return was not released and has
  // to stay down.
  harness.RunFrames(2);
  EXPECT_EQ(IsKeyDown('a'), 0);
  EXPECT_EQ(IsKeyDown(kKeyReturn), 1);
  EXPECT_EQ(harness.Finish(), 0);
}

}  // namespace

namespace {

TEST(EngineStart, WindowThatCannotBeMadeStopsStartUp) {
  const char* saved = std::getenv("SDL_VIDEODRIVER");
  // Copied at once, because the pointer from getenv may no longer hold after setenv changes the
  // variable.
  const std::string driver = saved != nullptr ? saved : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  EngineHarness harness;
  harness.WriteSample();
  const int32_t started = harness.Start();
  // The driver is put back before any check, so that a failing ASSERT cannot leave later tests
  // without a usable video driver.
  if (driver.empty()) {
    unsetenv("SDL_VIDEODRIVER");
  } else {
    setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
  }
  EXPECT_EQ(started, 1);
  ASSERT_EQ(harness.AskedMessageBoxes().size(), 1u);
  EXPECT_EQ(harness.AskedMessageBoxes()[0].text, "Cannot load the game.\n");
  EXPECT_EQ(harness.AskedMessageBoxes()[0].title, "Error");
  EXPECT_EQ(gMainWindow, nullptr);
  EXPECT_EQ(gMainScene, nullptr);
  EXPECT_EQ(harness.Finish(), 1);
}

}  // namespace

namespace {

TEST(EngineStart, StartupOptionsReachTheSettings) {
  HarnessScenario scenario;
  scenario.config.screenMode = 2;
  EngineHarness harness;
  // The letter after -a, -b and -j is the key for attack, block and journal. -b comes without a
  // letter here, and the block key is then 'z'.
  harness.WriteScenario(scenario, "-f -p%p -w -aq -b -jn");
  ASSERT_EQ(harness.Start(), 0);
  EXPECT_EQ(GetScreenMode(), kScreenModeWindowed) << "-w keeps the window whatever the scenario asks";
  EXPECT_TRUE(GetScreenModeLocked());
  EXPECT_FALSE(gMainWindow->IsFullscreen());
  EXPECT_EQ(GetAttackKey(), 'q');
  EXPECT_EQ(GetBlockKey(), 'z');
  EXPECT_EQ(GetJournalKey(), 'n');
  EXPECT_EQ(harness.Finish(), 0);
  EXPECT_FALSE(GetScreenModeLocked()) << "shutdown unlocks the mode";
}

}  // namespace

namespace {

TEST(EngineStart, TheWindowGetsTheNineFonts) {
  // The colours as the pixels hold them: blue, green, red.
  struct FontRow {
    int32_t size;
    uint8_t blue, green, red;
    uint32_t style;
  };
  // The order of the rows is the order of the scene's fonts, so a font added in the middle shifts
  // every index after it. With blue first, {39, 39, 255} is a red and {0, 255, 255} a yellow.
  const FontRow rows[9] = {
      {14, 0, 0, 0, 0},       {14, 0, 0, 0, 1},       {12, 255, 155, 155, 1},
      {12, 39, 39, 255, 1},   {12, 255, 255, 255, 1}, {12, 0, 255, 255, 1},
      {14, 128, 128, 128, 0}, {14, 255, 255, 255, 0}, {14, 39, 39, 255, 0},
  };
  EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  // Stops here if the count is wrong, since the loop below would otherwise index past the end.
  ASSERT_EQ(gMainScene->fonts.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    const BitmapFont& font = *gMainScene->fonts[i];
    EXPECT_EQ(font.GetSize(), rows[i].size) << "font " << i;
    EXPECT_EQ(font.GetStyle(), rows[i].style) << "font " << i;
    EXPECT_EQ(font.GetColor().blue, rows[i].blue) << "font " << i;
    EXPECT_EQ(font.GetColor().green, rows[i].green) << "font " << i;
    EXPECT_EQ(font.GetColor().red, rows[i].red) << "font " << i;
    EXPECT_EQ(font.GetColor().alpha, 255) << "font " << i;
  }
  // The money text is yellow, fonts 3 and 8 red.
  EXPECT_EQ(gMainScene->fonts[5]->GetColor(), (PixelColor{.blue = 0, .green = 255, .red = 255, .alpha = 255}));
  for (const size_t red : {size_t{3}, size_t{8}}) {
    EXPECT_EQ(gMainScene->fonts[red]->GetColor(), (PixelColor{.blue = 39, .green = 39, .red = 255, .alpha = 255}))
        << "font " << red;
  }
  EXPECT_EQ(harness.Finish(), 0);
}

// Runs without the harness, so it resets the settings itself on both sides. Width 0 makes the
// scene fail, and InitWindow must then report an error and leave neither window nor presenter
// behind.
TEST(EngineStart, ASceneThatCannotBeMadeStopsTheWindowAndShutdownIsStillSafe) {
  ResetSettings();
  SetScreenWidth(0);
  EXPECT_NE(InitWindow(), 0);
  EXPECT_EQ(gMainWindow, nullptr);
  EXPECT_EQ(gScreenPresenter, nullptr);
  ShutdownGame();
  EXPECT_EQ(gMainScene, nullptr);
  ShutdownGame();  // twice, with nothing left to free
  ResetSettings();
}

}  // namespace

namespace {

TEST(EngineStart, AClickReachesTheFrameThroughTheRealHost) {
  EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(1);
  // No place steps, so that the click stays in the frame's snapshot (the
  // sample's title screen would take it).
  SetCurrentLocation(nullptr);
  // The click is a press and a release, both taken by the same pump. By the time the snapshot is
  // read the button is up again, so WasClicked has to keep the click on its own.
  harness.PushClick(120, 80);
  harness.RunFrames(1);  // the pump of this frame takes the events
  harness.RunFrames(1);  // the next frame's snapshot shows them
  int32_t x = 0, y = 0, state = 0;
  GetMouseAndButtons(x, y, state);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 80);
  EXPECT_TRUE(WasClicked());
  EXPECT_EQ(gLeftButton, kButtonUp);
  ClearClick();
  // The click was cleared, and two more frames must not bring it back.
  harness.RunFrames(2);
  EXPECT_FALSE(WasClicked()) << "one click is seen once";
  GetMouseAndButtons(x, y, state);
  EXPECT_EQ(x, 120) << "the pointer stays where it was";
  EXPECT_EQ(harness.Finish(), 0);
}

TEST(EngineStart, TheGamesChoicesOfAFileGoToTheDesktopsChooserUntilShutdown) {
  EngineHarness harness;
  HarnessScenario scenario;
  harness.WriteScenario(scenario);
  ASSERT_EQ(harness.Start(), 0);
  // One more than the longest name, for the closing zero.
  PlatDirRef folder = 0;
  char name[kPlatMaxName + 1] = {};
  // No answer is prepared for the chooser, so it counts as cancelled. What matters is that the
  // host was asked, with the title passed on and the saves folder as the place to start.
  EXPECT_EQ(PlatChooseFileToOpen("Open", PlatChooseKind::kFile, 0, &folder, name), kPlatErrCancelled);
  ASSERT_EQ(host::AskedChoosers().size(), 1u) << "start-up installs the host's chooser";
  EXPECT_EQ(host::AskedChoosers()[0].title, "Open");
  EXPECT_EQ(host::AskedChoosers()[0].startFolder, harness.Folder() + "/data/kq/saves");
  EXPECT_EQ(harness.Finish(), 0);
  // The result is the same "cancelled" with no chooser installed, so only the unchanged number of
  // questions shows that the host was not asked again.
  EXPECT_EQ(PlatChooseFileToOpen("Open", PlatChooseKind::kFile, 0, &folder, name), kPlatErrCancelled);
  EXPECT_EQ(host::AskedChoosers().size(), 1u) << "shutdown takes the chooser away";
}

}  // namespace
