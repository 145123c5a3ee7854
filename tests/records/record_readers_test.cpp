// Each kind read from a file written byte by byte from its stored layout, a
// distinct value in every field (reserved ones too), then cut short.
#include <gtest/gtest.h>

#include "core/records/character_class.h"
#include "core/records/npc_definition.h"
#include "core/records/race.h"
#include "core/records/record_lists.h"
#include "core/records/skill_table.h"
#include "core/records/spell.h"
#include "core/script/event.h"
#include "core/script/level_event.h"
#include "tests/fixtures/scenario_builder.h"
#include "tests/records/records_test_support.h"

namespace {

using kqtest::RecordBytes;
using kqtest::RecordStream;

// Most tests here build a record straight from a stream, without the registry; spells are
// registered where a class, an NPC or a saved effect has to find them by name.
class RecordReadersTest : public kqtest::RecordsTest {};

// The values rise by one from field to field, so two fields read in the wrong order, or one
// skipped, show up as a wrong number and not as a lucky match.
std::string RaceBytes() {
  RecordBytes out;
  out.Text("Folk of the woods");
  for (int v = 101; v <= 115; ++v) out.U16(static_cast<uint16_t>(v));
  return out.bytes();
}

TEST_F(RecordReadersTest, RaceFieldByField) {
  auto stream = RecordStream(RaceBytes(), "players/races/Elf");
  Race race(*stream);
  EXPECT_TRUE(race.IsLoaded());
  EXPECT_EQ(race.GetName(), "Elf");
  EXPECT_EQ(race.GetDescription(), "Folk of the woods");
  const CreationValues& v = race.GetValues();
  // Listed in the order of the file, so that element i must be 101 + i: luck, the eighth, is 108
  // and reserved1 is 109.
  const int16_t got[15] = {v.stamina, v.magic, v.strength, v.dexterity, v.vitality,
                           v.wisdom, v.karma, v.luck, v.reserved1, v.reserved2,
                           v.naturalProtection, v.chemicalProtection, v.fireProtection, v.coldProtection,
                           v.electricalProtection};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(got[i], 101 + i) << "value " << i;
  EXPECT_EQ(stream->GetError(), 0);
  // No error and nothing left over: the reader took exactly the bytes that were written.
  EXPECT_TRUE(stream->AtEnd());
}

// A spell file of the registry for the class and NPC bindings.
std::string MinimalSpellBytes() {
  RecordBytes out;
  out.Text("");
  for (int i = 0; i < 10; ++i) out.U16(0);
  out.Text("");
  for (int i = 0; i < 4 + 18; ++i) out.U16(0);
  // The same tail as in SpellBytes, with a zero for the condition and a zero event count, so
  // neither is followed by any action bytes.
  out.U16(0).U16(0).Text("").U16(0).U16(0);
  return out.bytes();
}

// Classes, NPCs and saved effects look their spells up by name while they are read, so this has to
// be called before the record that refers to the spell.
void RegisterSpell(const std::string& name) {
  auto stream = RecordStream(MinimalSpellBytes(), "players/spells/" + name);
  AddSpellFromStream(*stream);
}

TEST_F(RecordReadersTest, ClassFieldByFieldWithSpellsBoundAtRead) {
  RegisterSpell("Fire");
  RegisterSpell("Ice");
  RecordBytes out;
  out.Text("Sword and shield");
  for (int v = 201; v <= 215; ++v) out.U16(static_cast<uint16_t>(v));
  // Whatever is not zero grants the permission, so 2 and -1 count as well as 1.
  for (int v : {1, 0, 2, 0, -1}) out.U16(static_cast<uint16_t>(v));  // weapons
  for (int v : {0, 3, 0}) out.U16(static_cast<uint16_t>(v));          // armour
  // The unknown name in the middle checks that a spell not found keeps its place as null, and does
  // not move "ice" from index 2 to index 1.
  out.U16(3).Text("FIRE").Text("Nothing").Text("ice");
  auto stream = RecordStream(out.bytes(), "players/classes/Knight");
  CharacterClass knight(*stream);
  EXPECT_TRUE(knight.IsLoaded());
  EXPECT_EQ(knight.GetDescription(), "Sword and shield");
  EXPECT_EQ(knight.GetValues().stamina, 201);
  EXPECT_EQ(knight.GetValues().reserved1, 209);
  EXPECT_EQ(knight.GetValues().reserved2, 210);
  EXPECT_EQ(knight.GetValues().electricalProtection, 215);
  const bool weapons[5] = {true, false, true, false, true};
  // Permissions are numbered from 1, the array from 0, hence the k - 1.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(knight.HasWeaponPermission(k), weapons[k - 1]) << "weapon " << k;
  EXPECT_FALSE(knight.HasArmourPermission(1));
  EXPECT_TRUE(knight.HasArmourPermission(2));
  EXPECT_FALSE(knight.HasArmourPermission(3));
  // Numbers outside 1 to 5 for weapons and 1 to 3 for armour are answered with false.
  EXPECT_FALSE(knight.HasWeaponPermission(0));
  EXPECT_FALSE(knight.HasWeaponPermission(6));
  EXPECT_FALSE(knight.HasArmourPermission(4));
  ASSERT_EQ(knight.GetSpells().size(), 3u);
  EXPECT_EQ(knight.GetSpells()[0], FindSpellByName("Fire"));
  EXPECT_EQ(knight.GetSpells()[1], nullptr);
  EXPECT_EQ(knight.GetSpells()[2], FindSpellByName("Ice"));
  EXPECT_TRUE(knight.IsMagicClass());
  EXPECT_TRUE(stream->AtEnd());
}

// A negative count is written as it is and followed by no events, since the loop below does not
// run for it.
std::string SpellBytes(int16_t eventCount) {
  RecordBytes out;
  out.Text("Burns the foe");
  for (int v = 301; v <= 310; ++v) out.U16(static_cast<uint16_t>(v));
  // The projectile speed is stored as text, not as a 16-bit value; the test expects the number 12.
  out.Text("12");
  for (int v = 311; v <= 314; ++v) out.U16(static_cast<uint16_t>(v));
  for (int v = 321; v <= 338; ++v) out.U16(static_cast<uint16_t>(v));
  out.U16(1).Raw(kqtest::EndActionBytes("when"));
  out.U16(static_cast<uint16_t>(eventCount));
  // Event i holds i "End" actions, so that each slot shows which one it got.
  for (int i = 1; i <= eventCount; ++i) {
    // The first value is the number of actions that follow, which is why it has to match the inner
    // loop.
    out.U16(static_cast<uint16_t>(i)).U16(0);
    for (int a = 0; a < i; ++a) out.Raw(kqtest::EndActionBytes(""));
    out.U16(0);
  }
  out.Text("Spells\\fire.png");
  // The two flags are read differently: the 7 is kept as it is, while the 2 is expected back as 1.
  out.U16(7).U16(2);
  return out.bytes();
}

// Four slots exist, but the file may claim more events. With a count of 6 the last two must still
// be read and dropped, or the picture name would be taken from the middle of the fifth event.
// Counts of 0 and -1 leave all four slots empty.
TEST_F(RecordReadersTest, SpellFieldByFieldKeepsFourEventsAndStaysInStep) {
  for (const int16_t count : {int16_t{6}, int16_t{4}, int16_t{2}, int16_t{0}, int16_t{-1}}) {
    SCOPED_TRACE(count);
    auto stream = RecordStream(SpellBytes(count), "players/spells/Firebolt.spl");
    Spell spell(*stream);
    EXPECT_TRUE(spell.IsLoaded());
    // The name comes from the path without its folders and without the ".spl".
    EXPECT_EQ(spell.GetName(), "Firebolt");
    EXPECT_EQ(spell.description, "Burns the foe");
    const int16_t head[10] = {spell.spellLevel, spell.magicCost, spell.duration, spell.purpose, spell.targetKind,
                              spell.reserved1, spell.amountMin, spell.amountMax, spell.damageKind, spell.effectKind};
    // The description is the first field of the file, so value i is field i + 2.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(head[i], 301 + i) << "field " << i + 2;
    EXPECT_EQ(spell.projectileSpeed, 12);
    EXPECT_EQ(spell.reserved2, 311);
    EXPECT_EQ(spell.reserved3, 312);
    EXPECT_EQ(spell.rangeMin, 313);
    EXPECT_EQ(spell.rangeMax, 314);
    // First, fourteenth and last of the eighteen bonuses, 321 to 338; together they catch a block
    // that starts or ends in the wrong place.
    EXPECT_EQ(spell.bonuses.minDamage, 321);
    EXPECT_EQ(spell.bonuses.perception, 334);
    EXPECT_EQ(spell.bonuses.electricalProtection, 338);
    ASSERT_NE(spell.GetCondition(), nullptr);
    EXPECT_EQ(spell.GetCondition()->GetLabel(), "when");
    for (int slot = 0; slot < 4; ++slot) {
      if (slot < count) {
        ASSERT_NE(spell.GetEvent(slot), nullptr);
        // Event i was written with i actions, so slot 0 must have one and slot 3 must have four.
        EXPECT_EQ(spell.GetEvent(slot)->GetMainCount(), slot + 1);
      } else {
        EXPECT_EQ(spell.GetEvent(slot), nullptr);
      }
    }
    EXPECT_EQ(spell.GetEvent(4), nullptr);
    EXPECT_EQ(spell.GetEvent(-1), nullptr);
    // The file has a backslash here; the reader turns it into a forward slash.
    EXPECT_EQ(spell.pictureName, "Spells/fire.png");
    EXPECT_EQ(spell.repeatsEachTurn, 7);
    EXPECT_EQ(spell.showEachTurn, 1);
    EXPECT_EQ(stream->GetError(), 0);
    EXPECT_TRUE(stream->AtEnd());
  }
}

TEST_F(RecordReadersTest, SpellEffectSaveEntryShiftsTheNameUpAndBack) {
  RegisterSpell("Fire");
  Spell* fire = FindSpellByName("fire");
  ASSERT_NE(fire, nullptr);
  // A new effect takes its number of turns from the spell's duration.
  fire->duration = 5;
  const SpellEffect made(fire);
  EXPECT_EQ(made.turnsLeft, 5);
  EXPECT_EQ(made.started, 0);
  EXPECT_EQ(made.skipNextUpdate, 0);

  DataStream out;
  MovableBlock block(16);
  out.AttachBlock(block, BlockOwnership::kTake);
  SpellEffect saved(fire);
  // A negative number shows that the value keeps its sign through writing and reading.
  saved.turnsLeft = -2;
  saved.Write(out);
  out.SetPosition(0);
  // The length byte is stored as it is. Each letter after it is raised by its position, counted
  // from 1, so the F becomes G and the i becomes k.
  EXPECT_EQ(out.ReadByte(), 4);
  EXPECT_EQ(out.ReadByte(), 'F' + 1);
  EXPECT_EQ(out.ReadByte(), 'i' + 2);
  EXPECT_EQ(out.ReadByte(), 'r' + 3);
  EXPECT_EQ(out.ReadByte(), 'e' + 4);
  out.SetPosition(0);
  const SpellEffect read(out);
  EXPECT_EQ(read.spell, fire);
  EXPECT_EQ(read.turnsLeft, -2);
  // The saved effect was made with both flags at 0. Reading sets them to 1 instead of bringing the
  // old values back.
  EXPECT_EQ(read.started, 1);
  EXPECT_EQ(read.skipNextUpdate, 1);

  // The same shifted form for a spell that is not registered: the pointer becomes null, but the
  // turns behind the name are still read.
  const std::string unknown = RecordBytes().Text("Gone", RecordBytes::Shift::kAdd).U16(3).bytes();
  auto stream = RecordStream(unknown, "save");
  const SpellEffect orphan(*stream);
  EXPECT_EQ(orphan.spell, nullptr);
  EXPECT_EQ(orphan.turnsLeft, 3);
}

TEST_F(RecordReadersTest, NpcDefinitionFieldByFieldInItsFileOrder) {
  RegisterSpell("Fire");
  RecordBytes out;
  out.Text("goblin");
  for (int v = 401; v <= 426; ++v) out.U16(static_cast<uint16_t>(v));
  // Spells are turned into pointers at reading, so "Unknown" becomes null. Items are kept as names
  // and need not exist.
  out.U16(2).Text("fire").Text("Unknown");
  out.U16(2).Text("Club").Text("Bread");
  for (int v = 431; v <= 436; ++v) out.U16(static_cast<uint16_t>(v));
  // Four event slots follow. ":::" announces an event stored in place, while "x" and the empty
  // text leave their slots null without putting the reader out of step.
  out.Text(":::").U16(1).U16(0).Raw(kqtest::EndActionBytes("a")).U16(0);
  out.Text("x");
  out.Text("");
  out.Text(":::").U16(2).U16(0).Raw(kqtest::EndActionBytes("b")).Raw(kqtest::EndActionBytes("c")).U16(1);
  auto stream = RecordStream(out.bytes(), "npcs/Goblin");
  NpcDefinition npc(*stream);
  EXPECT_TRUE(npc.IsLoaded());
  EXPECT_EQ(npc.pictureName, "goblin");
  EXPECT_EQ(npc.baseMaxStamina, 401);
  EXPECT_EQ(npc.baseMaxMagic, 402);
  EXPECT_EQ(npc.reserved1, 403);
  EXPECT_EQ(npc.reserved2, 404);
  EXPECT_EQ(npc.baseMinDamage, 405);
  EXPECT_EQ(npc.baseMaxDamage, 406);
  EXPECT_EQ(npc.unarmedDamageKind, 407);
  EXPECT_EQ(npc.baseStrength, 408);
  EXPECT_EQ(npc.baseWisdom, 411);
  EXPECT_EQ(npc.baseMorale, 412);
  EXPECT_EQ(npc.baseLuck, 413);
  EXPECT_EQ(npc.basePerception, 415);
  EXPECT_EQ(npc.reserved3, 416);
  // The order differs from that of races and classes: natural protection comes after the other
  // four here, not before them, so 417 is chemical and 421 natural.
  EXPECT_EQ(npc.baseChemicalProtection, 417);
  EXPECT_EQ(npc.baseFireProtection, 418);
  EXPECT_EQ(npc.baseColdProtection, 419);
  EXPECT_EQ(npc.baseElectricalProtection, 420);
  EXPECT_EQ(npc.baseNaturalProtection, 421);
  EXPECT_EQ(npc.baseEngageRange, 422);
  EXPECT_EQ(npc.baseCombatInterval, 423);
  EXPECT_EQ(npc.level, 424);
  EXPECT_EQ(npc.experience, 425);
  EXPECT_EQ(npc.gold, 426);
  // Zero lies outside the written run of 401 to 426, so none of those values landed in this field.
  EXPECT_EQ(npc.baseKarma, 0);
  ASSERT_EQ(npc.spells.size(), 2u);
  EXPECT_EQ(npc.spells[0], FindSpellByName("Fire"));
  EXPECT_EQ(npc.spells[1], nullptr);
  EXPECT_EQ(npc.itemNames, (std::vector<std::string>{"Club", "Bread"}));
  EXPECT_EQ(npc.combatStyle, 431);
  EXPECT_EQ(npc.actionInterval, 432);
  EXPECT_EQ(npc.wanderRadius, 433);
  EXPECT_EQ(npc.behaviour, 434);
  EXPECT_EQ(npc.goalX, 435);
  EXPECT_EQ(npc.goalY, 436);
  ASSERT_NE(npc.GetEvent(0), nullptr);
  EXPECT_EQ(npc.GetEvent(0)->GetMainCount(), 1);
  EXPECT_EQ(npc.GetEvent(1), nullptr);
  EXPECT_EQ(npc.GetEvent(2), nullptr);
  ASSERT_NE(npc.GetEvent(3), nullptr);
  EXPECT_EQ(npc.GetEvent(3)->GetMainCount(), 2);
  // Set by the last value of the stored event, which is 1 in this slot and 0 in the first.
  EXPECT_TRUE(npc.GetEvent(3)->RunsDuringEncounter());
  EXPECT_EQ(npc.side, -1);
  EXPECT_TRUE(stream->AtEnd());
  EXPECT_EQ(stream->GetError(), 0);
}

// The side is worked out from the stamina: above zero gives -1, zero and below give 0. The rows
// sit on both sides of that limit. The file stops after the stamina, so the result cannot depend
// on later fields.
TEST_F(RecordReadersTest, NpcSideFollowsStamina) {
  const struct {
    int16_t stamina;
    int16_t side;
  } rows[] = {{0, 0}, {1, -1}, {-5, 0}, {32767, -1}};
  for (const auto& row : rows) {
    RecordBytes out;
    out.Text("p").U16(static_cast<uint16_t>(row.stamina));
    auto stream = RecordStream(out.bytes(), "npcs/N");
    NpcDefinition npc(*stream);
    EXPECT_EQ(npc.side, row.side) << row.stamina;
    EXPECT_TRUE(npc.IsLoaded());
  }
}

TEST_F(RecordReadersTest, SkillTableFieldByField) {
  RecordBytes out;
  // The values start at 2 to the power of 31, which a signed 32-bit number cannot hold. Read as
  // signed, they would come out negative.
  for (uint32_t v = 0; v < 20; ++v) out.U32(0x80000000u + v * 1000);
  out.U32(15);
  out.U16(2).U16(0).Text("EveryLevel").U16(7).Text("Seventh");
  auto stream = RecordStream(out.bytes(), "players/skill tables/Knight");
  SkillTable table(*stream);
  EXPECT_TRUE(table.IsLoaded());
  EXPECT_EQ(table.GetName(), "Knight");
  for (int level = 1; level <= 20; ++level) {
    // Levels count from 1: level 1 is 2147483648 and level 20 is 19000 more, 2147502648.
    EXPECT_EQ(table.GetExperienceForLevel(level), 2147483648.0 + (level - 1) * 1000.0) << level;
  }
  // The growth is stored in tenths, so 15 stands for about 1.5. The expected value is written as
  // the same float product because the comparison is exact.
  EXPECT_EQ(table.GetGrowth(), 15.0f * 0.1f);
  ASSERT_EQ(table.GetLevelEvents().size(), 2u);
  EXPECT_EQ(table.GetLevelEvents()[0]->GetLevel(), 0);
  EXPECT_EQ(table.GetLevelEvents()[0]->GetEventName(), "EveryLevel");
  EXPECT_EQ(table.GetLevelEvents()[1]->GetLevel(), 7);
  EXPECT_EQ(table.GetLevelEvents()[1]->GetEventName(), "Seventh");
  EXPECT_TRUE(stream->AtEnd());
}

// Every prefix of each file still loads, its missing fields zero or empty,
// and so is registered.
TEST_F(RecordReadersTest, TruncatedFilesStillLoad) {
  // Six events, so that the cuts also fall inside events for which there is no slot.
  const std::string spell = SpellBytes(6);
  const std::string race = RaceBytes();
  for (size_t cut = 0; cut < spell.size(); cut += 7) {
    auto stream = RecordStream(spell.substr(0, cut), "players/spells/S");
    AddSpellFromStream(*stream);
  }
  for (size_t cut = 0; cut < race.size(); ++cut) {
    auto stream = RecordStream(race.substr(0, cut), "players/races/R");
    AddRaceFromStream(*stream);
  }
  // One record for each multiple of 7 below the size, which is the size divided by 7 and rounded
  // up: 15 bytes would give cuts at 0, 7 and 14, and (15 + 6) / 7 is 3. The whole file is not
  // among the races' cuts, so their count is the size itself.
  EXPECT_EQ(gSpellList.Count(), (spell.size() + 6) / 7);
  EXPECT_EQ(gRaceList.Count(), race.size());
  // One length byte, the 17 letters of the description and two 16-bit values. Stamina and magic
  // are therefore present and strength is the first field missing.
  auto cut = RecordStream(race.substr(0, 1 + 17 + 4), "players/races/Short");
  Race shortRace(*cut);
  EXPECT_EQ(shortRace.GetDescription(), "Folk of the woods");
  EXPECT_EQ(shortRace.GetValues().stamina, 101);
  EXPECT_EQ(shortRace.GetValues().magic, 102);
  EXPECT_EQ(shortRace.GetValues().strength, 0);
  EXPECT_EQ(shortRace.GetValues().electricalProtection, 0);
}

// A file cut just after a string: every string its counts still claim reads
// as empty, never as the one read last.
TEST_F(RecordReadersTest, ACutFileLeavesEveryLaterStringEmpty) {
  RegisterSpell("Fire");
  RecordBytes knight;
  knight.Text("d");
  for (int i = 0; i < 15 + 8; ++i) knight.U16(1);
  // The count promises three spells but one name follows. A reader that kept the last string would
  // bind Fire three times.
  knight.U16(3).Text("FIRE");
  auto classStream = RecordStream(knight.bytes(), "players/classes/Knight");
  const CharacterClass cut(*classStream);
  EXPECT_EQ(cut.GetSpells(), (std::vector<Spell*>{FindSpellByName("Fire"), nullptr, nullptr}));

  RecordBytes trader;
  trader.Text("p");
  for (int i = 0; i < 26; ++i) trader.U16(0);
  // No spells and three items, of which one is there. The names lost still take their places, so
  // the list keeps the length the count gave.
  trader.U16(0).U16(3).Text("sword");
  auto traderStream = RecordStream(trader.bytes(), "npcs/Trader");
  const NpcDefinition cutTrader(*traderStream);
  EXPECT_EQ(cutTrader.itemNames, (std::vector<std::string>{"sword", "", ""}));

  RecordBytes guard;
  guard.Text("p");
  // The 26 values, the two counts for spells and items, and the six values before the events.
  for (int i = 0; i < 26 + 2 + 6; ++i) guard.U16(0);
  // The file ends after the first slot. If ":::" were still in use for the next slot, that slot
  // would seem to hold an event as well.
  guard.Text(":::").U16(1).U16(0).Raw(kqtest::EndActionBytes("")).U16(0);
  auto guardStream = RecordStream(guard.bytes(), "npcs/Guard");
  const NpcDefinition cutGuard(*guardStream);
  EXPECT_NE(cutGuard.GetEvent(0), nullptr);
  for (int32_t slot = 1; slot < 4; ++slot) EXPECT_EQ(cutGuard.GetEvent(slot), nullptr) << "slot " << slot;
}

TEST_F(RecordReadersTest, CountsOfZeroAndBelowReadNothing) {
  for (const int16_t count : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    RecordBytes npc;
    npc.Text("p");
    for (int i = 0; i < 26; ++i) npc.U16(0);
    // Neither count is followed by any names, so the values 1 to 6 come next. The last of them
    // reaches goalY only if both lists consumed nothing.
    npc.U16(static_cast<uint16_t>(count)).U16(static_cast<uint16_t>(count));
    for (int v = 1; v <= 6; ++v) npc.U16(static_cast<uint16_t>(v));
    npc.Text("").Text("").Text("").Text("");
    auto stream = RecordStream(npc.bytes(), "npcs/N");
    NpcDefinition definition(*stream);
    EXPECT_TRUE(definition.spells.empty());
    EXPECT_TRUE(definition.itemNames.empty());
    EXPECT_EQ(definition.goalY, 6) << "in step after count " << count;
    EXPECT_TRUE(stream->AtEnd());

    RecordBytes table;
    // The 20 experience values and the growth.
    for (int i = 0; i < 21; ++i) table.U32(0);
    table.U16(static_cast<uint16_t>(count));
    auto tableStream = RecordStream(table.bytes(), "t");
    SkillTable skills(*tableStream);
    EXPECT_TRUE(skills.GetLevelEvents().empty());
  }
}

}  // namespace
