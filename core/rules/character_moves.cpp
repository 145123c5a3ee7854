// One-cell moves of a character on the current map with its sprite's step
// animation, the cells it holds while it walks, and the greedy step around
// obstacles that non-player characters take toward a cell.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/data/text_utils.h"
#include "core/rules/character.h"
#include "world/map.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace {

constexpr int32_t kStepAnimationCount = 10;

constexpr int32_t Sign(int64_t value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// The facing of a move by the signs of its pixel distances; a move straight
// down and no move at all both face down.
constexpr int32_t MoveFacing(int32_t sx, int32_t sy) {
  if (sx == 0) return sy < 0 ? 1 : 5;
  if (sy == 0) return sx < 0 ? 7 : 3;
  if (sx < 0) return sy < 0 ? 8 : 6;
  return sy < 0 ? 2 : 4;
}

int64_t Chebyshev(int64_t dx, int64_t dy) { return std::max(std::llabs(dx), std::llabs(dy)); }

}  // namespace

bool Character::IsFourDirectional() const { return sprite != nullptr && sprite->GetAnimationMode() == 3; }

void Character::SetPath(std::unique_ptr<Path> newPath) {
  delete path;
  path = newPath.release();
}

void Character::OccupyTile(int32_t x, int32_t y) {
  occupiedCells.emplace_back(x, y);
  if (gCurrentMap != nullptr) gCurrentMap->SetCellWalkable(x, y, 0);
}

void Character::FreeOccupiedTiles() {
  if (Map* map = gCurrentMap) {
    // A cell another character has come to stand on since is its to hold:
    // freed, a third one could walk onto it.
    auto heldByAnother = [&](int32_t x, int32_t y) {
      auto on = [&](const Character* c) { return c != nullptr && c != this && c->tileX == x && c->tileY == y; };
      return on(GetPlayer()) || std::any_of(map->characters.begin(), map->characters.end(), on);
    };
    for (const auto& [x, y] : occupiedCells) {
      if ((x != tileX || y != tileY) && !heldByAnother(x, y)) map->SetCellWalkable(x, y, 1);
    }
  }
  occupiedCells.clear();
}

MoveResult Character::MoveToTile(int32_t x, int32_t y) {
  Map* map = gCurrentMap;
  if (map == nullptr || x < 1 || y < 1 || x >= map->width || y >= map->height) return MoveResult::kRefused;
  // One motion covers one cell: a farther one would pass through whatever
  // lies between and leave that cell's bookkeeping behind.
  if (Chebyshev(int64_t{x} - tileX, int64_t{y} - tileY) > 1) return MoveResult::kRefused;
  const int64_t dx = (int64_t{x} - tileX) * map->cellWidth;
  const int64_t dy = (int64_t{y} - tileY) * map->cellHeight;
  if (IsFourDirectional() && dx != 0 && dy != 0) return MoveResult::kRefused;

  OccupyTile(tileX, tileY);
  OccupyTile(x, y);
  const int32_t v = speed > 0 ? speed : 1;
  const int32_t sx = Sign(dx);
  const int32_t sy = Sign(dy);
  const int32_t newFacing = MoveFacing(sx, sy);
  if (sprite != nullptr) {
    sprite->StartAnimation(static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(sx * v),
                           static_cast<float>(sy * v), kStepAnimationCount, newFacing);
  }
  facing = newFacing;
  tileX = x;
  tileY = y;
  // Walks outside combat spend steps too; the count never wraps.
  if (stepsLeft > std::numeric_limits<int32_t>::min()) --stepsLeft;
  return MoveResult::kMoved;
}

bool Character::StepTowardDirect(int32_t x, int32_t y, int32_t maxSteps) {
  Map* map = gCurrentMap;
  auto nextToGoal = [&] { return Chebyshev(int64_t{x} - tileX, int64_t{y} - tileY) == 1; };
  if (map == nullptr) return nextToGoal();
  int32_t taken = 0;
  do {
    int32_t sx = Sign(int64_t{x} - tileX);
    int32_t sy = Sign(int64_t{y} - tileY);
    const int32_t firstX = tileX + sx;
    const int32_t firstY = tileY + sy;
    if (sx == 0) sx = CoinFlip() ? 1 : -1;
    if (sy == 0) sy = CoinFlip() ? 1 : -1;
    const int32_t candidates[9][2] = {
        {firstX, firstY},           {tileX + sx, tileY + sy}, {tileX + sx, tileY},
        {tileX, tileY + sy},        {tileX + sx, tileY - sy}, {tileX, tileY - sy},
        {tileX - sx, tileY + sy},   {tileX - sx, tileY},      {tileX - sx, tileY - sy},
    };
    bool stepped = false;
    for (const auto& cell : candidates) {
      const int32_t cx = cell[0];
      const int32_t cy = cell[1];
      if (!map->CanEnterCell(cx, cy, sprite) || (cx == lastStepGoalX && cy == lastStepGoalY)) continue;
      lastStepGoalX = cx;
      lastStepGoalY = cy;
      MoveToTile(cx, cy);
      ++taken;
      stepped = true;
      break;
    }
    if (!stepped) stepsLeft = 0;
  } while (!IsSpriteInMotion() && stepsLeft > 0 && !nextToGoal() && taken < maxSteps);
  return nextToGoal();
}
