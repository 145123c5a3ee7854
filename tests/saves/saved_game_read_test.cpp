// Saved games written byte by byte from their layouts, read field by field;
// the reader's tolerated variations; and damaged files, which change nothing.
#include <gtest/gtest.h>

#include <optional>

#include "core/app/settings.h"
#include "core/data/data_stream.h"
#include "core/locations/location.h"
#include "core/records/item.h"
#include "core/records/race.h"
#include "core/records/character_class.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/saves/player_picture.h"
#include "core/saves/saved_game.h"
#include "core/saves/saved_game_format.h"
#include "core/data/scenario_paths.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "host/host_message_box.h"
#include "tests/saves/saves_test_support.h"
#include "presentation/graphics/picture_pool.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/small_map.h"
#include "world/explored_area.h"
#include "world/map.h"
#include "world/image_slot.h"
#include "world/map_file.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

// The distinct value each of the 22 statistics gets in the fixtures.
int32_t StatValue(int32_t index) { return index == 0 ? 7 : 100 + index; }

// The defaults describe a version-12 image that loads. A test changes just the fields it is about,
// so a different result comes from that change alone.
struct V12Options {
  std::string identity = kTestScenarioId;
  int32_t party = 1;
  std::string picture = "hero";
  // The stored count is two above the number of 16-bit values written after it: 24 goes with the
  // 22 statistics. At 26 the writer's loop runs for 24 and 25 and adds two fillers of -1.
  int32_t statCount = 24;
  // Counts the 32-bit values. The first three are experience, gold and roll key, and a count of 5
  // adds two fillers of -1.
  int32_t wideCount = 3;
  bool unknownChunk = false;
  std::vector<std::string> plugins;
  bool unknownItemChunk = false;
  // The stored size of the first sword's CHRG chunk, whose charge count takes two bytes. A larger
  // size is padded to match, while a smaller one still has both bytes behind it, so that size is
  // wrong on purpose.
  int32_t chargesSize = 2;
  int32_t journalSizeOverride = 0;  // the stored journal size, when not 0
  int32_t unknownSizeOverride = 0;  // the unknown chunk's stored size, when not 0
  int32_t itemChunkSize = 0;        // the unknown item chunk's size (2 when 0)
  // One more than the number of slot names written, since slots start at 1: 10 stands for nine
  // names, 12 for eleven.
  int32_t slotCount = 10;
  std::string place = "Town";
  bool shopOnTop = false;  // a shop's nameless entry above the place
  bool trailerChunk = false;
};

// A mixed chunk: tag, the body's size mixed with the key, the body.
void Chunk(SaveBytes& out, const std::string& tag, const std::string& body, int32_t index, int16_t key,
           int32_t sizeOverride = 0) {
  // Zero means no override, so a stored size of 0 can't be forced this way. An override changes
  // the size field only. The body is still written whole, which is how a size and its content are
  // made to disagree.
  const int32_t size = sizeOverride != 0 ? sizeOverride : static_cast<int32_t>(body.size());
  out.Raw(tag).I16(Mix16(size, index, key)).Raw(body);
}

