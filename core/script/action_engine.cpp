// The player's control switches, global variables and the web link.
#include "core/app/game_state.h"
#include "core/app/menus.h"
#include "core/data/text_utils.h"
#include "core/script/action_handlers.h"
#include "core/script/event_action.h"

void DoControlSwitchesAction(const EventAction& action) {
  SetKeyboardControlEnabled(ParseInteger(action.GetParameter(0)) == 1);
  SetMouseControlEnabled(ParseInteger(action.GetParameter(1)) == 1);
}

void DoWebLinkAction(const EventAction& action) { OpenWebAddress(action.GetParameter(0)); }
