// The sample game's pieces, each played headless through the real start-up:
// a new game walks into the village, the things on its path are picked up,
// its cells, door, people and exit do what the walkthrough says, and the
// gate in the forest ends the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "core/app/ambient_sounds.h"
#include "core/app/startup_config.h"
#include "core/locations/location.h"
#include "core/locations/shop_location.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/records/character_class.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/script/event.h"
#include "core/saves/saved_game.h"
#include "core/script/global_variables.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/scrolling_list.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/media/music.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "presentation/screens/shop_prices.h"
#include "presentation/screens/spell_book_dialog.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/sample_course.h"
#include "tests/fixtures/sample_guide.h"
#include "tests/fixtures/sample_pictures.h"
#include "tests/fixtures/sample_records.h"
#include "tests/fixtures/sample_scenario.h"
#include "tests/fixtures/sample_walkthrough.h"
#include "tests/fixtures/sample_world.h"
#include "world/map.h"
#include "world/map_item.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

namespace wt = walkthrough;
using host::test::ArrowKey;

constexpr int32_t kReturnKeycode = 13;
// The inventory's Close, Drop and Use.
constexpr int32_t kInventoryClose = 2;
constexpr int32_t kInventoryDrop = 3;
constexpr int32_t kInventoryUse = 4;

std::string Lowered(const std::string& key) {
  std::string out = key;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

TEST(SampleKeys, NoTwoHotKeysOfOnePlaceClash) {
  // The keys every place may hear: the scenario's, its plugin's and the
  // map's attack and block keys.
  std::map<std::string, std::string> everywhere;
  auto add = [](std::map<std::string, std::string>& keys, const std::string& key, const std::string& owner) {
    const auto [at, fresh] = keys.emplace(Lowered(key), owner);
    EXPECT_TRUE(fresh) << "'" << key << "' of " << owner << " clashes with " << at->second;
  };
  for (const HotKeySpec& key : SampleConfig().hotKeys) add(everywhere, key.key, key.eventName);
  const PluginSpec plugin = SamplePlugin();
  ASSERT_TRUE(plugin.config.has_value());
  for (const HotKeySpec& key : plugin.config->hotKeys) add(everywhere, key.key, "the plugin's " + key.eventName);
  add(everywhere, std::string(1, static_cast<char>(gMapAttackKey)), "the map's attack");
  add(everywhere, std::string(1, static_cast<char>(gMapBlockKey)), "the map's block");

  RecordSet records = SampleRecordSet();
  for (const auto& entry : plugin.records.locations) records.locations.push_back(entry);
  for (const auto& [name, location] : records.locations) {
    // A place that does not consult the scenario's keys hears only its own.
    std::map<std::string, std::string> keys = location.useGlobalHotKeys != 0 ? everywhere : std::map<std::string, std::string>{};
    for (const HotKeySpec& key : location.hotKeys) add(keys, key.key, name + "'s " + key.eventName);
  }
  // The title's keys are the walkthrough's.
  const auto title = std::find_if(records.locations.begin(), records.locations.end(),
                                  [](const auto& entry) { return entry.first == wt::kTitleLocation; });
  ASSERT_NE(title, records.locations.end());
  std::set<std::string> titleKeys;
  for (const HotKeySpec& key : title->second.hotKeys) titleKeys.insert(key.key);
  EXPECT_EQ(titleKeys, (std::set<std::string>{std::string(1, wt::kNewGameKey), std::string(1, wt::kOpenKey),
                                               std::string(1, wt::kQuitKey), std::string(1, wt::kKeysKey)}));
}

class SampleGame : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.WriteSample();
    ASSERT_EQ(harness.Start(), 0);
    harness.RunFrames(2);
    StartNewSampleGame(harness);
    ASSERT_TRUE(IsGameInProgress());
    ASSERT_NE(gPlayer, nullptr);
    ASSERT_NE(gCurrentMap, nullptr);
    // The village's people are held still unless a test watches them: the
    // party is put on cells at once, and a dog that catches up on a slow
    // machine would stand in its way.
    gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
  }
  void TearDown() override { harness.Finish(); }

  Map& CurrentMap() { return *gCurrentMap; }
  // Puts the party on a cell of the current map, as the "Map P" action does.
  void PlaceParty(wt::Cell cell) {
    gPlayer->FreeOccupiedTiles();
    gCurrentMap->SetCellWalkable(gPlayer->tileX, gPlayer->tileY, 1);
    gPlayer->SetTilePosition(cell.x, cell.y);
    gCurrentMap->SnapPlayerSprite();
    gCurrentMap->CenterViewOnPlayer();
    harness.RunFrames(2);
  }
  bool PartyAt(wt::Cell cell) const { return gPlayer != nullptr && gPlayer->tileX == cell.x && gPlayer->tileY == cell.y; }
  std::string Place() const { return GetCurrentLocation() != nullptr ? GetCurrentLocation()->GetName() : ""; }
  bool Carries(const std::string& name) const {
    for (const auto& item : gPlayer->GetInventory()) {
      if (item->GetName() == name) return true;
    }
    return false;
  }
  // File > Save; returns the word the written save says (Return closes it).
  std::string SaveFromTheFileMenu() {
    std::string said;
    DialogAnswers answers(harness, [&](Dialog* top) { TakeWordOnce(harness, top, said); });
    harness.ChooseMenuItem(wt::kFileMenu, wt::kSaveMenuItem);
    harness.RunFrames(12);
    return said;
  }
  // Walks from the cell west of this one onto it and answers the dialog its
  // event opens: a choice's control, or 0 for Return.
  bool StepEastAndChoose(wt::Cell cell, int32_t choice, const std::function<void(EventDialog&)>& seen = {}) {
    PlaceParty(wt::Cell{cell.x - 1, cell.y});
    const int32_t right = host::test::ArrowKeycode(ArrowKey::kRight);
    int32_t asked = 0;
    DialogAnswers answers(harness, [&](Dialog* top) {
      auto* dialog = dynamic_cast<EventDialog*>(top);
      if (dialog == nullptr) return;
      if (asked == 0) harness.PushKey(right, false);
      if (asked == 0 && seen) seen(*dialog);
      // One answer, and another only if the dialog is still there later.
      if (asked++ % 20 != 0) return;
      if (choice > 0) {
        harness.ClickControl(choice);
      } else {
        harness.HoldKey(kReturnKeycode);
      }
    });
    harness.PushKey(right, true);
    for (int32_t frame = 0; frame < 300 && harness.LoopRunning(); ++frame) {
      harness.RunFrames(1);
      if (asked > 0 && harness.TopDialog() == nullptr) break;
    }
    // A key let go while a dialog runs reaches only the dialog: the map
    // hears it again.
    harness.PushKey(right, false);
    harness.RunFrames(2);
    return asked > 0;
  }
  // A player's click on the centre of control i of the top dialog.
  void ClickControlAsAPlayer(int32_t index) {
    Dialog* top = harness.TopDialog();
    const Control* control = top != nullptr ? top->GetControl(index) : nullptr;
    ASSERT_NE(control, nullptr) << "no control " << index;
    const IntRect d = top->GetRect(), c = control->GetRect();
    ClickView(harness, d.x + c.x + c.width / 2, d.y + c.y + c.height / 2);
  }
  // Opens the inventory with 'i', clicks its control once (its first row is
  // chosen), closes it once the words have come, and gives those words.
  std::vector<std::string> InInventory(int32_t control) {
    WordReader reader(harness);
    int32_t frames = 0;
    bool closed = false;
    {
      DialogAnswers answers(harness, [&](Dialog* top) {
        if (dynamic_cast<InventoryDialog*>(top) == nullptr || closed) return;
        if (++frames == 4) ClickControlAsAPlayer(control);
        if (frames == 60) {
          closed = true;
          ClickControlAsAPlayer(kInventoryClose);
        }
      });
      harness.HoldKey('i');
      for (int32_t frame = 0; frame < 400 && !(closed && harness.TopDialog() == nullptr); ++frame) harness.RunFrames(1);
      harness.RunFrames(2);
    }
    return reader.Words();
  }
  // Runs frames until a dialog of type D came and was closed.
  template <class D>
  bool CloseWhenShown(int32_t frames = 120) {
    bool shown = false;
    DialogAnswers answers(harness, [&](Dialog* top) {
      if (dynamic_cast<D*>(top) == nullptr) return;
      shown = true;
      top->Close();
    });
    for (int32_t frame = 0; frame < frames && !shown; ++frame) harness.RunFrames(1);
    harness.RunFrames(2);
    return shown;
  }

  EngineHarness harness;
};

