// Saved games of the sample as a player makes and opens them, through the
// host's event path: the purse taken by walking stays taken over a visit to
// the forest and over every open of a save; a game saved by the shop's own
// entry event opens where the shop goes back to; a spell learned on the
// learning screen is the same spell after an open, and the spell actions
// find it by its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/records/character_class.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/spell_queue.h"
#include "core/saves/staged_game.h"
#include "core/script/event.h"
#include "host/host_message_box.h"
#include "host/host_test_hooks.h"
#include "host/host_view_layout.h"
#include "host/host_window.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/check_list.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "presentation/screens/spell_learn_dialog.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/test_paths.h"
#include "tests/fixtures/virtual_clock.h"
#include "tests/saves/sample_saves_support.h"
#include "tests/saves/saves_test_support.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

namespace wt = walkthrough;
using host::test::ArrowKey;

constexpr const char* kDamagedMessage = "Impossible to load this saved game.";

std::string SavesFolder(const EngineHarness& harness) { return harness.Folder() + "/data/kq/saves"; }

bool Alerted(const EngineHarness& harness) {
  const auto& asked = harness.AskedMessageBoxes();
  return std::any_of(asked.begin(), asked.end(), [](const host::AskedMessageBox& m) { return m.text == kDamagedMessage; });
}

bool PurseLies() {
  const std::vector<std::string> names = MapItemNames();
  return std::find(names.begin(), names.end(), wt::kGoldItem) != names.end();
}

// Taps the arrow (held two frames) and lets the step end, until done holds.
bool TapUntil(EngineHarness& harness, ArrowKey arrow, const std::function<bool()>& done, int32_t taps = 12) {
  for (int32_t tap = 0; tap < taps; ++tap) {
    if (done()) return true;
    harness.HoldKey(host::test::ArrowKeycode(arrow));
    harness.RunFrames(12);
  }
  return done();
}

// Saves by the key to that path; the sample says where it saved.
void SaveThroughTheKey(EngineHarness& harness, const std::string& path) {
  harness.SetChooserAnswers({path});
  EXPECT_EQ(SaveByKey(harness), SavedWord("village"));
}

void OpenThroughTheKey(EngineHarness& harness, const std::string& path) {
  harness.SetChooserAnswers({path});
  PressKey(harness, wt::kOpenKey);
  harness.RunFrames(4);
}

// The purse lies on the path with "remember taken": once walked into, its
// gold is had once, whether the party comes back from the forest or the
// game is opened again, and the party opens on the cell it was saved on.
TEST(SampleSaves, TheTakenPurseStaysTakenOverTheForestAndEveryOpen) {
  VirtualClock clock;
  EngineHarness harness;
  ASSERT_NO_FATAL_FAILURE(StartSampleGame(harness));
  const int32_t gold = gPlayer->gold;
  PlaceParty(harness, wt::Cell{wt::kGoldCell.x - 1, wt::kPathRow});
  ASSERT_TRUE(TapUntil(harness, ArrowKey::kRight, [] { return !PurseLies(); }));
  EXPECT_EQ(gPlayer->gold, gold + wt::kGoldFound);
  // The purse gave its cell back: the party steps onto it and saves there.
  ASSERT_TRUE(TapUntil(harness, ArrowKey::kRight, [] { return gPlayer->tileX == wt::kGoldCell.x; }));
  harness.RunFrames(8);
  ASSERT_EQ(gPlayer->tileY, wt::kPathRow);
  const std::string save = SavesFolder(harness) + "/purse.qeb";
  SaveThroughTheKey(harness, save);
  ASSERT_TRUE(std::filesystem::exists(save));

  // East into the forest and back west into the village.
  PlaceParty(harness, wt::Cell{wt::kVillageWidth - 2, wt::kPathRow});
  ASSERT_TRUE(WalkUntil(harness, ArrowKey::kRight, [] { return CurrentPlace() == wt::kForestLocation; }));
  gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
  harness.RunFrames(4);
  ASSERT_TRUE(WalkUntil(harness, ArrowKey::kLeft, [] { return CurrentPlace() == wt::kVillageLocation; }));
  harness.RunFrames(4);
  EXPECT_FALSE(PurseLies()) << "the purse lies on the path again";
  EXPECT_EQ(gPlayer->gold, gold + wt::kGoldFound);

  for (int32_t open = 1; open <= 2; ++open) {
    SCOPED_TRACE(testing::Message() << "open " << open);
    OpenThroughTheKey(harness, save);
    ASSERT_EQ(CurrentPlace(), wt::kVillageLocation);
    EXPECT_FALSE(Alerted(harness));
    EXPECT_FALSE(PurseLies());
    EXPECT_EQ(gPlayer->gold, gold + wt::kGoldFound);
    EXPECT_EQ(gPlayer->tileX, wt::kGoldCell.x);
    EXPECT_EQ(gPlayer->tileY, wt::kPathRow);
  }
  EXPECT_EQ(harness.Finish(), 0);
}

