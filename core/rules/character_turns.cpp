// The combat turn of a non-player character in an encounter: the allowance
// of one attack and one step per combat interval, fleeing on broken morale,
// the ten combat styles, the choice of an attack or support spell by its
// range band, the casting itself, the attack on the target, and the death.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/data/text_utils.h"
#include "core/records/item.h"
#include "core/records/spell.h"
#include "core/rules/character.h"
#include "core/rules/rule_time.h"
#include "core/rules/rules_place.h"
#include "core/script/actual_position.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace {

// This exceeds the single step an interval grants, so an attack also uses up that step: 1 - 5 is
// held at 0.
constexpr int32_t kAttackStepCost = 5;
// The targetKind for which CastSpellAsNpc picks a character itself; spells of other kinds are cast
// with a null target.
constexpr int16_t kOneTarget = 3;
constexpr size_t kDeathSlot = 3;

// The values of combatStyle that TakeCombatTurn acts on; with any other value the character does
// nothing unless its morale is broken.
enum CombatStyle : int16_t {
  kStyleAttack = 0,
  kStyleAttackAndHeal = 1,
  kStyleAttackHealWhenHurt = 2,
  kStyleSupportSpells = 3,
  kStyleAttackSpells = 4,
  kStyleWanderUntilHurt = 5,
  kStyleFlee = 6,
  kStyleSwitchWeapons = 7,
  kStyleSwitchSpells = 8,
  kStyleSwitchAll = 9,
};

// The half is an integer division: with a maxStamina of 15 the limit is 7, so 6 counts as hurt and
// 7 does not.
bool IsHurt(const Character& c) { return c.stamina < c.maxStamina / 2; }

// The larger of the two offsets, so a diagonal step counts as one: offsets 3 and -2 give 3.
int64_t Chebyshev(int64_t dx, int64_t dy) { return std::max(std::llabs(dx), std::llabs(dy)); }

// Floor of b / 4 (toward minus infinity) for a negative base too.
int32_t FloorQuarter(int32_t b) { return b >= 0 ? b / 4 : -((-(b + 1)) / 4) - 1; }

int32_t ClampTo32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Both ends belong to the band; a band whose rangeMin exceeds its rangeMax holds no distance.
bool Within(int32_t value, const Spell& spell) { return spell.rangeMin <= value && value <= spell.rangeMax; }

// A k of side 0 is neither enemy nor ally. A c of side 0 falls in with the positive sides, so a k
// of side -1 is its enemy.
bool IsEnemyOf(const Character& k, const Character& c) { return k.side != 0 && ((k.side < 0) != (c.side < 0)); }

// An ally of the caster for its support spells: a side of the caster's sign
// (the caster itself counts).
bool IsAllyOf(const Character& k, const Character& c) { return k.side != 0 && ((k.side < 0) == (c.side < 0)); }

}  // namespace

// The goal is the target's cell mirrored through the character's own: from (5,5) with the target
// at (3,6) it walks toward (7,4).
void Character::StepAwayFromTarget() {
  if (target == nullptr) return;
  WalkTowardTile(static_cast<int32_t>(2 * int64_t{tileX} - target->tileX),
                 static_cast<int32_t>(2 * int64_t{tileY} - target->tileY), 1);
}

void Character::SpendAttack() {
  attacksLeft = std::max(0, attacksLeft - 1);
  stepsLeft = std::max<int32_t>(0, static_cast<int32_t>(int64_t{stepsLeft} - kAttackStepCost));
}

