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

class DataStream;

// Nested action runs stop (the deeper actions do nothing) once the actions
// running have used this much stack since the outermost one began, or are this
// many deep: scenario data that calls or uses itself cannot exhaust the 8 MiB
// main stack, whatever its handlers cost per level (several times more in a
// sanitized build). A loop whose event calls itself again as its very last
// step takes no stack per pass (see DeferTailCall).
inline constexpr size_t kMaxActionStackBytes = size_t{4} << 20;
inline constexpr int32_t kMaxActionNesting = 50000;
// One outermost run (an event started while none runs, or an action run on its
// own) executes at most this many actions across all its nesting; the rest do
// nothing, as beyond the nesting limit, and the run ends normally. The budget
// starts afresh whenever the game waits for the player (PlayerWait), so the
// events the player sets off in a screen an event opened count only their own
// actions. An event that calls itself twice spends it all: that takes well
// under a second when its file is read from an archive, but a few seconds when
// every call reads a loose file from disk.
inline constexpr int32_t kMaxActionsPerRun = 200000;
// The events one outermost run loads by name or copies from the records that
// hold them (items, places, cells, characters) hold at most this many actions
// and this many bytes of text between them; later loads and copies in that run
// find nothing. A file of a few bytes can claim 32767 actions, each action can
// carry ten texts of 64 KiB, and every call or use reads or copies it again:
// the action budget alone would allow hours of reading and gigabytes held.
inline constexpr int32_t kMaxActionsLoadedPerRun = 1000000;
inline constexpr int64_t kMaxActionTextLoadedPerRun = int64_t{256} << 20;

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
  // for a row without a handler, beyond the nesting limits, or once the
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
// Bytes of stack the running actions use, from the outermost one (0 outside
// any event).
size_t GetActionStackUsed();
// Gives a new outermost run its full action budget.
void StartActionBudget();
// Whether a run or an action started now is an outermost one: no action runs,
// or the game waits for the player and nothing started since.
bool StartsOutermostRun();
// Event::Run brackets its run with these: they count the runs active, for
// StartsOutermostRun, and keep the tail state of the run it nests in (the
// value the first gives the second).
int32_t EnterEventRun();
void LeaveEventRun(int32_t saved);
// Actions the current outermost run has executed so far.
int32_t GetActionsExecutedThisRun();
// Actions and bytes of text held by the events the current outermost run has
// loaded by name or copied.
int32_t GetActionsLoadedThisRun();
int64_t GetActionTextLoadedThisRun();
// Whether the current run may still load or copy an event; true at the start
// of an outermost run, which counts nothing that starts it.
bool MayLoadEvent();
// Counts a loaded or copied event's actions and text against the run.
void CountEventLoaded(const std::vector<EventAction>& main, const std::vector<EventAction>& branch);

// While it lives, the game waits for the player in a screen or a dialog that
// an action opened: every run started there without an action above it (the
// player's own) is an outermost run with its own budget. When it ends the
// budget starts afresh for the run that goes on.
class PlayerWait {
 public:
  PlayerWait();
  ~PlayerWait();
  PlayerWait(const PlayerWait&) = delete;
  PlayerWait& operator=(const PlayerWait&) = delete;

 private:
  int32_t savedActions_;
  int32_t savedRuns_;
};

// Tail calls. A call that is the very last step of the running event (its
// last main action, or a branch action that the last action runs as its own
// last step, and so on) need not nest: the event's run makes it in the
// event's place once its actions are done, which is what nesting would come
// to, so that loops by self-call use no stack per pass.
//
// Run by Event::Run before each main action: whether it is the last.
void MarkLastMainAction(bool last);
// Runs the action as the last step of the running handler: in tail position
// when the handler is.
void ExecuteAsLastStep(const EventAction& action);
// True when a call of the named event made now is in tail position; it is then
// kept for the running event to make.
bool DeferTailCall(std::string_view name);
// The tail call the running event's last action left, if any (taken once).
bool TakeTailCall(std::string& name);
