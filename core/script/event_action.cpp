#include "core/script/event_action.h"

#include <algorithm>
#include <cstdint>

#include "core/data/data_stream.h"
#include "core/script/action_table.h"
#include "core/script/event.h"

namespace {

int32_t gActionNesting = 0;
int32_t gRunNesting = 0;
// The frame of the outermost action running: stack use is measured from it.
uintptr_t gStackBase = 0;
int32_t gActionsThisRun = 0;
int32_t gActionsLoadedThisRun = 0;
int64_t gTextLoadedThisRun = 0;
// Where the game waits for the player: the actions and runs active then.
int32_t gWaitActions = 0;
int32_t gWaitRuns = 0;

// The handler depth that is in tail position, or none.
constexpr int32_t kNoTail = -1;
int32_t gTailDepth = kNoTail;
bool gTailCallPending = false;
std::string gTailCallName;

const std::string kNoParameter;

// The frame pointer rather than a local's address: a sanitizer may keep
// locals away from the stack.
#define KQ_FRAME_ADDRESS() reinterpret_cast<uintptr_t>(__builtin_frame_address(0))

size_t StackUsedFrom(uintptr_t here) {
  return static_cast<size_t>(here < gStackBase ? gStackBase - here : here - gStackBase);
}

int64_t TextOf(const std::vector<EventAction>& actions) {
  int64_t bytes = 0;
  for (const EventAction& action : actions) {
    bytes += static_cast<int64_t>(action.GetLabel().size() + action.GetTypeName().size());
    for (uint32_t i = 0; i < action.GetParameterCount(); ++i) bytes += static_cast<int64_t>(action.GetParameter(i).size());
  }
  return bytes;
}

}  // namespace

EventAction::EventAction() = default;

EventAction::EventAction(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

EventAction::EventAction(const EventAction& other) : ScenarioRecord(other) { CopyFrom(other); }

EventAction::~EventAction() = default;

int32_t EventAction::Read(DataStream& stream) {
  stream.ReadString(label_);
  stream.ReadString(typeName_);
  // Old editors wrote the condition type misspelt; both select the same row.
  if (typeName_ == "Conditionnal") typeName_ = "Conditional";
  // A type no row matches holds no parameters, so parameters stored after
  // such a type are read as the next action: the format cannot tell.
  parameters_.assign(GetActionParameterCount(GetActionTypeIndex(typeName_)), std::string());
  for (std::string& parameter : parameters_) stream.ReadLongString(parameter);
  SetLoaded(true);
  return 0;
}

int32_t EventAction::CopyFrom(const EventAction& other) {
  if (&other == this) return 0;
  label_ = other.label_;
  typeName_ = other.typeName_;
  parameters_ = other.parameters_;
  SetLoaded(other.IsLoaded());
  return 0;
}

void EventAction::Execute() const {
  // An action run on its own, outside any event or where the game waits for
  // the player, is an outermost run.
  if (StartsOutermostRun()) StartActionBudget();
  const uintptr_t here = KQ_FRAME_ADDRESS();
  if (gActionNesting == 0) gStackBase = here;
  if (gActionNesting >= kMaxActionNesting || StackUsedFrom(here) > kMaxActionStackBytes) return;
  if (gActionsThisRun >= kMaxActionsPerRun) return;
  const ActionRow* row = GetActionRow(GetActionTypeIndex(typeName_));
  if (row == nullptr || row->handler == nullptr) return;
  ++gActionsThisRun;
  ++gActionNesting;
  row->handler(*this);
  --gActionNesting;
}

const std::string& EventAction::GetParameter(uint32_t index) const {
  return index < parameters_.size() ? parameters_[index] : kNoParameter;
}

void EventAction::SetParameter(uint32_t index, std::string_view text) {
  if (index < parameters_.size()) parameters_[index] = std::string(text);
}

int32_t GetActionNestingDepth() { return gActionNesting; }

size_t GetActionStackUsed() { return gActionNesting == 0 ? 0 : StackUsedFrom(KQ_FRAME_ADDRESS()); }

void StartActionBudget() {
  gActionsThisRun = 0;
  gActionsLoadedThisRun = 0;
  gTextLoadedThisRun = 0;
}

bool StartsOutermostRun() { return gActionNesting == gWaitActions && gRunNesting == gWaitRuns; }

int32_t EnterEventRun() {
  ++gRunNesting;
  const int32_t saved = gTailDepth;
  gTailDepth = kNoTail;
  return saved;
}

void LeaveEventRun(int32_t saved) {
  --gRunNesting;
  gTailDepth = saved;
}

int32_t GetActionsExecutedThisRun() { return gActionsThisRun; }

int32_t GetActionsLoadedThisRun() { return gActionsLoadedThisRun; }

int64_t GetActionTextLoadedThisRun() { return gTextLoadedThisRun; }

bool MayLoadEvent() {
  if (StartsOutermostRun()) return true;
  return gActionsLoadedThisRun < kMaxActionsLoadedPerRun && gTextLoadedThisRun < kMaxActionTextLoadedPerRun;
}

void CountEventLoaded(const std::vector<EventAction>& main, const std::vector<EventAction>& branch) {
  // What starts an outermost run is its own; the run's budget starts after it.
  if (StartsOutermostRun()) return;
  const int64_t actions = int64_t{gActionsLoadedThisRun} + static_cast<int64_t>(main.size() + branch.size());
  gActionsLoadedThisRun = static_cast<int32_t>(std::min<int64_t>(actions, kMaxActionsLoadedPerRun));
  gTextLoadedThisRun = std::min(gTextLoadedThisRun + TextOf(main) + TextOf(branch), kMaxActionTextLoadedPerRun);
}

PlayerWait::PlayerWait() : savedActions_(gWaitActions), savedRuns_(gWaitRuns) {
  gWaitActions = gActionNesting;
  gWaitRuns = gRunNesting;
}

PlayerWait::~PlayerWait() {
  gWaitActions = savedActions_;
  gWaitRuns = savedRuns_;
  StartActionBudget();
}

void MarkLastMainAction(bool last) { gTailDepth = last ? gActionNesting + 1 : kNoTail; }

void ExecuteAsLastStep(const EventAction& action) {
  // The action's handler runs one level deeper; it inherits the tail
  // position of the handler that runs it.
  gTailDepth = gTailDepth == gActionNesting ? gActionNesting + 1 : kNoTail;
  action.Execute();
}

bool DeferTailCall(std::string_view name) {
  if (gTailDepth != gActionNesting || gActionNesting == 0) return false;
  gTailCallPending = true;
  gTailCallName = std::string(name);
  return true;
}

bool TakeTailCall(std::string& name) {
  if (!gTailCallPending) return false;
  gTailCallPending = false;
  name = std::move(gTailCallName);
  gTailCallName.clear();
  return true;
}
