#pragma once
// Events: the scenario's small scripts. A main list of actions runs from the
// first to the last; a branch list holds the actions that branching actions
// jump to by label. Hook events run by name (read anew each time); records
// that hold an event run a copy of it, so that an action may replace or
// delete the record while the copy runs.
//
// Stored form (big-endian, no head; the same inside every record that holds
// an event): i16 main count, i16 branch count (0 or less: an empty list), the
// main actions, the branch actions, u16 runs-during-encounter flag.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/scenario_record.h"
#include "core/script/event_action.h"

class DataStream;

class Event : public ScenarioRecord {
 public:
  // Unnamed and empty (an event loaded by name).
  Event();
  // Named from the stream, then read.
  explicit Event(DataStream& stream);
  // The record's name, then every action copied deeply.
  Event(const Event& other);
  ~Event() override;

  void SetName(std::string_view path) override;

  // Reads the stored form; a short stream ends the lists where its data ends
  // and leaves zeros, nothing fails (0). Marks the event loaded.
  int32_t Read(DataStream& stream);
  // Both counts, both lists copied action by action, the flag and the loaded
  // flag.
  void CopyActions(const Event& other);
  bool RunsDuringEncounter() const { return duringEncounter_ != 0; }

  // Runs the main actions in order until one ends the event ("End", a save or
  // an open), aborts every running event (a failed teleport), leaves the
  // player without stamina during a game, or until the game it began in
  // stops (a quit, the window closed) or is replaced by an open game: then
  // this run and every run it nests in end. Nested runs save and restore the
  // published state; the outermost one sets and clears gEventRunning. An
  // event called as the very last step runs in this one's place.
  void Run();

  // As stored; 0 or less means the list is empty.
  int16_t GetMainCount() const { return mainCount_; }
  int16_t GetBranchCount() const { return branchCount_; }
  // The lists as held: as many actions as a positive count says and the data
  // held, else none.
  const std::vector<EventAction>& MainActions() const { return main_; }
  const std::vector<EventAction>& BranchActions() const { return branch_; }
  std::vector<EventAction>& MainActions() { return main_; }
  std::vector<EventAction>& BranchActions() { return branch_; }

 private:
  int16_t mainCount_ = 0;
  int16_t branchCount_ = 0;
  std::vector<EventAction> main_;
  std::vector<EventAction> branch_;
  uint16_t duringEncounter_ = 0;
};

// Published while events run (read and written by the action handlers).
extern uint8_t gEventRunning;
extern uint8_t gEventEndRequested;
// Outlives the run that set it: every event up to the outermost stops.
extern uint8_t gEventAbortRequested;
extern const Event* gCurrentEvent;
extern const EventAction* gCurrentBranchActions;
extern int32_t gCurrentBranchActionCount;
extern std::string gDialogChoiceLabel;

// A new event read from "Events/Defs/" + name + ".zet", or null: for an empty
// name, the inline marker ":::", a file that cannot be opened, or once the run
// has loaded and copied all the events it may.
std::unique_ptr<Event> LoadEventByName(std::string_view name);
// Loads, runs and deletes the named event; nothing when it does not load.
void CallEventName(std::string_view name);
// Runs a temporary copy of the event; nothing for null, or once the run has
// loaded and copied all the events it may.
void RunEventCopy(const Event* event);

// The first of count actions whose label equals the text exactly (case
// counts); null for none or a count of 0 or less.
const EventAction* FindActionByLabel(const EventAction* actions, int32_t count, std::string_view label);
void SetDialogChoiceLabel(std::string_view label);
