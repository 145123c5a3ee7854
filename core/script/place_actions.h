#pragma once
// The action handlers that change where the party is and what the map around
// it holds: entering another location, saving and returning to a place,
// moving the player, rewriting one map cell, dropping items, and the named
// sprites of a map. Cells in parameters
// are 1-based; sprite positions are pixels.
class EventAction;

// "St": p0 clauses separated by "****", each "operation,name,picture,x,y,
// event" (an empty x or y is 32767); on a map 0, 4 and 5 add a sprite drawn
// among the characters, below or above them, 2 removes the sprites of a name
// and 3 every named sprite. p1 non-zero shows the result at once.
void DoSpritesAction(const EventAction& action);
// "N": places, removes or kills the map's characters, one "****" clause at a
// time (operation, name, x, y, placement kind).
void DoCharactersAction(const EventAction& action);
// "Te": enters the location p0; a map that cannot be entered stops every
// running event.
void DoTeleportAction(const EventAction& action);
// "Sa": pushes the current place on the location return stack.
void DoSavePlaceAction(const EventAction& action);
// "R": goes back to the place on top of the location return stack; the event
// goes on either way.
void DoReturnPlaceAction(const EventAction& action);
// "Map P": during a game the player moves to cell (p0, p1), unchecked; on a
// map its sprite and the view follow at once.
void DoMapPositionAction(const EventAction& action);
// "Launch I": during a game, on the current map, drops the gold p5 and every
// item named in p0 (":"-separated) on a cell, and by a roll against the
// chance p6 one item named in p1: the cell (p3, p4) when p2 is non-zero,
// else the cell the event runs for.
void DoDropItemsAction(const EventAction& action);
// "C": cell (p0, p1) of the current map: with p2 the ground picture p5, with
// p3 the walkability p6, with p4 the event p7 (none when empty).
void DoChangeCellAction(const EventAction& action);
