// The seven registries: hiding by the newest (by the oldest for locations),
// the origin tests, and classes and races that join and leave by themselves.
#include <gtest/gtest.h>

#include "core/locations/location.h"
#include "core/records/character_class.h"
#include "core/records/item.h"
#include "core/records/npc_definition.h"
#include "core/records/race.h"
#include "core/records/record_lists.h"
#include "core/records/skill_table.h"
#include "core/records/spell.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/sample_records.h"
#include "tests/records/records_test_support.h"

namespace {

using kqtest::RecordStream;

// Adds nothing to the base fixture but gives these tests a suite name of their own.
class RecordListsTest : public kqtest::RecordsTest {};

// Adds the same bytes twice, first as the scenario's record and then as a plugin's. The bytes hold
// no name; the record takes it from the stream's path, so "items/" and "Sword" give an item called
// Sword. The flag is switched off at the end so that records added later count as the scenario's
// again.
template <typename Adder>
void AddTwice(Adder add, const std::string& folder, const std::string& bytes, const std::string& first,
              const std::string& second) {
  auto scenario = RecordStream(bytes, folder + first);
  add(*scenario);
  // The origin is fixed when a record is added, so the flag has to be set before the second add.
  SetRecordsFromPlugin(true);
  auto plugin = RecordStream(bytes, folder + second);
  add(*plugin);
  SetRecordsFromPlugin(false);
}

TEST_F(RecordListsTest, TheLaterRecordHidesAndLocationsKeepTheFirst) {
  kqtest::ItemSpec item;
  item.triggers = {kqtest::EmptyTrigger(), kqtest::EmptyTrigger()};
  kqtest::LocationSpec location;
  location.kind = 4;
  AddTwice(AddSpellFromStream, "players/spells/", kqtest::BuildSpellBytes({}), "Fire", "FIRE");
  AddTwice(AddRaceFromStream, "players/races/", kqtest::BuildRaceBytes({}), "Elf", "ELF");
  AddTwice(AddClassFromStream, "players/classes/", kqtest::BuildClassBytes({}), "Mage", "mage");
  AddTwice(AddSkillTableFromStream, "players/skill tables/", kqtest::BuildSkillTableBytes({}), "Mage", "MAGE");
  AddTwice(AddItemFromStream, "items/", kqtest::BuildItemBytes(item), "Sword", "sword");
  AddTwice(AddNpcDefinitionFromStream, "npcs/", kqtest::BuildNpcBytes({}), "Orc", "ORC");
  AddTwice(AddLocationFromStream, "locations/defs/", kqtest::BuildLocationBytes(location), "Town", "town");

  EXPECT_TRUE(FindSpellByName("fire")->IsFromPlugin());
  // Both spells match "fire", and the spelling of the name shows which was found: "FIRE" is the
  // one added second.
  EXPECT_EQ(FindSpellByName("fire")->GetName(), "FIRE");
  EXPECT_TRUE(FindRaceByName("elf")->IsFromPlugin());
  EXPECT_TRUE(FindClassByName("MAGE")->IsFromPlugin());
  EXPECT_TRUE(gSkillTableList.FindByName("mage")->IsFromPlugin());
  EXPECT_TRUE(FindItemByName("SWORD")->IsFromPlugin());
  EXPECT_TRUE(FindNpcDefinitionByName("orc")->IsFromPlugin());
  ASSERT_NE(FindLocationByName("TOWN"), nullptr);
  // Locations go the other way: the first one added is found and the plugin's is hidden behind it.
  EXPECT_FALSE(FindLocationByName("TOWN")->IsFromPlugin());
  EXPECT_EQ(FindLocationByName("TOWN")->GetName(), "Town");
  EXPECT_TRUE(ItemExists("sWoRd"));
  EXPECT_FALSE(ItemExists("Shield"));
  EXPECT_TRUE(LocationExists("town"));
  EXPECT_FALSE(LocationExists("Town square"));
  EXPECT_EQ(FindItemByName(""), nullptr);
  // The hidden ones stay registered, in walk order.
  EXPECT_EQ(gSpellList.Count(), 2u);
  EXPECT_EQ(gLocationList.Count(), 2u);
  // The walk over the locations starts with the one a look-up finds, the scenario's "Town".
  EXPECT_EQ(*GetLocationListBegin(), FindLocationByName("town"));
  EXPECT_EQ(GetLocationListEnd() - GetLocationListBegin(), 2);
  // Only A to Z fold: "É" and "é" stay apart.
  AddTwice(AddRaceFromStream, "players/races/", kqtest::BuildRaceBytes({}), "\xC9lan", "Other");
  // The first letter is written as a byte, C9 for the capital and E9 for the small one. The escape
  // ends before the l, which is no hex digit. In the next look-up the first byte is the same and
  // just "LAN" has to fold.
  EXPECT_EQ(FindRaceByName("\xE9lan"), nullptr);
  EXPECT_NE(FindRaceByName("\xC9LAN"), nullptr);

  ClearAllRecordLists();
  // The counts are unsigned, so a sum of zero stands for seven empty registries.
  EXPECT_EQ(gSpellList.Count() + gRaceList.Count() + gClassList.Count() + gSkillTableList.Count() +
                gItemList.Count() + gLocationList.Count() + gNpcDefinitionList.Count(),
            0u);
}

// "From a plugin" and "not from a plugin" are separate questions, not opposites: an empty registry
// answers false to both. The races at the end are all from a plugin, so the second question stays
// false for them.
TEST_F(RecordListsTest, OriginTests) {
  EXPECT_FALSE(AnyClassFromPlugin());
  EXPECT_FALSE(AnyClassNotFromPlugin());
  EXPECT_FALSE(AnyRaceFromPlugin());
  EXPECT_FALSE(AnyRaceNotFromPlugin());
  auto scenario = RecordStream(kqtest::BuildClassBytes({}), "players/classes/Mage");
  AddClassFromStream(*scenario);
  EXPECT_FALSE(AnyClassFromPlugin());
  EXPECT_TRUE(AnyClassNotFromPlugin());
  SetRecordsFromPlugin(true);
  auto plugin = RecordStream(kqtest::BuildClassBytes({}), "players/classes/Bard");
  AddClassFromStream(*plugin);
  auto race = RecordStream(kqtest::BuildRaceBytes({}), "players/races/Gnome");
  AddRaceFromStream(*race);
  SetRecordsFromPlugin(false);
  EXPECT_TRUE(AnyClassFromPlugin());
  EXPECT_TRUE(AnyRaceFromPlugin());
  EXPECT_FALSE(AnyRaceNotFromPlugin());
}

// Default-made classes and races join their registry at its end and leave it
// when destroyed; clearing a registry that holds them destroys each once
// (ASan, LSan).
TEST_F(RecordListsTest, SelfRegisteringClassesAndRaces) {
  auto read = RecordStream(kqtest::BuildClassBytes({}), "players/classes/Mage");
  AddClassFromStream(*read);
  // The constructor registers the object, so no add call follows. Nothing was read from a file,
  // hence IsLoaded is false.
  auto* fallback = new CharacterClass();
  EXPECT_FALSE(fallback->IsLoaded());
  EXPECT_EQ(gClassList.Count(), 2u);
  EXPECT_EQ(gClassList.At(1), fallback);
  auto readLater = RecordStream(kqtest::BuildClassBytes({}), "players/classes/Bard");
  AddClassFromStream(*readLater);
  // A class read from a file goes to the front, a default-made one to the end. The order is now
  // Bard, Mage, fallback.
  EXPECT_EQ(gClassList.At(0)->GetName(), "Bard");
  // The pointer need not be kept: the registry holds the object, and ClearClasses destroys it
  // below.
  new CharacterClass();
  EXPECT_EQ(gClassList.Count(), 4u);
  delete fallback;
  EXPECT_EQ(gClassList.Count(), 3u) << "a destroyed class leaves its registry";
  // A class read from a file also leaves the registry when deleted. Two remain for ClearClasses,
  // Bard and the unnamed one made above.
  delete FindClassByName("mage");
  EXPECT_EQ(FindClassByName("mage"), nullptr);
  ClearClasses();
  EXPECT_EQ(gClassList.Count(), 0u);

  new Race();
  auto race = RecordStream(kqtest::BuildRaceBytes({}), "players/races/Elf");
  AddRaceFromStream(*race);
  // One default-made race before the read and one after, so Elf must have moved ahead of the older
  // one to be at index 0.
  new Race();
  EXPECT_EQ(gRaceList.Count(), 3u);
  EXPECT_EQ(gRaceList.At(0)->GetName(), "Elf");
  ClearRaces();
  EXPECT_EQ(gRaceList.Count(), 0u);
}

// A file cut short anywhere still gives a record of its kind, its missing
// fields zero or empty, and the record is registered.
TEST_F(RecordListsTest, EveryKindCutShortStillRegisters) {
  const kqtest::RecordSet sample = kqtest::SampleRecords();
  // The count is taken through a function without captures, which converts to a plain function
  // pointer. Locations have two rows, with different sample records, that share one registry.
  const struct {
    const char* folder;
    std::string bytes;
    void (*add)(DataStream&);
    size_t (*count)();
  } kinds[] = {
      {"players/spells/", kqtest::BuildSpellBytes(sample.spells[0].second), AddSpellFromStream,
       [] { return gSpellList.Count(); }},
      {"players/races/", kqtest::BuildRaceBytes(sample.races[0].second), AddRaceFromStream,
       [] { return gRaceList.Count(); }},
      {"players/classes/", kqtest::BuildClassBytes(sample.classes[1].second), AddClassFromStream,
       [] { return gClassList.Count(); }},
      {"players/skill tables/", kqtest::BuildSkillTableBytes(sample.skillTables[0].second), AddSkillTableFromStream,
       [] { return gSkillTableList.Count(); }},
      {"items/", kqtest::BuildItemBytes(sample.items[0].second), AddItemFromStream, [] { return gItemList.Count(); }},
      {"locations/defs/", kqtest::BuildLocationBytes(sample.locations[0].second), AddLocationFromStream,
       [] { return gLocationList.Count(); }},
      {"locations/defs/", kqtest::BuildLocationBytes(sample.locations[2].second), AddLocationFromStream,
       [] { return gLocationList.Count(); }},
      {"npcs/", kqtest::BuildNpcBytes(sample.npcs[0].second), AddNpcDefinitionFromStream,
       [] { return gNpcDefinitionList.Count(); }},
  };
  for (const auto& kind : kinds) {
    // Needed between rows, since the second location row would otherwise count the first row's
    // records too.
    ClearAllRecordLists();
    // The cuts run from no bytes at all up to the whole file, both included, so a file of 10 bytes
    // gives 11 records. They share the name "R", and the count also relies on duplicates being
    // kept.
    for (size_t cut = 0; cut <= kind.bytes.size(); ++cut) {
      auto stream = RecordStream(kind.bytes.substr(0, cut), std::string(kind.folder) + "R");
      kind.add(*stream);
    }
    EXPECT_EQ(kind.count(), kind.bytes.size() + 1) << kind.folder;
  }
}

}  // namespace