// The shop's entry event saves: the file ends its stack with the village,
// where the shop goes back to, and opens there with the party on the cell
// from which it went in.
TEST(SampleSaves, AGameSavedByTheShopsEntryEventOpensInTheVillage) {
  VirtualClock clock;
  EngineHarness harness;
  ASSERT_NO_FATAL_FAILURE(StartSampleGame(harness, {{"EnterShop", EventSpec({ActionSpec{"", "Eng", {"1"}}})}}));
  const std::string save = SavesFolder(harness) + "/shop.qeb";
  harness.SetChooserAnswers({save});
  PlaceParty(harness, wt::Cell{wt::kDoorCell.x - 1, wt::kDoorCell.y + 1});

  // A click on the door, pressed and let go in different frames.
  const Map& map = *gCurrentMap;
  ASSERT_FALSE(map.hotSpots.empty());
  const MapSprite* door = map.hotSpots.at(0);
  const PixelBuffer* picture = door->GetShownPicture();
  ASSERT_NE(picture, nullptr);
  const int32_t x = map.viewRect.x + TruncateToInt(door->drawnX) - map.scrollX + picture->width / 2;
  const int32_t y = map.viewRect.y + TruncateToInt(door->drawnY) - map.scrollY + picture->height / 2;
  const host::ViewLayout layout = host::GetViewLayout(harness.Window());
  const host::Rect view = host::ViewRectInWindow(layout);
  const int32_t scale = layout.viewWidth > 0 ? view.width / layout.viewWidth : 1;
  const int32_t wx = view.x + x * scale, wy = view.y + y * scale;
  bool shopShown = false;
  std::string said;
  wt::Cell wentIn{-1, -1};
  {
    // The save's word comes first, inside the entry event; Return answers it.
    DialogAnswers answers(harness, [&](Dialog* top) {
      TakeWordOnce(harness, top, said, 3);
      if (dynamic_cast<ShopDialog*>(top) == nullptr || shopShown) return;
      shopShown = true;
      wentIn = wt::Cell{gPlayer->tileX, gPlayer->tileY};
      top->Close();
    });
    host::test::PushMouseMotion(harness.Window(), wx, wy);
    host::test::PushMouseButton(harness.Window(), 1, true, 1, wx, wy);
    harness.RunFrames(3);
    host::test::PushMouseButton(harness.Window(), 1, false, 1, wx, wy);
    for (int32_t frame = 0; frame < 60 && !shopShown; ++frame) harness.RunFrames(1);
    harness.RunFrames(4);
  }
  // The word names the place the party saved in; the file opens where the
  // shop goes back to.
  EXPECT_EQ(said, SavedWord("shop"));
  ASSERT_TRUE(shopShown);
  ASSERT_TRUE(std::filesystem::exists(save)) << "the entry event saved";
  ASSERT_EQ(CurrentPlace(), wt::kVillageLocation);

  // The stack as written: the shop's own nameless entry is not in it.
  StagedGame stage;
  const std::unique_ptr<DataStream> image = MemoryStreamOf(ImageOfVersion13(ReadFileBytes(save)));
  ASSERT_EQ(ReadSavedImageV12(*image, stage), ImageReadResult::kRead);
  ASSERT_FALSE(stage.locationStack.empty());
  EXPECT_EQ(stage.locationStack.back().GetPlaceName(), wt::kVillageLocation);
  EXPECT_EQ(stage.locationStack.back().x, wentIn.x);
  EXPECT_EQ(stage.locationStack.back().y, wentIn.y);

  // Walked away, then opened.
  PlaceParty(harness, wt::Cell{wt::kVillageStart.x, wt::kPathRow});
  OpenThroughTheKey(harness, save);
  EXPECT_FALSE(Alerted(harness));
  EXPECT_TRUE(IsGameInProgress());
  EXPECT_EQ(CurrentPlace(), wt::kVillageLocation);
  EXPECT_EQ(gPlayer->tileX, wentIn.x);
  EXPECT_EQ(gPlayer->tileY, wentIn.y);
  EXPECT_EQ(harness.Finish(), 0);
}

