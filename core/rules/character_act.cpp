// One action of a character toward a neighbouring cell: leaving the block
// stance, facing the cell, then a shot, a close hit, a talk with a character
// without stamina, or (for the player) taking the nearest item.
#include <cstdint>

#include "core/records/item.h"
#include "core/rules/character.h"
#include "core/rules/facing.h"
#include "core/rules/rules_place.h"
#include "core/script/event.h"
#include "core/script/global_variables.h"
#include "platform/runtime/plat_string.h"
#include "world/map.h"
#include "world/map_item.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace {

constexpr int32_t kAttackProjectile = 0;

}  // namespace

void Character::ActTowardTile(int32_t x, int32_t y, ActAnimation animate) {
  Map* map = gCurrentMap;
  if (IsBlocking()) SetBlocking(false, 0, 0);
  stateFlags &= ~kStateBlocking;
  stateFlags |= kStateActingTowardCell;
  SetPath(nullptr);
  if (x != tileX || y != tileY) SetFacing(FacingToward(tileX, tileY, x, y), FacingTurn::kTurnSprite);
  static constexpr int32_t kStepX[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
  static constexpr int32_t kStepY[9] = {0, -1, -1, 0, 1, 1, 1, 0, -1};
  const int32_t dx = kStepX[ClampFacing(facing)];
  const int32_t dy = kStepY[ClampFacing(facing)];
  const int64_t nx = int64_t{tileX} + dx;
  const int64_t ny = int64_t{tileY} + dy;
  // Without a map there is no cell to act toward.
  if (map == nullptr) return;
  const int64_t cw = map->cellWidth;
  const int64_t ch = map->cellHeight;
  // A shot far into the facing direction.
  auto shootAhead = [&] {
    if (sprite == nullptr) return;
    AttackAt(SaturateToInt32(TruncateToInt(sprite->drawnX) + 8 * dx * cw),
             SaturateToInt32(TruncateToInt(sprite->drawnY) + 8 * dy * ch));
  };
  const bool ranged = GetWeaponRange() > 1;
  if (!IsPlayer() && ranged) {
    AttackAt(SaturateToInt32(nx * cw + cw / 2), SaturateToInt32(ny * ch));
    return;
  }
  bool taken = false;
  const RulePlace place = NoteRulePlace();
  if (nx >= 0 && ny >= 0 && nx < map->width && ny < map->height) {
    Character* other = map->FindCharacterAhead(*this, dx, dy, AheadTarget::kEnemies);
    if (other == nullptr && IsPlayer()) other = map->FindNearestCharacter(*this, 2);
    if (other != nullptr && (other->tileX != tileX || other->tileY != tileY)) {
      SetFacing(FacingToward(tileX, tileY, other->tileX, other->tileY), FacingTurn::kTurnSprite);
    }
    // Acting on a character without stamina (talking to it) runs its
    // event; the player then gives up its target and its way.
    auto actOnLifeless = [&] {
      const Event* event = other->events.size() > 2 ? other->events[2] : nullptr;
      RunEventCopy(event);
      taken = true;
      if (!IsSameRulePlace(place)) return;
      if (Character* player = gPlayer) {
        player->target = nullptr;
        player->SetPath(nullptr);
      }
    };
    if (other != nullptr && ranged) {
      if (other->stamina > 0) {
        shootAhead();
        return;
      }
      if (!IsEncounterInProgress() && DistanceTo(*other) <= 2) actOnLifeless();
    } else if (other != nullptr) {
      if (other->side != side && DistanceTo(*other) <= 2) {
        if (other->stamina > 0) {
          ResolveCloseHit(other);
        } else if (IsPlayer() && !IsEncounterInProgress()) {
          actOnLifeless();
        }
      }
    } else if (IsPlayer()) {
      map->PickUpItem(map->FindNearestItem(*this, 2));
      taken = true;
    }
  }
  if (animate != ActAnimation::kPlay || taken || !MayGoOn(*this, place)) return;
  const Item* weapon = worn[kItemWeapon];
  if (ranged && weapon != nullptr && weapon->GetAttackKind() == kAttackProjectile) {
    shootAhead();
  } else if (sprite != nullptr) {
    sprite->SetAnimation(1, PlayOnce::kRemember);
  }
}
