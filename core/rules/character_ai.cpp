// The movement behaviour of non-player characters outside encounters: the
// tick that waits out the action interval and then acts in bursts, wandering
// around the home cell, following the player, walking to a goal cell and
// keeping away from the player; and the one walking action that all of them
// and the combat turns use, greedy near and far, by path in between (a way
// once found is followed to its end, however far it leads).
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/data/text_utils.h"
#include "core/rules/character.h"
#include "core/rules/rule_time.h"
#include "core/rules/rules_place.h"
#include "core/script/actual_position.h"
#include "core/script/event.h"
#include "world/map.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace {

constexpr int32_t kGreedyBeyond = 8;
constexpr size_t kCrowdedEncounter = 8;
constexpr int32_t kPathCostLimit = 35;
constexpr int32_t kGreedyWalksAfterFailedSearch = 15;

enum Behaviour : int16_t { kWander = 0, kFollowPlayer = 1, kGoToGoal = 2, kKeepAway = 3 };

int64_t Chebyshev(int64_t dx, int64_t dy) { return std::max(std::llabs(dx), std::llabs(dy)); }

// Runs one of the character's event slots with its cell as the actual
// position; false when the run retired the character or changed the place.
bool RunSlot(Character& c, size_t slot, const RulePlace& place) {
  const Event* event = slot < c.events.size() ? c.events[slot] : nullptr;
  if (event == nullptr) return true;
  PushActualPosition(c.tileX, c.tileY);
  RunEventCopy(event);
  PopActualPosition();
  return MayGoOn(c, place);
}

}  // namespace

void Character::UpdateAI(uint32_t now) {
  if (IsFrozen() || IsSpriteInMotion()) return;
  if (int64_t{ElapsedMilliseconds(now, lastActionTime)} < actionInterval && burstStepsLeft <= 0) return;
  const RulePlace place = NoteRulePlace();
  PushActualPosition(tileX, tileY);
  bool goesOn = true;
  switch (behaviour) {
    case kWander:
      Wander();
      break;
    case kFollowPlayer:
      target = gPlayer;
      goesOn = FollowPlayer();
      break;
    case kGoToGoal:
      if (tileX != goalX || tileY != goalY) {
        if (WalkTowardTile(goalX, goalY, 1)) goesOn = RunSlot(*this, 0, place);
        if (goesOn && tileX == goalX && tileY == goalY) goesOn = RunSlot(*this, 1, place);
      }
      break;
    case kKeepAway:
      target = gPlayer;
      if (gPlayer != nullptr) {
        WalkTowardTile(static_cast<int32_t>(2 * int64_t{tileX} - gPlayer->tileX),
                       static_cast<int32_t>(2 * int64_t{tileY} - gPlayer->tileY), 1);
      }
      break;
    default:
      break;
  }
  PopActualPosition();
  if (!goesOn) return;
  if (burstStepsLeft == 0) {
    burstStepsLeft = static_cast<int16_t>(RandomInRange(0, wanderRadius));
  } else {
    --burstStepsLeft;
  }
  lastActionTime = now;
}

void Character::Wander() {
  if (wanderRadius <= 0) return;
  if (Chebyshev(int64_t{tileX} - homeX, int64_t{tileY} - homeY) > wanderRadius) {
    WalkTowardTile(homeX, homeY, 1);
    return;
  }
  // The wander directions have their own numbering, not the facings'.
  static constexpr int32_t kSteps[9][2] = {{0, 0},  {0, -1}, {-1, 0}, {1, 0},  {0, 1},
                                           {-1, 1}, {1, -1}, {-1, -1}, {1, 1}};
  const int32_t n = RandomInRange(1, IsFourDirectional() ? 4 : 8);
  const int32_t x = tileX + kSteps[n][0];
  const int32_t y = tileY + kSteps[n][1];
  if (Chebyshev(int64_t{x} - homeX, int64_t{y} - homeY) <= wanderRadius) WalkTowardTile(x, y, 1);
}

bool Character::FollowPlayer() {
  if (gPlayer == nullptr) return true;
  if (DistanceTo(*gPlayer) > 1) {
    WalkTowardTile(gPlayer->tileX, gPlayer->tileY, 1);
    if (gPlayer == nullptr || DistanceTo(*gPlayer) > 1) return true;
  }
  return RunSlot(*this, 0, NoteRulePlace());
}

bool Character::WalkTowardTile(int32_t gx, int32_t gy, int32_t budget) {
  Map* map = gCurrentMap;
  if (IsFrozen() || map == nullptr) return false;
  auto nextToGoal = [&] { return Chebyshev(int64_t{gx} - tileX, int64_t{gy} - tileY) == 1; };
  const int64_t d = Chebyshev(int64_t{gx} - tileX, int64_t{gy} - tileY);
  const bool adjacent = std::llabs(int64_t{tileX} - gx) <= 1 && std::llabs(int64_t{tileY} - gy) <= 1;
  // A far goal is walked to greedily, unless the walker already holds a way
  // to it: a way round a wall may lead farther off than that on its way, and
  // a greedy step back toward the goal would then find the same way again
  // and swing between two cells for good.
  // The way is matched against the cell it was asked for, so that a goal
  // that cannot be entered (its way ends on a free cell near it) keeps its
  // way as well.
  const bool holdsWayToGoal = path != nullptr && path->WasAskedFor(gx, gy);
  const bool farWithoutWay = d > kGreedyBeyond && !holdsWayToGoal;
  if (farWithoutWay || adjacent || map->encounter.size() > kCrowdedEncounter || wanderCounter > 0) {
    if (wanderCounter > 0) --wanderCounter;
    SetPath(nullptr);
    return StepTowardDirect(gx, gy, budget);
  }

  // The way is made of one-cell moves: it keeps off column 0 and row 0,
  // which a move never enters, and ends next to its goal rather than where
  // the walker's collision circle would first reach it.
  auto search = [&] {
    SetPath(FindPath(map, tileX, tileY, gx, gy, kPathCostLimit, GoalMode::kAcceptGoalNeighbour, BorderCells::kAvoid));
  };
  if (!holdsWayToGoal) search();
  const bool found = path != nullptr;
  if (path != nullptr) {
    const PathNode* step = path->PopNextStep();
    if (step != nullptr && !map->CanEnterCell(step->x, step->y, sprite)) {
      search();
      if (path == nullptr) return nextToGoal();
      step = path->PopNextStep();
    }
    // A refused step leaves the walker where it stands, so the rest of the
    // way no longer starts next to it: it is searched again next time.
    if (step != nullptr && MoveToTile(step->x, step->y) == MoveResult::kRefused) SetPath(nullptr);
    if (path != nullptr && path->IsEmpty()) SetPath(nullptr);
  }
  if (!found) wanderCounter = kGreedyWalksAfterFailedSearch;
  return nextToGoal();
}