TEST_F(SampleGame, ANewGameWalksIntoTheVillageWithItsThingsAndPeople) {
  ASSERT_EQ(Place(), wt::kVillageLocation);
  ASSERT_NE(gCurrentMap, nullptr);
  Map& map = CurrentMap();
  EXPECT_EQ(map.width, wt::kVillageWidth);
  EXPECT_EQ(map.height, wt::kVillageHeight);
  EXPECT_TRUE(PartyAt(wt::kVillageStart)) << gPlayer->tileX << "," << gPlayer->tileY;
  EXPECT_EQ(map.edgeExits[2], wt::kForestLocation) << "the east edge";

  std::map<std::string, std::pair<int32_t, int32_t>> items;
  for (const MapItem* item : map.items) {
    int32_t x = 0;
    int32_t y = 0;
    item->GetCell(&x, &y);
    items[item->GetName()] = {x, y};
  }
  using Cells = std::map<std::string, std::pair<int32_t, int32_t>>;
  EXPECT_EQ(items, (Cells{{wt::kGreatsword, {wt::kGreatswordCell.x, wt::kGreatswordCell.y}},
                          {wt::kPotion, {wt::kPotionCell.x, wt::kPotionCell.y}},
                          {wt::kGoldItem, {wt::kGoldCell.x, wt::kGoldCell.y}}}));

  std::map<std::string, const Character*> people;
  for (const Character* c : map.characters) people[c->definitionName] = c;
  ASSERT_EQ(people.size(), 3u);
  ASSERT_TRUE(people.count(wt::kVillager) && people.count(wt::kDog) && people.count(wt::kWolf));
  EXPECT_EQ(people[wt::kVillager]->wanderRadius, wt::kVillagerWanders);
  EXPECT_EQ(people[wt::kVillager]->side, 0);
  EXPECT_EQ(people[wt::kDog]->behaviour, 1) << "follows the party";
  EXPECT_LT(people[wt::kWolf]->side, 0) << "hostile";

  const MapCell* well = map.CellAt(wt::kWellCell.x, wt::kWellCell.y);
  const MapCell* altar = map.CellAt(wt::kAltarCell.x, wt::kAltarCell.y);
  ASSERT_TRUE(well != nullptr && well->event != nullptr && altar != nullptr && altar->event != nullptr);
  EXPECT_EQ(well->event->GetName(), wt::kWellEvent);
  EXPECT_EQ(altar->event->GetName(), wt::kAltarEvent);
  EXPECT_NE(GetAmbientSound(0), nullptr) << "the birds";
  EXPECT_EQ(GetAmbientChance(0), 40);
  EXPECT_EQ(GetAmbientSound(1), nullptr);
  EXPECT_EQ(GetMusicName(), wt::kMusicTrack);
  ASSERT_EQ(map.hotSpots.size(), 1u) << "the door the entry event adds";
  EXPECT_EQ(map.hotSpots[0]->name, wt::kDoorSprite);
  EXPECT_EQ(map.hotSpots[0]->eventName, wt::kDoorEvent);
}

