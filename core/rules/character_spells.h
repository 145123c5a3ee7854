#pragma once
// How a spell's name is found for a character. A scenario and a plugin may
// both have a spell of one name: the registry gives the plugin's, while the
// scenario's class lists (and teaches) the spell that was registered when
// the class was read. Learning, saving, opening, casting and forgetting all
// find a name through this one lookup, so that the spell a saved game brings
// back is the spell that was learned.
#include <string_view>

class Character;
class Spell;

// The spell the name means to the character, names compared ignoring case:
// a spell it knows of that name, else one its class lists, else the
// registered spell of that name; null when none is registered.
Spell* FindSpellForCharacter(const Character& character, std::string_view name);
