// The inventory: what is listed and worn, what can be used or dropped, the
// descriptions under the mouse, and what the items' own events may do.
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "core/records/character_class.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/rules/spell_queue.h"
#include "core/script/action_table.h"
#include "core/script/event_action.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/screens/inventory_dialog.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

// Builds a small set of items and a Knight to carry them, opens the inventory over that player,
// and works it by clicks, key presses and mouse moves. Each test gives and equips items before it
// constructs the dialog, then reads the result back from the rows, labels and enabled buttons, or
// from the state shared with the rules: gPlayer, the rule log, the spell queue and the retire
// list. The constants are the indices of the dialog's controls.
constexpr int32_t kGold = 0;
constexpr int32_t kItems = 1;
constexpr int32_t kDrop = 3;
constexpr int32_t kUse = 4;
constexpr int32_t kWeaponSlot = 5;
constexpr int32_t kHelmSlot = 7;
constexpr int32_t kStamina = 11;
constexpr int32_t kArmour = 13;
constexpr int32_t kAbout = 17;
constexpr int32_t kWeaponPicture = 18;

// One empty trigger is laid out for each place the type has, so that TriggerOf can later fill a
// single place by index and leave the others empty.
kqtest::ItemSpec Carried(int16_t type, const std::string& about) {
  kqtest::ItemSpec spec;
  spec.type = type;
  spec.kind = 1;
  spec.price = 10;
  spec.description = about;
  spec.triggers.assign(static_cast<size_t>(Item::GetTriggerCount(type)), kqtest::EmptyTrigger());
  return spec;
}

// The trigger at the named place of the type's list.
kqtest::TriggerSpec& TriggerOf(kqtest::ItemSpec& spec, const std::string& name) {
  // The order of the names is the order of the triggers, so a name's position serves as the index:
  // "UnEquip" is 3 for a weapon but 1 for a wearable. Type 1 is tested first, then three triggers
  // mean a wearable, and the rest take the short list. The name must be in the chosen list, since
  // a failed find would index one past its end.
  const std::vector<std::string> weapon = {"Attack", "Miss", "Equip", "UnEquip", "Drop"};
  const std::vector<std::string> wearable = {"Equip", "UnEquip", "Drop"};
  const std::vector<std::string> other = {"Use", "Drop"};
  const std::vector<std::string>& names = spec.type == 1 ? weapon : spec.triggers.size() == 3 ? wearable : other;
  const auto at = std::find(names.begin(), names.end(), name) - names.begin();
  return spec.triggers[static_cast<size_t>(at)];
}

// Gives a pointer that is not null, for queries that only ask whether there is a map. It points at
// an int, so nothing may read a Map through it.
Map* SomeMap() {
  static int token = 0;
  return reinterpret_cast<Map*>(&token);
}

// An event action that ends the game and takes the player away, as the
// engine command that ends a game does.
void EndTheGame(const EventAction&) {
  // gPlayer is null once this returns, while the dialog's click that set off the event is still
  // under way.
  SetGameInProgress(false);
  DeletePlayer();
}

class InventoryTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    UseScreenLayouts();
    kqtest::ClassSpec knight;
    knight.weapons = {1, 1, 1, 1, 1};
    knight.armour = {1, 1, 1};
    kqtest::AddClass("Knight", knight);
    // "no" makes the Rope's Use condition fail from the start; a test sets "yes" when it wants the
    // rope to be usable.
    kqtest::SetGlobal("rope", "no");
    kqtest::AddItem("Sword", Carried(1, "a sharp sword"));
    kqtest::AddItem("Helm", Carried(3, "a dented helm"));
    kqtest::AddItem("Potion", Carried(7, "a red potion"));
    kqtest::ItemSpec rope = Carried(8, "a long rope");
    // When this trigger runs it leaves "rope used" in the rule log, which is how a test sees that
    // the item was really used.
    TriggerOf(rope, "Use") = kqtest::LogTrigger("rope used", "rope");
    kqtest::AddItem("Rope", rope);
    Character& player = MakePlayer();
    player.SetClass(FindClassByName("Knight"));
    player.gold = 12;
  }

  // Returns the player's copy and not the record, so the result can be passed straight to Equip.
  static Item* Give(const std::string& name) { return gPlayer->AddItemCopy(FindItemByName(name)); }
  static const ListBox& Items(const Dialog& dialog) { return *dynamic_cast<const ListBox*>(dialog.GetControl(kItems)); }
  static std::vector<std::string> Rows(const Dialog& dialog) {
    std::vector<std::string> rows;
    for (const ListItem& item : Items(dialog).GetItems()) {
      // The count holds the further copies beyond the first: three potions make one row with count
      // 2, written "Potion x3", and a single item has count 0 and no suffix.
      rows.push_back(item.text + (item.count != 0 ? " x" + std::to_string(item.count + 1) : "") +
                     (item.flagged ? " (marked)" : ""));
    }
    return rows;
  }
  // Compares the bare text, without the count and mark that Rows adds, so "Rope" finds the row
  // that Rows writes as "Rope (marked)". Gives -1 when no row matches.
  static int32_t RowOf(const Dialog& dialog, const std::string& text) {
    const auto& items = Items(dialog).GetItems();
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].text == text) return static_cast<int32_t>(i);
    }
    return -1;
  }
};

