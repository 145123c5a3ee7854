/*
 * Reads the model of a non-player character from a stream and keeps the registry of these models.
 * Construction names the record and then calls Read, which consumes the fields strictly in stored
 * order. Spells become pointers during that read, while items stay names.
 */
#include "core/records/npc_definition.h"

#include "core/data/data_stream.h"
#include "core/records/record_lists.h"
#include "core/script/event.h"

namespace {

constexpr const char* kInlineEventMarker = ":::";

int16_t ReadI16(DataStream& stream) { return static_cast<int16_t>(stream.ReadInt16()); }

}  // namespace

NpcDefinition::NpcDefinition(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

NpcDefinition::~NpcDefinition() = default;

int32_t NpcDefinition::Read(DataStream& stream) {
  pictureName = ReadRecordString(stream);
  // The list follows the stored order, not the declaration order: natural protection comes after
  // electrical here. Moving an entry shifts the values read after it.
  for (int16_t* field :
       {&baseMaxStamina, &baseMaxMagic, &reserved1, &reserved2, &baseMinDamage, &baseMaxDamage, &unarmedDamageKind,
        &baseStrength, &baseDexterity, &baseVitality, &baseWisdom, &baseMorale, &baseLuck, &baseSpeed,
        &basePerception, &reserved3, &baseChemicalProtection, &baseFireProtection, &baseColdProtection,
        &baseElectricalProtection, &baseNaturalProtection, &baseEngageRange, &baseCombatInterval, &level,
        &experience, &gold}) {
    *field = ReadI16(stream);
  }
  spells.clear();
  const int32_t spellCount = ReadI16(stream);
  // The lookup happens once, here, so the spells must already be registered. A count of 0 or less
  // reads no names.
  for (int32_t i = 0; i < spellCount; ++i) spells.push_back(FindSpellByName(ReadRecordString(stream)));
  itemNames.clear();
  const int32_t itemCount = ReadI16(stream);
  for (int32_t i = 0; i < itemCount; ++i) itemNames.push_back(ReadRecordString(stream));
  for (int16_t* field : {&combatStyle, &actionInterval, &wanderRadius, &behaviour, &goalX, &goalY}) {
    *field = ReadI16(stream);
  }
  // Each slot consumes its marker string even when it stays empty. The reset comes first so that a
  // second Read drops the old event.
  for (auto& event : events_) {
    event.reset();
    if (ReadRecordString(stream) == kInlineEventMarker) event = std::make_unique<Event>(stream);
  }
  // Derived, not read: a stamina of 12 gives -1, a stamina of 0 gives 0.
  side = baseMaxStamina > 0 ? int16_t{-1} : int16_t{0};
  baseKarma = 0;
  SetLoaded(true);
  return 0;
}

const Event* NpcDefinition::GetEvent(int32_t slot) const {
  if (slot < 0 || slot >= kNpcEventSlots) return nullptr;
  return events_[static_cast<size_t>(slot)].get();
}

RecordRegistry<NpcDefinition> gNpcDefinitionList;

NpcDefinition* FindNpcDefinitionByName(std::string_view name) { return gNpcDefinitionList.FindByName(name); }
void AddNpcDefinitionFromStream(DataStream& stream) { gNpcDefinitionList.AddFromStream(stream); }
void ClearNpcDefinitions() { gNpcDefinitionList.Clear(); }