TEST_F(SampleGame, TheVillagerWandersNearHomeAndTheDogFollowsTheParty) {
  PlaceParty(wt::Cell{12, wt::kPathRow});
  CurrentMap().SetAllCharactersFrozen(FreezeChange::kThaw);
  const auto named = [](const char* name) -> const Character* {
    for (const Character* c : gCurrentMap->characters) {
      if (c->definitionName == name) return c;
    }
    return nullptr;
  };
  const Character* villager = named(wt::kVillager);
  const Character* dog = named(wt::kDog);
  ASSERT_TRUE(villager != nullptr && dog != nullptr);
  const auto near = [](const Character* c, wt::Cell cell, int32_t cells) {
    return std::abs(c->tileX - cell.x) <= cells && std::abs(c->tileY - cell.y) <= cells;
  };
  bool villagerMoved = false;
  bool villagerStrayed = false;
  const wt::Cell villagerStart{villager->tileX, villager->tileY};
  for (int32_t frame = 0; frame < 3000 && !(villagerMoved && near(dog, wt::Cell{12, wt::kPathRow}, 1)); ++frame) {
    harness.RunFrames(1);
    villagerMoved = villagerMoved || villager->tileX != villagerStart.x || villager->tileY != villagerStart.y;
    villagerStrayed = villagerStrayed || !near(villager, wt::kVillagerHome, wt::kVillagerWanders + 1);
  }
  EXPECT_TRUE(near(dog, wt::Cell{12, wt::kPathRow}, 1)) << dog->tileX << "," << dog->tileY;
  EXPECT_TRUE(villagerMoved);
  EXPECT_FALSE(villagerStrayed) << "one step of slack for a step under way";
}

// A tap of an arrow, 60 to 150 ms as a player taps, walks one cell; a held
// arrow walks on without a stop; the hero's figure faces the way it walks.
TEST_F(SampleGame, ATapWalksOneCellAndAHeldArrowWalksOn) {
  const int32_t right = host::test::ArrowKeycode(ArrowKey::kRight);
  const int32_t down = host::test::ArrowKeycode(ArrowKey::kDown);
  const wt::Cell start{3, 8};
  // Frames of 33.3 ms: the key is down for 2 to 5 of them (67 to 167 ms).
  for (const int32_t held : {2, 3, 4, 5}) {
    SCOPED_TRACE(held);
    PlaceParty(start);
    harness.PushKey(right, true);
    harness.RunFrames(held);
    harness.PushKey(right, false);
    harness.RunFrames(20);
    EXPECT_EQ(gPlayer->tileX, start.x + 1);
    EXPECT_EQ(gPlayer->tileY, start.y);
    EXPECT_EQ(gPlayer->facing, 3) << "east";
  }
  PlaceParty(start);
  harness.PushKey(right, true);
  // Frames in which the figure did not move on.
  int32_t stillFrames = 0;
  float lastX = gPlayer->sprite->drawnX;
  for (int32_t frame = 0; frame < 60; ++frame) {
    harness.RunFrames(1);
    if (frame > 0 && gPlayer->sprite->drawnX == lastX) ++stillFrames;
    lastX = gPlayer->sprite->drawnX;
  }
  harness.PushKey(right, false);
  harness.RunFrames(20);
  EXPECT_GE(gPlayer->tileX, start.x + 9) << "six frames a cell";
  EXPECT_LE(stillFrames, 1) << "a held arrow walks on from cell to cell";
  ASSERT_NE(gPlayer->sprite, nullptr);
  EXPECT_TRUE(gPlayer->sprite->IsAnimated()) << "the hero is a figure with its facings";
  harness.HoldKey(down, 3);
  harness.RunFrames(20);
  EXPECT_EQ(gPlayer->facing, 5) << "south";
}

