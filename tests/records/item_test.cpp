// Item definitions: the file field by field, the triggers of each type, the
// class test, firing (an event that destroys its own item included) and deep
// copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/records/character_class.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/records/spell.h"
#include "core/script/action_table.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "core/script/trigger.h"
#include "presentation/media/sound_effect.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/records/records_test_support.h"

namespace {

using kqtest::RecordBytes;
using kqtest::RecordStream;

// The row of the "I" type: its handler is swapped for a recorder.
constexpr int32_t kItemsRow = 8;

// Parameter 0 of each "I" action run, in order. SetUp empties it, and some tests clear it again
// between steps.
std::vector<std::string> gRanEvents;
// The names handed to the trigger sound player, in the order played.
std::vector<std::string> gPlayedSounds;
// The item an event with the parameter "destroy" deletes. The test allocates it and the action
// frees it; null means there is nothing left to free.
Item* gDoomedItem = nullptr;

// Stands in for the "I" action: notes the mark in parameter 0 and, when parameter 1 is "destroy",
// deletes the doomed item while that item is still firing.
void RecordAction(const EventAction& action) {
  gRanEvents.push_back(action.GetParameter(0));
  if (action.GetParameter(1) == "destroy" && gDoomedItem != nullptr) {
    Item* doomed = gDoomedItem;
    // Cleared before the delete, so that no second event can free the item again and the test can
    // tell from the null that the event ran.
    gDoomedItem = nullptr;
    delete doomed;
  }
}

// Copies the name into a string of its own, because the view may point into an item that is gone
// by the time the test looks.
void RecordSound(std::string_view name) { gPlayedSounds.emplace_back(name); }

// Puts recorders in place of the sound player and the "I" action, so that a test can compare what
// fired, and in which order, without playing or changing anything in the game.
class ItemTest : public kqtest::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    gRanEvents.clear();
    gPlayedSounds.clear();
    // The player that was set before is kept for TearDown; one test also checks which one it was.
    savedPlayer_ = SetTriggerSoundPlayer(RecordSound);
  }
  void TearDown() override {
    SetTriggerSoundPlayer(savedPlayer_);
    RecordsTest::TearDown();
  }
  TriggerSoundPlayer savedPlayer_ = nullptr;
  // As a member it is in force from before SetUp until after TearDown.
  ScopedActionHandler recorder_{kItemsRow, RecordAction};
};

// The bytes of an event with a single main action of type "I". Its two long texts are the
// parameters 0 and 1 that RecordAction reads: the mark to note, and "destroy" or nothing.
std::string EventOf(const std::string& mark, const std::string& what = "") {
  return RecordBytes().U16(1).U16(0).Text("").Text("I").LongText(mark).LongText(what).U16(0).bytes();
}

