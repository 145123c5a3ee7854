/*
 * Creates and destroys characters, rebuilds their statistics and keeps track of which one is the
 * player. A definition is copied into the base fields, and RecomputeValues derives the current
 * ones from them, so it has to run after a change to base values, worn items or spell effects.
 * Some raw pointers are owned and freed by the destructor (the attached pictures, portrait, path
 * and sprite), while class, race and skill table are borrowed. Replacing the player retires the
 * old character, whose destructor may therefore run when another is already the player.
 */
#include "core/rules/character.h"

#include <algorithm>

#include "core/app/settings.h"
#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/records/character_class.h"
#include "core/records/item.h"
#include "core/records/npc_definition.h"
#include "core/records/race.h"
#include "core/records/record_lists.h"
#include "core/records/skill_table.h"
#include "core/records/spell.h"
#include "core/records/value_bonuses.h"
#include "presentation/graphics/layer.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "world/effect_sources.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

Character* gPlayer = nullptr;

namespace {

// The eighteen bonuses that worn items and effects add, each onto its
// current field; natural protection goes to the one current value that has
// no prefix.
void AddBonuses(Character& c, const ValueBonuses& b, int sign) {
  // The sum is made in 32 bits and then cut, so it wraps instead of overflowing: 32767 + 1 is
  // stored as -32768. A sign of -1 takes the bonus away.
  auto add = [sign](int16_t& field, int16_t bonus) { field = Cut16(int32_t{field} + sign * int32_t{bonus}); };
  add(c.naturalProtection, b.naturalProtection);
  add(c.maxStamina, b.maxStamina);
  add(c.maxMagic, b.maxMagic);
  add(c.minDamage, b.minDamage);
  add(c.maxDamage, b.maxDamage);
  add(c.specialDamage, b.specialDamage);
  add(c.strength, b.strength);
  add(c.dexterity, b.dexterity);
  add(c.vitality, b.vitality);
  add(c.wisdom, b.wisdom);
  add(c.karma, b.karma);
  add(c.luck, b.luck);
  add(c.speed, b.speed);
  add(c.perception, b.perception);
  add(c.chemicalProtection, b.chemicalProtection);
  add(c.fireProtection, b.fireProtection);
  add(c.coldProtection, b.coldProtection);
  add(c.electricalProtection, b.electricalProtection);
}

// Wraps as AddBonuses does, so adding the same bonus later restores the old value: base 10 less 15
// is -5, and -5 plus 15 is 10 again.
void SubtractFromBase(Character& c, const ValueBonuses& b) {
  auto sub = [](int16_t& field, int16_t bonus) { field = Cut16(int32_t{field} - int32_t{bonus}); };
  sub(c.baseNaturalProtection, b.naturalProtection);
  sub(c.baseMaxStamina, b.maxStamina);
  sub(c.baseMaxMagic, b.maxMagic);
  sub(c.baseMinDamage, b.minDamage);
  sub(c.baseMaxDamage, b.maxDamage);
  sub(c.baseSpecialDamage, b.specialDamage);
  sub(c.baseStrength, b.strength);
  sub(c.baseDexterity, b.dexterity);
  sub(c.baseVitality, b.vitality);
  sub(c.baseWisdom, b.wisdom);
  sub(c.baseKarma, b.karma);
  sub(c.baseLuck, b.luck);
  sub(c.baseSpeed, b.speed);
  sub(c.basePerception, b.perception);
  sub(c.baseChemicalProtection, b.chemicalProtection);
  sub(c.baseFireProtection, b.fireProtection);
  sub(c.baseColdProtection, b.coldProtection);
  sub(c.baseElectricalProtection, b.electricalProtection);
}

void FreeAttached(AttachedPicture*& picture) {
  delete picture;
  picture = nullptr;
}

}  // namespace

AttachedPicture::~AttachedPicture() {
  // Removing the sprite dirties the layer's place on the screen; a layer the
  // scene no longer holds (its map went first) is not touched.
  if (shown != 0 && layer != nullptr && gSceneInstance != nullptr) {
    const auto& layers = gSceneInstance->GetLayers();
    // Only addresses are compared here, so a layer that is already gone is not dereferenced.
    const bool alive = std::any_of(layers.begin(), layers.end(),
                                   [this](const std::unique_ptr<Layer>& l) { return l.get() == layer; });
    if (alive) layer->RemoveSprite(spritePosition);
  }
  // Deleted after the sprite has left the layer, so that the layer is not left showing a destroyed
  // picture.
  if (ownsPicture != 0) delete picture;
}

void Character::InitEmpty() {
  tileX = tileY = kNotPlaced;
  baseEngageRange = 5;
  rollKey = RandomInRange(0, 499);
}

Character::Character() {
  InitEmpty();
  RollAttributes();
  side = 0;
  SetLoaded(true);
}

