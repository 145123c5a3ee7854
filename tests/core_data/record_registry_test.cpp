/*
 * Exercises lists of named records and the way a record gets its name, origin and loaded state. A
 * record takes its name from its stream's path and its origin from a global plugin flag when it is
 * constructed; the registry then keeps it or, if it did not load completely, destroys it. Look-ups
 * ignore ASCII case and follow the registry's order, which decides between records of the same
 * name. Tests must therefore set the flag before making a record, not before adding it. A last
 * group covers records that enter and leave the registry by themselves.
 */
#include "core/records/record_registry.h"

#include <gtest/gtest.h>

#include "core/data/data_files.h"
#include "core/records/scenario_record.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"

namespace {

// A minimal record kind: the file holds a byte that is 1 when the record is
// complete, then a value.
class TestRecord : public ScenarioRecord {
 public:
  // Counts existing objects, so a test can tell a destroyed record from one merely left out of the
  // list.
  static inline int live = 0;
  explicit TestRecord(DataStream& stream) : ScenarioRecord(stream) {
    ++live;
    const uint8_t complete = stream.ReadByte();
    value = stream.ReadByte();
    // Checked after both reads, since a file of one byte shows its error only at the second.
    SetLoaded(complete == 1 && stream.GetError() == 0);
  }
  ~TestRecord() override { --live; }
  uint8_t value = 0;
};

// The path must be set before construction, because the record derives its name from the stream
// there.
std::unique_ptr<TestRecord> Make(const std::string& path, bool complete, uint8_t value = 0) {
  auto stream = kqtest::MemoryStreamOf(std::string{static_cast<char>(complete ? 1 : 0), static_cast<char>(value)});
  stream->SetPath(path);
  return std::make_unique<TestRecord>(*stream);
}

class RecordRegistryTest : public ::testing::Test {
 protected:
  // Runs after the test's local registry is gone, so a nonzero count means a leaked record. The
  // flag is reset because a test may end with it on.
  void TearDown() override {
    SetRecordsFromPlugin(false);
    RemoveScenarioArchive();
    EXPECT_EQ(TestRecord::live, 0);
  }
};

TEST_F(RecordRegistryTest, NewestFirstHidesEarlierOfTheSameName) {
  RecordRegistry<TestRecord> spells;
  spells.Add(Make("Players/Spells/Fire", true, 1));
  // The flag matters while Make runs: the second record is marked as a plugin's, the first is not.
  SetRecordsFromPlugin(true);
  spells.Add(Make("Players/Spells/FIRE", true, 2));
  SetRecordsFromPlugin(false);
  ASSERT_NE(spells.FindByName("fire"), nullptr);
  EXPECT_EQ(spells.FindByName("fire")->value, 2);
  EXPECT_TRUE(spells.FindByName("fire")->IsFromPlugin());
  EXPECT_EQ(spells.Count(), 2u);  // the hidden one stays in the list
  EXPECT_TRUE(spells.Exists("FiRe"));
  EXPECT_FALSE(spells.Exists("ice"));
  EXPECT_EQ(spells.FindByName(""), nullptr);
}

TEST_F(RecordRegistryTest, OldestFirstFindsTheFirstRegistered) {
  RecordRegistry<TestRecord> locations(RegistryOrder::kOldestFirst);
  locations.Add(Make("Locations/Defs/Town", true, 1));
  locations.Add(Make("Locations/Defs/town", true, 2));
  EXPECT_EQ(locations.FindByName("TOWN")->value, 1);
}

TEST_F(RecordRegistryTest, IncompleteRecordsAreDestroyed) {
  RecordRegistry<TestRecord> items;
  items.Add(Make("Items/Sword", true));
  // Add takes ownership even when it refuses: it returns null, and the live count of 1 shows the
  // refused record was destroyed.
  EXPECT_EQ(items.Add(Make("Items/Broken", false)), nullptr);
  EXPECT_EQ(items.Count(), 1u);
  EXPECT_EQ(TestRecord::live, 1);
  EXPECT_FALSE(items.Exists("Broken"));
  // Only ASCII letters fold: an accented capital does not match its small form.
  items.Add(Make("Items/\xC9p\xE9", true));
  EXPECT_FALSE(items.Exists("\xE9p\xE9"));
  // The plain letter P still folds to p, while the two accented bytes match only themselves.
  EXPECT_TRUE(items.Exists("\xC9P\xE9"));
}

TEST_F(RecordRegistryTest, PluginOrigins) {
  RecordRegistry<TestRecord> classes;
  // Both queries are false for an empty registry, so neither is simply the opposite of the other.
  EXPECT_FALSE(classes.AnyFromPlugin());
  EXPECT_FALSE(classes.AnyNotFromPlugin());
  classes.Add(Make("Players/Classes/Knight", true));
  EXPECT_FALSE(classes.AnyFromPlugin());
  EXPECT_TRUE(classes.AnyNotFromPlugin());
  SetRecordsFromPlugin(true);
  classes.Add(Make("Players/Classes/Monk", true));
  EXPECT_TRUE(classes.AnyFromPlugin());
}

TEST_F(RecordRegistryTest, AddsFromAFolderWalkInNameOrder) {
  // Each member holds the complete byte and then the value. "bad" has 0 as its first byte and
  // "short" lacks the second, so two of the four are kept.
  SetScenarioArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(
      kqtest::BuildArchive({{"items",
                             {{"zeta", std::string("\1\3", 2)},
                              {"alpha.itm", std::string("\1\1", 2)},
                              {"bad", std::string("\0\2", 2)},
                              {"short", std::string("\1", 1)}}}})
          .bytes)));
  RecordRegistry<TestRecord> items;
  ForEachDataFile("Items/", [&](DataStream& s) { items.AddFromStream(s); });
  ASSERT_EQ(items.Count(), 2u);
  // Walked alpha then zeta, each put at the front.
  EXPECT_EQ(items.At(0)->GetName(), "zeta");
  EXPECT_EQ(items.At(1)->GetName(), "alpha");
  // The file name keeps the folder and extension that the record's name drops.
  EXPECT_EQ(items.At(1)->GetFileName(), "items/alpha.itm");
}

