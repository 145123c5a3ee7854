#pragma once
// The actions that talk to the player through a dialog and branch on the
// answer: the event dialog with its text, picture or movie and choices, and
// the text question.
class EventAction;

// "D": shows the event dialog, then runs the branch action of the chosen
// choice's label.
void DoDialogAction(const EventAction& action);
// "As": asks for a text; the answer (or the last one, when left empty)
// equal to p4 runs the branch labelled p5, else the one labelled p6.
void DoAskAction(const EventAction& action);
