#pragma once
// One command of an event: a label by which branching actions find it, a type
// name whose prefix chooses the handler, and the parameter strings whose
// number the type fixes. The same record stands alone as the condition of a
// spell or an item trigger.
//
// Stored form (big-endian, nothing shifted): label (length byte + bytes),
// type name (length byte + bytes), then as many parameters as the action
// table gives the type, each a 16-bit length and bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/scenario_record.h"

class DataStream;

// Nested action runs deeper than this do nothing: scenario data that calls or
// jumps into itself cannot exhaust the stack.
inline constexpr int32_t kMaxActionNesting = 256;
// One outermost run (an event started while none runs, or an action run on its
// own) executes at most this many actions across all its nesting; the rest do
// nothing, as beyond the nesting cap, and the run ends normally. The cap bounds
// depth only: an event that calls itself twice would otherwise run 2^256
// actions. Six times the longest list one event can hold, yet a run that uses
// it all still ends within a second.
inline constexpr int32_t kMaxActionsPerRun = 200000;
// The events one outermost run loads by name read at most this many actions
// between them; later loads in that run find nothing. A file of a few bytes can
// claim 32767 actions and call itself, and every call reads it again: the
// action budget alone would still allow hours of reading.
inline constexpr int32_t kMaxActionsLoadedPerRun = 1000000;

class EventAction : public ScenarioRecord {
 public:
  // Empty label, type and parameters.
  EventAction();
  // Named from the stream (no bytes read), then one action read.
  explicit EventAction(DataStream& stream);
  // The record's name and every field, the loaded flag included.
  EventAction(const EventAction& other);
  ~EventAction() override;

  // Reads one action; the misspelt type "Conditionnal" is stored as
  // "Conditional". A short stream leaves empty texts; nothing fails (0).
  int32_t Read(DataStream& stream);
  // Copies label, type, parameters and the loaded flag (0).
  int32_t CopyFrom(const EventAction& other);

  // Runs the handler of the type's row; nothing for a type no row matches,
  // for a row without a handler, beyond the nesting cap, or once the
  // outermost run has used up its action budget.
  void Execute() const;

  const std::string& GetLabel() const { return label_; }
  const std::string& GetTypeName() const { return typeName_; }
  uint32_t GetParameterCount() const { return static_cast<uint32_t>(parameters_.size()); }
  // Empty beyond the count.
  const std::string& GetParameter(uint32_t index) const;
  // Changes a parameter that the action holds; one beyond the count is ignored.
  void SetParameter(uint32_t index, std::string_view text);

 private:
  std::string label_;
  std::string typeName_;
  std::vector<std::string> parameters_;
};

// How many action runs are active now (0 outside any event).
int32_t GetActionNestingDepth();
// Gives a new outermost run its full action budget (the outermost event run
// calls it when no action is running).
void StartActionBudget();
// Actions the current outermost run has executed so far.
int32_t GetActionsExecutedThisRun();
// Actions read by the events the current outermost run has loaded by name.
int32_t GetActionsLoadedThisRun();
void CountActionsLoaded(size_t count);
