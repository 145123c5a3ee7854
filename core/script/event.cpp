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

std::vector<EventAction> ReadActions(DataStream& stream, int16_t count) {
  std::vector<EventAction> actions(count > 0 ? static_cast<size_t>(count) : 0);
  for (EventAction& action : actions) action.Read(stream);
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
  if (outermost && GetActionNestingDepth() == 0) StartActionBudget();
  gEventRunning = 1;
  // The scene is not rendered while an event runs, except where an action
  // asks for it.
  if (gMainScene != nullptr) ++gMainScene->suspendCount;
  PushPicturePool();
  SelectPicturePool(gGamePicturePool);

  const Event* savedEvent = gCurrentEvent;
  const EventAction* savedBranch = gCurrentBranchActions;
  const int32_t savedBranchCount = gCurrentBranchActionCount;
  gCurrentEvent = this;
  gCurrentBranchActions = branch_.empty() ? nullptr : branch_.data();
  gCurrentBranchActionCount = branchCount_;

  for (size_t i = 0; i < main_.size(); ++i) {
    main_[i].Execute();
    if (gEventEndRequested != 0 || gEventAbortRequested != 0 || PlayerStaminaStop()) break;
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
  if (name.empty() || name == kInlineEventMarker) return nullptr;
  const bool inRun = gEventRunning != 0 || GetActionNestingDepth() > 0;
  if (inRun && GetActionsLoadedThisRun() >= kMaxActionsLoadedPerRun) return nullptr;
  const std::string path = GetEventDefPath(name);
  if (path.empty()) return nullptr;
  DataStream* stream = OpenDataFile(path);
  if (stream == nullptr) return nullptr;
  auto event = std::make_unique<Event>();
  if (event->Read(*stream) != 0) event.reset();
  CloseDataFile(stream);
  if (event != nullptr && inRun) CountActionsLoaded(event->MainActions().size() + event->BranchActions().size());
  return event;
}

void CallEventName(std::string_view name) {
  if (std::unique_ptr<Event> event = LoadEventByName(name)) event->Run();
}

void RunEventCopy(const Event* event) {
  if (event == nullptr) return;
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
