#include "core/script/actual_position.h"

#include <limits>

#include "core/script/game_queries.h"

std::vector<ActualPosition> gActualPositionStack;

namespace {

// Cells lie far inside the 32-bit range; the step to the 1-based numbering
// still never overflows.
int32_t OneBased(int32_t v) { return v == std::numeric_limits<int32_t>::max() ? v : v + 1; }

}  // namespace

void PushActualPosition(int32_t x, int32_t y) { gActualPositionStack.push_back({OneBased(x), OneBased(y)}); }

void PopActualPosition() {
  if (!gActualPositionStack.empty()) gActualPositionStack.pop_back();
}

ActualPosition GetActualPosition() {
  if (gActualPositionStack.empty()) {
    // Read, not kept: a stored entry would outlive the player's cell and be
    // what every later event for no particular cell reads.
    const QueryPoint cell = QueryPlayerCell();
    return ActualPosition{cell.x, cell.y};
  }
  return gActualPositionStack.back();
}
