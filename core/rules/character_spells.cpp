// Spell casting, timed spell effects on characters, the player's queue of
// spells waiting for a target and the list of known spells. Spell events may
// delete the character or change the place; after each one an operation goes
// on only while both still hold.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/rules/character_spells.h"

#include "core/data/text_utils.h"
#include "core/records/character_class.h"
#include "core/records/record_lists.h"
#include "core/records/record_registry.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/facing.h"
#include "core/rules/rules_place.h"
#include "core/rules/spell_queue.h"
#include "core/script/actual_position.h"
#include "core/script/event_numbers.h"
#include "world/map.h"
#include "world/map_sprite.h"

std::vector<Spell*> gQueuedSpells;

namespace {

enum SpellTarget : int16_t { kTargetCaster = 0, kTargetAllies = 1, kTargetEnemies = 2, kTargetOne = 3 };
enum SpellShow : int16_t { kShowProjectile = 0, kShowPicture = 1, kShowNothing = 2 };

// Pushes the character's cell for the events run meanwhile.
class ScopedCharacterPosition {
 public:
  explicit ScopedCharacterPosition(const Character& c) { PushActualPosition(c.tileX, c.tileY); }
  ~ScopedCharacterPosition() { PopActualPosition(); }
  ScopedCharacterPosition(const ScopedCharacterPosition&) = delete;
  ScopedCharacterPosition& operator=(const ScopedCharacterPosition&) = delete;
};

void RunSpellEvent(const Character& c, const Spell& spell, int32_t slot) {
  ScopedCharacterPosition position(c);
  spell.RunEvent(slot);
}

// The effect of a spell reaching one character: a projectile from the
// caster's cell to the character's, which gives the effect where it hits;
// the spell's picture at the character's sprite and the effect; or the
// effect alone. Without a map a projectile reaches nobody.
void Reach(Spell& spell, Character& caster, Character& who) {
  Map* map = gCurrentMap;
  switch (spell.effectKind) {
    case kShowProjectile:
      if (map != nullptr) {
        ProjectileHit hit;
        hit.kind = 2;
        hit.shooter = &caster;
        hit.spell = &spell;
        map->LaunchProjectile(spell.GetImage(), caster.tileX, caster.tileY, who.tileX, who.tileY, spell.projectileSpeed,
                              spell.rangeMax, hit);
      }
      break;
    case kShowPicture:
      if (map != nullptr && who.sprite != nullptr) {
        map->PlayEffect(spell.GetImage(), TruncateToInt(who.sprite->drawnX), TruncateToInt(who.sprite->drawnY), 5);
      }
      who.AddSpellEffect(&spell);
      break;
    case kShowNothing:
      who.AddSpellEffect(&spell);
      break;
    default:
      break;
  }
}

// Allies share the sign of their sides (the neutral side 0 counts with the
// positive ones); characters of side 0 are never reached.
bool InGroup(const Character& caster, const Character& other, int16_t targetKind) {
  if (other.side == 0) return false;
  const bool ally = (caster.side < 0) == (other.side < 0);
  return targetKind == kTargetAllies ? ally : !ally;
}

// Every character of the current map in the spell's group whose distance
// lies in the band is reached once. A death on the way (the dead list grew)
// starts the walk again from the first, the marks skipping those already
// handled. True when someone was reached.
bool ReachBand(Character& caster, Spell& spell, const RulePlace& place) {
  Map* map = gCurrentMap;
  if (map == nullptr) return false;
  for (Character* c : map->characters) c->spellMark = 0;
  size_t deadSeen = map->deadCharacters.size();
  bool reached = false;
  size_t i = 0;
  while (i < map->characters.size()) {
    Character* other = map->characters[i++];
    if (other->spellMark != 0) continue;
    other->spellMark = 1;
    if (InGroup(caster, *other, spell.targetKind)) {
      const int32_t d = caster.DistanceTo(*other);
      if (d >= spell.rangeMin && d <= spell.rangeMax) {
        Reach(spell, caster, *other);
        reached = true;
        if (!MayGoOn(caster, place)) return reached;
      }
    }
    if (map->deadCharacters.size() != deadSeen) {
      deadSeen = map->deadCharacters.size();
      i = 0;
    }
  }
  return reached;
}

}  // namespace

