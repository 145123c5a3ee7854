// The spell-learning choice: levels, counts, checks kept per level, "OK" and
// what closing teaches; and the "Spell S" action that opens it.
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "core/records/character_class.h"
#include "core/records/record_lists.h"
#include "core/script/player_actions.h"
#include "core/rules/rules_hooks.h"
#include "core/script/event_action.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/screens/game_screens.h"
#include "presentation/screens/spell_learn_dialog.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

// Indices of the learning dialog's controls, except kBox, which is the x position of a row's check
// box. ClickRow's default x of 60 lands on the text instead.
constexpr int32_t kPrevious = 0;
constexpr int32_t kNext = 1;
constexpr int32_t kLevel = 2;
constexpr int32_t kChecks = 3;
constexpr int32_t kAbout = 4;
constexpr int32_t kLeft = 5;
constexpr int32_t kOk = 6;
constexpr int32_t kBox = 10;

// Inside this namespace the function's name hides the record class Spell, which is why the fixture
// writes ::Spell for the class.
kqtest::SpellSpec Spell(int16_t level, const std::string& about) {
  kqtest::SpellSpec spec;
  spec.description = about;
  spec.head[0] = level;
  return spec;
}

class SpellLearnTest : public ScreenTest {
 protected:
  // The class offers three spells on level 1, one on level 2 and one on level -1. The spells must
  // be registered before the class that names them, and the class before it is looked up for the
  // player.
  void SetUp() override {
    ScreenTest::SetUp();
    UseScreenLayouts();
    kqtest::AddSpell("Spark", Spell(1, "a spark"));
    kqtest::AddSpell("Frost", Spell(1, "a chill"));
    kqtest::AddSpell("Mend", Spell(1, "a mending"));
    kqtest::AddSpell("Storm", Spell(2, "a storm"));
    kqtest::AddSpell("Void", Spell(-1, "nothing"));
    kqtest::ClassSpec mage;
    mage.spells = {"Spark", "Frost", "Mend", "Storm", "Void"};
    kqtest::AddClass("Mage", mage);
    MakePlayer().SetClass(FindClassByName("Mage"));
  }

  // Names in the order they were learned, so a comparison also checks the order in which closing
  // the dialog teaches them.
  std::vector<std::string> Known() const {
    std::vector<std::string> names;
    for (const ::Spell* spell : gPlayer->knownSpells) names.push_back(spell->GetName());
    return names;
  }

  static const CheckList& Checks(const Dialog& dialog) { return *dynamic_cast<const CheckList*>(dialog.GetControl(kChecks)); }
};

// Spells are taught by level and then by row, not in the order they were checked: the second path
// checks Storm, Mend and Spark but teaches Spark, Mend, Storm. In the fourth path the second "c0"
// takes Storm's check off again, so level 2 falls short and "OK" is disabled.
TEST_F(SpellLearnTest, OkWaitsForEveryLevelsCountInAnyVisitOrder) {
  // Counts 2 and 1 on levels 1 and 2; each row is a path of clicks: "c<row>"
  // checks or unchecks that row of the level shown, "n" and "p" step the
  // levels. The last column says whether "OK" is enabled at the end.
  const struct {
    std::vector<std::string> path;
    bool ok;
    std::vector<std::string> taught;
  } rows[] = {
      {{"c0", "c1", "n", "c0"}, true, {"Spark", "Frost", "Storm"}},
      {{"n", "c0", "p", "c2", "c0"}, true, {"Spark", "Mend", "Storm"}},
      {{"p", "c0", "p", "c1", "c2"}, true, {"Frost", "Mend", "Storm"}},
      {{"c0", "c1", "n", "c0", "c0"}, false, {"Spark", "Frost"}},
      {{"c0", "n", "c0"}, false, {"Spark", "Storm"}},
      // The limit refuses a third check on level 1.
      {{"c0", "c1", "c2", "n", "c0"}, true, {"Spark", "Frost", "Storm"}},
  };
  for (const auto& row : rows) {
    // Known spells are not offered, so what the row before taught has to be forgotten or the lists
    // would be shorter.
    gPlayer->knownSpells.clear();
    std::vector<uint32_t> levels = {1, 2};
    // Made anew for each row because the dialog may lower the counts in the caller's list.
    std::vector<uint32_t> counts = {2, 1};
    auto* dialog = new SpellLearnDialog(levels, counts);
    EXPECT_FALSE(IsEnabled(*dialog, kOk));
    EXPECT_EQ(LabelText(*dialog, kLevel), "1");
    EXPECT_EQ(LabelText(*dialog, kLeft), "2");
    for (const std::string& step : row.path) {
      if (step == "n") {
        ClickOn(*dialog, kNext);
      } else if (step == "p") {
        ClickOn(*dialog, kPrevious);
      } else {
        // The digit after "c" is the row, so "c2" gives 2; this form reaches rows 0 to 9. The
        // click lands on the box, since a click on the text would not change the check.
        ClickRow(*dialog, kChecks, step[1] - '0', kBox);
      }
    }
    EXPECT_EQ(IsEnabled(*dialog, kOk), row.ok) << ::testing::PrintToString(row.path);
    EXPECT_EQ(Checks(*dialog).GetCheckedCount() <= Checks(*dialog).GetLimit(), true);
    // Escape closes as every dialog does and teaches what is checked so far.
    Tap(*dialog, kKeyEscape);
    EXPECT_FALSE(dialog->IsRunning());
    delete dialog;
    EXPECT_EQ(Known(), row.taught) << ::testing::PrintToString(row.path);
  }
}

