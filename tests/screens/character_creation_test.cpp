// The character sheet and creation: its texts, the portraits of the
// scenario's folder, rerolling, and what "OK" gives the player.
#include <memory>
#include <string>
#include <vector>

#include "core/data/scenario_paths.h"
#include "core/records/item.h"
#include "core/rules/character.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/screens/character_creation_dialog.h"
#include "tests/fixtures/test_paths.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

// These are control indices in the sheet's layout. The tests also use plain numbers: label 2 shows
// the stamina and labels 8 to 15 the attributes.
constexpr int32_t kPortrait = 0;
constexpr int32_t kDamage = 6;
constexpr int32_t kReroll = 26;
constexpr int32_t kOk = 27;
constexpr int32_t kPrevious = 28;
constexpr int32_t kNext = 29;

class CreationTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    UseScreenLayouts();
    CreatePlayer();
  }
  void TearDown() override {
    // The scenario folder is a global setting and would otherwise go on naming this test's
    // temporary folder.
    SetScenarioFolders("", true);
    ScreenTest::TearDown();
  }
  // Portraits named so that the test loader makes pictures of their sizes,
  // a file that is no picture and a folder.
  void WritePortraits() {
    for (const char* name : {"a 40 50.png", "b 30 30.png", "c.txt", "d/inside 8 8.png"}) {
      ASSERT_TRUE(kqtest::WriteFileBytes(dir.Join(std::string("Players/Portraits/") + name), "x"));
    }
    SetScenarioFolders(dir.path(), false);
  }
  // The cast relies on control 0 being a picture control; the result is null while no portrait is
  // shown.
  static const PixelBuffer* Shown(const Dialog& dialog) {
    return dynamic_cast<const PictureControl*>(dialog.GetControl(kPortrait))->GetPicture();
  }
  kqtest::TempDir dir;
};

TEST_F(CreationTest, PortraitsWrapBothWaysAndABadItemKeepsThePortraitShown) {
  WritePortraits();
  CharacterCreationDialog sheet(SheetChanges::kAllowed);
  // The text file and the folder count as entries too, although neither gives a picture. Indices
  // start at 1.
  EXPECT_EQ(sheet.GetPortraitCount(), 4);
  ASSERT_NE(Shown(sheet), nullptr);
  EXPECT_EQ(Shown(sheet)->width, 40);
  // Each row: the button pressed, then the index and the width shown.
  const struct {
    int32_t button;
    int32_t index;
    int32_t width;
  } rows[] = {{kNext, 2, 30}, {kNext, 3, 30}, {kNext, 4, 30}, {kNext, 1, 40}, {kPrevious, 4, 40}, {kPrevious, 3, 40},
              {kPrevious, 2, 30}};
  // The rows share one dialog, so their order matters. Index 4 shows width 30 when reached
  // forwards from "b" but 40 when reached backwards from "a", because an entry without a picture
  // leaves the last good one in place.
  for (const auto& row : rows) {
    ClickOn(sheet, row.button);
    EXPECT_EQ(sheet.GetPortraitIndex(), row.index);
    ASSERT_NE(Shown(sheet), nullptr);
    EXPECT_EQ(Shown(sheet)->width, row.width) << row.index;
  }
}

TEST_F(CreationTest, OkGivesTheNewPlayerACopyThatOutlivesTheDialog) {
  WritePortraits();
  // Made with new so that the dialog can be destroyed before the player's portrait is examined.
  auto* sheet = new CharacterCreationDialog(SheetChanges::kAllowed);
  ClickOn(*sheet, kOk);
  EXPECT_FALSE(sheet->IsRunning());
  delete sheet;  // the portraits' pool goes with it
  ASSERT_NE(gPlayer->GetPortrait(), nullptr);
  EXPECT_EQ(gPlayer->GetPortrait()->width, 40);
  EXPECT_EQ(gPlayer->GetPortrait()->height, 50);
}