bool SpellEffect::Apply(Character& character, int32_t& amount) {
  amount = 0;
  if (spell == nullptr) return false;
  Spell* const own = spell;
  if (started == 0) {
    started = 1;
    const int32_t roll = RandomInRange(own->amountMin, own->amountMax);
    amount = character.TakeDamage(roll, own->damageKind, 0, 0, false, true);
    own->RunEvent(kSpellEventApplied);
  } else if (own->repeatsEachTurn != 0) {
    // The spell's picture plays at the sprite each turn when asked; without
    // a map nothing is shown.
    if (own->showEachTurn != 0 && own->effectKind != kShowNothing && gCurrentMap != nullptr &&
        character.sprite != nullptr) {
      gCurrentMap->PlayEffect(own->GetImage(), TruncateToInt(character.sprite->drawnX),
                              TruncateToInt(character.sprite->drawnY), 5);
    }
    const int32_t roll = RandomInRange(own->amountMin, own->amountMax);
    amount = character.TakeDamage(roll, own->damageKind, 0, 0, false, false);
    own->RunEvent(kSpellEventApplied);
  }
  turnsLeft = EventSub(turnsLeft, 1);
  return turnsLeft > 0;
}

void Character::CastSpell(Spell* spell, Character* targetCharacter, bool runEvents) {
  if (spell == nullptr) return;
  const RulePlace place = NoteRulePlace();
  if (magic < spell->magicCost) {
    if (runEvents) RunSpellEvent(*this, *spell, kSpellEventNoMagic);
    return;
  }
  magic = Cut16(int32_t{magic} - spell->magicCost);
  if (runEvents) {
    RunSpellEvent(*this, *spell, kSpellEventCast);
    if (!MayGoOn(*this, place)) return;
  }
  bool reached = false;
  switch (spell->targetKind) {
    case kTargetOne: {
      const bool reachesBeyond = spell->rangeMin > 1 || spell->rangeMax > 1;
      if (!reachesBeyond || spell->rangeMin > spell->rangeMax) return;
      if (targetCharacter == nullptr || targetCharacter->IsRetired()) return;
      // A caster without a sprite counts as at rest: it turns.
      if (!IsSpriteInMotion()) {
        SetFacing(FacingToward(tileX, tileY, targetCharacter->tileX, targetCharacter->tileY),
                  FacingTurn::kTurnSprite);
      }
      Reach(*spell, *this, *targetCharacter);
      reached = true;
      break;
    }
    case kTargetCaster:
      Reach(*spell, *this, *this);
      reached = true;
      break;
    case kTargetAllies:
    case kTargetEnemies:
      // Only the current map's characters can be reached (never the
      // player); without a map nobody is.
      reached = ReachBand(*this, *spell, place);
      if (!MayGoOn(*this, place)) return;
      if (!reached && runEvents) {
        ShowFloatingText(spell->targetKind == kTargetAllies ? "No ally in range!" : "No enemy in range!", 4);
      }
      break;
    default:
      break;
  }
  // The player's sprite shows the cast only when the spell reached someone.
  if (!MayGoOn(*this, place)) return;
  if ((!IsPlayer() || reached) && sprite != nullptr && sprite->HasAnimation(3)) {
    sprite->SetAnimation(3, PlayOnce::kRemember);
  }
}

void Character::AddSpellEffect(Spell* spell) {
  if (spell == nullptr) return;
  const RulePlace place = NoteRulePlace();
  ScopedCharacterPosition position(*this);
  auto effect = std::make_unique<SpellEffect>(spell);
  spell->RunEvent(kSpellEventApplied);
  if (!MayGoOn(*this, place)) return;
  int32_t amount = 0;
  const bool lasts = effect->Apply(*this, amount);
  if (!lasts || !MayGoOn(*this, place)) return;
  effect->skipNextUpdate = 1;
  spellEffects.push_back(std::move(effect));
  RecomputeValues();
}