TEST(ScenarioRecordTest, SetNameTable) {
  // The name starts after the last backslash if there is one, otherwise after the last slash or
  // colon: "Items/a\b/c.itm" gives "b/c". An extension is dropped only when it has exactly three
  // characters, so "ab.cde" becomes "ab" but "ab.cd" stays. A path with nothing after its
  // separator is kept whole.
  const struct {
    const char* path;
    const char* name;
  } rows[] = {
      {"Players/Spells/Fireball.spl", "Fireball"},
      {"items/Longsword.itm", "Longsword"},
      {"a.bc", "a.bc"},
      {"ab.cd", "ab.cd"},
      {"ab.cde", "ab"},
      {"Items\\Sub/x\\Dagger.itm", "Dagger"},
      {"Items/a\\b/c.itm", "b/c"},
      {"vol:Items:Axe.itm", "Axe"},
      {"Players/Spells/", "Players/Spells/"},
      {"name.longer", "name.longer"},
      {"", ""},
  };
  for (const auto& r : rows) {
    ScenarioRecord record;
    record.SetName(r.path);
    EXPECT_EQ(record.GetName(), r.name) << r.path;
    EXPECT_EQ(record.GetFileName(), r.path);
  }
}

TEST(ScenarioRecordTest, CopiesAreNotLoadedAndTakeTheCurrentOrigin) {
  SetRecordsFromPlugin(true);
  ScenarioRecord original;
  original.SetName("Items/Bow.itm");
  SetRecordsFromPlugin(false);
  // The names are copied, but the origin comes from the flag as it stands now, so the copy of a
  // plugin's record is not a plugin's.
  ScenarioRecord copy(original);
  EXPECT_EQ(copy.GetName(), "Bow");
  EXPECT_EQ(copy.GetFileName(), "Items/Bow.itm");
  EXPECT_FALSE(copy.IsLoaded());
  EXPECT_TRUE(original.IsFromPlugin());
  EXPECT_FALSE(copy.IsFromPlugin());
}

// Kinds that register themselves on construction and unregister on
// destruction are destroyed exactly once by Clear.
class SelfRegistered;
// Must point to a registry before the first SelfRegistered is made, as both its constructor and
// destructor go through it.
RecordRegistry<SelfRegistered>* gSelfRegistry = nullptr;
class SelfRegistered : public ScenarioRecord {
 public:
  static inline int destroyed = 0;
  SelfRegistered() { gSelfRegistry->AppendSelf(this); }
  // Clear runs this destructor, which calls back into the registry, so Clear has to cope with
  // Remove while it is emptying the list.
  ~SelfRegistered() override {
    ++destroyed;
    gSelfRegistry->Remove(this);
  }
};

TEST(RecordRegistrySelf, ClearDestroysSelfRegisteringRecordsOnce) {
  RecordRegistry<SelfRegistered> races;
  gSelfRegistry = &races;
  // The bare pointers are not lost: each constructor puts its object in the registry, and Clear
  // later deletes it.
  for (int i = 0; i < 3; ++i) new SelfRegistered();
  EXPECT_EQ(races.Count(), 3u);
  delete races.At(1);  // unregisters itself
  EXPECT_EQ(races.Count(), 2u);
  races.Clear();
  // One was destroyed by the delete above and two by Clear; a repeated destruction would push the
  // total past 3.
  EXPECT_EQ(SelfRegistered::destroyed, 3);
  EXPECT_TRUE(races.Empty());
  // Comes after Clear, because a record destroyed later would call Remove through a null pointer.
  gSelfRegistry = nullptr;
}

}  // namespace
