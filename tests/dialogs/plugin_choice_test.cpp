// The plugin choice at start-up: the dialog over the installed plugins, the
// "Loading plugins" bar, and a close request that stops the loading.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "core/app/plugins.h"
#include "core/app/settings.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/data/preference_file.h"
#include "core/data/scenario_paths.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "platform/files/plat_files.h"
#include "platform/runtime/plat_runtime.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/plugin_dialog.h"
#include "presentation/dialogs/progress_dialog.h"
#include "presentation/dialogs/simple_controls.h"
#include "tests/dialogs/dialog_env.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/test_paths.h"

namespace dialogtest {
namespace {

using kqtest::LayoutSpec;
using Names = std::vector<std::string>;

// What each frame of the loading bar showed: its title and value.
struct BarFrame {
  std::string title;
  float value;
};
std::vector<BarFrame> gBarFrames;
// Set to stop the game once the bar has shown that many steps.
int32_t gStopAfterSteps = -1;

bool WatchBar(host::Event&) {
  if (ProgressDialog* bar = GetProgressDialog()) {
    // Control 1 is the second area of layout 15, the title. If it is not a text label, an empty
    // title is noted and the test that compares titles fails.
    auto* title = dynamic_cast<TextLabel*>(bar->GetControl(1));
    gBarFrames.push_back({title != nullptr ? title->GetText() : "", bar->GetValue()});
    // The bar's value is in pixels, so the step count is multiplied by the increment before
    // comparing. The test for a value above zero keeps an empty bar from stopping the game when
    // that product is 0.
    if (gStopAfterSteps >= 0 && bar->GetValue() >= static_cast<float>(gStopAfterSteps) * bar->GetIncrement() &&
        bar->GetValue() > 0.0f) {
      // Clears the running bit alone and leaves the other state flags as they are.
      gGameState &= ~static_cast<uint32_t>(kGameRunning);
    }
  }
  return false;
}

class PluginChoiceTest : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    // Points the user's configuration folder at the temporary one before the platform layer
    // starts, so the test's preferences stay away from the real ones.
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    ASSERT_EQ(PlatInitRuntime(), kPlatErrNone);
    ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
    // Layouts are found by index, 15 for the bar and 33 for the plugin dialog, so the list needs
    // 34 entries though only two are filled.
    std::vector<LayoutSpec> layouts(34);
    layouts[15] = LayoutSpec{"bar 320 70", {{"bar", 16, 10, 300, 14}, {"title", 38, 10, 300, 24}}};
    layouts[33] = LayoutSpec{"plugins 300 200", {{"list", 10, 10, 200, 150}, {"ok", 170, 220, 60, 24}}};
    UseLayouts(layouts);
    SetScenarioFolders("", true);
    ClearAllRecordLists();
    // The scenario's own archive holds just a readme and no records, so a spell found later must
    // have come from a plugin.
    SetScenarioArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(kqtest::BuildArchive({kqtest::FolderSpec{"", {kqtest::MemberSpec{"readme", "x"}}}}).bytes)));
    gPluginsFolder = dir_.Join("Plugins/");
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
      kqtest::PluginSpec plugin;
      plugin.name = name;
      kqtest::SpellSpec spell;
      spell.description = name;
      // Each plugin brings one spell named after it, such as "Alpha bolt"; Loaded looks these up
      // to tell which plugins were read.
      plugin.records.spells = {{std::string(name) + " bolt", spell}};
      ASSERT_TRUE(kqtest::WritePlugin(dir_.Join("Plugins"), plugin));
    }
    ResetSettings();
    SetPluginsEnabled(true);
    SetSkipPluginChoice(false);
    prefs_ = std::make_unique<PreferenceFile>("Plugin Choice Test");
    gPreferences = prefs_.get();
    gActivePluginNames.clear();
    gBarFrames.clear();
    gStopAfterSteps = -1;
    BeginModalFrames(WatchBar);
  }
  void TearDown() override {
    EndModalFrames();
    // The global only borrows the object prefs_ owns, so it is cleared before that object is
    // destroyed.
    gPreferences = nullptr;
    prefs_.reset();
    gActivePluginNames.clear();
    gPluginsFolder.clear();
    ResetSettings();
    ClearAllRecordLists();
    SetRecordsFromPlugin(false);
    RemoveScenarioArchive();
    PlatShutdownFiles();
    PlatShutdownRuntime();
    DialogEnv::TearDown();
  }
  // The plugins whose spells were read.
  static Names Loaded() {
    Names names;
    for (const char* name : {"Alpha", "Beta", "Gamma"}) {
      if (FindSpellByName(std::string(name) + " bolt") != nullptr) names.push_back(name);
    }
    return names;
  }
  // Runs Plugin_Init; in the dialog's first frame `choose` ticks plugins,
  // then Return on the focused OK closes it.
  void RunChoice(const std::function<void(CheckList&)>& choose) {
    int32_t frames = 0;
    SetModalFrameHook([&](Dialog& dialog) {
      auto* list = dynamic_cast<CheckList*>(dialog.GetControl(0));
      // A failure here leaves only the lambda, not RunChoice.
      ASSERT_NE(list, nullptr);
      // The hook runs in every frame of the dialog, but the ticks and the key press belong to the
      // first alone; a later call would tick again.
      if (++frames == 1) {
        choose(*list);
        Hold(kKeyReturn, true);
      }
    });
    Plugin_Init();
    // Lets the key go so that a second RunChoice in the same test starts with it up.
    Hold(kKeyReturn, false);
    // The hook refers to this call's locals, frames and choose, so it must be gone before they
    // are.
    SetModalFrameHook(nullptr);
  }

  kqtest::TempDir dir_;
  std::unique_ptr<PreferenceFile> prefs_;
};

