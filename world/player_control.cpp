// The player's control on the map: one smooth step to a neighbouring cell,
// the keys (eight directions, block and attack keys, pushing beyond an edge
// that has an exit), the mouse (walking to a cell, aiming at a character or
// an item, shooting), and the walk along the kept path with the talk, the
// fight and the pick-up at its end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/startup_config.h"
#include "core/rules/character.h"
#include "core/rules/facing.h"
#include "core/rules/spell_queue.h"
#include "core/script/event.h"
#include "core/script/game_queries.h"
#include "core/script/global_variables.h"
#include "presentation/graphics/scene.h"
#include "world/map.h"
#include "world/map_item.h"
#include "world/map_sprite.h"
#include "world/map_walk.h"
#include "world/path_finder.h"

namespace {

constexpr int32_t kPathCostLimit = 35;
constexpr int32_t kTalkReach = 2;
constexpr int32_t kMouseHalfSize = 16;
constexpr int32_t kStepAnimationCount = 10;
constexpr uint32_t kStateAttacking = 4;
// While this bit is set, the attack key starts no new blow and a blocking player's click only
// turns him. It is cleared once both the attack key and the mouse button are up.
constexpr uint32_t kStateAttackHeld = 8;

// The first four values index edgeExits. gMapExitEdge holds one of them while an exit is pending
// and kNoEdge otherwise.
enum Edge : int32_t { kEdgeTop = 0, kEdgeBottom = 1, kEdgeRight = 2, kEdgeLeft = 3, kNoEdge = 4 };

struct FacingStep {
  int32_t dx;
  int32_t dy;
  int32_t edge;  // the edge this facing leaves through, or kNoEdge
};
// Indexed by facing: 0 stands still, 1 is up, and the rest run clockwise, so 3 is {1, 0} through
// the right edge. Diagonals carry kNoEdge, so a diagonal step does not leave the map.
constexpr FacingStep kFacingSteps[9] = {
    {0, 0, kNoEdge},  {0, -1, kEdgeTop},  {1, -1, kNoEdge}, {1, 0, kEdgeRight}, {1, 1, kNoEdge},
    {0, 1, kEdgeBottom}, {-1, 1, kNoEdge}, {-1, 0, kEdgeLeft}, {-1, -1, kNoEdge},
};

bool Held(int32_t code) { return IsKeyDownIn(GetKeyArray(), code) != 0; }

int32_t SceneScrollX(const Map& map) { return gSceneInstance != nullptr ? gSceneInstance->scrollX : map.scrollX; }
int32_t SceneScrollY(const Map& map) { return gSceneInstance != nullptr ? gSceneInstance->scrollY : map.scrollY; }

bool ButtonPressed() { return WasButtonPressed(MouseButton::kLeft) || WasButtonPressed(MouseButton::kMiddle); }

// The left or middle button as the map reads it: down, or pressed since the
// last frame (a click whose press and release fall between two frames walks
// as one held over a frame does).
bool LeftButtonHeld() {
  int32_t x = 0;
  int32_t y = 0;
  int32_t state = 0;
  GetMouseAndButtons(x, y, state);
  return state == kButtonDown || ButtonPressed();
}

// The player stands on the edge the facing leaves through, and that edge
// has an exit.
bool IsOnEdgeWithExit(const Map& map, int32_t x, int32_t y, int32_t facing) {
  // The facing indexes the table unchecked, so callers must pass 0 to 8.
  const int32_t edge = kFacingSteps[facing].edge;
  // kNoEdge is no index into edgeExits, so it has to be tested before the lookup.
  if (edge == kNoEdge || map.edgeExits[static_cast<size_t>(edge)].empty()) return false;
  switch (edge) {
    case kEdgeTop: return y == 0;
    case kEdgeBottom: return y == map.height - 1;
    case kEdgeRight: return x == map.width - 1;
    default: return x == 0;
  }
}

// The first item lying on the cell, or null.
MapItem* ItemAtCell(const Map& map, int32_t x, int32_t y) {
  // Where several items share a cell, the earliest in the list wins. Entries are read without a
  // null test.
  for (MapItem* item : map.items) {
    if (item->cellX == x && item->cellY == y) return item;
  }
  return nullptr;
}

}  // namespace