TEST_F(CreationTest, WithoutPortraitsNothingIsShownAndOkKeepsThePlayersOwn) {
  auto* own = new PixelBuffer();
  own->Allocate(9, 9, kPixelFormatOpaque24);
  gPlayer->SetPortrait(own);
  CharacterCreationDialog sheet(SheetChanges::kAllowed);
  // With changes allowed the sheet does not fall back on the player's own portrait; a locked sheet
  // does show it.
  EXPECT_EQ(Shown(sheet), nullptr);
  ClickOn(sheet, kNext);
  // Index 0 stands for no portrait, and "next" has nothing to move to.
  EXPECT_EQ(sheet.GetPortraitIndex(), 0);
  ClickOn(sheet, kOk);
  EXPECT_EQ(gPlayer->GetPortrait(), own);
}

TEST_F(CreationTest, RerollRollsAgainAndDuringAGameTheSheetOnlyShows) {
  CharacterCreationDialog fresh(SheetChanges::kAllowed);
  std::vector<std::string> before;
  for (int32_t i = 8; i <= 15; ++i) before.push_back(LabelText(fresh, i));
  bool changed = false;
  // A roll may repeat the old values, so up to five are tried, stopping once a label differs.
  for (int32_t roll = 0; roll < 5 && !changed; ++roll) {
    ClickOn(fresh, kReroll);
    for (int32_t i = 8; i <= 15; ++i) changed = changed || LabelText(fresh, i) != before[static_cast<size_t>(i - 8)];
  }
  EXPECT_TRUE(changed) << "the attributes were rolled again";
  fresh.Close();

  WritePortraits();
  auto* own = new PixelBuffer();
  own->Allocate(9, 9, kPixelFormatOpaque24);
  gPlayer->SetPortrait(own);
  SetGameInProgress(true);
  const int16_t strength = gPlayer->baseStrength;
  // Portraits are available in the scenario's folder here, yet the locked sheet must show the
  // player's own.
  CharacterCreationDialog sheet(SheetChanges::kLocked);
  EXPECT_EQ(Shown(sheet), own) << "the player's own portrait";
  EXPECT_EQ(gPlayer->baseStrength, strength) << "no roll during a game";
  for (const int32_t button : {kReroll, kNext, kPrevious}) EXPECT_FALSE(IsEnabled(sheet, button)) << button;
  EXPECT_TRUE(IsEnabled(sheet, kOk));
  ClickOn(sheet, kOk);
  EXPECT_FALSE(sheet.IsRunning());
  EXPECT_EQ(gPlayer->GetPortrait(), own);
}

TEST_F(CreationTest, TheSheetWritesDamageWithItsBonusAndNumbersWithTheirSign) {
  kqtest::ItemSpec bow;
  bow.type = 1;
  bow.range = 4;
  bow.triggers.assign(5, kqtest::EmptyTrigger());
  Item* ranged = kqtest::AddItem("Bow", bow);
  const struct {
    int16_t bonus;
    int16_t strength;
    bool rangedWeapon;
    const char* text;
  } rows[] = {
      {3, 15, false, "2-8(+3)"}, {0, 15, false, "2-8"},  {0, 18, false, "2-8(+3)"},
      {-2, 15, false, "2-8(-2)"}, {0, 18, true, "2-8"},  {-2, 18, false, "2-8(+1)"},
  };
  // The bonus shown is the special damage plus what strength adds: nothing at 15, 3 at 18. So -2
  // with strength 18 gives +1. A ranged weapon leaves the strength part out, which is why 18 with
  // the bow shows no bonus, and a total of 0 is not written.
  for (const auto& row : rows) {
    // Slot 1 is set in each row, so a bow from an earlier row does not carry over.
    gPlayer->worn[1] = row.rangedWeapon ? gPlayer->AddItemCopy(ranged) : nullptr;
    CharacterCreationDialog sheet(SheetChanges::kLocked);
    gPlayer->minDamage = 2;
    gPlayer->maxDamage = 8;
    gPlayer->specialDamage = row.bonus;
    gPlayer->strength = row.strength;
    gPlayer->stamina = -2;
    // The values above were changed after the dialog was built, so the labels have to be filled
    // again to show them.
    sheet.FillSheet();
    EXPECT_EQ(LabelText(sheet, kDamage), row.text);
    EXPECT_EQ(LabelText(sheet, 2), "-2");
    sheet.Close();
  }
  // A negative bound keeps its sign next to the dash, and the lowest 16-bit bonus must come out
  // whole.
  EXPECT_EQ(SheetDamageText(-3, -1, -32768), "-3--1(-32768)");
}

}  // namespace
}  // namespace screenstest