TEST_F(PluginChoiceTest, OnlyTheTickedPluginsLoadBehindTheirBarAndTheChoiceIsKept) {
  RunChoice([](CheckList& list) { list.CheckNamed({"Alpha", "Gamma"}); });
  EXPECT_EQ(gActivePluginNames, (Names{"Alpha", "Gamma"}));
  EXPECT_EQ(Loaded(), (Names{"Alpha", "Gamma"}));
  EXPECT_EQ(GetPluginArchiveCount(), 2);
  EXPECT_EQ(GetProgressDialog(), nullptr);
  // The loop below would pass on an empty list, so the bar must first be shown to have appeared.
  ASSERT_FALSE(gBarFrames.empty());
  for (const BarFrame& frame : gBarFrames) EXPECT_EQ(frame.title, "Loading plugins");
  EXPECT_EQ(gPreferences->GetValue(kPluginCountKey), "2");
  // The stored names are numbered from 0, so number 1 is the second of the two ticked.
  EXPECT_EQ(gPreferences->GetValue("PluginOn1"), "Gamma");

  // The next start ticks the stored choice; keeping it loads the same.
  ClearAllRecordLists();
  // This callback ticks nothing, so the names it finds are those the dialog ticked itself on
  // opening. The records were cleared first, so Loaded reports this run alone.
  RunChoice([](CheckList& list) {
    Names checked;
    list.GetChecked(checked);
    EXPECT_EQ(checked, (Names{"Alpha", "Gamma"}));
  });
  EXPECT_EQ(Loaded(), (Names{"Alpha", "Gamma"}));
}

TEST_F(PluginChoiceTest, NothingTickedLoadsNothingAndShowsNoBar) {
  RunChoice([](CheckList&) {});
  EXPECT_TRUE(gActivePluginNames.empty());
  EXPECT_TRUE(Loaded().empty());
  EXPECT_TRUE(gBarFrames.empty());
  // An empty choice is stored as a count of 0, not left unwritten.
  EXPECT_EQ(gPreferences->GetValue(kPluginCountKey), "0");
}

TEST_F(PluginChoiceTest, ACloseRequestStopsBeforeTheNextPlugin) {
  // Mid-load: the game stops once the bar shows its first step.
  gStopAfterSteps = 1;
  // All three are ticked, but the bar reaches its first step after Alpha; WatchBar then clears the
  // running bit, and Beta and Gamma are not read.
  RunChoice([](CheckList& list) { list.CheckAll(); });
  EXPECT_EQ(Loaded(), (Names{"Alpha"}));

  // In the dialog: nothing loads.
  ClearAllRecordLists();
  gStopAfterSteps = -1;
  // The first half left the running bit cleared, so it is set again to make the hook's own stop
  // the one under test.
  gGameState |= kGameRunning;
  SetModalFrameHook([](Dialog&) { gGameState &= ~static_cast<uint32_t>(kGameRunning); });
  // Called directly, since RunChoice would put its own hook in place of this one and press Return.
  Plugin_Init();
  SetModalFrameHook(nullptr);
  EXPECT_TRUE(Loaded().empty());
}

}  // namespace
}  // namespace dialogtest