// Builds the image without the leading version number, so the same bytes can follow a plain 12 or
// be packed for version 13. The order of the writes is the layout itself: moving one shifts
// whatever the reader takes after it.
std::string V12Image(const V12Options& o = {}) {
  SaveBytes b;
  b.Text(o.identity).I16(o.party);
  const int32_t k = 123;
  // The key comes from the number k and the identity, and both stand unmixed in the image ahead of
  // the first mixed value. Changing the identity therefore changes every value mixed with this
  // key.
  const int16_t key = SaveMixingKey(k, o.identity);
  b.Text("Mira").Text(o.picture).I16(k).I16(o.statCount);
  for (int32_t i = 0; i < 22; ++i) b.I16(Mix16(StatValue(i), i, key));
  for (int32_t i = 24; i < o.statCount; ++i) b.I16(-1);
  b.I16(o.wideCount);
  // The negative gold checks that the sign survives mixing and unmixing.
  b.I32(Mix32(123456, kMixExperience, key)).I32(Mix32(-654321, kMixGold, key)).I32(Mix32(321, kMixRollKey, key));
  for (int32_t i = 3; i < o.wideCount; ++i) b.I32(-1);
  b.I16(o.unknownChunk ? 3 : 2);
  SaveBytes journal;
  // Two notes, the second empty. The loading tests expect only "first note" in the player's list.
  journal.I16(2).LongText("first note").LongText("");
  Chunk(b, "JOUR", journal.Get(), kMixImageChunkSize, key, o.journalSizeOverride);
  // The unknown chunk sits between the two known ones, so a reader that skips it by a wrong length
  // loses its place before PLUG and the fields behind it.
  if (o.unknownChunk) Chunk(b, "XTRA", "abc", kMixImageChunkSize, key, o.unknownSizeOverride);
  SaveBytes plugins;
  plugins.I16(static_cast<int32_t>(o.plugins.size()));
  for (const std::string& name : o.plugins) plugins.LongText(name);
  Chunk(b, "PLUG", plugins.Get(), kMixImageChunkSize, key);
  b.Text("Knight").Text("Elf").I16(o.slotCount);
  // Only slots 1 and 3 are worn; the other slots get empty names. The slots hold names, not item
  // positions, so the two swords below can't be told apart by them.
  for (int32_t slot = 1; slot < o.slotCount; ++slot) b.Text(slot == 1 ? "Sword" : slot == 3 ? "Helm" : "");
  b.I16(4);
  // An item is its name, a chunk count and its chunks. These chunk sizes are stored plainly,
  // unlike the mixed sizes of the image's own chunks. The two swords carry 4 and 5 charges so that
  // a test can tell which one is worn.
  b.Text("Sword").I16(1).Raw("CHRG").I16(o.chargesSize).I16(4);
  if (o.chargesSize > 2) b.Raw(std::string(static_cast<size_t>(o.chargesSize - 2), 'p'));
  b.Text("Sword").I16(1).Raw("CHRG").I16(2).I16(5);
  b.Text("Helm").I16(0);
  b.Text("Potion").I16(o.unknownItemChunk ? 2 : 1);
  // The unknown chunk comes before the potion's CHRG, so its 3 charges are found only if exactly
  // two bytes are skipped. A size override leaves the body "xy" as it is.
  if (o.unknownItemChunk) b.Raw("ODDS").I16(o.itemChunkSize != 0 ? o.itemChunkSize : 2).Raw("xy");
  b.Raw("CHRG").I16(2).I16(3);
  // Two names are stored but the field test expects one known spell, Fire: "Nothing" is to be
  // dropped without the load failing.
  b.I16(2).Text("Fire").Text("Nothing");
  // Three effects as a name and the turns left. Only Frost with 4 turns is expected back; Fire
  // with 0 turns and Ghost with 5 are to be left out.
  b.I16(3).Text("Frost").I16(4).Text("Fire").I16(0).Text("Ghost").I16(5);
  b.I16(2).Text("Quest").Text("new").Text("Nobody").Text("x");
  // The stack is written from the bottom up, the place first and the shop's entry above it. The
  // shop's entry has both its names empty.
  b.I16(o.shopOnTop ? 2 : 1).I16(0).I16(0).I16(0).I16(0).Text(o.place).Text("");
  if (o.shopOnTop) b.I16(3).I16(0).I16(0).I16(0).Text("").Text("");
  // One explored area in the newer form: name, two bytes of data, the sizes 8 and 2, the marker 1,
  // then one taken id, 42.
  b.I16(1).DownText("Cave").I32(2).Raw("\x0F\xF0").I16(8).I16(2).I16(1).I16(1).I16(42);
  if (o.trailerChunk) {
    const int16_t trailerKey = 77;
    // The trailer brings its own key, stored plainly before its chunk, and doesn't use the one
    // made from the identity. Without a trailer chunk, the count and the key are both 0.
    b.I16(1).I16(trailerKey);
    Chunk(b, "TRLR", "zzz", kMixTrailerChunkSize, trailerKey);
  } else {
    b.I16(0).I16(0);
  }
  return b.Get();
}

std::string V12File(const V12Options& o = {}) { return SaveBytes().I16(12).Get() + V12Image(o); }

// Explored areas of a version-11 file: none.
std::string NoAreas() { return SaveBytes().I16(0).Get(); }