Character::Character(const NpcDefinition& definition) {
  InitEmpty();
  SetLoaded(true);
  InitFromDefinition(definition);
}

Character::~Character() {
  FreeAttached(ringPicture);
  inventory.clear();
  journal.clear();
  spellEffects.clear();
  FreeAttached(healthBar);
  delete portrait;
  portrait = nullptr;
  delete path;
  path = nullptr;
  FreeSprite();
  // A projectile it shot flies on and hits nobody.
  ReleaseEffectsOfShooter(this);
  // The test matters for a retired player: CreatePlayer may have put a new one in gPlayer before
  // the old one is destroyed, and that pointer has to stay.
  if (gPlayer == this) gPlayer = nullptr;
}

void Character::SetName(std::string_view path) { ScenarioRecord::SetName(path); }

bool Character::IsPlayer() const { return gPlayer == this; }

void Character::InitFromDefinition(const NpcDefinition& d) {
  inEncounter = 0;
  burstStepsLeft = 0;
  lastActionTime = 0;
  baseSpecialDamage = 0;
  // Stamina and magic start empty, and RecomputeValues only ever lowers them, so filling them is
  // left to whoever places the character.
  stamina = 0;
  magic = 0;
  pictureName = d.pictureName;
  baseMaxStamina = d.baseMaxStamina;
  baseMaxMagic = d.baseMaxMagic;
  baseMinDamage = d.baseMinDamage;
  baseMaxDamage = d.baseMaxDamage;
  unarmedDamageKind = d.unarmedDamageKind;
  baseStrength = d.baseStrength;
  baseDexterity = d.baseDexterity;
  baseVitality = d.baseVitality;
  baseWisdom = d.baseWisdom;
  baseKarma = d.baseKarma;
  baseMorale = d.baseMorale;
  baseLuck = d.baseLuck;
  baseSpeed = d.baseSpeed;
  basePerception = d.basePerception;
  baseNaturalProtection = d.baseNaturalProtection;
  baseChemicalProtection = d.baseChemicalProtection;
  baseFireProtection = d.baseFireProtection;
  baseColdProtection = d.baseColdProtection;
  baseElectricalProtection = d.baseElectricalProtection;
  baseEngageRange = d.baseEngageRange;
  baseCombatInterval = d.baseCombatInterval;
  level = d.level;
  experience = d.experience;
  gold = d.gold;
  definitionName = d.GetName();
  combatStyle = d.combatStyle;
  actionInterval = d.actionInterval;
  wanderRadius = d.wanderRadius;
  behaviour = d.behaviour;
  goalX = d.goalX;
  goalY = d.goalY;
  side = d.side;

  eventCount = kNpcEventSlots;
  // Emptied first so that a second call does not append another set. The pointers are stored
  // without ownership, so the events must outlive the character.
  events.clear();
  for (int32_t slot = 0; slot < kNpcEventSlots; ++slot) events.push_back(d.GetEvent(slot));
  definitionItemNames = d.itemNames;
  definitionItemCount = static_cast<int16_t>(definitionItemNames.size());
  definitionSpells = d.spells;
  definitionSpellCount = static_cast<int32_t>(definitionSpells.size());

  // Clearing the slots keeps item bonuses out of the values computed next. Spell effects already
  // on the character stay and still count.
  worn.fill(nullptr);
  RecomputeValues();
}

// Each current value starts over from its base, so repeated calls do not pile up bonuses. Changes
// made directly to a current statistic are lost here; lasting ones belong in the base value.
void Character::RecomputeValues() {
  naturalProtection = baseNaturalProtection;
  maxStamina = baseMaxStamina;
  maxMagic = baseMaxMagic;
  minDamage = baseMinDamage;
  maxDamage = baseMaxDamage;
  specialDamage = baseSpecialDamage;
  strength = baseStrength;
  dexterity = baseDexterity;
  vitality = baseVitality;
  wisdom = baseWisdom;
  karma = baseKarma;
  luck = baseLuck;
  speed = baseSpeed;
  perception = basePerception;
  morale = baseMorale;
  chemicalProtection = baseChemicalProtection;
  fireProtection = baseFireProtection;
  coldProtection = baseColdProtection;
  electricalProtection = baseElectricalProtection;
  engageRange = baseEngageRange;

  // Slot 0 adds no bonuses. RemoveWornItemBonuses has to cover the same slots, or base values
  // would be corrected for items not counted here.
  for (int32_t slot = 1; slot < kWornSlots; ++slot) {
    if (worn[slot] != nullptr) AddBonuses(*this, worn[slot]->bonuses, 1);
  }
  for (const auto& effect : spellEffects) {
    // An effect from a saved game has no spell when its name was not found.
    if (effect->spell != nullptr) AddBonuses(*this, effect->spell->bonuses, 1);
  }
  // Lowering is one-way: with stamina 50, a maximum falling from 60 to 45 leaves 45, and stamina
  // stays there when the maximum returns to 60.
  if (stamina > maxStamina) stamina = maxStamina;
  if (magic > maxMagic) magic = maxMagic;
  // Clamped only after all bonuses are in, so their order does not matter: strength 10 with -15
  // and +8 gives 3, not 8. Damage, protections and the two maxima may stay negative.
  for (int16_t* attribute : {&strength, &dexterity, &vitality, &wisdom, &karma, &luck, &speed, &perception}) {
    if (*attribute < 0) *attribute = 0;
  }
  combatInterval = baseCombatInterval;
}

