// Combat: the close hit with its block, rolls and armour, damage by kind,
// the block stance, the attack target with its health bar, and the weapon
// values. Weapon triggers run scenario events; after each one the hit goes on
// only while the attacker lives, keeps the sprite it had and the place is
// unchanged.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/data/text_utils.h"
#include "core/records/item.h"
#include "core/rules/character.h"
#include "core/rules/facing.h"
#include "core/rules/rules_hooks.h"
#include "core/rules/rules_place.h"
#include "core/script/actual_position.h"
#include "core/script/event_numbers.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/pixel_ops.h"
#include "world/animation_def.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace {

enum DamageKind : int32_t {
  kDamagePhysical = 0,
  kDamageFire = 2,
  kDamageCold = 3,
  kDamageElectrical = 4,
  kDamageChemical = 5,
  kDamageCritical = 6,
};

// What a weapon does at the point it attacks.
enum AttackKind : int32_t { kAttackProjectile = 0, kAttackCloseHit = 1, kAttackImmediate = 2 };

constexpr int32_t kHealthBarWidth = 37;
constexpr int32_t kHealthBarHeight = 7;

// Halves toward minus infinity (-3 gives -2).
constexpr int32_t FloorHalf(int32_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }
constexpr int64_t FloorHalf64(int64_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

int32_t Saturate32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int16_t ProtectionFor(const Character& c, int32_t kind) {
  switch (kind) {
    case kDamageFire:
      return c.fireProtection;
    case kDamageCold:
      return c.coldProtection;
    case kDamageElectrical:
      return c.electricalProtection;
    default:
      return c.chemicalProtection;
  }
}

// Colours as four bytes in the engine's colour order.
constexpr PixelColor kBarLow{0, 0, 255, 255};
constexpr PixelColor kBarHealthy{0, 128, 0, 255};
constexpr PixelColor kBarEmpty{0, 0, 0, 255};
constexpr PixelColor kBarFrame{255, 255, 255, 255};

}  // namespace

int32_t Character::GetWeaponAttackKind() const {
  const Item* weapon = worn[kItemWeapon];
  return weapon != nullptr ? weapon->attackKind : 1;
}

int32_t Character::GetWeaponRange() const {
  const Item* weapon = worn[kItemWeapon];
  return weapon != nullptr && weapon->range > 0 ? weapon->range : 1;
}

void Character::AttackAt(int32_t x, int32_t y) {
  // The attack starts from the sprite and aims on the current map; a
  // character without a sprite does nothing.
  Map* map = gCurrentMap;
  if (sprite == nullptr || map == nullptr) return;
  MapSprite* const s = sprite;
  const RulePlace place = NoteRulePlace();
  auto goesOn = [&] { return MayGoOn(*this, place) && sprite == s; };

  // From the sprite's drawn point, half way down toward its base.
  const int32_t drawnX = TruncateToInt(s->drawnX);
  const int32_t drawnY = TruncateToInt(s->drawnY);
  const int32_t sx = drawnX;
  const int32_t sy = SaturateToInt32(int64_t{drawnY} + FloorHalf64(int64_t{TruncateToInt(s->baseY)} - drawnY));
  if (sx == x && sy == y) y = SaturateToInt32(int64_t{y} + map->cellHeight);
  SetFacing(FacingTowardByAngle(sx, sy, x, y), FacingTurn::kTurnSprite);

  if (Item* weapon = worn[kItemWeapon]) {
    if (!weapon->FireTriggerByIndex(1) || !goesOn()) return;
  }
  const uint32_t animation = IsPlayer() ? 3 : 2;
  s->SetAnimation(s->HasAnimation(animation) ? animation : 1, PlayOnce::kRemember);

  int32_t damage = RandomInRange(minDamage, maxDamage);
  if (Item* weapon = worn[kItemWeapon]) {
    if (!weapon->FireTriggerByIndex(2)) damage = 0;
    if (!goesOn()) return;
    if (Carries(weapon)) CastItemSpell(*this, *weapon, 0);
    if (!goesOn()) return;
  }
  Item* weapon = worn[kItemWeapon];
  // Without a weapon there is nothing to shoot or strike with.
  if (weapon == nullptr) return;
  if (!weapon->FireTriggerByIndex(1) || !goesOn()) return;
  weapon = worn[kItemWeapon];
  if (weapon == nullptr) return;
  switch (weapon->GetAttackKind()) {
    case kAttackProjectile: {
      ProjectileHit hit;
      hit.kind = 1;
      hit.shooter = this;
      hit.damage = Cut16(damage);
      hit.damageKind = weapon->damageKind;
      map->LaunchProjectileAt(weapon->GetProjectileImage(), sx, sy, x, y, weapon->projectileSpeed, weapon->range, hit);
      break;
    }
    case kAttackCloseHit: {
      ImageSlot* picture = weapon->GetProjectileImage();
      if (picture == nullptr) return;
      const AnimationDef* def = picture->GetAnimation();
      const int32_t margin = def != nullptr ? def->collisionRadius : map->cellWidth;
      Character* victim = map->FindCharacterAtPoint(x, y, margin, side, SideMatch::kOtherSide);
      if (victim == nullptr) {
        map->PlayEffect(picture, x, y, 5);
        break;
      }
      if (victim->sprite != nullptr) {
        map->PlayEffect(picture, TruncateToInt(victim->sprite->drawnX), TruncateToInt(victim->sprite->drawnY), 5);
      }
      ResolveCloseHit(victim);
      break;
    }
    case kAttackImmediate:
      if (Character* victim = map->FindCharacterAtPoint(x, y, map->cellWidth, side, SideMatch::kOtherSide)) {
        victim->TakeDamage(damage, weapon->damageKind, tileX, tileY, false, true);
      }
      break;
    default:
      break;
  }
}