// A weapon record written value by value, not through the item builder. Most numbers differ from
// their neighbours, so a field read from the wrong place gives a wrong value in the test that
// follows the record.
std::string WeaponBytes() {
  RecordBytes out;
  out.Text("sword_map").Text("sword_open");
  // A trigger is a marker, a sound name and a condition flag, then the condition if the flag is 1,
  // then the event if the marker is ":::". This one is the take trigger, which stands apart from
  // the five the type brings.
  out.Text(":::").Text("take").U16(0).Raw(EventOf("take"));
  out.U16(1).U16(2).U16(2).U16(500);
  out.U16(501).U16(502).U16(503);
  out.U16(3);
  // Fifteen bonuses in a row, so a value tells its place: 511 is the first, 518 the eighth, 525
  // the last.
  for (int v = 511; v <= 525; ++v) out.U16(static_cast<uint16_t>(v));
  // The charges are a signed 16-bit value: -4 is stored as 65532 and must come back as -4.
  out.Text("Greatsword").Text("Fire").U16(static_cast<uint16_t>(-4)).U16(2);
  out.Text(":::").Text("s-attack").U16(0).Raw(EventOf("attack"));
  out.Text("").Text("s-miss").U16(0);
  // The marker "abc" is not ":::", so no event follows, although the trigger does have a
  // condition.
  out.Text("abc").Text("s-equip").U16(1).Raw(kqtest::EndActionBytes("e"));
  // With both present the condition comes before the event.
  out.Text(":::").Text("s-unequip").U16(1).Raw(kqtest::EndActionBytes("u")).Raw(EventOf("unequip"));
  out.Text("").Text("").U16(0);
  // A count, then the names. The item keeps them in lower case, whatever the case in the file.
  out.U16(2).Text("Knight").Text("PALADIN");
  // Attack kind, projectile speed as text, projectile picture, damage kind and the restricted
  // flag. The flag is stored as 9 and reads as 1.
  out.U16(2).Text("12").Text("arrow").U16(4).U16(9);
  out.Text("A fine blade");
  // Single bytes: frees the cell 1, remember taken 0, pick up 7, which reads as 1, and 0 for no
  // inventory picture. The picture's name is in the file all the same and must be read past to
  // reach the map layer, where 0xFF is -1.
  out.U8(1).U8(0).U8(7).U8(0).Text("ignored.png").U8(0xFF);
  return out.bytes();
}

// A spell record of empty texts and zeros. The tests need only its name, which comes from the
// stream's path.
std::string MinimalSpellBytes() {
  RecordBytes out;
  out.Text("");
  for (int i = 0; i < 10; ++i) out.U16(0);
  out.Text("");
  for (int i = 0; i < 22; ++i) out.U16(0);
  out.U16(0).U16(0).Text("").U16(0).U16(0);
  return out.bytes();
}

