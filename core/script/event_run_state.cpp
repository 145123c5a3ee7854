#include "core/script/event_run_state.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "core/app/game_state.h"
#include "core/script/event_action.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/dialog_stack.h"

namespace {

constexpr int32_t kNoTail = -1;

int32_t gActionNesting = 0;
int32_t gRunNesting = 0;
// The frame of the outermost action running, and the lowest frame address at
// which an action may still start.
uintptr_t gStackBase = 0;
uintptr_t gStackFloor = 0;
int32_t gActionsThisRun = 0;
int32_t gActionsLoadedThisRun = 0;
int64_t gTextLoadedThisRun = 0;
// Where the game waits for the player: the actions and runs active then.
int32_t gWaitActions = 0;
int32_t gWaitRuns = 0;
// Counts the games replaced: a run of an older count belongs to a game gone.
uint64_t gGameGeneration = 0;
EventRunScope* gInnermostRun = nullptr;

// Assumed used above the first outermost action when the thread cannot tell
// where its stack begins.
constexpr size_t kUnknownStackAbove = size_t{256} << 10;

bool GameRunning() { return (gGameState & kGameRunning) != 0; }

// Where the calling thread's stack begins (its highest address) and how far
// it may grow; found once per thread, when its first action runs.
struct ThreadStack {
  bool known = false;
  uintptr_t top = 0;
  size_t size = 0;
};
thread_local ThreadStack tStack;

void LearnThreadStack(uintptr_t here) {
  tStack.known = true;
  const bool mainThread = getpid() == static_cast<pid_t>(syscall(SYS_gettid));
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && low != nullptr) {
      tStack.top = reinterpret_cast<uintptr_t>(low) + size;
      tStack.size = size;
    }
    pthread_attr_destroy(&attr);
  }
  if (tStack.top < here) {
    tStack.top = here + kUnknownStackAbove;
    tStack.size = 0;
  }
  // The main thread's stack grows up to the process's limit, which the
  // thread's attributes need not tell.
  if (mainThread) {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) == 0) {
      tStack.size = limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kLargestActionStack
                        ? kLargestActionStack
                        : static_cast<size_t>(limit.rlim_cur);
    }
  }
  if (tStack.size == 0) tStack.size = kLargestActionStack;
  tStack.size = std::min(tStack.size, kLargestActionStack);
}

// The lowest address at which an action may start, for an outermost action
// whose frame is here.
uintptr_t StackFloorFor(uintptr_t here) {
  if (!tStack.known) LearnThreadStack(here);
  const size_t margin = std::min(kActionStackMargin, tStack.size / 2);
  const size_t room = tStack.size - margin;
  return tStack.top > room ? tStack.top - room : 0;
}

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

// The frame pointer rather than a local's address: a sanitizer may keep
// locals away from the stack.
#define KQ_FRAME_ADDRESS() reinterpret_cast<uintptr_t>(__builtin_frame_address(0))

}  // namespace

int32_t GetActionNestingDepth() { return gActionNesting; }

size_t GetActionStackUsed() { return gActionNesting == 0 ? 0 : StackUsedFrom(KQ_FRAME_ADDRESS()); }

size_t GetActionStackLeft() {
  const uintptr_t here = KQ_FRAME_ADDRESS();
  return gActionNesting == 0 || here < gStackFloor ? 0 : static_cast<size_t>(here - gStackFloor);
}

void StartActionBudget() {
  gActionsThisRun = 0;
  gActionsLoadedThisRun = 0;
  gTextLoadedThisRun = 0;
}

bool StartsOutermostRun() { return gActionNesting == gWaitActions && gRunNesting == gWaitRuns; }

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

bool BeginAction(uintptr_t frame) {
  if (EventRunEnded()) return false;
  if (gActionNesting == 0) {
    gStackBase = frame;
    gStackFloor = StackFloorFor(frame);
  }
  // The stack grows down: a frame below the floor leaves too little beneath.
  if (gActionNesting >= kMaxActionNesting || frame < gStackFloor) return false;
  if (gActionsThisRun >= kMaxActionsPerRun) return false;
  ++gActionsThisRun;
  ++gActionNesting;
  return true;
}

void EndAction() { --gActionNesting; }

GameWatch::GameWatch() : generation_(gGameGeneration), sawRunning_(GameRunning()) {}

bool GameWatch::Replaced() const { return generation_ != gGameGeneration; }

bool GameWatch::Ended() const { return Replaced() || (sawRunning_ && !GameRunning()); }

void EndGameRuns() {
  ++gGameGeneration;
  // Closed without a choice (an event's dialog then runs no branch), and
  // off the scene at once: the pictures they show are the going game's, and
  // the next game's first place purges them before its loading frames draw.
  const std::vector<Dialog*> open = gDialogStack;
  for (Dialog* dialog : open) dialog->Abandon();
}

EventRunScope::EventRunScope() : outer_(gInnermostRun) {
  ++gRunNesting;
  // A run nested in one whose game ran belongs to that game's stop too: once
  // the game stops, the runs that its events start end at once.
  if (outer_ != nullptr && outer_->game_.sawRunning_) game_.sawRunning_ = true;
  gInnermostRun = this;
}

EventRunScope::~EventRunScope() {
  --gRunNesting;
  gInnermostRun = outer_;
}

bool EventRunEnded() { return gInnermostRun != nullptr && gInnermostRun->game_.Ended(); }

PlayerWait::PlayerWait()
    : savedActions_(gWaitActions),
      savedRuns_(gWaitRuns),
      savedExecuted_(gActionsThisRun),
      savedLoaded_(gActionsLoadedThisRun),
      savedText_(gTextLoadedThisRun),
      answeredBefore_(AnsweredModalDialogCount()) {
  gWaitActions = gActionNesting;
  gWaitRuns = gRunNesting;
}

PlayerWait::~PlayerWait() {
  gWaitActions = savedActions_;
  gWaitRuns = savedRuns_;
  if (AnsweredModalDialogCount() != answeredBefore_ && !EventRunEnded()) {
    StartActionBudget();
  } else {
    gActionsThisRun = savedExecuted_;
    gActionsLoadedThisRun = savedLoaded_;
    gTextLoadedThisRun = savedText_;
  }
}

void MarkLastMainAction(bool last) {
  if (gInnermostRun != nullptr) gInnermostRun->tailDepth_ = last ? gActionNesting + 1 : kNoTail;
}

void ExecuteAsLastStep(const EventAction& action) {
  // The action's handler runs one level deeper; it inherits the tail
  // position of the handler that runs it.
  if (EventRunScope* run = gInnermostRun) {
    run->tailDepth_ = run->tailDepth_ == gActionNesting ? gActionNesting + 1 : kNoTail;
  }
  action.Execute();
}

bool DeferTailCall(std::string_view name) {
  EventRunScope* run = gInnermostRun;
  if (run == nullptr || run->tailDepth_ != gActionNesting || gActionNesting == 0) return false;
  run->tailPending_ = true;
  run->tailName_ = std::string(name);
  return true;
}

bool TakeTailCall(std::string& name) {
  EventRunScope* run = gInnermostRun;
  if (run == nullptr || !run->tailPending_) return false;
  run->tailPending_ = false;
  name = std::move(run->tailName_);
  run->tailName_.clear();
  return !run->game_.Ended();
}