TEST_F(SpellLearnTest, LevelsWrapKeepTheirChecksAndShowTheSpellsAbout) {
  // The last level is -1 held as an unsigned number; it matches the spell Void, whose record has
  // level -1.
  std::vector<uint32_t> levels = {1, 2, 0xFFFFFFFFu};
  std::vector<uint32_t> counts = {1, 1, 1};
  SpellLearnDialog dialog(levels, counts);
  // Checks Frost. That uses up the level's count of 1, so the number left drops to 0.
  ClickRow(dialog, kChecks, 1, kBox);
  EXPECT_EQ(LabelText(dialog, kAbout), "a chill");
  EXPECT_EQ(LabelText(dialog, kLeft), "0");
  ClickOn(dialog, kPrevious);
  EXPECT_EQ(LabelText(dialog, kLevel), "-1") << "levels show signed";
  ASSERT_EQ(Checks(dialog).GetItemCount(), 1);
  EXPECT_EQ(Checks(dialog).GetItems()[0].text, "Void");
  ClickOn(dialog, kNext);
  ClickOn(dialog, kNext);
  EXPECT_EQ(LabelText(dialog, kLevel), "2");
  // From level 2 the first step shows -1, the last in the list, and the second wraps round to
  // level 1.
  ClickOn(dialog, kNext);
  ClickOn(dialog, kNext);
  EXPECT_EQ(LabelText(dialog, kLevel), "1") << "next on the last shows the first";
  ASSERT_EQ(Checks(dialog).GetItemCount(), 3);
  EXPECT_TRUE(Checks(dialog).GetItems()[1].checked) << "the level kept its check";
  EXPECT_EQ(Checks(dialog).GetLimit(), 1);
  ClickRow(dialog, kChecks, 2);  // the text, not the box: only the description
  EXPECT_EQ(LabelText(dialog, kAbout), "a mending");
  EXPECT_EQ(Checks(dialog).GetCheckedCount(), 1);
  dialog.Close();
}

// Each count is cut to the spells of that level the class offers and the player lacks. Level 1 has
// Frost and Mend left, so 4294967295 becomes 2; level 2 had just Storm, which is known, so 1
// becomes 0; level 7 has no spells, so 3 becomes 0.
TEST_F(SpellLearnTest, CountsAreLoweredToWhatEachLevelStillOffers) {
  gPlayer->AddKnownSpell(FindSpellByName("Storm"));
  gPlayer->AddKnownSpell(FindSpellByName("Spark"));
  std::vector<uint32_t> levels = {1, 2, 7};
  // -1 as an unsigned count asks for every learnable spell.
  std::vector<uint32_t> counts = {0xFFFFFFFFu, 1, 3};
  SpellLearnDialog dialog(levels, counts);
  EXPECT_EQ(counts, (std::vector<uint32_t>{2, 0, 0})) << "lowered in the caller's list";
  ASSERT_EQ(Checks(dialog).GetItemCount(), 2) << "known spells are not offered";
  EXPECT_EQ(Checks(dialog).GetItems()[0].text, "Frost");
  ClickRow(dialog, kChecks, 0, kBox);
  EXPECT_FALSE(IsEnabled(dialog, kOk));
  ClickRow(dialog, kChecks, 1, kBox);
  EXPECT_TRUE(IsEnabled(dialog, kOk)) << "levels with nothing left never block OK";
  ClickOn(dialog, kOk);
  EXPECT_FALSE(dialog.IsRunning());
  // The new spells are added after the two already known.
  EXPECT_EQ(Known(), (std::vector<std::string>{"Storm", "Spark", "Frost", "Mend"}));
}

