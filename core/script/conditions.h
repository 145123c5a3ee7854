#pragma once
// The conditions of events, spells, item triggers and item pick-ups: clauses
// of three fields "subject,operator,value" separated by "****", joined by AND
// or by OR. Subjects are "Item", "Global Entry", a declared global variable or
// one of the condition names (words with blanks, all numeric).
#include <cstdint>
#include <string_view>

class EventAction;

// The clauses and the joining text: OR when the joining text parses to a
// non-zero number, else AND. Every clause is evaluated (no early exit); no
// clause at all is true.
bool EvaluateCondition(std::string_view clauses, std::string_view joining);

// A condition action: its parameter 0 holds the clauses, parameter 1 the
// joining text.
bool EvaluateCondition(const EventAction& condition);

// The value of a condition name as a signed number; 0 for unknown names and
// for the player's values without a player.
int32_t GetConditionVariable(std::string_view name);