TEST_F(SampleGame, WalkingThePathPicksUpTheSwordThePotionAndTheGold) {
  const int32_t gold = gPlayer->gold;
  // The sword and the potion each say what they are for when taken; the
  // purse says its amount on the map. Return closes each word.
  std::vector<std::string> said;
  DialogAnswers answers(harness, [&](Dialog* top) {
    auto* dialog = dynamic_cast<EventDialog*>(top);
    if (dialog == nullptr) return;
    const std::string text = dynamic_cast<TextLabel*>(dialog->GetControl(0))->GetText();
    if (said.empty() || said.back() != text) {
      said.push_back(text);
      harness.HoldKey(kReturnKeycode);
    }
  });
  // Walk up to the sword; then stand west of each thing and tap toward it.
  ASSERT_TRUE(WalkUntil(harness, ArrowKey::kRight, [&] {
    return gPlayer->tileX >= wt::kGreatswordCell.x - 1 && !gPlayer->IsSpriteInMotion();
  })) << gPlayer->tileX << "," << gPlayer->tileY;
  for (const wt::Cell cell : {wt::kGreatswordCell, wt::kPotionCell, wt::kGoldCell}) {
    PlaceParty(wt::Cell{cell.x - 1, cell.y});
    // The dog may stand in the way for a moment: tap again while the thing
    // still lies there.
    const auto lies = [&] {
      return std::any_of(CurrentMap().items.begin(), CurrentMap().items.end(), [&](const MapItem* item) {
        int32_t x = 0;
        int32_t y = 0;
        item->GetCell(&x, &y);
        return x == cell.x && y == cell.y;
      });
    };
    for (int32_t tap = 0; tap < 10 && lies(); ++tap) {
      harness.RunFrames(3);
      harness.HoldKey(host::test::ArrowKeycode(ArrowKey::kRight));
      harness.RunFrames(10);
    }
  }
  EXPECT_TRUE(Carries(wt::kGreatsword));
  EXPECT_TRUE(Carries(wt::kPotion));
  EXPECT_EQ(gPlayer->gold, gold + wt::kGoldFound);
  for (const MapItem* left : CurrentMap().items) ADD_FAILURE() << left->GetName() << " is still lying there";
  EXPECT_EQ(said, (std::vector<std::string>{kGreatswordTaken, kPotionTaken}));
}

TEST_F(SampleGame, TheWellAsksAndItsChoiceBranches) {
  const struct {
    int32_t choice;
    const char* well;
  } rows[] = {{wt::kWellLeaveChoice, ""}, {wt::kWellDrinkChoice, wt::kWellDrank}};
  for (const auto& row : rows) {
    ASSERT_TRUE(StepEastAndChoose(wt::kWellCell, row.choice)) << row.choice;
    EXPECT_EQ(FindGlobalVariable(wt::kWellGlobal)->value, row.well) << row.choice;
    EXPECT_EQ(Place(), wt::kVillageLocation);
  }
}

TEST_F(SampleGame, TheAltarTeachesTheSpellAndTheBookCastsIt) {
  const Spell* spell = FindSpellByName(wt::kLearnedSpell);
  ASSERT_NE(spell, nullptr);
  EXPECT_FALSE(gPlayer->KnowsSpell(spell));
  ASSERT_TRUE(StepEastAndChoose(wt::kAltarCell, 0));
  EXPECT_TRUE(gPlayer->KnowsSpell(spell));
  ASSERT_TRUE(gPlayer->spellEffects.empty());
  bool cast = false;
  std::string said;
  {
    DialogAnswers answers(harness, [&](Dialog* top) {
      TakeWordOnce(harness, top, said);
      if (cast || dynamic_cast<SpellBookDialog*>(top) == nullptr) return;
      cast = true;
      harness.ClickControl(wt::kCastControl);
    });
    harness.HoldKey(wt::kSpellBookKey);
    for (int32_t frame = 0; frame < 60 && (gPlayer->spellEffects.empty() || harness.TopDialog() != nullptr); ++frame) {
      harness.RunFrames(1);
    }
    // The Return that closed the word is let go on the map.
    harness.RunFrames(2);
  }
  EXPECT_TRUE(cast);
  EXPECT_EQ(said, kBlessCast) << "the cast spell says what it did";
  ASSERT_EQ(gPlayer->spellEffects.size(), 1u) << "the blessing holds the caster";
}

