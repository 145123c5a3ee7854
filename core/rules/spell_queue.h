#pragma once
// Spells the player gets from items (used, equipped, dropped or attacked
// with) wait here until the player picks a target.
#include <vector>

class Character;
class Spell;

extern std::vector<Spell*> gQueuedSpells;

// Appends a non-null spell.
void QueueSpell(Spell* spell);
bool HasQueuedSpells();
void ClearQueuedSpells();
// The player casts the queued spells in order: those for no single target
// at once; a one-target spell on the target when it is given and has
// stamina left, else it stays queued. Nothing without a player.
void CastQueuedSpells(Character* target);
