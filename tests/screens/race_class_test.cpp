// The race and class choices of a new game: what is offered, and when the
// entry in question becomes the player's.
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "core/app/settings.h"
#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/records/record_lists.h"
#include "core/records/scenario_record.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/screens/race_class_dialog.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

// Checks RaceClassDialog for both kinds of choice against a few records, some the scenario's own
// and some marked as a plugin's. The switches for asking and for plugin kinds decide which records
// a dialog lists, so tests set them before constructing it. Clicks and keys then move the
// selection, and the tests compare the shown description with the race or class gPlayer holds,
// because showing an entry and assigning it are separate steps.
constexpr int32_t kNames = 0;
constexpr int32_t kAbout = 1;
constexpr int32_t kOk = 2;

class RaceClassTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    UseScreenLayouts();
    // Elf is added before Dwarf, so a list that reads "Dwarf", "Elf" has been sorted and not just
    // kept in the order of adding.
    kqtest::AddRace("Elf", kqtest::RaceSpec{"tall and old", {}});
    kqtest::AddRace("Dwarf", kqtest::RaceSpec{"short and stout", {}});
    // Records added until the flag is cleared count as a plugin's: here Orc and Druid, but not
    // Bard.
    SetRecordsFromPlugin(true);
    kqtest::AddRace("Orc", kqtest::RaceSpec{"from a plugin", {}});
    kqtest::AddClass("Druid", kqtest::ClassSpec{"a plugin's class", {}, {}, {}, {}, {}});
    SetRecordsFromPlugin(false);
    kqtest::AddClass("Bard", kqtest::ClassSpec{"sings", {}, {}, {}, {}, {}});
    SetAskPlayerRace(true);
    SetAskPlayerClass(true);
    CreatePlayer();
    // A known starting race lets the tests tell an entry that was assigned from one that was only
    // shown.
    gPlayer->SetRace(FindRaceByName("Dwarf"));
  }
  void TearDown() override {
    // These switches are global and would outlast the test, so they are all turned off again.
    SetAskPlayerRace(false);
    SetAskPlayerClass(false);
    SetPluginKindEnabled(5, false);
    SetPluginKindEnabled(6, false);
    ScreenTest::TearDown();
  }
  static std::vector<std::string> Rows(const Dialog& dialog) {
    std::vector<std::string> rows;
    for (const ListItem& item : dynamic_cast<const ListBox*>(dialog.GetControl(kNames))->GetItems()) {
      rows.push_back(item.text);
    }
    return rows;
  }
};

TEST_F(RaceClassTest, TheScenariosOwnAndThePluginsRecordsAreOfferedByTheirOwnSwitches) {
  // The first switch governs the scenario's records and the second the plugin's, each without
  // regard to the other; with both off the list is empty.
  const struct {
    bool ask;
    bool plugins;
    std::vector<std::string> races;
    std::vector<std::string> classes;
  } rows[] = {
      {true, false, {"Dwarf", "Elf"}, {"Bard"}},
      {false, true, {"Orc"}, {"Druid"}},
      // Listed A to Z, a plugin's among the scenario's.
      {true, true, {"Dwarf", "Elf", "Orc"}, {"Bard", "Druid"}},
      {false, false, {}, {}},
  };
  for (const auto& row : rows) {
    SetAskPlayerRace(row.ask);
    SetAskPlayerClass(row.ask);
    SetPluginKindEnabled(5, row.plugins);
    SetPluginKindEnabled(6, row.plugins);
    RaceClassDialog races(ChoiceKind::kRaces);
    EXPECT_EQ(Rows(races), row.races) << row.ask << row.plugins;
    races.Close();
    RaceClassDialog classes(ChoiceKind::kClasses);
    EXPECT_EQ(Rows(classes), row.classes) << row.ask << row.plugins;
    classes.Close();
  }
}

TEST_F(RaceClassTest, AClickShowsAKeyMoveAssignsAndClosingGivesTheSelection) {
  RaceClassDialog dialog(ChoiceKind::kRaces);
  ASSERT_EQ(Rows(dialog), (std::vector<std::string>{"Dwarf", "Elf"}));
  EXPECT_EQ(LabelText(dialog, kAbout), "short and stout") << "the first entry shows at once";
  ClickRow(dialog, kNames, 1);
  EXPECT_EQ(LabelText(dialog, kAbout), "tall and old");
  EXPECT_EQ(gPlayer->GetRace(), FindRaceByName("Dwarf")) << "a click only shows";
  // Moves the pointer away from the row just clicked, so that the keys alone decide the selection.
  MouseAt(0, 0);
  StepOnce(dialog);
  Tap(dialog, kKeyUp);
  EXPECT_EQ(gPlayer->GetRace(), FindRaceByName("Dwarf"));
  EXPECT_EQ(LabelText(dialog, kAbout), "short and stout");
  Tap(dialog, kKeyDown);
  // The move up landed on Dwarf, which the player already had, so only this move to Elf proves
  // that a key assigns.
  EXPECT_EQ(gPlayer->GetRace(), FindRaceByName("Elf")) << "a key move gives the entry at once";
  // This click only shows Dwarf and the player is still an Elf, so the change checked below must
  // come from OK.
  ClickRow(dialog, kNames, 0);
  ClickOn(dialog, kOk);
  EXPECT_FALSE(dialog.IsRunning());
  EXPECT_EQ(gPlayer->GetRace(), FindRaceByName("Dwarf")) << "OK gives the selected entry";
}

TEST_F(RaceClassTest, ADoubleClickGivesTheClassAndAnEmptyListChangesNothing) {
  RaceClassDialog classes(ChoiceKind::kClasses);
  DoubleClickRow(classes, kNames, 0);
  EXPECT_FALSE(classes.IsRunning());
  EXPECT_EQ(gPlayer->GetClass(), FindClassByName("Bard"));
  // With plugin races off as well, no race is left to offer.
  SetAskPlayerRace(false);
  RaceClassDialog none(ChoiceKind::kRaces);
  EXPECT_TRUE(Rows(none).empty());
  ClickOn(none, kOk);
  EXPECT_FALSE(none.IsRunning());
  // OK with nothing selected closes the dialog and leaves the earlier race in place.
  EXPECT_EQ(gPlayer->GetRace(), FindRaceByName("Dwarf"));
}

}  // namespace
}  // namespace screenstest