// A thing dropped from the inventory says so and is gone from the pack; a
// potion drunk says only what drinking says (its drop, which ends the
// drinking, says nothing), gives back ten stamina, never past the most, and
// is gone too.
TEST_F(SampleGame, ADropSaysWhatWasDroppedAndADrinkOnlyWhatDrinkingSays) {
  const int32_t most = gPlayer->maxStamina;
  ASSERT_GT(most, 2);
  const struct {
    const char* what;
    const char* item;
    int32_t control;
    int32_t staminaBefore;
    int32_t staminaAfter;
    std::vector<std::string> said;
  } rows[] = {
      {"the sword dropped", "Sword", kInventoryDrop, most, most, {"You drop the sword."}},
      {"the potion dropped", wt::kPotion, kInventoryDrop, 1, 1, {"You drop the potion."}},
      {"the potion drunk, hurt", wt::kPotion, kInventoryUse, 1, std::min(11, most), {kPotionDrunk}},
      {"the potion drunk, nearly whole", wt::kPotion, kInventoryUse, most - 2, most, {kPotionDrunk}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(gPlayer->GetInventory().empty());
    gPlayer->AddItemCopy(FindItemByName(row.item));
    gPlayer->stamina = static_cast<int16_t>(row.staminaBefore);
    // The only row, the item, is chosen as the inventory opens.
    EXPECT_EQ(InInventory(row.control), row.said);
    EXPECT_EQ(gPlayer->stamina, row.staminaAfter);
    EXPECT_FALSE(Carries(row.item)) << "the word does not keep it in the pack";
  }
}

// Every spell the sample offers says what it does when cast from the book
// (the class's Fire and the plugin's brighter one that hides it by name),
// and takes its cost; Heal heals.
TEST_F(SampleGame, EveryCastAnswers) {
  CharacterClass* mage = FindClassByName("Mage");
  ASSERT_NE(mage, nullptr);
  gPlayer->SetClass(mage);
  const Spell* classFire = nullptr;
  for (const Spell* spell : mage->GetSpells()) {
    if (spell != nullptr && spell->GetName() == "Fire") classFire = spell;
  }
  const Spell* pluginFire = FindSpellByName("Fire");
  ASSERT_TRUE(classFire != nullptr && pluginFire != nullptr && classFire != pluginFire);
  const struct {
    const char* what;
    const Spell* spell;
    const char* said;
  } rows[] = {
      {"the class's Fire", classFire, kFireCast},
      {"the plugin's Fire", pluginFire, kBrighterFireCast},
      {"Heal", FindSpellByName("Heal"), kHealCast},
      {"Storm", FindSpellByName("Storm"), kStormCast},
      {"Bless", FindSpellByName(wt::kLearnedSpell), kBlessCast},
      {"Glow", FindSpellByName(wt::kPluginSpell), kGlowCast},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_NE(row.spell, nullptr);
    gPlayer->knownSpells = {const_cast<Spell*>(row.spell)};
    gPlayer->baseMaxMagic = 40;
    gPlayer->RecomputeValues();
    gPlayer->magic = 40;
    gPlayer->stamina = 1;
    WordReader reader(harness);
    bool cast = false;
    int32_t since = 0;
    DialogAnswers answers(harness, [&](Dialog* top) {
      if (cast || dynamic_cast<SpellBookDialog*>(top) == nullptr) return;
      cast = true;
      ClickControlAsAPlayer(wt::kCastControl);
    });
    harness.HoldKey(wt::kSpellBookKey);
    for (int32_t frame = 0; frame < 150 && !(cast && ++since > 30 && harness.TopDialog() == nullptr); ++frame) {
      harness.RunFrames(1);
    }
    EXPECT_TRUE(cast);
    EXPECT_EQ(reader.Words(), std::vector<std::string>{row.said});
    EXPECT_EQ(gPlayer->magic, 40 - row.spell->magicCost);
    if (row.spell->GetName() == "Heal") {
      EXPECT_GE(gPlayer->stamina, std::min<int32_t>(7, gPlayer->maxStamina)) << "it heals";
    }
    gPlayer->spellEffects.clear();
    gPlayer->RecomputeValues();
  }
}

// Walking into the villager or the dog, or striking the dog, gets a word.
TEST_F(SampleGame, TheVillagerAndTheDogAnswer) {
  const auto named = [](const char* name) -> const Character* {
    for (const Character* c : gCurrentMap->characters) {
      if (c->definitionName == name) return c;
    }
    return nullptr;
  };
  const int32_t right = host::test::ArrowKeycode(ArrowKey::kRight);
  const struct {
    const char* what;
    const char* who;
    int32_t key;
    const char* said;
  } rows[] = {
      {"walking into the villager", wt::kVillager, right, kVillagerWord},
      {"walking into the dog", wt::kDog, right, kDogWord},
      {"striking the dog", wt::kDog, gMapAttackKey, kDogWord},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Character* who = named(row.who);
    ASSERT_NE(who, nullptr);
    PlaceParty(wt::Cell{who->tileX - 1, who->tileY});
    WordReader reader(harness);
    // The key goes up in the word's dialog, as a tap ends while it shows;
    // the map, once the dialog has closed, knows it let go and talks no more.
    bool up = false;
    DialogAnswers letGo(harness, [&](Dialog* top) {
      if (up || dynamic_cast<EventDialog*>(top) == nullptr) return;
      up = true;
      harness.PushKey(row.key, false);
    });
    harness.PushKey(row.key, true);
    for (int32_t frame = 0; frame < 120 && !(reader.Words().size() == 1 && frame > 20 && harness.TopDialog() == nullptr);
         ++frame) {
      harness.RunFrames(1);
    }
    harness.RunFrames(30);
    EXPECT_EQ(reader.Words(), std::vector<std::string>{row.said});
    EXPECT_EQ(Place(), wt::kVillageLocation);
  }
}

// A buy the purse does not cover tells the gold and the prices; an empty
// purse reads as no gold, not as a gap where the number would stand.
TEST_F(SampleGame, TheShopsWordReadsWholeWithAnEmptyPurse) {
  constexpr int32_t kShopItems = 5, kShopLeave = 6, kShopTrade = 7;
  const struct {
    int32_t gold;
    std::string said;
  } rows[] = {{0, kCannotPayPenniless}, {3, "You have 3 gold: not enough. The sword costs 25 gold, a potion 5."}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.gold);
    gPlayer->gold = row.gold;
    PlaceParty(wt::Cell{wt::kDoorCell.x, wt::kDoorCell.y + 1});
    WordReader reader(harness);
    int32_t stage = 0, wait = 0;
    DialogAnswers answers(harness, [&](Dialog* top) {
      if (dynamic_cast<ShopDialog*>(top) == nullptr || ++wait < 6) return;
      wait = 0;
      if (stage == 0) {
        // The sword's row of the shop's list, then Buy.
        const auto* list = dynamic_cast<const ListBox*>(top->GetControl(kShopItems));
        ASSERT_NE(list, nullptr);
        const std::vector<::ListItem>& items = list->GetItems();
        const auto sword = std::find_if(items.begin(), items.end(), [](const ::ListItem& i) { return i.text == "Sword"; });
        ASSERT_NE(sword, items.end());
        const auto* rows = dynamic_cast<const ScrollingList*>(list);
        ASSERT_NE(rows, nullptr);
        const IntRect d = top->GetRect(), r = list->GetRect();
        ClickView(harness, d.x + r.x + 10,
                  d.y + r.y + static_cast<int32_t>(sword - items.begin()) * rows->GetPitch() + rows->GetPitch() / 2);
      } else if (stage == 1) {
        ClickControlAsAPlayer(kShopTrade);
      } else if (stage == 2 && !reader.Words().empty()) {
        ClickControlAsAPlayer(kShopLeave);
      } else {
        return;
      }
      ++stage;
    });
    const MapSprite* door = CurrentMap().hotSpots.at(0);
    const IntRect view = CurrentMap().viewRect;
    ClickView(harness, view.x + TruncateToInt(door->drawnX) - CurrentMap().scrollX + 6,
              view.y + TruncateToInt(door->drawnY) - CurrentMap().scrollY + 6);
    for (int32_t frame = 0; frame < 300 && !(stage == 3 && harness.TopDialog() == nullptr); ++frame) harness.RunFrames(1);
    harness.RunFrames(4);
    EXPECT_EQ(reader.Words(), std::vector<std::string>{row.said});
    EXPECT_EQ(gPlayer->gold, row.gold) << "nothing was bought";
    EXPECT_FALSE(Carries("Sword"));
  }
}