// Builds a version-11 file, which has no mixed values, chunks or slot count. Experience is stored
// twice, as 16 bits among the statistics and as 32 bits near the end, and the two parameters set
// them apart from each other.
std::string V11File(int32_t experience16 = -5, int64_t experience32 = 0, const std::string& identity = kTestScenarioId,
                    const std::string& areas = NoAreas()) {
  SaveBytes b;
  // Name and identity share one text here, joined by "::", where version 12 stores them as two.
  b.I16(11).Text("Old Tom::" + identity);
  // level, natural protection (current), dropped, chemical, cold, dexterity,
  // electrical, experience, fire, gold, karma, luck, magic, max damage, max
  // magic, max stamina, min damage, engage range, natural protection, perception,
  // special damage, speed, stamina, strength, dropped, vitality, wisdom
  const int32_t values[27] = {3,  1,  999, 11, 12, 13, experience16, -1, 15, 40, 16, 17, 18, 19,
                              20, 21, 22,  23, 24, 25, 26, 27,           28, 29, 999, 30, 31};
  // The loop supplies positions 6 and 7 itself, 14 for electrical protection and the 16-bit
  // experience, so the table's entries there are not written. The two values of 999 mark the
  // dropped fields and would stand out if one were read into a statistic.
  for (int32_t i = 0; i < 27; ++i) b.I16(i == 7 ? experience16 : i == 6 ? 14 : values[i]);
  b.Text("Knight").Text("Elf");
  b.I16(1).Text("Quest").Text("v11");
  for (int32_t slot = 1; slot < 10; ++slot) b.Text(slot == 1 ? "Sword" : "");
  // The second item is not expected in the inventory, which must end up with the sword alone.
  b.I16(2).Text("Sword").Text("Unknown thing");
  b.I16(1).I16(0).I16(0).I16(0).I16(0).Text("Town").Text("");
  b.Text("");
  b.Raw(areas);
  // The last eight bytes are the 32-bit experience and gold. This 777 is the gold expected after
  // loading, not the 16-bit 40 among the statistics.
  b.I32(experience32).I32(777);
  return b.Get();
}

class SavedGameReadTest : public SavesTest {
 protected:
  // Goes through a real file, not a memory stream, because a load also records the path it came
  // from. The stream starts at the first byte, so the reader picks the layout from the version
  // number itself.
  LoadResult Open(const std::string& bytes) {
    WriteFile("game.qeb", bytes);
    DataStream stream(PathOf("game.qeb"));
    return OpenSavedGame(stream);
  }
};

