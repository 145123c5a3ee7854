// Golden frames of every game screen, drawn headless with the installed
// default face over the screens' layouts.
#include <string>
#include <vector>

#include "core/app/game_state.h"
#include "core/app/message_pump.h"
#include "core/app/resources.h"
#include "core/app/settings.h"
#include "core/locations/shop_location.h"
#include "core/records/character_class.h"
#include "core/records/record_lists.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/screens/character_creation_dialog.h"
#include "presentation/screens/event_dialog.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/race_class_dialog.h"
#include "presentation/screens/shop_dialog.h"
#include "presentation/screens/spell_book_dialog.h"
#include "presentation/screens/spell_learn_dialog.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/no_host_events.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/screens/screen_env.h"

namespace screenstest {
namespace {

kqtest::ItemSpec Thing(int16_t type, int16_t price, const std::string& about) {
  kqtest::ItemSpec spec;
  spec.type = type;
  spec.kind = 1;
  spec.price = price;
  spec.description = about;
  // The number of triggers depends on the item's type, so the list is sized from the type and
  // filled with empty ones.
  spec.triggers.assign(static_cast<size_t>(Item::GetTriggerCount(type)), kqtest::EmptyTrigger());
  return spec;
}

// The first two head values are the level and the cost; the rest keep their defaults.
kqtest::SpellSpec Magic(int16_t level, int16_t cost, const std::string& about) {
  kqtest::SpellSpec spec;
  spec.description = about;
  spec.head[0] = level;
  spec.head[1] = cost;
  return spec;
}

class GoldenScreensTest : public ScreenTest {
 protected:
  // Real glyphs are drawn here, so the golden pictures depend on the font face as well as on the
  // screens' code.
  GoldenScreensTest() : ScreenTest(dialogtest::Fonts::kReal) {}
  // The records come first and the player last, because the player's class, race, items and spells
  // are looked up by name. All the values here show up in the pictures, so changing one means new
  // golden files.
  void SetUp() override {
    ScreenTest::SetUp();
    const EmbeddedResource frame = FindResource("button_frame.png");
    // A fatal failure in SetUp also keeps the test body from running, so no screen is compared
    // without its button frame.
    ASSERT_NE(frame.data, nullptr);
    SetButtonFramePicture(LoadPictureFromMemory(frame.data, frame.size));
    const std::string strip = kqtest::BuildScrollStrip(12, 12);
    SetScrollBarPicture(LoadPictureFromMemory(reinterpret_cast<const unsigned char*>(strip.data()), strip.size()));
    UseScreenLayouts();
    // A vector keeps the records in the order written, so they are added in the same order on each
    // run and the lists on the screens stay comparable.
    for (const auto& [name, spec] : std::vector<std::pair<std::string, kqtest::SpellSpec>>{
             {"Spark", Magic(1, 3, "A small bright spark")}, {"Frost", Magic(1, 4, "A chill wind")},
             {"Storm", Magic(2, 30, "Thunder and rain")}}) {
      kqtest::AddSpell(name, spec);
    }
    kqtest::ClassSpec mage{"Reads the old words", {}, {1, 1, 1, 1, 1}, {1, 1, 1}, {"Spark", "Frost", "Storm"}, {}};
    kqtest::AddClass("Mage", mage);
    kqtest::AddRace("Elf", kqtest::RaceSpec{"Keen of eye", {}});
    kqtest::AddRace("Human", kqtest::RaceSpec{"Quick to learn", {}});
    SetAskPlayerRace(true);
    for (const auto& [name, spec] : std::vector<std::pair<std::string, kqtest::ItemSpec>>{
             {"Sword", Thing(1, 25, "A plain sword")}, {"Potion", Thing(7, 5, "Tastes of mint")},
             {"Shield", Thing(3, 40, "Oak and iron")}, {"Key", Thing(8, 0, "Opens the old gate")}}) {
      kqtest::AddItem(name, spec);
    }
    Character& player = MakePlayer();
    player.SetName("Ada");
    player.SetClass(FindClassByName("Mage"));
    player.SetRace(FindRaceByName("Elf"));
    player.gold = 120;
    // The bag holds the potion twice, so the inventory picture also covers a repeated item.
    for (const char* name : {"Potion", "Potion", "Shield", "Key"}) player.AddItemCopy(FindItemByName(name));
    // The sword put on is the copy that was just added to the player, not the record in the item
    // list.
    player.Equip(player.AddItemCopy(FindItemByName("Sword")));
    player.AddKnownSpell(FindSpellByName("Spark"));
    // Frost is left unknown on purpose of the data: the class lists three spells and the player
    // has two, so the learning screen still has one of level 1 to offer.
    player.AddKnownSpell(FindSpellByName("Storm"));
    SetMessageSource(kqtest::NoHostEvents());
    gGameState |= kGameRunning;
  }
  void TearDown() override {
    gGameState = 0;
    // Asking for the race is a global setting, so it is turned off again for the tests that
    // follow.
    SetAskPlayerRace(false);
    ResetMessageSource();
    ScreenTest::TearDown();
  }
  // Draws the dialog, renders the scene and compares the back buffer with the named picture. An
  // empty result means they match; otherwise the text describes the failure and the expectation
  // prints it.
  std::string Golden(Dialog& dialog, const std::string& name) {
    dialog.Draw();
    Region out;
    scene.Render(&out);
    const PixelBuffer* b = scene.GetBackBuffer();
    screentest::Frame f{b->width, b->height, {}};
    // Whole rows are copied, rowBytes each, so the bytes are those of the back buffer as they lie
    // in memory.
    f.bgr.assign(b->pixels, b->pixels + size_t(b->rowBytes) * size_t(b->height));
    return screentest::CompareWithGolden(f, name);
  }
};

TEST_F(GoldenScreensTest, TheInventorySpellBookAndSpellLearning) {
  {
    InventoryDialog inventory;
    EXPECT_EQ(Golden(inventory, "screens_inventory.png"), "");
    inventory.Close();
  }
  {
    SpellBookDialog book;
    EXPECT_EQ(Golden(book, "screens_spell_book.png"), "");
    book.Close();
  }
  {
    // The two lists go together by position: one spell of level 1 and one of level 2.
    std::vector<uint32_t> levels = {1, 2};
    std::vector<uint32_t> counts = {1, 1};
    SpellLearnDialog learn(levels, counts);
    ClickRow(learn, 3, 0, 10);
    EXPECT_EQ(Golden(learn, "screens_spell_learn.png"), "");
    learn.Close();
  }
}

TEST_F(GoldenScreensTest, TheShopOnBothTabs) {
  kqtest::LocationSpec spec;
  // "Lute" has no item record in this fixture, so the stock also holds a name that cannot be
  // looked up.
  spec.stock = {"Sword", "Potion", "Key", "Lute"};
  spec.priceLevel = 2;
  ShopLocation* location = AddShop("Bazaar", spec);
  ASSERT_NE(location, nullptr);
  ShopDialog shop(*location);
  EXPECT_EQ(Golden(shop, "screens_shop_stock.png"), "");
  // The same dialog is used for both pictures, so the second also shows that switching tabs
  // redraws what the first tab left.
  ClickOn(shop, ShopDialog::kPlayerTab);
  EXPECT_EQ(Golden(shop, "screens_shop_player.png"), "");
  shop.Close();
}

TEST_F(GoldenScreensTest, TheEventDialogWithAPictureAndTheChoices) {
  // The third choice has a text but an empty label, so the picture covers a choice that leads to
  // no branch.
  EventAction action = ActionOf("D", {"", "The road splits under the old oak. Which way do you go?", "North",
                                      "north", "South", "south", "Back", ""});
  EventDialog dialog(nullptr, action);
  auto* picture = new PixelBuffer();
  picture->Allocate(200, 120, kPixelFormatOpaque24);
  FillPixelRect(*picture, IntRect{0, 0, 200, 120}, PixelColor{40, 120, 60, 255});
  // The picture moves the panel: the top is (480 - (120 + 183)) / 2 = 88 and the panel starts at
  // 88 + 120 + 20 = 228.
  dialog.SetPicture(picture);
  EXPECT_EQ(Golden(dialog, "screens_event_picture.png"), "");
  dialog.Close();
}

TEST_F(GoldenScreensTest, TheRaceChoiceAndTheCharacterSheet) {
  {
    RaceClassDialog races(ChoiceKind::kRaces);
    EXPECT_EQ(Golden(races, "screens_race_choice.png"), "");
    races.Close();
  }
  {
    CharacterCreationDialog sheet(SheetChanges::kLocked);
    EXPECT_EQ(Golden(sheet, "screens_character_sheet.png"), "");
    sheet.Close();
  }
}

}  // namespace
}  // namespace screenstest
