#pragma once
// The event actions that change the player: its name, experience, level and
// statistics, gold, carried items, known spells, portrait, map picture and
// journal, and the spell-learning choice. Each does nothing without a player,
// and all but the spell choice nothing while no game is in progress. "Player
// B", kept for old scenarios, does nothing at all.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/rules/rules_hooks.h"

class Character;
class EventAction;

// "A": p0 the value's name, p1 the operation, p2 the operand (expanded but
// for "Player name").
void DoAttributeAction(const EventAction& action);
// "I": p0 item names separated by ":", p1 1 give, 2 give once, 3 drop, 4 use.
void DoItemsAction(const EventAction& action);
// "G": p0 1 set, 2 add, 3 subtract, 4 multiply, 5 divide; p1 the amount.
void DoGoldAction(const EventAction& action);
// "Sp": p0 spell names separated by ":", p1 "1" learn, "2" forget, "3" cast,
// "4" the prepared spell again.
void DoSpellAction(const EventAction& action);
// "Spell S": p0 pairs "level,count" separated by ":".
void DoSpellChoiceAction(const EventAction& action);
// "P": the portrait "Players/Portraits/" + p0 + ".pct".
void DoPortraitAction(const EventAction& action);
// "Player M": the player's map picture (empty: the scenario's default).
void DoPlayerPictureAction(const EventAction& action);
// "T": journal clauses separated by "****", fields by "###"; needs a map.
void DoJournalAction(const EventAction& action);
// "Player B": kept for old scenarios, it does nothing.
void DoPlayerBAction(const EventAction& action);

// The pairs whose level and count are both non-zero, in order.
std::vector<SpellChoice> ParseSpellChoices(std::string_view text);
// Field 1 of a clause: 0 adds an entry (key field 2, title field 3 and text
// field 4 expanded), 1 removes the first entry with key field 2, 2 empties
// the journal; other codes do nothing.
void ApplyJournalClauses(Character& character, std::string_view text);
