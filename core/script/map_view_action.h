#pragma once
// The map view action ("M"): shows the current place's map view dialog.
class EventAction;

// p0 the marker picture; p1, p2, p3 mark living characters, mark the
// others and hide the unexplored parts, each when exactly "1"; p4 exactly
// "1" takes the picture p5 instead of the location's own. Needs a current
// location.
void DoMapViewAction(const EventAction& action);
