// Branching, calling and ending: the actions that decide what an event does
// next.
#include "core/script/action_handlers.h"
#include "core/script/event.h"
#include "core/script/event_action.h"

void RunBranchLabel(const std::string& label) {
  if (label.empty()) return;
  if (const EventAction* target = FindActionByLabel(gCurrentBranchActions, gCurrentBranchActionCount, label)) {
    target->Execute();
  }
}

void DoCallAction(const EventAction& action) { CallEventName(action.GetParameter(0)); }

void DoEndAction(const EventAction&) { gEventEndRequested = 1; }

void DoMovieDialogAction(const EventAction&) {}
void DoMovieAction(const EventAction&) {}
void DoPlayerBAction(const EventAction&) {}