// Each call subtracts again, so it may run only once per character, with the items already in
// their slots. Current values change only at the next RecomputeValues.
void Character::RemoveWornItemBonuses() {
  for (int32_t slot = 1; slot < kWornSlots; ++slot) {
    if (worn[slot] != nullptr) SubtractFromBase(*this, worn[slot]->bonuses);
  }
}

void Character::SetFacing(int32_t newFacing, FacingTurn turn) {
  // The direction is stored even when no sprite turns; 0 becomes 1 and 12 becomes 8.
  facing = ClampFacing(newFacing);
  if (turn != FacingTurn::kTurnSprite || sprite == nullptr) return;
  // A turn during a step keeps the step going: cut short, the sprite would
  // rest between two cells, away from the one the walker holds.
  if (sprite->HasMotionUnderWay()) {
    // The sprite gets back its own remaining distance and step, so only the direction changes and
    // the walk ends where it was going.
    sprite->StartAnimation(sprite->remainingX, sprite->remainingY, sprite->stepX, sprite->stepY, 0, facing);
  } else {
    sprite->StartAnimation(0, 0, 0, 0, 0, facing);
  }
}

// Keys are not checked for duplicates: two entries under one key take two removals, the older
// going first.
void Character::AddJournalEntry(std::string_view key, std::string_view title, std::string_view text) {
  journal.push_back(JournalEntry{std::string(key), std::string(title), std::string(text)});
}

void Character::RemoveJournalEntry(std::string_view key) {
  const auto it = std::find_if(journal.begin(), journal.end(), [key](const JournalEntry& e) { return e.key == key; });
  if (it != journal.end()) journal.erase(it);
}

void Character::ClearJournal() { journal.clear(); }

void Character::SetPortrait(PixelBuffer* picture) {
  // Without this test, setting the picture already held would delete it and keep the dangling
  // pointer.
  if (picture == portrait) return;
  delete portrait;
  portrait = picture;
}

void Character::LoadPortrait(std::string_view name) {
  delete portrait;
  // Cleared before loading, so the deleted picture cannot be reached through the member meanwhile.
  portrait = nullptr;
  portrait = LoadDataPicture(GetPortraitPath(name));
}

// Only the class pointer changes; the skill table follows when AssignSkillTable is called.
void Character::SetClass(CharacterClass* newClass) {
  if (newClass != nullptr) {
    characterClass = newClass;
  } else if (characterClass == nullptr) {
    SetDefaultClass();
  }
}

void Character::SetRace(Race* newRace) {
  if (newRace != nullptr) {
    race = newRace;
  } else if (race == nullptr) {
    SetDefaultRace();
  }
}

void Character::SetDefaultClass() {
  // A default class registers itself, so the registry keeps it.
  characterClass = gClassList.Empty() ? new CharacterClass() : *gClassList.begin();
}

// Replaces the current race unconditionally, while SetRace with null keeps one that is set.
void Character::SetDefaultRace() { race = gRaceList.Empty() ? new Race() : *gRaceList.begin(); }

void Character::AssignSkillTable() {
  if (characterClass == nullptr) return;
  for (SkillTable* table : gSkillTableList) {
    if (table->GetName() == characterClass->GetName()) {
      skillTable = table;
      return;
    }
  }
}

Character* GetPlayer() { return gPlayer; }
Character* GetPlayerCharacter() { return gPlayer; }
bool HasPlayer() { return gPlayer != nullptr; }

void DeletePlayer() {
  Character* old = gPlayer;
  // Cleared before retiring, so code reached from there already finds no player.
  gPlayer = nullptr;
  if (old != nullptr) Retire(old);
}

void CreatePlayer() {
  DeletePlayer();
  auto* player = new Character();
  // The constructor has rolled the attributes by now, with gPlayer still null; from here on
  // IsPlayer is true for the new character.
  gPlayer = player;
  player->side = 1;
  player->RecomputeValues();
  GetDefaultPlayerName(player->definitionName);
}

void SetPlayer(Character* character) {
  // Without this test the same character would be retired and then made the player again while
  // waiting to be freed. Passing null leaves the game without a player.
  if (character == gPlayer) return;
  DeletePlayer();
  gPlayer = character;
}