TEST_F(SampleGame, BeatingTheWolfGainsALevel) {
  const int32_t level = gPlayer->level;
  gPlayer->AddItemCopy(FindItemByName(wt::kGreatsword));
  ASSERT_TRUE(gPlayer->GetInventory().back()->CanBeUsedBy(gPlayer->GetClass())) << "the Fighter wields it";
  gPlayer->Equip(gPlayer->GetInventory().back().get());
  CurrentMap().SetAllCharactersFrozen(FreezeChange::kThaw);
  PlaceParty(wt::kFightCell);
  bool noticed = false;
  int32_t shownFrames = 0;
  DialogAnswers answers(
      harness,
      [&](Dialog* top) {
        if (dynamic_cast<LevelUpDialog*>(top) == nullptr) return;
        noticed = true;
        // Return, again now and then while the notice stays.
        if (shownFrames++ % 30 == 0) harness.HoldKey(kReturnKeycode);
      },
      4000);
  const auto wolfStands = [] {
    return std::any_of(gCurrentMap->characters.begin(), gCurrentMap->characters.end(),
                       [](const Character* c) { return c->definitionName == wt::kWolf && c->stamina > 0; });
  };
  for (int32_t strike = 0; strike < 200 && wolfStands() && gPlayer != nullptr && gPlayer->stamina > 0; ++strike) {
    harness.HoldKey(host::test::ArrowKeycode(ArrowKey::kDown));
    harness.RunFrames(6);
  }
  ASSERT_NE(gPlayer, nullptr);
  EXPECT_FALSE(wolfStands());
  for (int32_t frame = 0; frame < 200 && (IsEncounterInProgress() || !noticed); ++frame) harness.RunFrames(1);
  EXPECT_GE(gPlayer->experience, wt::kWolfExperience);
  EXPECT_GT(gPlayer->level, level);
  EXPECT_EQ(gPlayer->level, wt::kLevelAfterFight);
  EXPECT_TRUE(noticed) << "the level-up notice";
}