TEST_F(ItemTest, WeaponFieldByField) {
  // The spell is registered before the item is read, so that the item can find it while loading.
  // The file is called "FIRE" and the item asks for "Fire": the case does not matter.
  auto spellStream = RecordStream(MinimalSpellBytes(), "players/spells/FIRE");
  AddSpellFromStream(*spellStream);
  // The item's name is the path without its folder and the ".itm" ending.
  auto stream = RecordStream(WeaponBytes(), "items/Longsword.itm");
  Item item(*stream);
  EXPECT_TRUE(item.IsLoaded());
  EXPECT_EQ(item.GetName(), "Longsword");
  EXPECT_EQ(item.mapPicture, "sword_map");
  EXPECT_EQ(item.openedPicture, "sword_open");
  ASSERT_NE(item.GetTakeTrigger(), nullptr);
  EXPECT_EQ(item.GetTakeTrigger()->GetSoundName(), "take");
  EXPECT_NE(item.GetTakeTrigger()->GetEvent(), nullptr);
  EXPECT_EQ(item.itemType, 1);
  EXPECT_EQ(item.itemKind, 2);
  EXPECT_EQ(item.hands, 2);
  EXPECT_EQ(item.price, 500);
  EXPECT_EQ(item.bonuses.minDamage, 501);
  EXPECT_EQ(item.bonuses.maxDamage, 502);
  EXPECT_EQ(item.bonuses.specialDamage, 503);
  EXPECT_EQ(item.range, 3);
  EXPECT_EQ(item.bonuses.naturalProtection, 511);
  EXPECT_EQ(item.bonuses.karma, 518);
  EXPECT_EQ(item.bonuses.perception, 521);
  EXPECT_EQ(item.bonuses.chemicalProtection, 522);
  EXPECT_EQ(item.bonuses.electricalProtection, 525);
  EXPECT_EQ(item.transformInto, "Greatsword");
  EXPECT_EQ(item.spellName, "Fire");
  EXPECT_EQ(item.spell, FindSpellByName("Fire"));
  EXPECT_TRUE(item.HasSpell());
  EXPECT_EQ(item.charges, -4);
  EXPECT_EQ(item.spellTrigger, 2);
  // Expected values for triggers 1 to 5 of a weapon: Attack, Miss, Equip, UnEquip and Drop. The
  // arrays count from 0, the triggers from 1.
  const char* sounds[5] = {"s-attack", "s-miss", "s-equip", "s-unequip", ""};
  const bool events[5] = {true, false, false, true, false};
  const bool conditions[5] = {false, false, true, true, false};
  for (int k = 1; k <= 5; ++k) {
    const Trigger* trigger = item.GetTrigger(k);
    ASSERT_NE(trigger, nullptr) << k;
    EXPECT_EQ(trigger->GetSoundName(), sounds[k - 1]);
    EXPECT_EQ(trigger->GetEvent() != nullptr, events[k - 1]) << k;
    EXPECT_EQ(trigger->GetCondition() != nullptr, conditions[k - 1]) << k;
  }
  // A weapon has five triggers; a position past the last gives null rather than the take trigger.
  EXPECT_EQ(item.GetTrigger(6), nullptr);
  EXPECT_EQ(item.GetClassNames(), (std::vector<std::string>{"knight", "paladin"}));
  EXPECT_EQ(item.attackKind, 2);
  EXPECT_EQ(item.GetAttackKind(), 2);
  EXPECT_EQ(item.projectileSpeed, 12);
  // The folder is put in front of the stored name "arrow" on reading.
  EXPECT_EQ(item.projectilePicture, "Pictures/arrow");
  EXPECT_EQ(item.damageKind, 4);
  EXPECT_EQ(item.restrictedWeapon, 1);
  EXPECT_EQ(item.description, "A fine blade");
  EXPECT_EQ(item.freesCellWhenTaken, 1);
  EXPECT_EQ(item.rememberTaken, 0);
  EXPECT_EQ(item.pickUp, 1);
  EXPECT_EQ(item.inventoryPicture, "") << "field 43 clear: the name is read and dropped";
  EXPECT_EQ(item.mapLayer, -1);
  // The three damage values count in full, natural protection and perception five and a half
  // times: 1506 + 1032 * 11 / 2 = 7182. The other bonuses in the record add nothing.
  EXPECT_EQ(item.bonusTotal, 501 + 502 + 503 + (511 + 521) * 11 / 2);
  EXPECT_EQ(stream->GetError(), 0);
  // Reaching the end without an error shows that the fields above used up the record exactly, with
  // no byte skipped or left over.
  EXPECT_TRUE(stream->AtEnd());
}