TEST_F(InventoryTest, CarriedItemsMergeWornOnesShowInTheirSlotsAndComeBackWhenTakenOff) {
  for (int i = 0; i < 3; ++i) Give("Potion");
  gPlayer->Equip(Give("Sword"));
  Give("Rope");
  // With no armour worn this is the whole armour figure, and it shows that a negative one is
  // displayed as it is.
  gPlayer->naturalProtection = -3;
  InventoryDialog inventory;
  EXPECT_EQ(Rows(inventory), (std::vector<std::string>{"Potion x3", "Rope (marked)"}));
  EXPECT_EQ(LabelText(inventory, kWeaponSlot), "Sword");
  EXPECT_TRUE(IsEnabled(inventory, kWeaponSlot));
  EXPECT_EQ(LabelText(inventory, kHelmSlot), "-");
  EXPECT_FALSE(IsEnabled(inventory, kHelmSlot));
  EXPECT_EQ(LabelText(inventory, kGold), "12");
  EXPECT_EQ(LabelText(inventory, kStamina), "40");
  EXPECT_EQ(LabelText(inventory, kArmour), "-3");
  EXPECT_EQ(LabelText(inventory, kAbout), "a red potion") << "the first row is selected";
  EXPECT_TRUE(IsEnabled(inventory, kUse));
  // Taking the sword off lists it again and empties its slot.
  ClickOn(inventory, kWeaponSlot);
  // The sword returns to its sorted place, not to the end: type 1 ranks after the potion's type 7
  // and before the rope's type 8.
  EXPECT_EQ(Rows(inventory), (std::vector<std::string>{"Potion x3", "Sword", "Rope (marked)"}));
  EXPECT_EQ(LabelText(inventory, kWeaponSlot), "-");
  EXPECT_EQ(dynamic_cast<const PictureControl*>(inventory.GetControl(kWeaponPicture))->GetPicture(), nullptr);
  inventory.Close();
}

TEST_F(InventoryTest, AnItemWhoseUseConditionFailsIsMarkedAndCannotBeUsed) {
  Give("Rope");
  InventoryDialog inventory;
  EXPECT_FALSE(IsEnabled(inventory, kUse));
  EXPECT_TRUE(IsEnabled(inventory, kDrop));
  // Return on the row only does what the base does.
  DoubleClickRow(inventory, kItems, 0);
  EXPECT_TRUE(kqtest::gRuleLog.empty());
  kqtest::SetGlobal("rope", "yes");
  // The global alone is not expected to refresh the button; selecting the row again has its
  // condition judged anew.
  ClickRow(inventory, kItems, 0);
  EXPECT_TRUE(IsEnabled(inventory, kUse));
  ClickOn(inventory, kUse);
  EXPECT_EQ(kqtest::gRuleLog, (std::vector<std::string>{"rope used"}));
  inventory.Close();
}

TEST_F(InventoryTest, TheMouseOverAWornSlotShowsItsItemAndLeavingShowsTheSelectionAgain) {
  Give("Potion");
  gPlayer->Equip(Give("Sword"));
  InventoryDialog inventory;
  ClickRow(inventory, kItems, 0);
  EXPECT_EQ(LabelText(inventory, kAbout), "a red potion");
  MouseOnControl(inventory, kWeaponSlot);
  // The step lets the dialog notice where the pointer now is, so it has to come before the label
  // is read.
  StepOnce(inventory);
  EXPECT_EQ(LabelText(inventory, kAbout), "a sharp sword");
  MouseOnControl(inventory, kItems);
  StepOnce(inventory);
  EXPECT_EQ(LabelText(inventory, kAbout), "a red potion");
  // An empty slot changes nothing.
  MouseOnControl(inventory, kHelmSlot);
  StepOnce(inventory);
  EXPECT_EQ(LabelText(inventory, kAbout), "a red potion");
  inventory.Close();
}