void Character::UpdateSpellEffects(uint32_t time) {
  static_cast<void>(time);
  const RulePlace place = NoteRulePlace();
  ScopedCharacterPosition position(*this);
  if (moraleModifier > 0) {
    --moraleModifier;
  } else if (moraleModifier < 0) {
    ++moraleModifier;
  }
  int64_t damageTotal = 0;
  int64_t healTotal = 0;
  bool ranOut = false;
  size_t i = 0;
  while (i < spellEffects.size() && stamina > 0) {
    SpellEffect* effect = spellEffects[i].get();
    if (effect->skipNextUpdate != 0) {
      effect->skipNextUpdate = 0;
      ++i;
      continue;
    }
    Spell* const spell = effect->spell;
    int32_t amount = 0;
    const bool lasts = effect->Apply(*this, amount);
    if (!MayGoOn(*this, place)) return;
    if (amount > 0) {
      damageTotal += amount;
    } else {
      healTotal -= amount;
    }
    // The events may have changed the list: the effect is found again.
    const auto found = std::find_if(spellEffects.begin(), spellEffects.end(),
                                    [effect](const std::unique_ptr<SpellEffect>& e) { return e.get() == effect; });
    if (found == spellEffects.end()) {
      i = std::min(i, spellEffects.size());
      continue;
    }
    i = static_cast<size_t>(found - spellEffects.begin());
    if (lasts) {
      ++i;
      continue;
    }
    spellEffects.erase(found);
    ranOut = true;
    if (spell != nullptr) {
      spell->RunEvent(kSpellEventEnded);
      if (!MayGoOn(*this, place)) return;
    }
  }
  auto saturate = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
  if (stamina > 0) {
    if (damageTotal != 0) ShowFloatingNumber(saturate(damageTotal), 4);
    if (healTotal != 0) ShowFloatingNumber(saturate(healTotal), 2);
  }
  if (ranOut) RecomputeValues();
}

void Character::AdoptSpellEffect(std::unique_ptr<SpellEffect> effect) {
  if (effect != nullptr) spellEffects.push_back(std::move(effect));
}

Spell* FindSpellForCharacter(const Character& character, std::string_view name) {
  const auto named = [&](const Spell* spell) { return spell != nullptr && NamesMatch(spell->GetName(), name); };
  for (Spell* spell : character.knownSpells) {
    if (named(spell)) return spell;
  }
  if (const CharacterClass* characterClass = character.GetClass()) {
    for (Spell* spell : characterClass->GetSpells()) {
      if (named(spell)) return spell;
    }
  }
  return FindSpellByName(name);
}

void Character::AddKnownSpell(Spell* spell) {
  if (spell != nullptr) knownSpells.push_back(spell);
}

void Character::ForgetSpell(Spell* spell) {
  const auto it = std::find(knownSpells.begin(), knownSpells.end(), spell);
  if (it != knownSpells.end()) knownSpells.erase(it);
}

bool Character::KnowsSpell(const Spell* spell) const {
  return std::find(knownSpells.begin(), knownSpells.end(), spell) != knownSpells.end();
}

void QueueSpell(Spell* spell) {
  if (spell != nullptr) gQueuedSpells.push_back(spell);
}

bool HasQueuedSpells() { return !gQueuedSpells.empty(); }

void ClearQueuedSpells() { gQueuedSpells.clear(); }

void CastQueuedSpells(Character* target) {
  Character* player = gPlayer;
  if (player == nullptr) return;
  std::vector<Spell*> waiting;
  waiting.swap(gQueuedSpells);
  std::vector<Spell*> stayed;
  const GameWatch game;
  size_t next = 0;
  for (; next < waiting.size(); ++next) {
    // A cast whose event began, opened, ended or quit a game leaves the rest
    // to the game gone: the next game waits for none of them.
    if (game.Ended()) return;
    if (player->IsRetired() || gPlayer != player) break;
    Spell* spell = waiting[next];
    if (spell->targetKind != kTargetOne) {
      player->CastSpell(spell, nullptr, true);
    } else if (target != nullptr && !target->IsRetired() && target->stamina > 0) {
      player->CastSpell(spell, target, true);
    } else {
      stayed.push_back(spell);
    }
  }
  if (game.Ended()) return;
  // Spells not reached (the player went meanwhile) stay too, before any the
  // events queued.
  stayed.insert(stayed.end(), waiting.begin() + static_cast<std::ptrdiff_t>(next), waiting.end());
  stayed.insert(stayed.end(), gQueuedSpells.begin(), gQueuedSpells.end());
  gQueuedSpells.swap(stayed);
}