// The file holds no trigger count; the item type alone decides how many are read. Each row gives a
// type, its count, the name at position 1 and a name its list lacks. Types outside the known ones,
// such as 0 and -1, read two.
TEST_F(ItemTest, TheTypeFixesTheTriggersRead) {
  const struct {
    int16_t type;
    int32_t count;
    const char* first;
    const char* absent;
  } rows[] = {{1, 5, "Attack", "Use"}, {2, 3, "Equip", "Use"}, {3, 3, "Equip", "Attack"}, {6, 3, "Equip", "Miss"},
              {9, 3, "Equip", "Use"},  {7, 2, "Use", "UnEquip"}, {8, 2, "Use", "Equip"},  {10, 2, "Use", "Equip"},
              {0, 2, "Use", "Attack"}, {-1, 2, "Use", "Equip"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    kqtest::ItemSpec spec;
    spec.type = row.type;
    // The sounds number the triggers from "t0", so the last of five is "t4" and a trigger read out
    // of order is noticed.
    for (int32_t i = 0; i < row.count; ++i) spec.triggers.push_back({"", "t" + std::to_string(i), 0, {}, std::nullopt});
    spec.description = "after the triggers";
    auto stream = RecordStream(kqtest::BuildItemBytes(spec), "items/x");
    Item item(*stream);
    EXPECT_EQ(Item::GetTriggerCount(row.type), row.count);
    EXPECT_EQ(item.GetTriggerIndex(row.first), 1);
    // Positions start at 1, which leaves 0 free to mean that the type has no trigger of that name.
    EXPECT_EQ(item.GetTriggerIndex(row.absent), 0);
    // "Drop" closes the list of each type here, so its position equals the count.
    EXPECT_EQ(item.GetTriggerIndex("Drop"), row.count);
    ASSERT_NE(item.GetTrigger(row.count), nullptr);
    EXPECT_EQ(item.GetTrigger(row.count)->GetSoundName(), "t" + std::to_string(row.count - 1));
    // The description lies behind the triggers: one trigger read too many or too few would shift
    // it, and it would not come out whole.
    EXPECT_EQ(item.description, "after the triggers");
    EXPECT_TRUE(stream->AtEnd());
  }
}

// Covers values that are empty, ignored or corrected on reading, and then records that break off
// early.
TEST_F(ItemTest, SmallFieldsAndTruncation) {
  kqtest::ItemSpec spec;
  spec.triggers = {kqtest::EmptyTrigger(), kqtest::EmptyTrigger()};
  // Index 12 is the thirteenth of the fifteen bonuses. The total below stays 0, so this one does
  // not count towards it.
  spec.bonuses[12] = 50;  // fire protection only
  spec.projectileSpeed = "";
  spec.hasInventoryPicture = 1;
  spec.inventoryPicture = "potion";
  spec.mapLayer = 2;
  spec.range = 1;
  // Kept as stored, but GetAttackKind answers 1 because the range is 1; the weapon above, with
  // range 3, keeps its 2.
  spec.attackKind = 2;
  const std::string bytes = kqtest::BuildItemBytes(spec);
  auto stream = RecordStream(bytes, "items/Potion");
  Item item(*stream);
  EXPECT_EQ(item.bonusTotal, 0);
  EXPECT_EQ(item.bonuses.fireProtection, 50);
  EXPECT_EQ(item.projectileSpeed, 0);
  EXPECT_EQ(item.projectilePicture, "Pictures/") << "no name still names the folder, as a missing file does";
  EXPECT_EQ(item.inventoryPicture, "potion");
  EXPECT_EQ(item.mapLayer, 2);
  EXPECT_EQ(item.GetAttackKind(), 1) << "a range of 1 hits close";
  EXPECT_FALSE(item.HasSpell());
  EXPECT_FALSE(item.HasTransformTarget());

  // Cuts the record at every length from 0 to one byte short of whole. Reading has to come to an
  // end each time and still leave an item.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    auto shortStream = RecordStream(bytes.substr(0, cut), "items/Cut");
    // Each of them is named "Cut", so the count below also shows that an equal name does not
    // replace an earlier item.
    AddItemFromStream(*shortStream);
  }
  EXPECT_EQ(gItemList.Count(), bytes.size()) << "every truncated item still registers";

  // Cut just after the class names: the strings that follow read empty, not
  // as the last class name.
  kqtest::ItemSpec bow;
  bow.type = 1;
  bow.range = 3;
  bow.attackKind = 1;
  bow.triggers.assign(5, kqtest::EmptyTrigger());
  bow.classNames = {"977"};
  bow.projectileSpeed = "4";
  bow.projectilePicture = "arrow";
  bow.description = "a bow";
  const std::string bowBytes = kqtest::BuildItemBytes(bow);
  // Finds the class name by its length byte and its text. The literal is split because a hex
  // escape takes in all the hex digits that follow it, and would swallow 977.
  const size_t names = bowBytes.find("\x03" "977");
  ASSERT_NE(names, std::string::npos);
  // Keeps the length byte and the three characters, 4 bytes in all, so the stream ends right
  // behind the last class name.
  auto cutStream = RecordStream(bowBytes.substr(0, names + 4), "items/Bow");
  const Item cutBow(*cutStream);
  EXPECT_EQ(cutBow.GetClassNames(), std::vector<std::string>{"977"});
  EXPECT_EQ(cutBow.projectileSpeed, 0);
  EXPECT_EQ(cutBow.projectilePicture, "Pictures/");
  EXPECT_EQ(cutBow.description, "");
}

