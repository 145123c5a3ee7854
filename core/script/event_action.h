#pragma once
// One command of an event: a label by which branching actions find it, a type
// name whose prefix chooses the handler, and the parameter strings whose
// number the type fixes. The same record stands alone as the condition of a
// spell or an item trigger.
//
// Stored form (big-endian, nothing shifted): label (length byte + bytes),
// type name (length byte + bytes), then as many parameters as the action
// table gives the type, each a 16-bit length and bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/scenario_record.h"
// The run state that Execute keeps, which the handlers and callers use with it.
#include "core/script/event_run_state.h"

class DataStream;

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
  // for a row without a handler, once the run it belongs to has ended,
  // beyond the nesting limits, or once the outermost run has used up its
  // action budget (see event_run_state.h).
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
