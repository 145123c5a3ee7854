#pragma once
// The seven registries of scenario records, one per kind, filled at start-up
// by the record loader and by each plugin, searched by name ignoring ASCII
// case. Every kind but locations puts a newly loaded record first, so a
// plugin's record hides the scenario's one of the same name; locations are
// appended, so the scenario's location of a name is the one found.
#include <string_view>

#include "core/records/record_registry.h"

class CharacterClass;
class DataStream;
class Item;
class Location;
class NpcDefinition;
class Race;
class SkillTable;
class Spell;

extern RecordRegistry<Spell> gSpellList;
extern RecordRegistry<Race> gRaceList;
extern RecordRegistry<CharacterClass> gClassList;
extern RecordRegistry<SkillTable> gSkillTableList;
extern RecordRegistry<Item> gItemList;
extern RecordRegistry<Location> gLocationList;
extern RecordRegistry<NpcDefinition> gNpcDefinitionList;

Spell* FindSpellByName(std::string_view name);
void AddSpellFromStream(DataStream& stream);
void ClearSpells();

Race* FindRaceByName(std::string_view name);
void AddRaceFromStream(DataStream& stream);
void ClearRaces();
bool AnyRaceFromPlugin();
bool AnyRaceNotFromPlugin();

CharacterClass* FindClassByName(std::string_view name);
void AddClassFromStream(DataStream& stream);
void ClearClasses();
bool AnyClassFromPlugin();
bool AnyClassNotFromPlugin();

void AddSkillTableFromStream(DataStream& stream);
void ClearSkillTables();

Item* FindItemByName(std::string_view name);
bool ItemExists(std::string_view name);
void AddItemFromStream(DataStream& stream);
void ClearItems();

Location* FindLocationByName(std::string_view name);
bool LocationExists(std::string_view name);
// Builds a location of the record's kind and appends it; a record of an
// unknown kind adds nothing.
void AddLocationFromStream(DataStream& stream);
void ClearLocations();
// The walk over every location, in registry order.
RecordRegistry<Location>::const_iterator GetLocationListBegin();
RecordRegistry<Location>::const_iterator GetLocationListEnd();

NpcDefinition* FindNpcDefinitionByName(std::string_view name);
void AddNpcDefinitionFromStream(DataStream& stream);
void ClearNpcDefinitions();

// Empties all seven in the order start-up and shutdown use: spells, races,
// classes, skill tables, NPC definitions, locations, items.
void ClearAllRecordLists();
