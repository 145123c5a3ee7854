#include "core/script/event_action.h"

#include <algorithm>

#include "core/data/data_stream.h"
#include "core/script/action_table.h"
#include "core/script/event.h"

namespace {

int32_t gActionNesting = 0;
int32_t gActionsThisRun = 0;
int32_t gActionsLoadedThisRun = 0;

const std::string kNoParameter;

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
  // An action run on its own, outside any event, is an outermost run.
  if (gActionNesting == 0 && gEventRunning == 0) StartActionBudget();
  if (gActionNesting >= kMaxActionNesting || gActionsThisRun >= kMaxActionsPerRun) return;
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

void StartActionBudget() {
  gActionsThisRun = 0;
  gActionsLoadedThisRun = 0;
}

int32_t GetActionsExecutedThisRun() { return gActionsThisRun; }

int32_t GetActionsLoadedThisRun() { return gActionsLoadedThisRun; }

void CountActionsLoaded(size_t count) {
  const int64_t total = int64_t{gActionsLoadedThisRun} + static_cast<int64_t>(std::min<size_t>(count, kMaxActionsLoadedPerRun));
  gActionsLoadedThisRun = static_cast<int32_t>(std::min<int64_t>(total, kMaxActionsLoadedPerRun));
}
