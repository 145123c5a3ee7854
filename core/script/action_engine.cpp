// The engine commands, the player's control switches, global variables and
// the web link.
#include "core/app/engine_commands.h"
#include "core/app/game_state.h"
#include "core/app/menus.h"
#include "core/data/text_utils.h"
#include "core/script/action_handlers.h"
#include "core/script/event_action.h"
#include "core/script/event_numbers.h"
#include "core/script/global_variables.h"
#include "core/script/text_expansion.h"

void DoEngineCommandAction(const EventAction& action) { RunEngineCommand(ParseInteger(action.GetParameter(0))); }

// Parameter 0 names the variable, parameter 1 gives the operation code and parameter 2 the
// operand. Only the operand goes through ExpandText.
void DoChangeGlobalAction(const EventAction& action) {
  // Only a declared variable changes; none is ever made here.
  GlobalVariable* variable = FindGlobalVariable(action.GetParameter(0));
  if (variable == nullptr) return;
  const std::string operand = ExpandText(action.GetParameter(2));
  const int32_t n = ParseInteger(operand);
  const int32_t v = ParseInteger(variable->value);
  switch (ParseInteger(action.GetParameter(1))) {
    case 1:
      variable->value = operand;
      break;
    // With the value "5", the operand "3" stores "8" while the operand "abc" stores "5abc". The
    // test against "0" keeps a real zero from being appended as text.
    case 2:
      // A number adds; any other text is appended.
      if (operand == "0" || n != 0) {
        variable->value = FormatEventNumber(EventAdd(v, n));
      } else {
        variable->value += operand;
      }
      break;
    case 3:
      variable->value = FormatEventNumber(EventSub(v, n));
      break;
    case 4:
      variable->value = FormatEventNumber(EventMul(v, n));
      break;
    case 5:
      // A zero operand leaves the value as it was, so EventDiv never gets a zero divisor from
      // here.
      if (n != 0) variable->value = FormatEventNumber(EventDiv(v, n));
      break;
    case 6:
      // The roll replaces the old value and does not depend on it.
      variable->value = FormatEventNumber(RandomInRange(0, n));
      break;
    default:
      break;
  }
}

void DoControlSwitchesAction(const EventAction& action) {
  // Both switches are set on each run, so an action that means to change one must also repeat the
  // wanted state of the other.
  SetKeyboardControlEnabled(ParseInteger(action.GetParameter(0)) == 1);
  SetMouseControlEnabled(ParseInteger(action.GetParameter(1)) == 1);
}

void DoWebLinkAction(const EventAction& action) { OpenWebAddress(action.GetParameter(0)); }