// The two entries for level 1 keep separate checks, and each needs its own before "OK" is enabled.
// Both check Spark, so closing has to skip a spell the player has already been taught.
TEST_F(SpellLearnTest, TheSameLevelTwiceTeachesASpellOnce) {
  std::vector<uint32_t> levels = {1, 1};
  std::vector<uint32_t> counts = {1, 1};
  SpellLearnDialog dialog(levels, counts);
  ClickRow(dialog, kChecks, 0, kBox);
  ClickOn(dialog, kNext);
  ClickRow(dialog, kChecks, 0, kBox);
  ClickOn(dialog, kOk);
  EXPECT_EQ(Known(), (std::vector<std::string>{"Spark"}));
}

// Without a class there is no spell list, so the count of 2 falls to 0 and "OK" is enabled from
// the start.
TEST_F(SpellLearnTest, APlayerWithoutAClassIsOfferedNothing) {
  gPlayer->characterClass = nullptr;
  std::vector<uint32_t> levels = {1};
  std::vector<uint32_t> counts = {2};
  SpellLearnDialog dialog(levels, counts);
  EXPECT_EQ(counts, (std::vector<uint32_t>{0}));
  EXPECT_EQ(Checks(dialog).GetItemCount(), 0);
  EXPECT_TRUE(IsEnabled(dialog, kOk));
  ClickOn(dialog, kNext);  // one level: nothing
  EXPECT_EQ(LabelText(dialog, kLevel), "1");
  ClickOn(dialog, kOk);
  EXPECT_TRUE(Known().empty());
}

// The parameter holds "level,count" pairs parted by colons: "1,2:3,1" asks for levels 1 and 3. A
// level may come twice and may be negative. Level 0 and text that is no pair open nothing.
TEST_F(SpellLearnTest, TheActionOpensTheChoiceForItsPairsOnlyWithAPlayer) {
  InstallGameScreens();
  struct Row {
    std::string pairs;
    bool opens;
    std::vector<uint32_t> levels;
  };
  const Row rows[] = {
      {"1,2:3,1", true, {1, 3}}, {"0,2", false, {}},      {"-1,-1", true, {0xFFFFFFFFu}},
      {"1,1:1,1", true, {1, 1}}, {"x", false, {}},
  };
  for (const Row& row : rows) {
    // Stays 0 unless the dialog opens, since the hook alone sets it; this is how a row tells that
    // nothing was shown.
    size_t levelsSeen = 0;
    SetModalFrameHook([&](Dialog& dialog) {
      // The cast to a reference throws if some other kind of dialog was opened.
      auto& learn = dynamic_cast<SpellLearnDialog&>(dialog);
      levelsSeen = learn.GetLevelChecks().size();
      learn.Close();
    });
    DoSpellChoiceAction(ActionOf("Spell S", {row.pairs}));
    EXPECT_EQ(levelsSeen != 0, row.opens) << row.pairs;
    EXPECT_EQ(levelsSeen, row.levels.size()) << row.pairs;
  }
  // Without a player nothing opens.
  DeletePlayer();
  bool opened = false;
  // Replaces the loop's hook, which refers to a variable that no longer exists once the loop has
  // ended.
  SetModalFrameHook([&](Dialog& dialog) {
    opened = true;
    dialog.Close();
  });
  DoSpellChoiceAction(ActionOf("Spell S", {"1,1"}));
  EXPECT_FALSE(opened);
  // The hook that InstallGameScreens set is global and would outlast this test, so it is cleared
  // for the tests that follow.
  gRuleHooks.chooseSpellsToLearn = nullptr;
}

}  // namespace
}  // namespace screenstest