// Moves the player's tile to the target cell at once, while the sprite still has the distance to
// glide. The motion test below therefore keeps a second step from starting before the first has
// finished. A facing outside 1 to 8, or a blocked cell, leaves the player where he stands.
void Map::StepPlayer(int32_t facing) {
  Character* player = gPlayer;
  if (player == nullptr) return;
  if (player->IsFrozen()) {
    // Dropping the path keeps the old walk from resuming after the freeze.
    player->SetPath(nullptr);
    return;
  }
  if (player->IsSpriteInMotion()) return;
  int32_t x = player->tileX;
  int32_t y = player->tileY;
  player->OccupyTile(x, y);
  if (facing >= 1 && facing <= 8) {
    const FacingStep& step = kFacingSteps[facing];
    // An exit takes precedence over the step: the player keeps his cell, nothing is animated, and
    // only the pending edge is recorded.
    if (IsOnEdgeWithExit(*this, x, y, facing)) {
      gMapExitEdge = step.edge;
    } else {
      MapSprite* sprite = player->sprite;
      const int32_t tx = x + step.dx;
      const int32_t ty = y + step.dy;
      // A diagonal step tests its target cell only.
      if (CanEnterCell(tx, ty, sprite)) {
        // A speed of zero or less counts as 1, so the glide has some velocity. With 32 by 32
        // cells, speed 4 and facing 4, the sprite is given the distance (32, 32) and the velocity
        // (4, 4).
        const float s = static_cast<float>(player->speed > 0 ? player->speed : 1);
        if (sprite != nullptr) {
          sprite->StartAnimation(static_cast<float>(int64_t{step.dx} * cellWidth),
                                 static_cast<float>(int64_t{step.dy} * cellHeight), step.dx * s, step.dy * s,
                                 kStepAnimationCount, facing);
        }
        player->SetFacing(facing, FacingTurn::kKeep);
        x = tx;
        y = ty;
        ++playerStepsBegun;
      }
    }
  }
  player->SetTilePosition(x, y);
  player->OccupyTile(x, y);
}

// Turns the held keys into a target, a pick-up goal or a one-cell path, which FollowPlayerPath
// then carries out. Returns true while a direction is held, and also when the player is frozen or
// in mid-step; blocking and attacking alone return false.
bool Map::HandlePlayerKeys() {
  Character* player = gPlayer;
  if (player == nullptr) return false;
  const PlaceGuard place = NotePlace();
  // In animation mode 3 the diagonals are off, and up with left falls through to plain up.
  const bool diagonals = player->sprite == nullptr || player->sprite->GetAnimationMode() != 3;
  if (player->IsFrozen()) return true;
  // A blocking player gets through even in motion, so he can still turn, strike or let go of the
  // block.
  if (player->IsSpriteInMotion() && !player->IsBlocking()) return true;

  const int32_t x = player->tileX;
  const int32_t y = player->tileY;
  const bool up = IsKeyDownOrPressed(kKeyUp);
  const bool down = IsKeyDownOrPressed(kKeyDown);
  const bool left = IsKeyDownOrPressed(kKeyLeft);
  const bool right = IsKeyDownOrPressed(kKeyRight);
  const bool pad8 = IsKeyDownOrPressed(kKeyPad8);
  const bool pad2 = IsKeyDownOrPressed(kKeyPad2);
  const bool pad4 = IsKeyDownOrPressed(kKeyPad4);
  const bool pad6 = IsKeyDownOrPressed(kKeyPad6);
  int32_t gx = x;
  int32_t gy = y;
  bool direction = true;
  // Diagonals come before the straight directions, or one key of a pair would win alone. From (5,
  // 5), up and left aim at (4, 4). Of two opposite keys, up beats down and left beats right.
  if (diagonals && (IsKeyDownOrPressed(kKeyPad7) || (pad8 && pad4) || (up && left))) {
    gx = x - 1, gy = y - 1;
  } else if (diagonals && (IsKeyDownOrPressed(kKeyPad9) || (pad8 && pad6) || (up && right))) {
    gx = x + 1, gy = y - 1;
  } else if (diagonals && (IsKeyDownOrPressed(kKeyPad1) || (pad2 && pad4) || (down && left))) {
    gx = x - 1, gy = y + 1;
  } else if (diagonals && (IsKeyDownOrPressed(kKeyPad3) || (pad2 && pad6) || (down && right))) {
    gx = x + 1, gy = y + 1;
  } else if (up || pad8) {
    gy = y - 1;
  } else if (down || pad2) {
    gy = y + 1;
  } else if (left || pad4) {
    gx = x - 1;
  } else if (right || pad6) {
    gx = x + 1;
  } else {
    direction = false;
  }

  if (direction && player->IsBlocking()) player->SetFacing(FacingToward(x, y, gx, gy), FacingTurn::kTurnSprite);

  int32_t mx = 0;
  int32_t my = 0;
  int32_t right_state = 0;
  GetMouseWithRightButton(mx, my, right_state);
  // With no direction held, gx and gy are still the player's own cell.
  player->SetBlocking(Held(gMapBlockKey) || right_state == kButtonDown, gx, gy);

  if (IsKeyDownOrPressed(gMapAttackKey)) {
    if ((player->GetStateFlags() & kStateAttackHeld) == 0) {
      player->ActTowardTile(gx, gy, ActAnimation::kPlay);
      if (!MapGoesOn(this, place)) return direction;
    }
  } else if (!LeftButtonHeld()) {
    // Key and button share the bit, so both must be up before it is cleared.
    player->SetStateFlags(player->GetStateFlags() & ~kStateAttackHeld);
  }
  // Block and attack are handled above this return, so they work without a direction key.
  if (!direction) return false;

  // Pushing beyond the left or right edge sets the exit and goes on; beyond
  // the top or bottom it ends the keys' work.
  if (gx < 0 && !edgeExits[kEdgeLeft].empty()) gMapExitEdge = kEdgeLeft;
  if (gx >= width && !edgeExits[kEdgeRight].empty()) gMapExitEdge = kEdgeRight;
  if (gy < 0) {
    if (!edgeExits[kEdgeTop].empty()) gMapExitEdge = kEdgeTop;
    return true;
  }
  if (gy >= height) {
    if (!edgeExits[kEdgeBottom].empty()) gMapExitEdge = kEdgeBottom;
    return true;
  }

  // A character on the cell comes before an item, and an item before walking. A path is laid only
  // when the cell holds neither.
  player->target = FindCharacterAtCell(gx, gy);
  if (player->target == nullptr) player->pickUpGoal = ItemAtCell(*this, gx, gy);
  if (player->target == nullptr && player->pickUpGoal == nullptr) {
    player->SetPath(player->FindPath(this, x, y, gx, gy, kPathCostLimit, GoalMode::kAcceptNearGoal));
  }
  return true;
}