TEST_F(SampleGame, TheDoorOpensTheShopOverTheVillage) {
  PlaceParty(wt::Cell{wt::kDoorCell.x, wt::kDoorCell.y + 1});
  const MapSprite* door = CurrentMap().hotSpots.at(0);
  const IntRect view = CurrentMap().viewRect;
  const int32_t x = view.x + TruncateToInt(door->drawnX) - CurrentMap().scrollX + 6;
  const int32_t y = view.y + TruncateToInt(door->drawnY) - CurrentMap().scrollY + 6;
  harness.PushClick(x, y);
  EXPECT_TRUE(CloseWhenShown<ShopDialog>());
  harness.RunFrames(3);
  EXPECT_EQ(Place(), wt::kVillageLocation) << "the shop closes back onto the map";
  EXPECT_TRUE(PartyAt(wt::Cell{wt::kDoorCell.x, wt::kDoorCell.y + 1}));
  // The walkthrough's prices are the shop's.
  const auto* shop = dynamic_cast<const ShopLocation*>(FindLocationByName(wt::kShopLocation));
  ASSERT_NE(shop, nullptr);
  const float factor = ShopPriceFactor(shop->GetPriceLevel());
  const auto cost = [&](const char* name) { return ShopBuyingCost(FindItemByName(name)->price, factor); };
  EXPECT_EQ(ShownShopPrice(cost("Sword")), wt::kShopSwordPrice);
  EXPECT_EQ(ShownShopPrice(cost("Potion")), wt::kShopPotionPrice);
  EXPECT_EQ(ShopSellingPrice(cost("Potion")), wt::kShopBuysPotionFor);
}

TEST_F(SampleGame, TheEastEdgeLeadsIntoTheForestAndBack) {
  PlaceParty(wt::Cell{wt::kVillageWidth - 2, wt::kPathRow});
  ASSERT_TRUE(WalkUntil(harness, ArrowKey::kRight, [&] { return Place() == wt::kForestLocation; }));
  harness.RunFrames(2);
  ASSERT_NE(gCurrentMap, nullptr);
  EXPECT_TRUE(PartyAt(wt::kForestArrival)) << gPlayer->tileX << "," << gPlayer->tileY;
  ASSERT_TRUE(WalkUntil(harness, ArrowKey::kLeft, [&] { return Place() == wt::kVillageLocation; }));
  harness.RunFrames(2);
  EXPECT_TRUE(PartyAt(wt::Cell{wt::kVillageWidth - 2, wt::kPathRow})) << gPlayer->tileX << "," << gPlayer->tileY;
}

// The forest's bottom edge leads onto the square; its way back lands one
// cell inside the edge, in the column left by, so that a click along the
// row the party stands on walks there and does not lead out again.
TEST_F(SampleGame, TheWayBackFromTheSquareLandsInsideTheForest) {
  PlaceParty(wt::Cell{wt::kVillageWidth - 2, wt::kPathRow});
  ASSERT_TRUE(WalkUntil(harness, ArrowKey::kRight, [&] { return Place() == wt::kForestLocation; }));
  harness.RunFrames(2);
  gCurrentMap->SetAllCharactersFrozen(FreezeChange::kFreeze);
  const int32_t column = 8;
  PlaceParty(wt::Cell{column, kForestHeight - 2});
  ASSERT_TRUE(WalkUntil(harness, ArrowKey::kDown, [&] { return Place() == wt::kSquareLocation; }));
  harness.RunFrames(4);
  ClickView(harness, kSquareWayBack.x + kSquareWayBack.width / 2, kSquareWayBack.y + kSquareWayBack.height / 2);
  for (int32_t frame = 0; frame < 60 && Place() != wt::kForestLocation; ++frame) harness.RunFrames(1);
  harness.RunFrames(4);
  ASSERT_EQ(Place(), wt::kForestLocation);
  EXPECT_TRUE(PartyAt(wt::Cell{column, kForestHeight - 2})) << gPlayer->tileX << "," << gPlayer->tileY;

  // A click five cells east on the same row.
  const wt::Cell goal{column + 5, kForestHeight - 2};
  const IntRect view = CurrentMap().viewRect;
  ClickView(harness, view.x + goal.x * 32 + 16 - CurrentMap().scrollX, view.y + goal.y * 32 + 16 - CurrentMap().scrollY);
  for (int32_t frame = 0; frame < 120 && !(PartyAt(goal) && !gPlayer->IsSpriteInMotion()); ++frame) {
    harness.RunFrames(1);
    if (Place() != wt::kForestLocation) break;
  }
  EXPECT_EQ(Place(), wt::kForestLocation) << "the walk along the row stays in the forest";
  EXPECT_TRUE(PartyAt(goal)) << gPlayer->tileX << "," << gPlayer->tileY;
}

