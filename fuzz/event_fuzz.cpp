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
#include "host/host_web.h"

namespace {

constexpr int32_t kCallBudget = 4000;
int32_t gCallsLeft = 0;

void BudgetedCall(const EventAction& action) {
  if (gCallsLeft <= 0) return;
  --gCallsLeft;
  DoCallAction(action);
}

host::Status OpenNothing(const std::vector<std::string>&) { return host::Status::kOk; }

void AppendU16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}
void AppendU32(std::string& out, uint32_t v) {
  AppendU16(out, v >> 16);
  AppendU16(out, v & 0xFFFF);
}

// An archive of one folder "events/defs" holding the member "f.zet".
std::string ArchiveOf(std::string_view member) {
  std::string out;
  AppendU16(out, 2);
  for (std::string_view name : {std::string_view("events/defs"), std::string_view("f.zet")}) {
    out.push_back(static_cast<char>(name.size()));
    for (size_t j = 0; j < name.size(); ++j) {
      out.push_back(static_cast<char>(static_cast<uint8_t>(name[j]) - static_cast<uint8_t>(j + 1)));
    }
  }
  while (out.size() % 4 != 0) out.push_back('\0');
  AppendU16(out, 1);   // one folder
  AppendU16(out, 0);   // named "events/defs"
  AppendU16(out, 1);   // one member
  AppendU16(out, 1);   // named "f.zet"
  const size_t offsetAt = out.size();
  AppendU32(out, 0);
  AppendU32(out, static_cast<uint32_t>(member.size()));
  while (out.size() % 4 != 0) out.push_back('\0');
  const uint32_t offset = static_cast<uint32_t>(out.size() / 4);
  for (int shift = 24, i = 0; i < 4; ++i, shift -= 8) out[offsetAt + size_t(i)] = static_cast<char>(offset >> shift);
  out.append(member);
  return out;
}

std::unique_ptr<DataStream> MemoryStream(std::string_view bytes) {
  auto stream = std::make_unique<DataStream>();
  MovableBlock block(bytes.size());
  if (!bytes.empty()) std::memcpy(block.Lock(), bytes.data(), bytes.size());
  block.Unlock();
  stream->AttachBlock(block, BlockOwnership::kTake);
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 16)) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  host::SetWebLauncher(OpenNothing);
  ScopedActionHandler call(GetActionTypeIndex("Ca"), BudgetedCall);
  gCallsLeft = kCallBudget;
  SetScenarioArchive(std::make_unique<DataArchive>(MemoryStream(ArchiveOf(bytes))));
  // The player's actions act on a player in a game in progress.
  CreatePlayer();
  SetGameInProgress(true);
  {
    auto stream = MemoryStream(bytes);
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
  host::SetWebLauncher(nullptr);
  return 0;
}