// Returns true when the button press was used, false when there is no player, he is frozen or the
// button is up. Like the keys, it mostly sets goals for FollowPlayerPath; only a blocking player
// acts here directly.
bool Map::HandlePlayerMouse() {
  Character* player = gPlayer;
  if (player == nullptr) return false;
  const int32_t px = player->tileX;
  const int32_t py = player->tileY;
  const PlaceGuard place = NotePlace();
  if (player->IsFrozen()) return false;

  int32_t mx = 0;
  int32_t my = 0;
  int32_t state = 0;
  GetMouseAndButtons(mx, my, state);
  // From here on the pointer is relative to the view. FindCharacterNear takes it in this form,
  // while the cell below needs the scroll added.
  mx -= viewRect.x;
  my -= viewRect.y;

  if (!LeftButtonHeld()) {
    // A held direction key keeps the goal that HandlePlayerKeys may just have set. With keyboard
    // control off, goals outlive the release, so a single click can still be walked to its end.
    if (IsKeyboardControlEnabled() && !IsDirectionKeyDown()) {
      player->target = nullptr;
      player->pickUpGoal = nullptr;
    }
    if (!IsKeyDownOrPressed(gMapAttackKey)) player->SetStateFlags(player->GetStateFlags() & ~kStateAttackHeld);
    return false;
  }

  const int64_t pointX = int64_t{mx} + SceneScrollX(*this);
  const int64_t pointY = int64_t{my} + SceneScrollY(*this);
  // Pointer 100 with scroll 260 gives 360, which is column 11 for cells 32 wide. A cell size of
  // zero yields cell 0 instead of a division by zero.
  const int32_t gx = cellWidth > 0 ? static_cast<int32_t>(pointX / cellWidth) : 0;
  const int32_t gy = cellHeight > 0 ? static_cast<int32_t>(pointY / cellHeight) : 0;

  // While blocking, a click does not walk: it turns, strikes or shoots, and each branch returns.
  if (player->IsBlocking()) {
    if ((player->GetStateFlags() & kStateAttackHeld) != 0) {
      if (gx != px || gy != py) player->SetFacing(FacingToward(px, py, gx, gy), FacingTurn::kTurnSprite);
    } else if (player->GetWeaponRange() <= 1) {
      player->ActTowardTile(gx, gy, ActAnimation::kPlay);
      return true;
    } else if (player->GetWeaponAttackKind() == 0) {
      // The block is lifted before the shot, which goes to the exact point under the pointer and
      // not to a cell. Weapons of another attack kind do nothing here.
      player->SetBlocking(false, 0, 0);
      player->SetStateFlags((player->GetStateFlags() & ~Character::kStateBlocking) | kStateAttacking |
                            kStateAttackHeld);
      player->SetPath(nullptr);
      player->AttackAt(static_cast<int32_t>(pointX), static_cast<int32_t>(pointY));
      return true;
    }
    return true;
  }

  // A held button comes here again on later calls; the current step and goal are finished before a
  // new one is chosen.
  if (player->IsSpriteInMotion() || player->target != nullptr || player->pickUpGoal != nullptr) return true;
  bool requested = false;
  player->target = FindCharacterNear(mx, my, kMouseHalfSize);
  if (Character* target = player->target) {
    if (IsMouseControlEnabled()) {
      player->SetPath(player->FindPath(this, px, py, target->tileX, target->tileY, kPathCostLimit,
                                       GoalMode::kAcceptNearGoal));
      requested = true;
    }
  } else {
    player->pickUpGoal = hoveredItem;
    if (MapItem* item = player->pickUpGoal; item != nullptr && IsMouseControlEnabled()) {
      int32_t ix = 0;
      int32_t iy = 0;
      item->GetCell(&ix, &iy);
      // The item's cell is opened for the search only, so the path ends next to it.
      const MapCell* cell = CellAt(ix, iy);
      // The old value is put back right after the search, so the opened cell does not stay
      // walkable for others.
      const uint8_t saved = cell != nullptr ? cell->walkable : 0;
      SetCellWalkable(ix, iy, 1);
      player->SetPath(player->FindPath(this, px, py, ix, iy, kPathCostLimit, GoalMode::kEnterGoalOrNear));
      SetCellWalkable(ix, iy, saved);
      if (player->path != nullptr) player->path->RemoveFirst();
      requested = true;
    }
  }
  // Reached for bare ground, and also for a character or item when mouse control is off.
  if (!requested) {
    player->SetPath(player->FindPath(this, px, py, gx, gy, kPathCostLimit, GoalMode::kEnterGoalOrNear));
  }
  (void)place;
  return true;
}