// The plugin's Fire (level 2) hides the scenario's level-1 Fire that the
// Mage's class lists and the learning screen teaches. After a save and an
// open the Mage knows the Fire he learned; the spell actions cast, teach and
// forget that Fire by its name.
TEST(SampleSaves, ALearnedSpellIsTheSameSpellAfterAnOpen) {
  VirtualClock clock;
  EngineHarness harness;
  ASSERT_NO_FATAL_FAILURE(StartSampleGame(harness, {{"CastFire", EventSpec({ActionSpec{"", "Sp", {"Fire", "3"}}})},
                                                    {"LearnFire", EventSpec({ActionSpec{"", "Sp", {"Fire", "1"}}})},
                                                    {"ForgetFire", EventSpec({ActionSpec{"", "Sp", {"Fire", "2"}}})}}));
  CharacterClass* mage = FindClassByName("Mage");
  ASSERT_NE(mage, nullptr);
  const Spell* classFire = nullptr;
  for (const Spell* spell : mage->GetSpells()) {
    if (spell != nullptr && spell->GetName() == "Fire") classFire = spell;
  }
  ASSERT_TRUE(classFire != nullptr && classFire != FindSpellByName("Fire") && classFire->spellLevel == 1)
      << "the plugin's Fire hides the class's";
  gPlayer->SetClass(mage);
  gPlayer->knownSpells.clear();

  // The learning screen: the first row of level 1 (Fire) ticked, the next
  // level's first row ticked, OK; each a click held three frames.
  constexpr int32_t kNextLevel = 1, kChecks = 3, kOk = 6;
  const std::vector<int32_t> clicks = {kChecks, kNextLevel, kChecks, kOk};
  size_t next = 0;
  int32_t wait = 4;
  {
    DialogAnswers answers(harness, [&](Dialog* top) {
      if (dynamic_cast<SpellLearnDialog*>(top) == nullptr || --wait > 0 || next == clicks.size()) return;
      const int32_t index = clicks[next++];
      const IntRect d = top->GetRect();
      const IntRect c = top->GetControl(index)->GetRect();
      const auto* list = dynamic_cast<const CheckList*>(top->GetControl(kChecks));
      const int32_t px = d.x + c.x + (index == kChecks ? 10 : c.width / 2);
      const int32_t py = d.y + c.y + (index == kChecks ? list->GetPitch() / 2 : c.height / 2);
      ClickView(harness, px, py);
      wait = 8;
    });
    harness.HoldKey('l', 3);
    // The screen runs its frames inside one frame of the game.
    for (int32_t frame = 0; frame < 60 && next < clicks.size(); ++frame) harness.RunFrames(1);
  }
  ASSERT_EQ(harness.TopDialog(), nullptr);
  ASSERT_FALSE(gPlayer->knownSpells.empty());
  ASSERT_EQ(gPlayer->knownSpells[0], classFire) << "the Fire ticked is the class's";
  const size_t known = gPlayer->knownSpells.size();

  const std::string save = SavesFolder(harness) + "/mage.qeb";
  SaveThroughTheKey(harness, save);
  ASSERT_TRUE(std::filesystem::exists(save));
  gPlayer->knownSpells.clear();
  OpenThroughTheKey(harness, save);
  ASSERT_FALSE(Alerted(harness));
  ASSERT_EQ(gPlayer->knownSpells.size(), known);
  const Spell* opened = gPlayer->knownSpells[0];
  EXPECT_EQ(opened, classFire);
  EXPECT_EQ(opened->spellLevel, 1);
  EXPECT_EQ(opened->magicCost, 4);
  EXPECT_EQ(opened->description, "A bolt of flame");

  ClearQueuedSpells();
  CallEventName("CastFire");
  ASSERT_EQ(gQueuedSpells.size(), 1u);
  EXPECT_EQ(gQueuedSpells[0], classFire) << "the Fire cast is the Fire known";
  ClearQueuedSpells();
  CallEventName("LearnFire");
  EXPECT_EQ(gPlayer->knownSpells.size(), known) << "the Fire known is not learned a second time";
  CallEventName("ForgetFire");
  EXPECT_EQ(gPlayer->knownSpells.size(), known - 1);
  EXPECT_FALSE(gPlayer->KnowsSpell(classFire)) << "the Fire known is forgotten";
  CallEventName("LearnFire");
  EXPECT_TRUE(gPlayer->KnowsSpell(classFire)) << "the Fire learned again is the class's";
  EXPECT_EQ(harness.Finish(), 0);
}

}  // namespace
}  // namespace kqtest