// The allowance is refilled on each call made once the interval has elapsed, but the interval
// restarts here only when the turn spent an attack. A turn that merely walked therefore leaves the
// next call free to refill again.
void Character::TakeCombatTurn(uint32_t now) {
  // Widened to 64 bits so that the unsigned time and the signed interval compare by value; an
  // interval of zero or less has always elapsed.
  if (int64_t{ElapsedMilliseconds(now, lastActionTime)} >= combatInterval) {
    attacksLeft = 1;
    stepsLeft = 1;
    if (stamina <= 0) return;
  }
  Map* map = gCurrentMap;
  if (IsFrozen() || stamina <= 0 || map == nullptr || map->IsFightOver()) return;
  // Noted before anything can run an event. Each later step that follows a possible event asks
  // MayGoOn with this note, since the event may have retired the character or changed the place.
  const RulePlace place = NoteRulePlace();
  PushActualPosition(tileX, tileY);
  // Read after the refill, so that a difference at the end means this turn spent an attack.
  const int32_t attacksBefore = attacksLeft;

  // When hurt, the character attacks only if a consumable was used and otherwise backs off. When
  // not hurt, a roll of 0 to 20 tries a consumable first, and the attack follows either way.
  auto styleOne = [&] {
    if (IsHurt(*this)) {
      if (UseBestConsumable(true)) {
        if (MayGoOn(*this, place)) AttackTarget();
      } else {
        StepAwayFromTarget();
      }
      return;
    }
    if (RandomInRange(0, 100) <= 20) UseBestConsumable(false);
    if (MayGoOn(*this, place)) AttackTarget();
  };
  // Unlike styleOne, this attacks whether or not a consumable was found, and never backs off.
  auto styleTwo = [&] {
    if (IsHurt(*this)) UseBestConsumable(true);
    if (MayGoOn(*this, place)) AttackTarget();
  };

  // A morale of exactly 0 is exempt: morale 3 with a modifier of -5 flees, morale 0 with the same
  // modifier fights on.
  if (morale + moraleModifier < 0 && morale != 0) {
    StepAwayFromTarget();
  } else {
    switch (combatStyle) {
      case kStyleAttack:
        AttackTarget();
        break;
      case kStyleAttackAndHeal:
        styleOne();
        break;
      case kStyleAttackHealWhenHurt:
        styleTwo();
        break;
      case kStyleSupportSpells:
        TakeSupportSpellTurn();
        break;
      case kStyleAttackSpells:
        TakeAttackSpellTurn();
        break;
      case kStyleWanderUntilHurt:
        // The switch happens once per character, because hurtSwitchDone stays set. This turn only
        // equips; the new style acts from the next turn. A character put back to this style later
        // keeps wandering even when hurt.
        if (stamina < maxStamina && hurtSwitchDone == 0) {
          hurtSwitchDone = 1;
          combatStyle = kStyleAttackAndHeal;
          EquipBestItems(1);
        } else {
          Wander();
        }
        break;
      case kStyleFlee:
        StepAwayFromTarget();
        break;
      case kStyleSwitchWeapons:
      case kStyleSwitchSpells:
      case kStyleSwitchAll: {
        const int16_t style = combatStyle;
        // The turn that draws a choice does not count it down, and a count that reaches 0 still
        // acts on the old choice. Style 7 thus draws with 5, acts, then acts at 4, 3, 2, 1 and 0:
        // six calls for one choice. Styles 8 and 9 count only calls that have an attack left.
        if (choiceTurnsLeft <= 0) {
          choiceTurnsLeft = style == kStyleSwitchSpells ? 1 : 5;
          weaponChoice = RandomInRange(1, style == kStyleSwitchAll ? 4 : 2);
        } else if (style == kStyleSwitchWeapons || attacksLeft > 0) {
          --choiceTurnsLeft;
        }
        // Style 8's two choices are style 9's last two.
        const int32_t choice = style == kStyleSwitchSpells ? weaponChoice + 2 : weaponChoice;
        switch (choice) {
          case 1:
            EquipBestItems(1);
            if (MayGoOn(*this, place)) styleOne();
            break;
          case 2:
            EquipBestItems(2);
            if (MayGoOn(*this, place)) styleTwo();
            break;
          case 3:
            EquipBestItems(3);
            if (MayGoOn(*this, place)) TakeSupportSpellTurn();
            // Style 9 draws anew after a spell turn, while its weapon choices run their full
            // count.
            if (style == kStyleSwitchAll && MayGoOn(*this, place)) choiceTurnsLeft = 0;
            break;
          case 4:
            EquipBestItems(4);
            if (MayGoOn(*this, place)) TakeAttackSpellTurn();
            if (style == kStyleSwitchAll && MayGoOn(*this, place)) choiceTurnsLeft = 0;
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }
  // Popped before the check below, so that the push is matched even when the turn retired the
  // character or changed the place.
  PopActualPosition();
  if (!MayGoOn(*this, place)) return;
  if (attacksLeft != attacksBefore) {
    lastActionTime = now;
    // The next interval varies by a quarter around the base: a base of 1000 gives 750 to 1250. The
    // sums are made in 64 bits and clamped, so an extreme base cannot overflow.
    const int32_t b = baseCombatInterval;
    const int32_t quarter = FloorQuarter(b);
    combatInterval = RandomInRange(ClampTo32(int64_t{b} - quarter), ClampTo32(int64_t{b} + quarter));
  }
}

void Character::TakeAttackSpellTurn() { TakeSpellTurn(SpellTurnKind::kAttack); }

void Character::TakeSupportSpellTurn() { TakeSpellTurn(SpellTurnKind::kSupport); }

// Picks a spell by distanceToPlayer, walks if its band does not hold that distance, and casts only
// once it does. Without any known spell the character backs off.
void Character::TakeSpellTurn(SpellTurnKind kind) {
  if (knownSpells.empty()) {
    StepAwayFromTarget();
    return;
  }
  const RulePlace place = NoteRulePlace();
  int32_t dist = distanceToPlayer;
  std::vector<Spell*> candidates;
  for (Spell* spell : knownSpells) {
    if (spell == nullptr || spell->magicCost > magic) continue;
    if (kind == SpellTurnKind::kSupport ? spell->IsSupportSpell() : spell->IsAttackSpell()) candidates.push_back(spell);
  }
  std::vector<Spell*> inBand;
  for (Spell* spell : candidates) {
    if (Within(dist, *spell)) inBand.push_back(spell);
  }
  Spell* chosen = nullptr;
  int32_t walkX = 0;
  int32_t walkY = 0;
  // Any affordable spell whose band holds the distance may be drawn. Otherwise the band with the
  // smallest gap wins, a tie going to the shorter-ranged spell: at distance 6, bands 1-4 and 9-12
  // lie 2 and 3 away, so the first is chosen and the caster closes in.
  if (!inBand.empty()) {
    chosen = inBand[static_cast<size_t>(RandomInRange(0, static_cast<int32_t>(inBand.size()) - 1))];
  } else {
    Spell* nearer = nullptr;
    Spell* farther = nullptr;
    for (Spell* spell : candidates) {
      if (spell->rangeMax < dist && (nearer == nullptr || spell->rangeMax > nearer->rangeMax)) nearer = spell;
      if (spell->rangeMin > dist && (farther == nullptr || spell->rangeMin < farther->rangeMin)) farther = spell;
    }
    // Without a target both walking goals become the caster's own cell.
    const int32_t targetX = target != nullptr ? target->tileX : tileX;
    const int32_t targetY = target != nullptr ? target->tileY : tileY;
    const bool takeFar = farther != nullptr &&
                         (nearer == nullptr || int64_t{farther->rangeMin} - dist < int64_t{dist} - nearer->rangeMax);
    if (takeFar) {
      chosen = farther;
      // A goal ten times the offset beyond the caster, directly away from the target: at (5,5)
      // with the target at (4,5) it is (15,5).
      walkX = ClampTo32(int64_t{tileX} + 10 * (int64_t{tileX} - targetX));
      walkY = ClampTo32(int64_t{tileY} + 10 * (int64_t{tileY} - targetY));
    } else if (nearer != nullptr) {
      chosen = nearer;
      walkX = targetX;
      walkY = targetY;
    }
  }
  if (chosen == nullptr) {
    // A support caster with nothing affordable tries its attack spells. The attack kind never
    // turns back to support, so this goes one level deep at most.
    if (kind == SpellTurnKind::kSupport) {
      TakeAttackSpellTurn();
      return;
    }
    UseBestConsumable(false);
    if (MayGoOn(*this, place)) StepAwayFromTarget();
    return;
  }
  // A hurt caster that rolls 0 to 10 gives up the spell for this turn, even if no consumable was
  // used.
  if (IsHurt(*this) && RandomInRange(0, 100) <= 10) {
    UseBestConsumable(true);
    return;
  }
  // The distance changes only when the map refreshes it, so a caster that
  // has to walk casts on a later turn; a walk that spends no step ends it.
  while (!Within(dist, *chosen) && stepsLeft > 0) {
    const int32_t x = tileX;
    const int32_t y = tileY;
    const int32_t steps = stepsLeft;
    WalkTowardTile(walkX, walkY, 1);
    dist = distanceToPlayer;
    if (tileX == x && tileY == y && stepsLeft == steps) break;
  }
  if (Within(dist, *chosen)) CastSpellAsNpc(chosen);
}

// The attack and steps are paid before a target is looked for, so a cast that finds nobody still
// costs the turn's attack. Magic is only checked here, not deducted.
void Character::CastSpellAsNpc(Spell* spell) {
  Map* map = gCurrentMap;
  if (spell == nullptr || attacksLeft <= 0 || magic < spell->magicCost) return;
  --attacksLeft;
  stepsLeft = std::max<int32_t>(0, static_cast<int32_t>(int64_t{stepsLeft} - kAttackStepCost));
  if (spell->targetKind != kOneTarget) {
    CastSpell(spell, nullptr, false);
    return;
  }
  // A one-target spell needs a band reaching beyond distance 1: 1-5 goes on, 1-1 ends here with
  // the attack already spent.
  if (!(spell->rangeMin > 1 || spell->rangeMax > 1) || spell->rangeMin > spell->rangeMax || map == nullptr) return;
  // The candidates: the map's characters, then the player.
  std::vector<Character*> candidates(map->characters.begin(), map->characters.end());
  // The comparisons below are strict, so at equal stamina or distance an earlier candidate is kept
  // over the player.
  if (gPlayer != nullptr) candidates.push_back(gPlayer);
  if (spell->IsSupportSpell()) {
    // Weakest means the lowest stamina itself, not the lowest share of maxStamina.
    Character* weakest = nullptr;
    for (Character* k : candidates) {
      if (!IsAllyOf(*k, *this) || !Within(DistanceTo(*k), *spell)) continue;
      if (weakest == nullptr || k->stamina < weakest->stamina) weakest = k;
    }
    if (weakest != nullptr) CastSpell(spell, weakest, false);
    return;
  }
  // The nearest enemy inside the band receives the spell; the nearest at any distance is kept only
  // as the one to walk toward when the band holds none.
  Character* best = nullptr;
  Character* nearest = nullptr;
  int32_t bestDistance = 0;
  int32_t nearestDistance = 0;
  for (Character* k : candidates) {
    if (!IsEnemyOf(*k, *this)) continue;
    const int32_t d = DistanceTo(*k);
    if (nearest == nullptr || d < nearestDistance) {
      nearest = k;
      nearestDistance = d;
    }
    if (Within(d, *spell) && (best == nullptr || d < bestDistance)) {
      best = k;
      bestDistance = d;
    }
  }
  if (best != nullptr) {
    CastSpell(spell, best, false);
  } else if (nearest != nullptr) {
    WalkTowardTile(nearest->tileX, nearest->tileY, stepsLeft);
  }
}

// A reach of 1 or less strikes the neighbouring cell and may step and strike in one turn; a longer
// reach either steps or shoots. While the sprite is moving no attack is made or spent.
void Character::AttackTarget() {
  if (attacksLeft <= 0 || target == nullptr) return;
  Map* map = gCurrentMap;
  if (map == nullptr) return;
  const RulePlace place = NoteRulePlace();
  Character* victim = target;
  const int32_t reach = GetWeaponRange();
  if (reach <= 1) {
    auto strike = [&] {
      // A victim already without stamina is not acted on, yet the attack is still spent.
      if (victim->stamina > 0) {
        ActTowardTile(victim->tileX, victim->tileY, ActAnimation::kPlay);
        if (!MayGoOn(*this, place)) return;
      }
      SpendAttack();
    };
    if (DistanceTo(*victim) <= 1) {
      if (!IsSpriteInMotion()) strike();
      return;
    }
    WalkTowardTile(victim->tileX, victim->tileY, 1);
    // Distance, motion and the character's own state are tested again because the step just taken
    // can change them.
    if (DistanceTo(*victim) <= 1 && !IsSpriteInMotion() && stamina > 0 && !IsRetired()) strike();
    return;
  }
  if (Chebyshev(int64_t{victim->tileX} - tileX, int64_t{victim->tileY} - tileY) > reach) {
    WalkTowardTile(victim->tileX, victim->tileY, 1);
    return;
  }
  if (IsSpriteInMotion()) return;
  SpendAttack();
  // The aim is a map pixel at the middle of the victim's column. Vertically it is the cell's top
  // edge when the rows differ by at most 1, else the cell's middle: row 5 with cells 32 high gives
  // 160 or 176.
  const int64_t px = int64_t{victim->tileX} * map->cellWidth + map->cellWidth / 2;
  int64_t py = int64_t{victim->tileY} * map->cellHeight;
  if (std::llabs(int64_t{tileY} - victim->tileY) > 1) py += map->cellHeight / 2;
  AttackAt(ClampTo32(px), ClampTo32(py));
}

void Character::Die() {
  Map* map = gCurrentMap;
  // A death is processed once, for a living character of the current map.
  if (map == nullptr || std::find(map->characters.begin(), map->characters.end(), this) == map->characters.end()) {
    return;
  }
  const RulePlace place = NoteRulePlace();
  // The corpse leaves the living list, so no later hit processes this death
  // again.
  BecomeCorpse(CorpsePicture::kFading);
  // The death event is optional: the list may be too short or the slot empty.
  if (kDeathSlot < events.size() && events[kDeathSlot] != nullptr) {
    PushActualPosition(tileX, tileY);
    RunEventCopy(events[kDeathSlot]);
    PopActualPosition();
  }
  // If the event retired the character or changed the place, no gold is dropped and the encounter
  // is left alone.
  if (!MayGoOn(*this, place)) return;
  // The money lands on the corpse's own cell (the drop counts cells from 1).
  map->DropGold(gold, tileX + 1, tileY + 1);
  if (!IsEncounterInProgress()) return;
  // An empty encounter list also counts as nobody standing.
  const bool anyoneStanding = std::any_of(map->encounter.begin(), map->encounter.end(),
                                          [](const Character* c) { return c->stamina > 0; });
  if (!anyoneStanding) map->UpdateEncounter(PlayerDownEnd::kLeaveToFrame);
}
