#pragma once
// The check after every trigger, spell or effect event that a character's
// operation runs: the operation goes on only while the character has not
// been retired (deleted by the event) and the place is the one noted before.
#include <string>

#include "core/script/game_queries.h"

class Character;

struct RulePlace {
  PlaceGuard guard;
  // Without a location at the start the place stays the same while there is
  // still none and the map is unchanged (headless rules, the first frame).
  bool hadLocation = false;
};

RulePlace NoteRulePlace();
bool IsSameRulePlace(const RulePlace& noted);
// The character still lives (not retired) and the place is unchanged.
bool MayGoOn(const Character& character, const RulePlace& noted);