void Character::AttackTile(int32_t x, int32_t y) {
  Map* map = gCurrentMap;
  if (sprite == nullptr || map == nullptr) return;
  const int64_t cw = map->cellWidth;
  const int64_t ch = map->cellHeight;
  // A cell on the attacker's row or next to it is aimed at its top edge.
  const int64_t rows = int64_t{tileY} - y;
  const int64_t py = (rows >= -1 && rows <= 1) ? y * ch : y * ch + ch / 2;
  AttackAt(SaturateToInt32(x * cw + cw / 2), SaturateToInt32(py));
}

void Character::ResolveCloseHit(Character* victim) {
  if (victim == nullptr) return;
  const RulePlace place = NoteRulePlace();
  const MapSprite* const ownSprite = sprite;
  auto goesOn = [&] { return MayGoOn(*this, place) && sprite == ownSprite && !victim->IsRetired(); };

  if (Item* weapon = worn[kItemWeapon]) {
    if (!weapon->FireTriggerByIndex(1)) return;
    if (!goesOn()) return;
  }

  bool blocked = false;
  if (victim->IsBlocking()) {
    const int32_t d = FacingToward(victim->tileX, victim->tileY, tileX, tileY);
    const int32_t before = d - 1 == 0 ? 8 : d - 1;
    const int32_t after = d + 1 == 9 ? 1 : d + 1;
    blocked = victim->facing == before || victim->facing == d || victim->facing == after;
    if (blocked && victim->IsPlayer()) PlayRuleCue(RuleCue::kBlockSuccess);
  }
  const int32_t defence = RandomInRange(0, victim->dexterity);
  const int32_t attack = RandomInRange(0, blocked ? FloorHalf(dexterity) : dexterity);
  bool hits = attack > defence;
  bool critical = RandomInRange(0, 100) <= luck;

  if (!hits) {
    if (Item* weapon = worn[kItemWeapon]) {
      if (weapon->FireTriggerByIndex(2)) {
        if (!goesOn()) return;
        if (Carries(weapon)) CastItemSpell(*this, *weapon, 1);
        hits = true;
      }
      if (!goesOn()) return;
    }
  }
  if (!hits) {
    victim->TakeDamage(0, 0, tileX, tileY, false, true);
    PlayRuleCue(RuleCue::kAttackMiss);
    return;
  }

  const Item* weapon = worn[kItemWeapon];
  const int32_t kind = weapon != nullptr ? weapon->damageKind : unarmedDamageKind;
  double f = static_cast<double>(RandomInRange(minDamage, maxDamage)) + specialDamage + NonNegative(strength - 15);
  if (kind == kDamagePhysical) {
    if (attack == 0 && !blocked) {
      // A miss the "Miss" trigger turned into a hit has no attack to set
      // the armour against.
      f = 0.0;
    } else {
      double armour = victim->naturalProtection;
      if (!blocked) {
        const double factor = std::max(static_cast<double>(defence) / attack, 0.4);
        armour = FloorHalf(victim->naturalProtection) * factor;
      }
      f = std::max(0.0, f - std::trunc(armour));
    }
  } else {
    critical = false;
  }
  if (!blocked && f < 1.0) f = 1.0;

  if (Item* armed = worn[kItemWeapon]) {
    if (!armed->FireTriggerByIndex(1) || !goesOn()) return;
    if (Carries(armed)) CastItemSpell(*this, *armed, 0);
    if (!goesOn()) return;
  }
  if (IsPlayer()) PlayRuleCue(RuleCue::kAttackSuccess);
  victim->TakeDamage(static_cast<int32_t>(std::trunc(f)), critical ? kDamageCritical : kind, tileX, tileY, critical,
                     true);
}