TEST_F(SavedGameReadTest, Version12And13LoadEveryField) {
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "13" : "12");
    StartRunningGame();
    // Emptied after the start so that the exact comparison of the hook log below covers the load
    // alone.
    FindGlobalVariable("Log")->value.clear();
    const std::string file = compressed ? Version13File(V12Image(), "trailing bytes") : V12File();
    ASSERT_EQ(Open(file), LoadResult::kLoaded);
    Character& p = *gPlayer;
    EXPECT_EQ(p.GetName(), "Mira");
    EXPECT_EQ(gPlayerPictureName, "hero");
    EXPECT_EQ(p.level, 7);
    // Listed in the order of the stored statistics from 1 on; statistic 0 is the level, checked
    // above. Entry i - 1 must hold 100 + i, so fire protection is 101 and natural protection, the
    // last, is 121. Two swapped fields would both fail.
    const int16_t* stats[] = {&p.baseFireProtection, &p.baseChemicalProtection, &p.baseColdProtection,
                              &p.baseElectricalProtection, &p.baseMinDamage, &p.baseMaxDamage,
                              &p.baseSpecialDamage, &p.stamina, &p.baseMaxStamina, &p.magic,
                              &p.baseMaxMagic, &p.baseStrength, &p.baseDexterity, &p.baseVitality,
                              &p.baseWisdom, &p.baseKarma, &p.baseLuck, &p.basePerception,
                              &p.baseSpeed, &p.baseEngageRange, &p.baseNaturalProtection};
    for (int32_t i = 1; i < 22; ++i) {
      // Stamina and magic are lowered to their maxima by the recompute.
      if (stats[i - 1] == &p.stamina || stats[i - 1] == &p.magic) continue;
      EXPECT_EQ(*stats[i - 1], StatValue(i)) << "statistic " << i;
    }
    EXPECT_EQ(p.experience, 123456);
    EXPECT_EQ(p.gold, -654321);
    EXPECT_EQ(p.rollKey, 321);
    EXPECT_EQ(p.entryList, std::vector<std::string>{"first note"});
    EXPECT_EQ(p.GetClass()->GetName(), "Knight");
    EXPECT_EQ(p.GetRace()->GetName(), "Elf");
    const auto& items = p.GetInventory();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->charges, 4);
    EXPECT_EQ(items[1]->charges, 5);
    EXPECT_EQ(items[3]->charges, 3);
    // Two swords, one worn: the first carried one is.
    EXPECT_EQ(p.GetWorn(1), items[0].get());
    EXPECT_EQ(p.GetWorn(3), items[2].get());
    ASSERT_EQ(p.knownSpells.size(), 1u);
    EXPECT_EQ(p.knownSpells[0]->GetName(), "Fire");
    ASSERT_EQ(p.GetSpellEffects().size(), 1u);
    EXPECT_EQ(p.GetSpellEffects()[0]->spell->GetName(), "Frost");
    EXPECT_EQ(p.GetSpellEffects()[0]->turnsLeft, 4);
    EXPECT_EQ(FindGlobalVariable("Quest")->value, "new");
    EXPECT_EQ(FindGlobalVariable("Nobody"), nullptr);
    ASSERT_NE(GetCurrentLocation(), nullptr);
    EXPECT_EQ(GetCurrentLocation()->GetName(), "Town");
    // The count is asserted before the area is looked up, because indexing with a missing name
    // would add an empty entry and the call would then go through a null pointer.
    ASSERT_EQ(gExploredAreas.count("Cave"), 1u);
    EXPECT_TRUE(gExploredAreas["Cave"]->IsItemTaken(42));
    // The loaded areas replace those of the game that was running and are not added to them.
    EXPECT_EQ(gExploredAreas.count("Old map"), 0u);
    EXPECT_EQ(gLastSavedGamePath, PathOf("game.qeb"));
    EXPECT_TRUE(IsGameInProgress());
    EXPECT_EQ(HookLog(), "OpenGameExit;");
    EXPECT_TRUE(host::AskedMessageBoxes().empty());
  }
}

// A game saved while a shop was open ends its stack, as the engine wrote it
// before, with the shop's own entry, which names no place: it opens at the
// place below, where the shop went back to.
TEST_F(SavedGameReadTest, AShopsNamelessEntryOnTopOpensAtThePlaceBelowIt) {
  StartRunningGame();
  V12Options inShop;
  inShop.shopOnTop = true;
  ASSERT_EQ(Open(Version13File(V12Image(inShop))), LoadResult::kLoaded);
  ASSERT_NE(GetCurrentLocation(), nullptr);
  EXPECT_EQ(GetCurrentLocation()->GetName(), "Town");
  // Both saved entries are used up: the shop's is discarded and Town becomes the current place, so
  // neither may stay on the stack.
  EXPECT_TRUE(gLocationStack.empty());
  EXPECT_TRUE(host::AskedMessageBoxes().empty());
}

TEST_F(SavedGameReadTest, TheLoadedPlayerTakesItsSpriteOnTheMapShown) {
  PicturePool* pool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(pool);
  SetMapLoadingFrame([] { return 0; });
  auto stream = MemoryStreamOf(SmallMapBytes(8, 6));
  // The map is built from this stream, so the stream gets a file name first, which bytes in memory
  // don't have by themselves.
  stream->PushPathPart("Field.zma");
  auto map = std::make_unique<Map>(*stream);
  ASSERT_EQ(map->Read(*stream), 0);
  StartRunningGame();
  // Needs the player that StartRunningGame made. The check on the old player's sprite below makes
  // sure there is a sprite to hand over before the load replaces its owner.
  map->AttachPlayer();
  const Character* old = gPlayer;
  ASSERT_NE(old->GetSprite(), nullptr);
  ASSERT_EQ(Open(V12File()), LoadResult::kLoaded);
  // The new player is the player before the map gives it a sprite.
  ASSERT_NE(gPlayer, old);
  ASSERT_NE(gPlayer->GetSprite(), nullptr);
  EXPECT_EQ(gPlayer->GetSprite()->GetImageSlot()->GetPath(), GetPicturePath("hero"));
  // The player and whatever was retired go before the map, and the map before the picture pool, so
  // that nothing is torn down after something it may still refer to.
  DeletePlayer();
  DrainRetired();
  map.reset();
  SetMapLoadingFrame(nullptr);
  DeletePicturePool(pool);
}

