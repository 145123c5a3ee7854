#pragma once
// The things a map's effect sprites borrow without owning them: the picture
// slot of a weapon's projectile or of a spell, the character that shot and the
// spell a projectile carries. Whoever frees one of them first lets every live
// map's effects go of it, so that a flight or a hit picture never reaches freed
// memory: an effect whose picture goes leaves the scene at once and ends at
// the next tick; a projectile whose shooter goes hits nobody; one whose spell
// goes carries none.
class Character;
class ImageSlot;
class Map;
class Spell;

// Maps put themselves on the list of live maps as they are made and take
// themselves off first thing when they go.
void AddLiveMap(Map* map);
void RemoveLiveMap(Map* map);

void ReleaseEffectsOfSlot(const ImageSlot* slot);
void ReleaseEffectsOfShooter(const Character* shooter);
void ReleaseEffectsOfSpell(const Spell* spell);
