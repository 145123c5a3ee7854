/*
 * Loads records by walking a fixed table that pairs a folder getter with the reader for the files
 * in it. One kind is finished before the next begins, so a reader can count on the kinds in
 * earlier rows. The progress dialog is created only for a shown load; a hidden one skips the
 * dialog and the final clearing of the scene.
 */
#include "core/app/scenario_files.h"

#include <iterator>
#include <memory>
#include <string>

#include "core/app/main_loop.h"
#include "core/app/menus.h"
#include "core/app/stopwatch.h"
#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/records/record_lists.h"
#include "presentation/dialogs/progress_dialog.h"

namespace {

struct RecordKind {
  // Called when its kind is loaded, not when the table is built.
  std::string (*folder)();
  void (*reader)(DataStream&);
  const char* stage;
};

// Row order is load order, and the row count is also the number of progress steps.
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
  Stopwatch loading;
  std::unique_ptr<ProgressDialog> bar;
  if (progress == LoadProgress::kShown) {
    bar = std::make_unique<ProgressDialog>();
    // The dialog stays owned by bar, so this pointer is good only until the reset below.
    SetProgressDialog(bar.get());
    bar->BeginPhase("Loading game data", static_cast<int32_t>(std::size(kRecordKinds)));
  }
  for (const RecordKind& kind : kRecordKinds) {
    ForEachDataFile(kind.folder(), kind.reader);
    if (bar != nullptr) StepProgress();
    loading.Mark(kind.stage);
  }
  UpdateMenus(false);
  if (bar != nullptr) {
    // The bar's pixels stay in the back buffer until everything is redrawn.
    bar.reset();
    ClearMainScene();
  }
}
