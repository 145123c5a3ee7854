#pragma once
// The action handlers of the script core: branching on a condition or a roll,
// calling another event, ending the event, the engine commands, changing a
// global variable, the player's control switches and the web link.
#include <string>

class EventAction;

// "Co": the condition of the action decides which branch label runs.
void DoConditionAction(const EventAction& action);
// "Ca": runs the event named by p0, read anew from its file.
void DoCallAction(const EventAction& action);
// "End": the running event stops after this action.
void DoEndAction(const EventAction& action);
// "Ra": a roll of 1 to 100 against the chance p0 chooses the label p1 or p2.
void DoRandomAction(const EventAction& action);
// "Eng": the engine command of code p0 (RunEngineCommand).
void DoEngineCommandAction(const EventAction& action);
// "Change G": sets, adds to, multiplies, divides or rolls a global variable.
void DoChangeGlobalAction(const EventAction& action);
// "U": keyboard (p0) and mouse (p1) control of the player, on only for 1.
void DoControlSwitchesAction(const EventAction& action);
// "Launch U": opens the web address p0.
void DoWebLinkAction(const EventAction& action);

// Runs the branch action of the running event labelled so, as the calling
// handler's last step (see ExecuteAsLastStep); an empty label or one that
// names no branch action does nothing.
void RunBranchLabel(const std::string& label);