// Who may use an item: the class needs the flags that the item's type, kind, range and restriction
// ask for, or its name has to be in the item's own list.
TEST_F(ItemTest, ClassTest) {
  // Builds a class whose only set flags are the weapon and armour kinds listed. The name comes
  // from the path, as for the other records.
  const auto makeClass = [](const std::string& name, std::vector<int> weapons, std::vector<int> armour) {
    RecordBytes out;
    out.Text("");
    for (int i = 0; i < 15; ++i) out.U16(0);
    // Five weapon flags, written as 1 or 0 by position: {2, 4} becomes 0 1 0 1 0. The three armour
    // flags follow in the same way.
    for (int k = 1; k <= 5; ++k) out.U16(std::count(weapons.begin(), weapons.end(), k) ? 1 : 0);
    for (int k = 1; k <= 3; ++k) out.U16(std::count(armour.begin(), armour.end(), k) ? 1 : 0);
    out.U16(0);
    auto stream = RecordStream(out.bytes(), "players/classes/" + name);
    return std::make_unique<CharacterClass>(*stream);
  };
  // A weapon needs the flag of its kind, also flag 4 when its range is 3, and also flag 5 when it
  // is restricted. Kinds without a flag, such as 0 and 6, are refused even to a class with all
  // five set. Types 7 and 8 ask for nothing. A listed name overrides a refusal; it must match
  // whole, but in any case.
  const struct {
    const char* what;
    int16_t type, kind, range, restricted;
    std::vector<int> weapons, armour;
    std::vector<std::string> classNames;
    const char* className;
    bool allowed;
  } rows[] = {
      {"weapon kind allowed", 1, 2, 1, 0, {2}, {}, {}, "Fighter", true},
      {"weapon kind refused", 1, 2, 1, 0, {1, 3}, {}, {}, "Fighter", false},
      {"ranged needs 4 too", 1, 2, 3, 0, {2}, {}, {}, "Fighter", false},
      {"ranged with 2 and 4", 1, 2, 3, 0, {2, 4}, {}, {}, "Fighter", true},
      {"ranged kind 4 with 4 only", 1, 4, 3, 0, {4}, {}, {}, "Fighter", true},
      {"restricted needs 5", 1, 1, 1, 1, {1}, {}, {}, "Fighter", false},
      {"restricted with 5", 1, 1, 1, 1, {1, 5}, {}, {}, "Fighter", true},
      {"weapon kind 0", 1, 0, 1, 0, {1, 2, 3, 4, 5}, {}, {}, "Fighter", false},
      {"weapon kind 6", 1, 6, 1, 0, {1, 2, 3, 4, 5}, {}, {}, "Fighter", false},
      {"armour allowed", 4, 3, 0, 0, {}, {3}, {}, "Fighter", true},
      {"armour refused", 4, 2, 0, 0, {}, {1, 3}, {}, "Fighter", false},
      {"armour kind 4", 2, 4, 0, 0, {}, {1, 2, 3}, {}, "Fighter", false},
      {"consumable always", 7, 9, 0, 0, {}, {}, {}, "Fighter", true},
      {"usable always", 8, 0, 0, 0, {}, {}, {}, "Fighter", true},
      {"refused but named", 1, 2, 3, 0, {2}, {}, {"Mage", "fIGHTER"}, "Fighter", true},
      {"named in another case", 5, 1, 0, 0, {}, {}, {"KNIGHT"}, "knight", true},
      {"other name", 5, 1, 0, 0, {}, {}, {"Knight"}, "Knights", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    kqtest::ItemSpec spec;
    spec.type = row.type;
    spec.kind = row.kind;
    spec.range = row.range;
    spec.restrictedWeapon = row.restricted;
    spec.classNames = row.classNames;
    // As many triggers as the type reads; with any other number the class names behind them would
    // be read from the wrong place.
    spec.triggers.assign(static_cast<size_t>(Item::GetTriggerCount(row.type)), kqtest::EmptyTrigger());
    auto stream = RecordStream(kqtest::BuildItemBytes(spec), "items/I");
    const Item item(*stream);
    const auto characterClass = makeClass(row.className, row.weapons, row.armour);
    EXPECT_EQ(item.CanBeUsedBy(characterClass.get()), row.allowed);
    EXPECT_TRUE(item.CanBeUsedBy(nullptr)) << "no class uses anything";
  }
}

// The weapon read from WeaponBytes. The stream ends with this function, so the item must have
// taken over everything it needs while it was constructed.
std::unique_ptr<Item> WeaponItem() {
  auto stream = RecordStream(WeaponBytes(), "items/Longsword");
  return std::make_unique<Item>(*stream);
}

// Fires the weapon's triggers by name, by position and unconditionally, and checks what ran, what
// sounded and what each call returned.
TEST_F(ItemTest, FiringWithoutConditions) {
  // SetUp got this player back when it set the recorder, so it is the one in place outside the
  // tests.
  EXPECT_EQ(savedPlayer_, PlaySoundByName) << "trigger sounds play through the sound effects";
  auto item = WeaponItem();
  // "Attack": an event, a sound, no condition.
  EXPECT_TRUE(item->FireTrigger("Attack"));
  EXPECT_EQ(gRanEvents, std::vector<std::string>{"attack"});
  EXPECT_EQ(gPlayedSounds, std::vector<std::string>{"s-attack"});
  // "Miss": a sound but no event.
  EXPECT_TRUE(item->FireTriggerByIndex(2));
  // Still the one event from "Attack"; "Miss" added only its sound.
  EXPECT_EQ(gRanEvents.size(), 1u);
  EXPECT_EQ(gPlayedSounds.back(), "s-miss");
  // "Drop": neither; position 6 and a name not in the list: nothing.
  gPlayedSounds.clear();
  EXPECT_TRUE(item->FireTrigger("Drop"));
  // A weapon has no "Use". Firing by a name the list lacks still returns true, while firing by a
  // position outside the list returns false.
  EXPECT_TRUE(item->FireTrigger("Use"));
  EXPECT_FALSE(item->FireTriggerByIndex(6));
  EXPECT_FALSE(item->FireTriggerByIndex(0));
  // A trigger that is missing, like one without a condition, counts as holding.
  EXPECT_TRUE(item->TriggerConditionHolds("Use"));
  EXPECT_TRUE(item->TriggerConditionHolds("Attack"));
  EXPECT_TRUE(gPlayedSounds.empty());
  item->FireTriggerUnconditionally("Attack");
  EXPECT_EQ(gRanEvents.back(), "attack");
  EXPECT_EQ(gPlayedSounds.back(), "s-attack");
}

// The event drops and frees the item that fired it: the sound still plays,
// and nothing of the item or its trigger is touched afterwards (ASan).
TEST_F(ItemTest, AnEventThatDestroysItsItem) {
  kqtest::ItemSpec spec;
  spec.type = 7;
  kqtest::EventSpec destroy;
  // The second parameter makes RecordAction delete the item from inside its own event.
  destroy.main = {{"", "I", {"use", "destroy"}}};
  // Both triggers destroy the item and differ in their sound, so the sounds tell which of the two
  // fired.
  spec.triggers = {{":::", "gulp", 0, {}, destroy}, {":::", "thud", 0, {}, destroy}};
  const std::string bytes = kqtest::BuildItemBytes(spec);
  // Makes a fresh item for each way of firing, as the one before is gone. Ownership passes to the
  // event through gDoomedItem, which is why the item is a plain new.
  const auto fire = [&](auto how) {
    auto stream = RecordStream(bytes, "items/Potion");
    gDoomedItem = new Item(*stream);
    // After this call the reference passed in points at a freed item, so only the global pointer
    // is looked at.
    how(*gDoomedItem);
    EXPECT_EQ(gDoomedItem, nullptr) << "the event freed the item";
  };
  fire([](Item& item) { EXPECT_TRUE(item.FireTrigger("Use")); });
  fire([](Item& item) { EXPECT_TRUE(item.FireTriggerByIndex(2)); });
  fire([](Item& item) { item.FireTriggerUnconditionally("Use"); });
  EXPECT_EQ(gRanEvents, (std::vector<std::string>{"use", "use", "use"}));
  EXPECT_EQ(gPlayedSounds, (std::vector<std::string>{"gulp", "thud", "gulp"}));
}

// A copy owns its triggers and events but shares the spell, and CopyFrom leaves nothing of the
// item it overwrites.
TEST_F(ItemTest, CopiesAreDeepAndTransformationsReplaceEverything) {
  auto spellStream = RecordStream(MinimalSpellBytes(), "players/spells/Fire");
  AddSpellFromStream(*spellStream);
  auto definition = WeaponItem();
  const Item copy(*definition);
  EXPECT_EQ(copy.GetName(), "Longsword");
  EXPECT_EQ(copy.GetFileName(), "items/Longsword");
  EXPECT_TRUE(copy.IsLoaded());
  // The spell belongs to the spell list, so the copy holds the same pointer.
  EXPECT_EQ(copy.spell, definition->spell);
  EXPECT_EQ(copy.description, "A fine blade");
  EXPECT_EQ(copy.GetClassNames(), definition->GetClassNames());
  for (int k = 1; k <= 5; ++k) {
    ASSERT_NE(copy.GetTrigger(k), nullptr);
    EXPECT_NE(copy.GetTrigger(k), definition->GetTrigger(k)) << "a trigger of its own";
    EXPECT_EQ(copy.GetTrigger(k)->GetSoundName(), definition->GetTrigger(k)->GetSoundName());
  }
  EXPECT_NE(copy.GetTakeTrigger(), definition->GetTakeTrigger());
  ASSERT_NE(copy.GetTrigger(1)->GetEvent(), nullptr);
  EXPECT_NE(copy.GetTrigger(1)->GetEvent(), definition->GetTrigger(1)->GetEvent());
  // With the original gone, a trigger or text still shared with it would be read after its memory
  // was freed.
  definition.reset();
  EXPECT_EQ(copy.GetTrigger(4)->GetSoundName(), "s-unequip") << "the copy outlives its definition";

  kqtest::ItemSpec potionSpec;
  potionSpec.type = 7;
  potionSpec.triggers = {kqtest::EmptyTrigger(), kqtest::EmptyTrigger()};
  potionSpec.description = "a potion";
  auto potionStream = RecordStream(kqtest::BuildItemBytes(potionSpec), "items/Potion");
  const Item potion(*potionStream);
  Item carried(copy);
  // The potion has no spell, no class names and only two triggers. Those gaps have to be copied
  // too, or the sword's values would show through.
  carried.CopyFrom(potion);
  EXPECT_EQ(carried.GetName(), "Potion");
  EXPECT_EQ(carried.description, "a potion");
  EXPECT_EQ(carried.itemType, 7);
  EXPECT_EQ(carried.spell, nullptr);
  EXPECT_TRUE(carried.GetClassNames().empty());
  EXPECT_EQ(carried.GetTrigger(3), nullptr);
  ASSERT_NE(carried.GetTrigger(2), nullptr);
  // If the old contents were dropped before the copying, there would be nothing left to copy here.
  carried.CopyFrom(carried);
  EXPECT_EQ(carried.description, "a potion") << "a copy onto itself changes nothing";
  // Back from two triggers to five, so a carried item can change its type in either direction.
  carried.CopyFrom(copy);
  EXPECT_EQ(carried.GetTrigger(5) != nullptr, true);
  EXPECT_EQ(carried.GetName(), "Longsword");

  // An item made without a stream counts as loaded, with type 0 and no name.
  const Item money;
  EXPECT_TRUE(money.IsLoaded());
  EXPECT_EQ(money.itemType, 0);
  EXPECT_EQ(money.GetName(), "");
}

// Firing over a trigger without a condition, with one that fails and with one
// that holds, each with and without a sound; and with no trigger at all.
TEST_F(ItemTest, FiringFollowsTheCondition) {
  // The conditions below look up the variable "door", so it has to be declared before it can be
  // given a value.
  auto declarations = kqtest::MemoryStreamOf(kqtest::BuildGlobalDeclarations({"door"}));
  ReadGlobalVariableDefinitions(*declarations);
  FindGlobalVariable("door")->value = "1";
  // "door" is "1", so this condition holds and the next, which compares it with 2, fails.
  const kqtest::ActionSpec holds{"", "Co", {"door,is equal to,1", "0", "", "", ""}};
  const kqtest::ActionSpec fails{"", "Co", {"door,is equal to,2", "0", "", "", ""}};
  kqtest::EventSpec event;
  event.main = {{"", "I", {"use", ""}}};
  // `held` is what TriggerConditionHolds should say. With no condition or no trigger it is true,
  // since nothing speaks against firing.
  const struct {
    const char* what;
    bool hasTrigger;
    int16_t hasCondition;
    kqtest::ActionSpec condition;
    const char* sound;
    bool held;
  } rows[] = {
      {"no condition, a sound", true, 0, {}, "gulp", true},
      {"no condition, no sound", true, 0, {}, "", true},
      {"condition fails, a sound", true, 1, fails, "gulp", false},
      {"condition fails, no sound", true, 1, fails, "", false},
      {"condition holds, a sound", true, 1, holds, "gulp", true},
      {"condition holds, no sound", true, 1, holds, "", true},
      {"no trigger", false, 0, {}, "gulp", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    kqtest::ItemSpec spec;
    spec.type = 7;
    spec.triggers = {{":::", row.sound, row.hasCondition, row.condition, event}, kqtest::EmptyTrigger()};
    auto stream = RecordStream(kqtest::BuildItemBytes(spec), "items/Potion");
    Item item(*stream);
    // Without a trigger: a name the consumable's list lacks, a position past it.
    const char* name = row.hasTrigger ? "Use" : "Equip";
    const int32_t position = row.hasTrigger ? 1 : 3;
    // A sound needs a trigger, a condition that holds and a name; the event needs only the
    // trigger.
    const bool sounds = row.hasTrigger && row.held && std::string(row.sound) != "";
    EXPECT_EQ(item.TriggerConditionHolds(name), row.held);
    gRanEvents.clear();
    gPlayedSounds.clear();
    // Firing by name returns true even when the condition failed, so its result does not tell a
    // caller whether the condition held.
    EXPECT_TRUE(item.FireTrigger(name));
    EXPECT_EQ(gRanEvents.size(), row.hasTrigger ? 1u : 0u) << "the event runs whatever the condition gave";
    EXPECT_EQ(gPlayedSounds.size(), sounds ? 1u : 0u);
    gRanEvents.clear();
    gPlayedSounds.clear();
    // Firing by position does report the condition, and it returns false for a position past the
    // list although `held` is true in that row.
    EXPECT_EQ(item.FireTriggerByIndex(position), row.hasTrigger && row.held);
    EXPECT_EQ(gRanEvents.size(), row.hasTrigger ? 1u : 0u);
    EXPECT_EQ(gPlayedSounds.size(), sounds ? 1u : 0u);
    gPlayedSounds.clear();
    item.FireTriggerUnconditionally(name);
    // Unconditional firing plays the sound even in the rows whose condition fails.
    EXPECT_EQ(gPlayedSounds.size(), row.hasTrigger && std::string(row.sound) != "" ? 1u : 0u);
  }
  // The variables are global and would otherwise still be there for later tests.
  ClearGlobalVariables();
}

}  // namespace