// Works in a fixed order: queued spells, the target, the pick-up, then at most one step of the
// path. Spells, events, attacks and pick-ups can end the map or the player, so each is followed by
// a check before either is touched again.
void Map::FollowPlayerPath() {
  Character* player = gPlayer;
  if (player == nullptr) return;
  const PlaceGuard place = NotePlace();
  // Queued spells are let through in mid-step; the motion test is repeated after the cast to hold
  // back the rest.
  if (player->IsSpriteInMotion() && !HasQueuedSpells()) return;
  if (player->IsFrozen()) {
    player->SetPath(nullptr);
    return;
  }
  if (player->path != nullptr && player->path->IsEmpty()) player->SetPath(nullptr);

  const bool leftHeld = LeftButtonHeld();
  const int32_t px = player->tileX;
  const int32_t py = player->tileY;
  bool inReach = false;

  // Once an exit is pending, casting, talking, fighting and picking up are skipped.
  if (gMapExitEdge == kNoEdge) {
    CastQueuedSpells(player->target);
    if (!MapGoesOn(this, place) || gPlayer != player) return;
    if (player->IsSpriteInMotion()) return;
    if (Character* t = player->target) {
      // Stamina of zero or less marks a character to talk to, any other one to fight. At distance
      // 2 with weapon range 1, the first is in reach and the second is not.
      inReach = t->stamina <= 0 ? t->distanceToPlayer <= kTalkReach : t->distanceToPlayer <= player->GetWeaponRange();
      if (!inReach && IsMouseControlEnabled()) {
        // Searched again on each call, because the target may have moved since the last one.
        player->SetPath(player->FindPath(this, px, py, t->tileX, t->tileY, kPathCostLimit, GoalMode::kAcceptNearGoal));
      }
      if (t->stamina <= 0) {
        if (!IsEncounterInProgress()) {
          if (inReach) {
            // Slot 2 holds the talk event. With a shorter list or an empty slot nothing runs, yet
            // the target and path are still cleared.
            const Event* talk = t->events.size() > 2 ? t->events[2] : nullptr;
            if (talk != nullptr) RunEventCopy(talk);
            if (!MapGoesOn(this, place) || player->IsRetired()) return;
            // Without this the same talk would start again on the next call.
            player->target = nullptr;
            player->SetPath(nullptr);
          } else if (player->path == nullptr && !leftHeld && IsMouseControlEnabled()) {
            player->SetPath(player->FindPath(this, px, py, t->tileX, t->tileY, kPathCostLimit, GoalMode::kAcceptNearGoal));
          }
        }
      } else if (player->GetWeaponRange() > 1) {
        // Attack kind 0 fires at any distance; other ranged weapons wait until the target is in
        // reach.
        if (player->GetWeaponAttackKind() == 0 || inReach) {
          player->AttackTile(t->tileX, t->tileY);
          if (!MapGoesOn(this, place) || player->IsRetired()) return;
        }
      } else if (inReach) {
        if (player->IsBlocking()) player->SetBlocking(false, 0, 0);
        player->SetStateFlags((player->GetStateFlags() & ~Character::kStateBlocking) | kStateAttacking |
                              kStateAttackHeld);
        player->SetPath(nullptr);
        // On a shared cell there is no direction to turn to.
        if (t->tileX != px || t->tileY != py) {
          player->SetFacing(FacingToward(px, py, t->tileX, t->tileY), FacingTurn::kTurnSprite);
        }
        if (player->sprite != nullptr) player->sprite->SetAnimation(1, PlayOnce::kRemember);
        player->ResolveCloseHit(t);
        if (!MapGoesOn(this, place) || player->IsRetired()) return;
        // A held button keeps the target, so the blows go on; otherwise one hit ends the attack.
        if (!leftHeld) player->target = nullptr;
      }
    }
    if (MapItem* item = player->pickUpGoal) {
      int32_t ix = 0;
      int32_t iy = 0;
      item->GetCell(&ix, &iy);
      // The larger of the two axis distances counts, so diagonal neighbours qualify: from (5, 5)
      // an item at (6, 4) is taken, one at (7, 5) is not.
      if (std::max(std::llabs(int64_t{px} - ix), std::llabs(int64_t{py} - iy)) <= 1) {
        PickUpItem(item);
        if (!MapGoesOn(this, place) || player->IsRetired()) return;
        player->pickUpGoal = nullptr;
      }
    }
  }
  if (inReach) player->SetPath(nullptr);

  if (Path* path = player->path) {
    const PathNode* goal = path->GetGoal();
    // The goal is copied before the step is popped, since that step may be the goal itself and the
    // new search below replaces the path.
    const int32_t goalX = goal != nullptr ? goal->x : px;
    const int32_t goalY = goal != nullptr ? goal->y : py;
    if (const PathNode* step = path->PopNextStep()) {
      if (CanEnterCell(step->x, step->y, player->sprite)) {
        StepPlayer(FacingToward(px, py, step->x, step->y));
      } else {
        // The next cell can no longer be entered, so a new way to the same goal is sought and its
        // first step taken in this same call.
        player->SetPath(player->FindPath(this, px, py, goalX, goalY, kPathCostLimit, GoalMode::kReachGoal));
        if (player->path != nullptr) {
          if (const PathNode* next = player->path->PopNextStep()) StepPlayer(FacingToward(px, py, next->x, next->y));
        }
      }
      // Read again because StepPlayer has written the new tile. Arriving on an edge cell with an
      // exit is enough to leave; at corner (0, 0) with both exits, top wins over left.
      const int32_t x = player->tileX;
      const int32_t y = player->tileY;
      if (y == 0 && !edgeExits[kEdgeTop].empty()) {
        gMapExitEdge = kEdgeTop;
      } else if (y == height - 1 && !edgeExits[kEdgeBottom].empty()) {
        gMapExitEdge = kEdgeBottom;
      } else if (x == 0 && !edgeExits[kEdgeLeft].empty()) {
        gMapExitEdge = kEdgeLeft;
      } else if (x == width - 1 && !edgeExits[kEdgeRight].empty()) {
        gMapExitEdge = kEdgeRight;
      }
    }
    // Asks the player again, as the path may have been replaced or dropped since the local pointer
    // was taken.
    if (player->path != nullptr && player->path->IsEmpty()) player->SetPath(nullptr);
  }
}
