// Branching, calling and ending: the actions that decide what an event does
// next.
#include <cstdint>

#include "core/data/text_utils.h"
#include "core/script/action_handlers.h"
#include "core/script/conditions.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "core/script/text_expansion.h"

void RunBranchLabel(const std::string& label) {
  if (label.empty()) return;
  if (const EventAction* target = FindActionByLabel(gCurrentBranchActions, gCurrentBranchActionCount, label)) {
    ExecuteAsLastStep(*target);
  }
}

void DoConditionAction(const EventAction& action) {
  RunBranchLabel(EvaluateCondition(action) ? action.GetParameter(3) : action.GetParameter(4));
}

void DoRandomAction(const EventAction& action) {
  // The chance is compared as an unsigned number: a negative one always wins.
  const uint32_t chance = static_cast<uint32_t>(ParseInteger(ExpandText(action.GetParameter(0))));
  const uint32_t roll = static_cast<uint32_t>(RandomInRange(1, 100));
  RunBranchLabel(roll <= chance ? action.GetParameter(1) : action.GetParameter(2));
}

void DoCallAction(const EventAction& action) {
  if (!DeferTailCall(action.GetParameter(0))) CallEventName(action.GetParameter(0));
}

void DoEndAction(const EventAction&) { gEventEndRequested = 1; }
