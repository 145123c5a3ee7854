#include "core/app/scenario_files.h"

#include <string>

#include "core/app/menus.h"
#include "core/app/stopwatch.h"
#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/records/record_lists.h"

namespace {

struct RecordKind {
  std::string (*folder)();
  void (*reader)(DataStream&);
  const char* stage;
};

constexpr RecordKind kRecordKinds[] = {
    {GetSpellsFolder, AddSpellFromStream, "ReadSpells"},
    {GetRacesFolder, AddRaceFromStream, "ReadRaces"},
    {GetClassesFolder, AddClassFromStream, "ReadClasses"},
    {GetSkillTablesFolder, AddSkillTableFromStream, "ReadSkillTables"},
    {GetItemsFolder, AddItemFromStream, "ReadItems"},
    {GetLocationDefsFolder, AddLocationFromStream, "ReadLocations"},
    {GetNpcsFolder, AddNpcDefinitionFromStream, "ReadNPCs"},
};

}  // namespace

void ReadScenarioFiles(LoadProgress progress) {
  (void)progress;
  Stopwatch loading;
  for (const RecordKind& kind : kRecordKinds) {
    ForEachDataFile(kind.folder(), kind.reader);
    loading.Mark(kind.stage);
  }
  UpdateMenus(false);
}