int32_t Character::TakeDamage(int32_t amount, int32_t kind, int32_t fromX, int32_t fromY, bool critical,
                              bool showNumber) {
  static_cast<void>(critical);
  PushActualPosition(tileX, tileY);
  int64_t d = 0;
  if (stamina > 0) {
    d = amount;
    if (kind >= kDamageFire && kind <= kDamageChemical) d = amount - (int64_t{amount} * ProtectionFor(*this, kind)) / 100;
    d = Saturate32(d);
    // A victim whose sprite moves keeps its facing; one without a sprite
    // counts as at rest and turns.
    if ((fromX != 0 || fromY != 0) && !IsSpriteInMotion()) {
      SetFacing(FacingToward(tileX, tileY, fromX, fromY), FacingTurn::kTurnSprite);
    }
    int64_t left = std::max<int64_t>(0, int64_t{stamina} - d);
    left = std::min<int64_t>(left, maxStamina);
    stamina = static_cast<int16_t>(left);
    const int32_t taken = static_cast<int32_t>(d);
    // A hit shifts the morale of the victim's allies and enemies around it
    // on the current map; without a map there is nobody to shift.
    if (taken > 0) {
      if (Map* map = gCurrentMap) {
        map->ShiftMoraleInRange(-taken, this, MoraleGroup::kAllies);
        map->ShiftMoraleInRange(taken, this, MoraleGroup::kEnemies);
      }
    }
    if (taken != 0 && showNumber) {
      if (taken > 0) {
        if (IsPlayer()) PlayRuleCue(RuleCue::kAttackReceive);
        ShowFloatingText(FormatEventNumber(taken), IsPlayer() ? 3 : 4);
      } else {
        std::string digits = FormatEventNumber(taken);
        ShowFloatingText(std::string_view(digits).substr(1), 2);
      }
    }
  }
  // A non-player character left without stamina dies; Die processes each
  // death once, so a hit on a corpse changes nothing.
  if (stamina > 0) {
    UpdateHealthBar();
  } else if (!IsPlayer()) {
    Die();
  }
  PopActualPosition();
  return static_cast<int32_t>(d);
}

void Character::SetBlocking(bool on, int32_t x, int32_t y) {
  if (on) {
    if (IsBlocking()) return;
    if (x != tileX || y != tileY) SetFacing(FacingToward(tileX, tileY, x, y), FacingTurn::kTurnSprite);
    stateFlags &= ~uint32_t{4};
    stateFlags |= kStateBlocking;
    if (sprite != nullptr) sprite->SetAnimation(2, PlayOnce::kRemember);
  } else {
    if (!IsBlocking()) return;
    stateFlags &= ~kStateBlocking;
    if (sprite != nullptr) sprite->SetAnimation(0, PlayOnce::kNo);
  }
  // A blocking character, or one leaving the stance, walks no further.
  delete path;
  path = nullptr;
}

void Character::SetTarget(Character* newTarget) {
  if (newTarget == nullptr) return;
  target = newTarget;
  inEncounter = 1;
  delete healthBar;
  healthBar = new AttachedPicture();
  auto* bar = new PixelBuffer();
  bar->Allocate(kHealthBarWidth, kHealthBarHeight, kPixelFormatOpaque24);
  healthBar->picture = bar;
  healthBar->ownsPicture = 1;
  UpdateHealthBar();
}

void Character::ClearTarget() {
  delete healthBar;
  healthBar = nullptr;
  inEncounter = 0;
  target = nullptr;
}

void Character::UpdateHealthBar() {
  if (IsPlayer() || healthBar == nullptr || healthBar->picture == nullptr) return;
  PixelBuffer& bar = *healthBar->picture;
  const int32_t width = bar.width;
  const int32_t height = bar.GetHeight();
  // A character without maximum stamina shows an empty bar.
  int32_t w = 0;
  if (maxStamina > 0) w = std::clamp<int32_t>(int32_t{stamina} * width / maxStamina, 0, width);
  if (stamina != 0 && w > 0) {
    FillPixelRect(bar, IntRect{0, 0, w, height}, maxStamina / stamina >= 4 ? kBarLow : kBarHealthy);
  }
  if (stamina != maxStamina || maxStamina <= 0) FillPixelRect(bar, IntRect{w, 0, width - w, height}, kBarEmpty);
  FramePixelRect(bar, IntRect{0, 0, width, height}, kBarFrame);
}
