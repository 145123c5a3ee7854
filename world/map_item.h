#pragma once
// An item lying on the map: a copy of an item definition with its sprite,
// its placement id, whether it was opened or taken where it lies, the
// direction its sprite plays in, and its cell.
#include <cstdint>

#include "core/records/item.h"

class MapSprite;

class MapItem : public Item {
 public:
  // A copy of the definition without sprite, id 0, not opened, facing 0;
  // the cell is set before use.
  explicit MapItem(const Item& definition);
  // The sprite goes with the item.
  ~MapItem() override;
  MapItem(const MapItem&) = delete;
  MapItem& operator=(const MapItem&) = delete;

  void GetCell(int32_t* x, int32_t* y) const;
  void SetCell(int32_t x, int32_t y);
  // Puts the sprite on the pixel centre of the item's cell on the current map.
  void SnapSprite();

  // Owned.
  MapSprite* sprite = nullptr;
  // The placement id from the map file, or 0: a taken item that is
  // remembered is recorded under it in the map's explored area.
  int32_t id = 0;
  // 1 once opened or taken: it shows its opened picture and cannot be taken.
  uint8_t opened = 0;
  // 1..8: the direction its sprite plays its animation in.
  int32_t facing = 0;
  int32_t cellX = 0;
  int32_t cellY = 0;
  // The amount of money lying here (the money item): kept whole, where the
  // definition's price holds only 16 bits.
  int32_t moneyAmount = 0;
};
