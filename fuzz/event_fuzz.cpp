// Reads the input as an event, copies it and runs the copy. The input is also
// the scenario's "Events/Defs/F.zet", so an action that calls "F" runs it
// again until the nesting cap stops it. Calls are budgeted per input: two
// calls of "F" in one event double the work at every level, and the engine's
// own action budget for a run allows far more than one input should cost.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/movable_block.h"
#include "core/rules/character.h"
#include "core/rules/spell_queue.h"
#include "core/script/action_handlers.h"
#include "core/script/action_table.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "fuzz/fuzz_archive.h"
#include "fuzz/fuzz_host.h"

namespace {

constexpr int32_t kCallBudget = 4000;
int32_t gCallsLeft = 0;

// Every call reads "F" again, so the actions read are budgeted as well.
constexpr int32_t kLoadBudget = 40000;
void BudgetedCall(const EventAction& action) {
  if (gCallsLeft <= 0 || GetActionsLoadedThisRun() >= kLoadBudget) return;
  --gCallsLeft;
  DoCallAction(action);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 16)) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Dialogs the actions open find no layouts here; their alert is answered,
  // and a web address opens nowhere.
  fuzzhost::ForgetAsked();
  ScopedActionHandler call(GetActionTypeIndex("Ca"), BudgetedCall);
  gCallsLeft = kCallBudget;
  SetScenarioArchive(std::make_unique<DataArchive>(fuzzarchive::MemoryStream(fuzzarchive::ArchiveOf({{"events/defs", "f.zet", std::string(bytes)}}))));
  // The player's actions act on a player in a game in progress.
  CreatePlayer();
  SetGameInProgress(true);
  {
    auto stream = fuzzarchive::MemoryStream(std::string(bytes));
    const Event event(*stream);
    const Event copy(event);
    RunEventCopy(&copy);
  }
  RemoveScenarioArchive();
  SetGameInProgress(false);
  DeletePlayer();
  ClearQueuedSpells();
  DrainRetired();
  ClearGlobalVariables();
  gEventAbortRequested = 0;
  gDialogChoiceLabel.clear();
  return 0;
}
