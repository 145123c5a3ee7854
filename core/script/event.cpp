#include "core/script/event.h"

#include "core/app/main_loop.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/script/game_queries.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/scene.h"

uint8_t gEventRunning = 0;
uint8_t gEventEndRequested = 0;
uint8_t gEventAbortRequested = 0;
const Event* gCurrentEvent = nullptr;
const EventAction* gCurrentBranchActions = nullptr;
int32_t gCurrentBranchActionCount = 0;
std::string gDialogChoiceLabel;

namespace {

// The name of an inline event inside another record; no event file bears it.
constexpr std::string_view kInlineEventMarker = ":::";

// Only as many actions as the data holds: once it has ended, what the count
// still claims would be empty actions that do nothing, and a file of a few
// bytes could claim 32767 of them.
std::vector<EventAction> ReadActions(DataStream& stream, int16_t count) {
  std::vector<EventAction> actions;
  for (int32_t i = 0; i < count && !stream.AtEnd(); ++i) {
    actions.emplace_back();
    actions.back().Read(stream);
  }
  return actions;
}

}  // namespace

Event::Event() = default;

Event::Event(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

Event::Event(const Event& other) : ScenarioRecord(other) { CopyActions(other); }

Event::~Event() = default;

void Event::SetName(std::string_view path) { ScenarioRecord::SetName(path); }

int32_t Event::Read(DataStream& stream) {
  mainCount_ = static_cast<int16_t>(stream.ReadInt16());
  branchCount_ = static_cast<int16_t>(stream.ReadInt16());
  main_ = ReadActions(stream, mainCount_);
  branch_ = ReadActions(stream, branchCount_);
  duringEncounter_ = stream.ReadInt16();
  SetLoaded(true);
  return 0;
}

void Event::CopyActions(const Event& other) {
  if (&other == this) return;
  mainCount_ = other.mainCount_;
  branchCount_ = other.branchCount_;
  main_ = std::vector<EventAction>(other.main_);
  branch_ = std::vector<EventAction>(other.branch_);
  duringEncounter_ = other.duringEncounter_;
  SetLoaded(other.IsLoaded());
}

void Event::Run() {
  gEventAbortRequested = 0;
  gEventEndRequested = 0;
  const bool outermost = gEventRunning == 0;
  if (StartsOutermostRun()) StartActionBudget();
  // This run's own state: the game it belongs to and its tail call.
  const EventRunScope scope;
  gEventRunning = 1;
  // The scene is not rendered while an event runs, except where an action
  // asks for it.
  if (gMainScene != nullptr) ++gMainScene->suspendCount;
  PushPicturePool();
  SelectPicturePool(gGamePicturePool);

  const Event* savedEvent = gCurrentEvent;
  const EventAction* savedBranch = gCurrentBranchActions;
  const int32_t savedBranchCount = gCurrentBranchActionCount;

  // An event called as the last step of the one running runs in its place:
  // the same as a nested run, which would return to an event with nothing
  // left to do, but without a level of stack per call.
  std::unique_ptr<Event> tailEvent;
  const Event* running = this;
  for (;;) {
    gCurrentEvent = running;
    gCurrentBranchActions = running->branch_.empty() ? nullptr : running->branch_.data();
    gCurrentBranchActionCount = static_cast<int32_t>(running->branch_.size());
    const std::vector<EventAction>& actions = running->main_;
    for (size_t i = 0; i < actions.size(); ++i) {
      MarkLastMainAction(i + 1 == actions.size());
      actions[i].Execute();
      // A run whose game stopped or was replaced goes no further.
      if (gEventEndRequested != 0 || gEventAbortRequested != 0 || PlayerStaminaStop() || EventRunEnded()) break;
    }
    MarkLastMainAction(false);
    std::string calledName;
    if (!TakeTailCall(calledName)) break;
    std::unique_ptr<Event> called = LoadEventByName(calledName);
    if (called == nullptr) break;
    // As a new run would: the called event starts with no stop requested.
    gEventAbortRequested = 0;
    gEventEndRequested = 0;
    tailEvent = std::move(called);
    running = tailEvent.get();
  }

  gCurrentEvent = savedEvent;
  gCurrentBranchActions = savedBranch;
  gCurrentBranchActionCount = savedBranchCount;
  PopPicturePool();
  if (gMainScene != nullptr && gMainScene->suspendCount > 0) --gMainScene->suspendCount;
  if (outermost) gEventRunning = 0;
  // "End" ends only its own event; an abort reaches every caller.
  gEventEndRequested = 0;
}

std::unique_ptr<Event> LoadEventByName(std::string_view name) {
  if (name.empty() || name == kInlineEventMarker || !MayLoadEvent()) return nullptr;
  const std::string path = GetEventDefPath(name);
  if (path.empty()) return nullptr;
  DataStream* stream = OpenDataFile(path);
  if (stream == nullptr) return nullptr;
  auto event = std::make_unique<Event>();
  if (event->Read(*stream) != 0) event.reset();
  CloseDataFile(stream);
  if (event != nullptr) CountEventLoaded(event->MainActions(), event->BranchActions());
  return event;
}

void CallEventName(std::string_view name) {
  if (std::unique_ptr<Event> event = LoadEventByName(name)) event->Run();
}

void RunEventCopy(const Event* event) {
  // A copy costs as much as a load, and a record's event may use the record
  // again at every level.
  if (event == nullptr || !MayLoadEvent()) return;
  CountEventLoaded(event->MainActions(), event->BranchActions());
  Event copy(*event);
  copy.Run();
}

const EventAction* FindActionByLabel(const EventAction* actions, int32_t count, std::string_view label) {
  if (actions == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (actions[i].GetLabel() == label) return &actions[i];
  }
  return nullptr;
}

void SetDialogChoiceLabel(std::string_view label) { gDialogChoiceLabel = std::string(label); }