TEST_F(SampleGame, TheGateEndsTheGameOrLetsThePartyTurnBack) {
  PlaceParty(wt::Cell{wt::kVillageWidth - 2, wt::kPathRow});
  ASSERT_TRUE(WalkUntil(harness, ArrowKey::kRight, [&] { return Place() == wt::kForestLocation; }));
  harness.RunFrames(2);
  bool movie = false;
  ASSERT_TRUE(StepEastAndChoose(wt::kGateCell, wt::kGateTurnBackChoice,
                                [&](EventDialog& gate) { movie = gate.GetMovie() != nullptr; }));
  EXPECT_TRUE(movie) << "the gate's clip plays beside its choices";
  EXPECT_TRUE(IsGameInProgress());
  EXPECT_EQ(Place(), wt::kForestLocation);
  ASSERT_TRUE(StepEastAndChoose(wt::kGateCell, wt::kGateRestChoice));
  EXPECT_FALSE(IsGameInProgress());
  EXPECT_EQ(FindGlobalVariable(wt::kEndingGlobal)->value, wt::kEndingReached);
  EXPECT_EQ(Place(), wt::kTitleLocation) << "the title again";
}

TEST_F(SampleGame, ThePluginsKeyVisitsItsGroveWhichTeachesItsSpell) {
  const Spell* glow = FindSpellByName(wt::kPluginSpell);
  ASSERT_NE(glow, nullptr);
  ASSERT_TRUE(glow->IsFromPlugin());
  ASSERT_NE(FindLocationByName(wt::kPluginLocation), nullptr);
  harness.HoldKey(wt::kGroveKey);
  EXPECT_TRUE(CloseWhenShown<EventDialog>());
  EXPECT_TRUE(gPlayer->KnowsSpell(glow));
  EXPECT_EQ(FindGlobalVariable("extras_seen")->value, "grove");
  EXPECT_EQ(Place(), wt::kVillageLocation) << "the grove runs over the map";
}

std::string gChosenSave;
PlatError AnswerChooser(const PlatChooserRequest*, char* path, size_t size) {
  std::snprintf(path, size, "%s", gChosenSave.c_str());
  return kPlatErrNone;
}

TEST_F(SampleGame, TheFileMenusSaveAndOpenRunTheEnginesSaveAndOpen) {
  TempDir saves;
  gChosenSave = saves.Join("menu.qeb");
  PlatSetFileChooser(AnswerChooser);
  const int32_t gold = gPlayer->gold;
  EXPECT_EQ(SaveFromTheFileMenu(), std::string("Saved as ") + kSampleHeroName + ", in the village.");
  EXPECT_EQ(gLastSavedGamePath, gChosenSave);
  gPlayer->gold = gold + 500;
  harness.ChooseMenuItem(wt::kFileMenu, wt::kOpenMenuItem);
  harness.RunFrames(6);
  ASSERT_NE(gPlayer, nullptr);
  EXPECT_EQ(gPlayer->gold, gold) << "the saved game came back";
  EXPECT_EQ(Place(), wt::kVillageLocation);
  PlatSetFileChooser(nullptr);
}

// A cell's event runs once per step onto the cell: a game saved on the
// well, after its dialog was answered, opens there without asking again.
TEST_F(SampleGame, AGameSavedOnTheWellOpensWithoutItsDialog) {
  ASSERT_TRUE(StepEastAndChoose(wt::kWellCell, wt::kWellLeaveChoice));
  ASSERT_TRUE(PartyAt(wt::kWellCell));
  TempDir saves;
  gChosenSave = saves.Join("well.qeb");
  PlatSetFileChooser(AnswerChooser);
  EXPECT_NE(SaveFromTheFileMenu(), "");
  int32_t dialogFrames = 0;
  {
    DialogAnswers answers(harness, [&](Dialog* top) {
      if (dynamic_cast<EventDialog*>(top) == nullptr) return;
      if (dialogFrames++ % 20 == 0) harness.ClickControl(wt::kWellLeaveChoice);
    });
    harness.ChooseMenuItem(wt::kFileMenu, wt::kOpenMenuItem);
    harness.RunFrames(30);
  }
  PlatSetFileChooser(nullptr);
  ASSERT_NE(gPlayer, nullptr);
  EXPECT_TRUE(PartyAt(wt::kWellCell)) << gPlayer->tileX << "," << gPlayer->tileY;
  EXPECT_EQ(dialogFrames, 0) << "the well asked again";
}

}  // namespace
}  // namespace kqtest