// At start-up, before the title's place is shown, nothing is current: a load
// made then still arrives at the saved place.
TEST_F(SavedGameReadTest, ALoadBeforeAnyPlaceIsShownEntersTheSavedPlace) {
  for (const bool oldest : {false, true}) {
    SCOPED_TRACE(oldest ? "11" : "12");
    // Each pass removes the player, the running state and the current place, so nothing from the
    // previous pass can make the load look right.
    DeletePlayer();
    SetGameInProgress(false);
    SetCurrentLocation(nullptr);
    ASSERT_EQ(Open(oldest ? V11File() : V12File()), LoadResult::kLoaded);
    ASSERT_NE(GetCurrentLocation(), nullptr);
    EXPECT_EQ(GetCurrentLocation()->GetName(), "Town");
    EXPECT_TRUE(GetCurrentLocation()->IsActive());
    EXPECT_TRUE(IsGameInProgress());
    // The next pass sets the current place to null without leaving it, so the place is left here
    // while it can still be reached.
    GetCurrentLocation()->Leave();
  }
}

TEST_F(SavedGameReadTest, ToleratedVariationsStillLoad) {
  struct Row {
    const char* what;
    V12Options options;
  };
  V12Options longer;
  longer.statCount = 26;
  longer.wideCount = 5;
  V12Options unknown;
  unknown.unknownChunk = true;
  unknown.unknownItemChunk = true;
  unknown.trailerChunk = true;
  unknown.chargesSize = 5;
  // These two identities are accepted in place of the scenario's own. The image is mixed with the
  // key made from them, so the roll key of 321 comes out right only if the reader derives its key
  // from the identity in the file.
  V12Options wildcard;
  wildcard.identity = "qebD";
  V12Options creator;
  creator.identity = "qebC";
  V12Options slots;
  slots.slotCount = 12;
  // The journal is read by its content: its size field may say anything.
  V12Options negativeJournal;
  negativeJournal.journalSizeOverride = -4;
  V12Options wrappedJournal;
  // Smaller than the journal's real content, whose first note alone takes ten bytes. A reader
  // trusting this size would stop inside that note.
  wrappedJournal.journalSizeOverride = 7;
  const Row rows[] = {{"counts 26 and 5", longer},
                      {"a journal size that reads negative", negativeJournal},
                      {"a journal size that wrapped", wrappedJournal},
                      {"unknown tags, long charges, a trailer chunk", unknown},
                      {"qebD", wildcard},
                      {"qebC", creator},
                      {"slot names past 9", slots}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StartRunningGame();
    ASSERT_EQ(Open(V12File(row.options)), LoadResult::kLoaded);
    // The checks run from the statistics at the front to the explored area near the end, so a
    // variation that is read with the wrong length shows up in a later field.
    EXPECT_EQ(gPlayer->rollKey, 321);
    EXPECT_EQ(gPlayer->GetInventory().size(), 4u);
    EXPECT_EQ(gPlayer->GetInventory()[3]->charges, 3);
    EXPECT_EQ(FindGlobalVariable("Quest")->value, "new");
    EXPECT_TRUE(gExploredAreas["Cave"]->IsItemTaken(42));
    EXPECT_EQ(gPlayer->entryList, std::vector<std::string>{"first note"});
  }
}

