/*
 * Empties the registries one kind at a time.
 */
#include "core/records/record_lists.h"

void ClearAllRecordLists() {
  ClearSpells();
  ClearRaces();
  ClearClasses();
  ClearSkillTables();
  ClearNpcDefinitions();
  ClearLocations();
  ClearItems();
}
