/*
 * Ties an item to its cell: the cell is stored first, then the sprite the item owns is moved to
 * that cell's pixel centre, measured in the current map's cell sizes.
 */
#include "world/map_item.h"

#include <algorithm>
#include <limits>

#include "world/map.h"
#include "world/map_sprite.h"

namespace {

// The pixel centre of cell c along an axis of cells of the size.
int32_t CellCentre(int32_t c, int32_t size) {
  // Worked out in 64 bits, then clamped: cell 3 of size 32 gives 112.
  const int64_t centre = int64_t{c} * size + size / 2;
  return static_cast<int32_t>(std::clamp<int64_t>(centre, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

MapItem::MapItem(const Item& definition) : Item(definition) {}

MapItem::~MapItem() {
  delete sprite;
  sprite = nullptr;
}

void MapItem::GetCell(int32_t* x, int32_t* y) const {
  *x = cellX;
  *y = cellY;
}

// The sprite stays where it is until SnapSprite runs.
void MapItem::SetCell(int32_t x, int32_t y) {
  cellX = x;
  cellY = y;
}

void MapItem::SnapSprite() {
  if (sprite == nullptr || gCurrentMap == nullptr) return;
  sprite->SetPosition(CellCentre(cellX, gCurrentMap->cellWidth), CellCentre(cellY, gCurrentMap->cellHeight));
}
