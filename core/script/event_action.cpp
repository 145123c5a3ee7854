#include "core/script/event_action.h"

#include <cstdint>

#include "core/data/data_stream.h"
#include "core/script/action_table.h"
#include "core/script/event.h"

namespace {

const std::string kNoParameter;

// The frame pointer rather than a local's address: a sanitizer may keep
// locals away from the stack.
#define KQ_FRAME_ADDRESS() reinterpret_cast<uintptr_t>(__builtin_frame_address(0))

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
  const ActionRow* row = GetActionRow(GetActionTypeIndex(typeName_));
  if (row == nullptr || row->handler == nullptr) return;
  if (!BeginAction(KQ_FRAME_ADDRESS())) return;
  row->handler(*this);
  EndAction();
}

const std::string& EventAction::GetParameter(uint32_t index) const {
  return index < parameters_.size() ? parameters_[index] : kNoParameter;
}

void EventAction::SetParameter(uint32_t index, std::string_view text) {
  if (index < parameters_.size()) parameters_[index] = std::string(text);
}