TEST_F(InventoryTest, UsingAnItemThatQueuesASpellClosesOnAMapAndCastsAtOnceElsewhere) {
  kqtest::SpellSpec heal;
  heal.description = "a healing";
  kqtest::AddSpell("Heal", heal);
  kqtest::ItemSpec charm = Carried(7, "a charm");
  charm.spellName = "Heal";
  charm.spellTrigger = 0;
  charm.charges = 3;
  kqtest::AddItem("Charm", charm);
  for (const bool onMap : {true, false}) {
    // Only the map query is replaced, in a copy of the current queries that is in force for this
    // one pass.
    GameQueries queries = gGameQueries;
    if (onMap) queries.currentMap = SomeMap;
    const ScopedGameQueries place(queries);
    // The pass on a map ends with the spell still queued, which would make the next pass's check
    // of the queue fail.
    ClearQueuedSpells();
    Give("Charm");
    InventoryDialog inventory;
    ClickOn(inventory, kUse);
    // On a map the spell stays queued and the dialog closes; without one the queue is empty again
    // after the click and the dialog stays open.
    EXPECT_EQ(inventory.IsRunning(), !onMap) << onMap;
    EXPECT_EQ(HasQueuedSpells(), onMap) << "cast at once without a map";
    inventory.Close();
  }
}

TEST_F(InventoryTest, ADroppedItemLeavesTheListAndWaitsOnTheRetireList) {
  Give("Potion");
  Give("Rope");
  InventoryDialog inventory;
  // The row is looked up by name, so the test does not depend on where the sort puts the rope.
  ClickRow(inventory, kItems, RowOf(inventory, "Rope"));
  ClickOn(inventory, kDrop);
  EXPECT_EQ(Rows(inventory), (std::vector<std::string>{"Potion"}));
  EXPECT_EQ(LabelText(inventory, kAbout), "a red potion") << "the selection comes back to a row that exists";
  // The dropped item is out of the list but not yet freed, so code still holding it during the
  // click does not lose it.
  EXPECT_EQ(CountRetired(), 1u);
  inventory.Close();
}

TEST_F(InventoryTest, AnItemsEventThatEndsTheGameClosesTheScreenTouchingNothing) {
  // While this object lives, the action "Te" runs EndTheGame in place of its usual handler.
  const ScopedActionHandler ending(GetActionTypeIndex("Te"), EndTheGame);
  kqtest::ItemSpec bomb = Carried(8, "a bomb");
  kqtest::ActionSpec end{"", "Te", {}};
  // The action gets as many empty parameters as its type calls for, since EndTheGame reads none of
  // them.
  end.parameters.resize(GetActionParameterCount(GetActionTypeIndex("Te")));
  TriggerOf(bomb, "Use").event = kqtest::EventSpec({end});
  TriggerOf(bomb, "Use").marker = ":::";
  kqtest::AddItem("Bomb", bomb);
  kqtest::ItemSpec cursed = Carried(1, "a cursed blade");
  TriggerOf(cursed, "UnEquip").event = kqtest::EventSpec({end});
  TriggerOf(cursed, "UnEquip").marker = ":::";
  kqtest::AddItem("Cursed", cursed);
  kqtest::ItemSpec pebble = Carried(7, "a pebble");
  TriggerOf(pebble, "Drop").event = kqtest::EventSpec({end});
  TriggerOf(pebble, "Drop").marker = ":::";
  kqtest::AddItem("Pebble", pebble);
  // Each row: the item, the control that acts on it.
  const struct {
    const char* item;
    int32_t control;
  } rows[] = {{"Bomb", kUse}, {"Cursed", kWeaponSlot}, {"Pebble", kDrop}};
  for (const auto& row : rows) {
    // The event of the row before deleted the player, so each pass needs a new one.
    MakePlayer();
    Item* item = Give(row.item);
    // The slot can only be clicked to take off something worn; the other two items are acted on
    // from the list.
    if (row.control == kWeaponSlot) gPlayer->Equip(item);
    InventoryDialog inventory;
    ClickOn(inventory, row.control);
    EXPECT_FALSE(inventory.IsRunning()) << row.item;
    EXPECT_EQ(gPlayer, nullptr) << row.item;
    // Empties the retire list, so that nothing set aside in this pass is carried into the next.
    DrainRetired();
  }
}

}  // namespace
}  // namespace screenstest