TEST_F(SavedGameReadTest, Version11LoadsItsOwnLayout) {
  // An area of the older form ends after its height; the newer form adds the
  // marker 1 and its taken ids. A 32-bit experience of 65536 to 131071 right
  // after an older last area begins with the same 1.
  const auto oldArea = [](const std::string& name) {
    return SaveBytes().DownText(name).I32(2).Raw("\x0F\xF0").I16(8).I16(2).Get();
  };
  const auto newArea = [](const std::string& name, int32_t id) {
    return SaveBytes().DownText(name).I32(2).Raw("\x0F\xF0").I16(8).I16(2).I16(1).I16(1).I16(id).Get();
  };
  const std::string oldCave = SaveBytes().I16(1).Get() + oldArea("Cave");
  const std::string newCave = SaveBytes().I16(1).Get() + newArea("Cave", 42);
  const std::string oldTwo = SaveBytes().I16(2).Get() + oldArea("Cave") + oldArea("Dell");
  const std::string mixed = SaveBytes().I16(2).Get() + newArea("Cave", 42) + oldArea("Dell");
  // The 32-bit experience counts unless it is 0, when the 16-bit one is used, and a negative
  // result becomes 0. So 9 with 70000 gives 70000, 9 with 0 gives 9, and -5 with 0 gives 0.
  struct Row {
    const char* what;
    int32_t experience16;
    int64_t experience32;
    int32_t expected;
    std::string areas;
    std::vector<std::string> names;
    bool caveTook42;
  };
  // 65536 is stored as the halves 1 and 0. After an older area that looks like the marker and a
  // count of no ids, which would leave only gold's four bytes where eight are needed. 65537 is the
  // halves 1 and 1 and looks like one id, taken from gold's first half. The rows with a newer area
  // hold the opposite case, where the 1 really is the marker.
  const Row rows[] = {
      {"a negative 16-bit experience", -5, 0, 0, NoAreas(), {}, false},
      {"the 16-bit experience", 9, 0, 9, NoAreas(), {}, false},
      {"the 32-bit experience", 9, 70000, 70000, NoAreas(), {}, false},
      {"an older area, then 65536", 9, 65536, 65536, oldCave, {"Cave"}, false},
      {"an older area, then 70000", 9, 70000, 70000, oldCave, {"Cave"}, false},
      {"an older area, then 131071", 9, 131071, 131071, oldCave, {"Cave"}, false},
      {"two older areas, then 65537", 9, 65537, 65537, oldTwo, {"Cave", "Dell"}, false},
      {"a newer area, then 70000", 9, 70000, 70000, newCave, {"Cave"}, true},
      {"a newer and an older area, then 65536", 9, 65536, 65536, mixed, {"Cave", "Dell"}, true},
      {"a newer area, then 5", 9, 5, 5, newCave, {"Cave"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StartRunningGame();
    FindGlobalVariable("Log")->value.clear();
    ASSERT_EQ(Open(V11File(row.experience16, row.experience32, kTestScenarioId, row.areas)), LoadResult::kLoaded);
    Character& p = *gPlayer;
    EXPECT_EQ(p.GetName(), "Old Tom");
    EXPECT_EQ(p.experience, row.expected);
    std::vector<std::string> names;
    for (const auto& [name, area] : gExploredAreas) names.push_back(name);
    EXPECT_EQ(names, row.names);
    // Guarded because at() throws for a missing name, and the rows without areas have no Cave.
    if (!row.names.empty()) {
      EXPECT_EQ(gExploredAreas.at("Cave")->IsItemTaken(42), row.caveTook42);
    }
    EXPECT_EQ(p.gold, 777);
    EXPECT_EQ(p.level, 3);
    EXPECT_EQ(p.baseChemicalProtection, 11);
    EXPECT_EQ(p.baseWisdom, 31);
    EXPECT_EQ(p.baseStrength, 29);
    EXPECT_EQ(p.GetClass()->GetName(), "Knight");
    ASSERT_EQ(p.GetInventory().size(), 1u);
    EXPECT_EQ(p.GetWorn(1), p.GetInventory()[0].get());
    EXPECT_EQ(FindGlobalVariable("Quest")->value, "v11");
    // An empty picture name is the default; the hook ran before the return.
    EXPECT_EQ(gPlayerPictureName, "hero");
    EXPECT_EQ(HookLog(), "OpenGameExit;");
    EXPECT_EQ(GetCurrentLocation()->GetName(), "Town");
  }
}

TEST_F(SavedGameReadTest, MissingPluginsAskAndNoKeepsTheRunningGame) {
  gActivePluginNames = {"Here"};
  struct Row {
    std::vector<std::string> plugins;
    host::MessageBoxAnswer answer;
    const char* question;
    LoadResult result;
  };
  // An active plugin such as "Here" is not listed, nor is an empty name. One missing name gives
  // the singular wording, two the plural.
  const Row rows[] = {
      {{"Here", "Gone"},
       host::MessageBoxAnswer::kYes,
       "Are you sure you want to continue to load this saved game, the following plugin is missing :\nGone\n",
       LoadResult::kLoaded},
      {{"Gone", "Lost", ""},
       host::MessageBoxAnswer::kNo,
       "Are you sure you want to continue to load this saved game, the following plugins are missing :\nGone\nLost\n",
       LoadResult::kDeclined},
  };
  for (const Row& row : rows) {
    StartRunningGame();
    // Taken after the game has started and before the load, so that declining can be compared with
    // the exact state the player had.
    const GameSnapshot before = TakeSnapshot();
    host::SetScriptedMessageBoxAnswers({row.answer});
    V12Options options;
    options.plugins = row.plugins;
    EXPECT_EQ(Open(V12File(options)), row.result);
    const auto& asked = host::AskedMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, row.question);
    EXPECT_EQ(asked[0].title, "Test Quest");
    if (row.result == LoadResult::kDeclined) {
      EXPECT_EQ(TakeSnapshot(), before);
    }
    host::ClearScriptedMessageBoxAnswers();
  }
}

// The file is checked whole before the player is asked anything: a damaged
// game that uses a missing plugin is refused without the plugin question.
TEST_F(SavedGameReadTest, ADamagedFileIsRefusedBeforeThePluginQuestion) {
  gActivePluginNames = {"Here"};
  std::vector<std::pair<std::string, std::string>> rows;
  V12Options options;
  options.plugins = {"Gone"};
  const std::string whole = V12File(options);
  // Starts at 2 to keep the version number whole, and stops before the full length, since the
  // uncut file would load. Each shorter length must be refused, even one that lacks only the last
  // byte.
  for (size_t n = 2; n < whole.size(); ++n) rows.emplace_back("cut at " + std::to_string(n), whole.substr(0, n));
  for (size_t n = 2; n < whole.size(); n += 7) {
    // The version number is left off before packing. As the cut is made before compression, the
    // packed data itself is in order and the shortage appears only in the inflated image.
    rows.emplace_back("version 13 of the image cut at " + std::to_string(n), Version13File(whole.substr(2, n)));
  }
  V12Options noPicture = options;
  noPicture.picture = "nobody";
  rows.emplace_back("missing picture", V12File(noPicture));
  V12Options nowhere = options;
  nowhere.place = "Nowhere";
  rows.emplace_back("unregistered place", V12File(nowhere));
  for (const auto& [what, file] : rows) {
    SCOPED_TRACE(what);
    StartRunningGame();
    const GameSnapshot before = TakeSnapshot();
    // If the plugin question were asked, it would take the Yes and the load would go on to the
    // damage message, giving two boxes. The count of one below catches that.
    host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kYes, host::MessageBoxAnswer::kOk});
    EXPECT_EQ(Open(file), LoadResult::kDamaged);
    EXPECT_EQ(TakeSnapshot(), before);
    const auto& asked = host::AskedMessageBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Impossible to load this saved game.");
    host::ClearScriptedMessageBoxAnswers();
  }
}

