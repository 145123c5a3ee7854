#pragma once
// What event runs hold while they run: how deep the actions nest and how far
// the stack may take them, the budget of one outermost run, where the game
// waits for the player, each run's pending tail call, and the game the run
// belongs to. A run belongs to the game it started in: once that game stops
// (a quit, the window closed) or another begins in its place (an open, a new
// game, an ended game), the run ends at its next action.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class EventAction;

// Nested action runs stop (the deeper actions do nothing) once an action would
// start within a margin of the lowest address the stack may grow to, or this
// many deep: scenario data that calls or uses itself cannot exhaust the
// stack, whatever its handlers cost per level (several times more in a
// sanitized build). The limit is the one the process runs under (the main
// thread's stack limit, or a thread's own stack), read when the thread runs
// its first action; an unlimited stack counts as kLargestActionStack. The margin
// is what the deepest action may still use for the dialogs it shows, the
// drawing of a frame and the desktop's calls beneath it; it is at most half
// the limit. A loop whose event calls itself again as its very last step
// takes no stack per pass (see DeferTailCall).
inline constexpr int32_t kMaxActionNesting = 50000;
inline constexpr size_t kLargestActionStack = size_t{64} << 20;
#if defined(__SANITIZE_ADDRESS__)
#define KQ_RUN_STATE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KQ_RUN_STATE_ASAN 1
#endif
#endif
#if defined(KQ_RUN_STATE_ASAN)
inline constexpr size_t kActionStackMargin = size_t{1} << 20;
#else
inline constexpr size_t kActionStackMargin = size_t{512} << 10;
#endif
// One outermost run (an event started while none runs, or an action run on its
// own) executes at most this many actions across all its nesting; the rest do
// nothing, as beyond the nesting limit, and the run ends normally. The budget
// starts afresh where the game waited for the player and the player answered
// (PlayerWait), so the events the player sets off in a screen an event opened
// count only their own actions, and a loop that asks the player each pass goes
// on as long as the player answers. An event that calls itself twice spends it
// all: that takes well under a second when its file is read from an archive,
// but a few seconds when every call reads a loose file from disk.
inline constexpr int32_t kMaxActionsPerRun = 200000;
// The events one outermost run loads by name or copies from the records that
// hold them (items, places, cells, characters) hold at most this many actions
// and this many bytes of text between them; later loads and copies in that run
// find nothing. A file of a few bytes can claim 32767 actions, each action can
// carry ten texts of 64 KiB, and every call or use reads or copies it again:
// the action budget alone would allow hours of reading and gigabytes held.
inline constexpr int32_t kMaxActionsLoadedPerRun = 1000000;
inline constexpr int64_t kMaxActionTextLoadedPerRun = int64_t{256} << 20;

// How many action runs are active now (0 outside any event).
int32_t GetActionNestingDepth();
// Bytes of stack the running actions use, from the outermost one (0 outside
// any event).
size_t GetActionStackUsed();
// Bytes of stack left above the point where actions stop nesting (0 outside
// any event).
size_t GetActionStackLeft();
// Gives a new outermost run its full action budget.
void StartActionBudget();
// Whether a run or an action started now is an outermost one: no action runs,
// or the game waits for the player and nothing started since.
bool StartsOutermostRun();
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

// EventAction::Execute brackets its handler with these. The first says
// whether the action may run here (frame: the address of the executing
// frame): not once its run has ended, beyond the nesting or stack limits, or
// once the outermost run has used up its budget. When it may, it counts the
// action and one level of nesting, which the second gives back.
bool BeginAction(uintptr_t frame);
void EndAction();

// The game an event run or a place belongs to: the game running when it
// began. It ends when another game begins in its place (EndGameRuns), or
// when the main loop, which ran, stops. Code that runs several events in a
// row checks it after each and goes no further once it has ended.
class GameWatch {
 public:
  GameWatch();
  // Another game has begun since (opened, new, or the game ended).
  bool Replaced() const;
  // Replaced, or the game that ran has stopped since.
  bool Ended() const;

 private:
  friend class EventRunScope;
  uint64_t generation_;
  bool sawRunning_;
};

// A game begins, ends or is replaced by another (a new game, an ended game,
// an open, a quit): every event run active now ends at its next action, and
// every dialog open now closes and leaves the scene at once, so that nothing
// of the old game runs on or is drawn in the next one. What starts
// afterwards belongs to the next game. Each of those ways calls it before it
// touches the places of the game.
void EndGameRuns();

// One event run's own state, on the stack frame of its Event::Run: the game
// it belongs to, which of its actions is in tail position and the tail call
// its last action left. A run nested inside it keeps its own, so it can take
// nothing of this one's.
class EventRunScope {
 public:
  EventRunScope();
  ~EventRunScope();
  EventRunScope(const EventRunScope&) = delete;
  EventRunScope& operator=(const EventRunScope&) = delete;

  // Read and written only by the run state's functions.
  EventRunScope* outer_;
  GameWatch game_;
  // The handler depth that is in tail position, or none (-1).
  int32_t tailDepth_ = -1;
  bool tailPending_ = false;
  std::string tailName_;
};

// Whether the innermost event run has ended: its game stopped or was
// replaced (false outside any event run).
bool EventRunEnded();

// While it lives, the game waits for the player in a screen or a dialog that
// an action opened: every run started there without an action above it (the
// player's own) is an outermost run with its own budget. When it ends, the run
// that goes on has its budget afresh when the player answered a dialog
// meanwhile (shown for a frame at least and closed while the game runs), and
// otherwise the budget it had: a wait that showed nothing, or that a quit cut
// short, restarts nothing.
class PlayerWait {
 public:
  PlayerWait();
  ~PlayerWait();
  PlayerWait(const PlayerWait&) = delete;
  PlayerWait& operator=(const PlayerWait&) = delete;

 private:
  int32_t savedActions_;
  int32_t savedRuns_;
  int32_t savedExecuted_;
  int32_t savedLoaded_;
  int64_t savedText_;
  int64_t answeredBefore_;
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
// The tail call the running event's last action left, if any (taken once);
// none once the run has ended.
bool TakeTailCall(std::string& name);
