// The About box, the text question and the plugin choice.
#include <cstdlib>
#include <memory>

#include "core/app/input_state.h"
#include "core/data/preference_file.h"
#include "core/script/global_variables.h"
#include "platform/files/plat_files.h"
#include "platform/runtime/plat_runtime.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/plugin_dialog.h"
#include "presentation/dialogs/small_dialogs.h"
#include "presentation/dialogs/text_field.h"
#include "tests/dialogs/dialog_env.h"
#include "tests/fixtures/test_paths.h"

namespace dialogtest {
namespace {

using kqtest::LayoutSpec;

class SmallDialogsTest : public DialogEnv {};

TEST_F(SmallDialogsTest, TheAboutBoxShowsItsPictureAndClosesOnReturnAClickOrEscape) {
  UseLayout(11, LayoutSpec{"about 320 240", {}});
  // 0 stands for a mouse click. The casts give the list one element type, which the loop needs in
  // order to deduce it.
  for (const int32_t input : {int32_t{kKeyReturn}, int32_t{kKeyEscape}, int32_t{0}}) {
    AboutDialog about;
    // The position leaves equal margins in a 640 by 480 area: (640 - 320) / 2 = 160 and (480 -
    // 240) / 2 = 120.
    EXPECT_EQ(about.GetRect(), (IntRect{160, 120, 320, 240}));
    EXPECT_EQ(about.GetControlCount(), 0);
    StepOnce(about);
    if (input == 0) {
      Click();
    } else {
      Hold(input, true);
    }
    StepOnce(about);
    EXPECT_FALSE(about.IsRunning()) << input;
    // The key is let go before the next dialog opens, so that one round's input cannot close the
    // next round's box.
    if (input != 0) Hold(input, false);
  }
}

// The dialog is 120 high, so a button top of 80 ends at 104 and lies inside, while 150 puts it
// below the edge.
LayoutSpec Question(int16_t buttonTop) {
  return LayoutSpec{"ask 300 120", {{"prompt", 10, 10, 280, 20}, {"answer", 40, 10, 200, 20}, {"ok", buttonTop, 200, 60, 24}}};
}

TEST_F(SmallDialogsTest, ATextQuestionNeedsAnAnswerBeforeItCloses) {
  UseLayout(22, Question(80));
  // A known old value, so the final check proves that closing the dialog replaced it.
  SetGlobalEntryText("before");
  TextInputDialog dialog("", "Your name?", 12);
  auto* ok = dynamic_cast<FramedButton*>(dialog.GetControl(2));
  EXPECT_EQ(dialog.GetFocusedControl(), ok);
  EXPECT_EQ(gTypedTextLimit, 12u);
  // Escape and Return do nothing while the answer is empty.
  StepOnce(dialog);
  Hold(kKeyEscape, true);
  StepOnce(dialog);
  Hold(kKeyEscape, false);
  EXPECT_TRUE(dialog.IsRunning());
  EXPECT_FALSE(ok->IsEnabled());
  // The characters wait in the typed queue until a frame runs. Two frames are needed because the
  // button's state follows the field's text one frame later.
  for (const char c : std::string("Ada")) QueueTypedChar(static_cast<uint8_t>(c));
  StepOnce(dialog);  // the field takes the text
  StepOnce(dialog);  // the button follows
  EXPECT_TRUE(ok->IsEnabled());
  EXPECT_EQ(dynamic_cast<TextField*>(dialog.GetControl(1))->GetText(), "Ada");
  Hold(kKeyReturn, true);
  StepOnce(dialog);
  Hold(kKeyReturn, false);
  EXPECT_FALSE(dialog.IsRunning());
  EXPECT_EQ(GetGlobalEntryText(), "Ada");
}

TEST_F(SmallDialogsTest, ATextQuestionWithItsButtonOutsideClosesOnReturnOnceAnswered) {
  UseLayout(22, Question(150));
  // The first argument replaces the layout's own window line, so the width is 400 rather than 300.
  // At 160 high the dialog still ends before the button, which spans 150 to 174.
  TextInputDialog dialog("ask 400 160", "Where?", 0);
  EXPECT_EQ(dialog.GetRect().width, 400);
  EXPECT_FALSE(dialog.HasFocusGroups());
  StepOnce(dialog);
  // Return is tried on an empty answer and must leave the dialog open. Once the field has taken a
  // character, a click is enough to close it.
  Hold(kKeyReturn, true);
  StepOnce(dialog);
  Hold(kKeyReturn, false);
  EXPECT_TRUE(dialog.IsRunning());
  QueueTypedChar('N');
  StepOnce(dialog);
  Click();
  StepOnce(dialog);
  EXPECT_FALSE(dialog.IsRunning());
  EXPECT_EQ(GetGlobalEntryText(), "N");
}

// Gives each test a private configuration directory, so that reading and writing preferences does
// not touch the user's own files.
class PluginDialogTest : public DialogEnv {
 protected:
  void SetUp() override {
    DialogEnv::SetUp();
    // Set before the platform's file layer starts, so that preference files end up under the
    // temporary directory.
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    ASSERT_EQ(PlatInitRuntime(), kPlatErrNone);
    ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
    UseLayout(33, LayoutSpec{"plugins 300 200", {{"list", 10, 10, 200, 150}, {"ok", 170, 220, 60, 24}}});
  }
  void TearDown() override {
    // The pointer refers to a PreferenceFile local to the test body, which is already gone here.
    gPreferences = nullptr;
    PlatShutdownFiles();
    PlatShutdownRuntime();
    DialogEnv::TearDown();
  }
  // The choice stored in a fresh read of the file.
  std::vector<std::string> Stored() {
    PreferenceFile file("Plugins Test");
    file.Read();
    std::vector<std::string> names;
    // A missing or non-numeric count becomes 0 through atoi, so the result is then an empty list.
    const int32_t n = std::atoi(file.GetValue(kPluginCountKey).c_str());
    for (int32_t i = 0; i < n; ++i) names.push_back(file.GetValue("PluginOn" + std::to_string(i)));
    return names;
  }
  kqtest::TempDir dir;
};

TEST_F(PluginDialogTest, TheChoiceRoundTripsThroughThePreferenceFile) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> stored;
    std::vector<std::string> checked;
  };
  // Names that match no plugin are passed over: "Gone" does not stop "Gamma" from being checked,
  // and a huge count ends with just "Beta". In the last row the stored "Beta" follows "Gamma",
  // though it precedes it in the plugin list, and it stays unchecked.
  const Row rows[] = {
      {"no key", {}, {}},
      {"a count that is not a number", {{"NbPluginsOn", "two"}, {"PluginOn0", "Alpha"}}, {}},
      {"a huge count", {{"NbPluginsOn", "2000000000"}, {"PluginOn0", "Beta"}}, {"Beta"}},
      {"a removed plugin first", {{"NbPluginsOn", "2"}, {"PluginOn0", "Gone"}, {"PluginOn1", "Gamma"}}, {"Gamma"}},
      {"order kept",
       {{"NbPluginsOn", "3"}, {"PluginOn0", "Alpha"}, {"PluginOn1", "Gamma"}, {"PluginOn2", "Beta"}},
       {"Alpha", "Gamma"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PreferenceFile prefs("Plugins Test");
    // SetValue takes the value first and the key second.
    for (const auto& [key, value] : row.stored) prefs.SetValue(value, key);
    ASSERT_TRUE(prefs.Write());
    prefs.Read();
    gPreferences = &prefs;
    // Rebuilt for each row because the dialog overwrites the vector with the names that were
    // chosen.
    std::vector<std::string> plugins{"Alpha", "Beta", "Gamma"};
    {
      PluginDialog dialog(plugins);
      std::vector<std::string> checked;
      dynamic_cast<CheckList*>(dialog.GetControl(0))->GetChecked(checked);
      EXPECT_EQ(checked, row.checked);
      // The focus starts on the OK button, so Return accepts the stored choice unchanged.
      EXPECT_EQ(dialog.GetFocusedControl(), dialog.GetControl(1));
      StepOnce(dialog);
      Hold(kKeyReturn, true);
      StepOnce(dialog);
      Hold(kKeyReturn, false);
      EXPECT_FALSE(dialog.IsRunning());
    }
    // Checked after the dialog's scope has ended. The caller's vector and a fresh read of the file
    // must agree on the choice.
    EXPECT_EQ(plugins, row.checked);
    EXPECT_EQ(Stored(), row.checked);
    // Nulled before prefs goes out of scope at the end of the round; the file is then deleted so
    // that no row inherits the keys of an earlier one.
    gPreferences = nullptr;
    std::remove((dir.path() + "/kq/" + prefs.GetFileName()).c_str());
  }
}

TEST_F(PluginDialogTest, EveryPluginMayBeCheckedAndTheListKeepsItsOrder) {
  // Declared before the dialog, so it is destroyed after it and the global pointer stays valid for
  // as long as the dialog lives.
  PreferenceFile prefs("Plugins Test");
  gPreferences = &prefs;
  std::vector<std::string> plugins{"Alpha", "Beta", "Gamma"};
  PluginDialog dialog(plugins);
  auto* list = dynamic_cast<CheckList*>(dialog.GetControl(0));
  list->CheckAll();
  // Closing alone stores the choice; no key press or further frame is needed.
  dialog.Close();
  EXPECT_EQ(plugins, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(Stored(), plugins);
}

}  // namespace
}  // namespace dialogtest