TEST_F(SavedGameReadTest, DamagedOrForeignFilesChangeNothing) {
  struct Row {
    std::string what;
    std::string file;
    LoadResult result;
  };
  std::vector<Row> rows;
  // Starts from the default options each time, so a row differs from a loadable file only in what
  // its function changes.
  const auto v12 = [](auto change) {
    V12Options o;
    change(o);
    return V12File(o);
  };
  rows.push_back({"foreign identity", v12([](V12Options& o) { o.identity = "other"; }), LoadResult::kIgnored});
  // The image is one that loads under version 12, so the version number alone makes the reader
  // turn it away. Such files are ignored without a message, unlike damaged ones.
  rows.push_back({"version 14", SaveBytes().I16(14).Get() + V12Image(), LoadResult::kIgnored});
  rows.push_back({"empty file", "", LoadResult::kDamaged});
  rows.push_back({"party 0", v12([](V12Options& o) { o.party = 0; }), LoadResult::kDamaged});
  rows.push_back({"party -3", v12([](V12Options& o) { o.party = -3; }), LoadResult::kDamaged});
  // Unlike the journal, an unknown chunk can be passed over only by its stored size, so a negative
  // one is damage and not a tolerated variation.
  rows.push_back({"negative size of an unknown chunk", v12([](V12Options& o) {
                    o.unknownChunk = true;
                    o.unknownSizeOverride = -4;
                  }),
                  LoadResult::kDamaged});
  rows.push_back({"CHRG below 2", v12([](V12Options& o) { o.chargesSize = 1; }), LoadResult::kDamaged});
  rows.push_back({"negative item chunk", v12([](V12Options& o) {
                    o.unknownItemChunk = true;
                    o.itemChunkSize = -2;
                  }),
                  LoadResult::kDamaged});
  rows.push_back({"picture ../x", v12([](V12Options& o) { o.picture = "../hero"; }), LoadResult::kDamaged});
  rows.push_back({"missing picture", v12([](V12Options& o) { o.picture = "nobody"; }), LoadResult::kDamaged});
  rows.push_back({"unregistered place", v12([](V12Options& o) { o.place = "Nowhere"; }), LoadResult::kDamaged});
  // With the shop's nameless entry set aside, the entry below has no name either, so there is
  // nowhere to arrive.
  rows.push_back({"no place below a shop", v12([](V12Options& o) {
                    o.place = "";
                    o.shopOnTop = true;
                  }),
                  LoadResult::kDamaged});
  const std::string image = V12Image();
  // The compressed length of 6 matches the six bytes that follow, so the frame is consistent and
  // the failure has to come from inflating.
  rows.push_back({"bad zlib", SaveBytes().I16(13).I32(200).I32(6).Raw("nozlib").Get(), LoadResult::kDamaged});
  const std::string packed = Deflate(image);
  // Stores the two lengths as given in front of good compressed data, so each row below fails on a
  // length and not on the data.
  const auto frame = [&](int64_t imageLength, int64_t compressedLength) {
    return SaveBytes().I16(13).I32(imageLength).I32(compressedLength).Raw(packed).Get();
  };
  const auto packedSize = static_cast<int64_t>(packed.size());
  const auto imageSize = static_cast<int64_t>(image.size());
  rows.push_back({"compressed past the file", frame(imageSize, packedSize + 1), LoadResult::kDamaged});
  rows.push_back({"compressed length 0", frame(imageSize, 0), LoadResult::kDamaged});
  rows.push_back({"compressed length negative", frame(imageSize, -1), LoadResult::kDamaged});
  rows.push_back({"image length 0", frame(0, packedSize), LoadResult::kDamaged});
  rows.push_back({"image length huge", frame(0x7FFFFFFF, packedSize), LoadResult::kDamaged});
  // The declared length is one byte short, so the data inflates past it. The reader must refuse
  // that and not keep a shortened image.
  rows.push_back({"inflates past its length", frame(imageSize - 1, packedSize), LoadResult::kDamaged});
  const std::string v12File = V12File();
  for (size_t n = 2; n < v12File.size(); ++n) {
    rows.push_back({"version 12 cut at " + std::to_string(n), v12File.substr(0, n), LoadResult::kDamaged});
  }
  const std::string v11File = V11File();
  // With no areas in this file, the last cuts fall within the 32-bit gold and experience, which
  // are required as well.
  for (size_t n = 2; n < v11File.size(); ++n) {
    rows.push_back({"version 11 cut at " + std::to_string(n), v11File.substr(0, n), LoadResult::kDamaged});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StartRunningGame();
    const GameSnapshot before = TakeSnapshot();
    host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kOk});
    EXPECT_EQ(Open(row.file), row.result);
    // Ignored and damaged files alike must leave the running game as it was. The results differ
    // only in the message: one box for damage, none for a file that is ignored.
    EXPECT_EQ(TakeSnapshot(), before);
    const auto& asked = host::AskedMessageBoxes();
    if (row.result == LoadResult::kDamaged) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].text, "Impossible to load this saved game.");
      EXPECT_EQ(asked[0].title, "Test Quest");
    } else {
      EXPECT_TRUE(asked.empty());
    }
    // An ignored file leaves its scripted answer unused, so it is cleared here and can't reach the
    // next row.
    host::ClearScriptedMessageBoxAnswers();
  }
}

}  // namespace
}  // namespace kqtest
