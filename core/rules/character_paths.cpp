// The character's way over the map, through the path finder.
#include "core/rules/character.h"
#include "world/map_sprite.h"
#include "world/path_finder.h"

namespace {

// An animation mode whose directions are the four sides only.
constexpr int32_t kFourDirectionMode = 3;

}  // namespace

std::unique_ptr<Path> Character::FindPath(Map* map, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                                          int32_t costLimit, GoalMode goalMode) const {
  return FindPath(map, fromX, fromY, toX, toY, costLimit, goalMode, BorderCells::kEnter);
}

std::unique_ptr<Path> Character::FindPath(Map* map, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                                          int32_t costLimit, GoalMode goalMode, BorderCells border) const {
  const StepDirections directions = sprite != nullptr && sprite->GetAnimationMode() == kFourDirectionMode
                                        ? StepDirections::kFour
                                        : StepDirections::kEight;
  return ::FindPath(map, fromX, fromY, toX, toY, costLimit, goalMode, directions, sprite, border);
}
