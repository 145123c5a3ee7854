#pragma once
// The stack of actual positions: code that runs an event on behalf of a
// character or a map cell pushes that cell first and pops it afterwards;
// events read the top through "ActualX" and "ActualY" and the item-dropping
// action.
#include <cstdint>
#include <vector>

struct ActualPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const ActualPosition&) const = default;
};

extern std::vector<ActualPosition> gActualPositionStack;

// Pushes the 0-based map cell as the 1-based cell that scenarios name.
void PushActualPosition(int32_t x, int32_t y);
// Removes the top; nothing on an empty stack.
void PopActualPosition();
// The top entry. On an empty stack the player's cell as the engine numbers
// it (0-based; (0, 0) without a player), which scenarios rely on; nothing
// is pushed.
ActualPosition GetActualPosition();
