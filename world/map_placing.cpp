// Placing on the map: characters made from their definitions, on their cell
// or on a free cell of a region; items, a copy of the definition with its
// own sprite on one of three levels, moved to the nearest walkable cell; and
// the money a fight or an event leaves.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/app/settings.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/records/npc_definition.h"
#include "core/rules/character.h"
#include "presentation/graphics/picture_loading.h"
#include "world/explored_area.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_item.h"
#include "world/map_sprite.h"

namespace {

// The level choices of an item's sprite.
constexpr int16_t kItemBelow = 0;
constexpr int16_t kItemAmongCharacters = 1;
constexpr int16_t kItemAbove = 2;

struct Cell {
  int32_t x;
  int32_t y;
};

// The draws a region's cell search makes before it looks at every cell.
constexpr int32_t kMaxRegionDraws = 1000;

// The region of a placement kind: the whole map, or a band of three rows or
// columns along an edge; false for kinds without a region.
bool KindRegion(const Map& map, int32_t kind, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  *x0 = 0;
  *y0 = 0;
  *x1 = map.width - 1;
  *y1 = map.height - 1;
  switch (kind) {
    case 2: return true;
    case 3: *y1 = 2; return true;
    case 4: *y0 = map.height - 3; return true;
    case 5: *x1 = 2; return true;
    case 6: *x0 = map.width - 3; return true;
    default: return false;
  }
}

int32_t MinusOne(int32_t v) { return v == std::numeric_limits<int32_t>::min() ? v : v - 1; }

}  // namespace

bool Map::FindItemCell(int32_t* x, int32_t* y) const {
  if (IsCellWalkable(*x, *y)) return true;
  if (width <= 0 || height <= 0) return false;
  // Square rings grow from the corner (x, y), which never goes below 0: the
  // walkable cells of a ring's bottom, top, right and left edges are
  // collected in that order (the corner twice, the far corner never) and one
  // of them is drawn. A ring that lies wholly off the map collects nothing,
  // so the rings before the first that reaches the map are passed over at
  // once, and only the part of an edge on the map is walked.
  const int64_t startX = *x;
  const int64_t startY = *y;
  int64_t pass = std::max<int64_t>({1, startX - width + 1, startY - height + 1});
  std::vector<Cell> found;
  for (;; ++pass) {
    const int64_t x0 = std::max<int64_t>(startX - pass, 0);
    const int64_t y0 = std::max<int64_t>(startY - pass, 0);
    const int64_t s = 2 * pass;
    found.clear();
    auto row = [&](int64_t cy) {
      if (cy < 0 || cy >= height) return;
      for (int64_t cx = x0; cx <= std::min<int64_t>(x0 + s - 1, int64_t{width} - 1); ++cx) {
        if (IsCellWalkable(static_cast<int32_t>(cx), static_cast<int32_t>(cy))) {
          found.push_back({static_cast<int32_t>(cx), static_cast<int32_t>(cy)});
        }
      }
    };
    auto column = [&](int64_t cx) {
      if (cx < 0 || cx >= width) return;
      for (int64_t cy = y0; cy <= std::min<int64_t>(y0 + s - 1, int64_t{height} - 1); ++cy) {
        if (IsCellWalkable(static_cast<int32_t>(cx), static_cast<int32_t>(cy))) {
          found.push_back({static_cast<int32_t>(cx), static_cast<int32_t>(cy)});
        }
      }
    };
    row(y0 + s);
    row(y0);
    column(x0 + s);
    column(x0);
    if (!found.empty()) {
      const Cell& cell = found[static_cast<size_t>(RandomInRange(0, static_cast<int32_t>(found.size()) - 1))];
      *x = cell.x;
      *y = cell.y;
      return true;
    }
    if (x0 == 0 && y0 == 0 && x0 + s >= width && y0 + s >= height) return false;
  }
}

MapItem* Map::PlaceItem(const Item* definition, int32_t x, int32_t y, int32_t facing, int32_t id, ItemLevel level) {
  if (definition == nullptr || facing <= 0) return nullptr;
  gPictureLoadFlags |= kPictureLoadScanTransparency;
  auto owned = std::make_unique<MapItem>(*definition);
  MapItem* item = owned.get();
  // A remembered item taken on an earlier visit: gone when it was picked
  // up, lying opened when it was opened where it lies. Money is never left
  // lying opened: taken, it went whatever its pick-up flag, and placing it
  // again would pay it again. A map without an area has had nothing taken;
  // the area is not made here, so that a map refused after its items leaves
  // none behind.
  if (item->rememberTaken != 0 && id != 0) {
    const ExploredArea* area = FindExploredArea(GetName());
    if (area != nullptr && area->IsItemTaken(id)) {
      if (item->pickUp != 0 || item->itemType == kItemMoney) return nullptr;
      item->opened = 1;
    }
  }
  item->id = id;
  item->facing = facing;
  items.push_back(owned.release());

  auto* sprite = new MapSprite;
  item->sprite = sprite;
  auto* slot = new ImageSlot;
  const std::string path = GetPicturePath(item->opened != 0 ? item->openedPicture : item->mapPicture);
  if (IsLoading()) {
    slot->SetPathDeferred(path);
  } else {
    slot->SetPath(path);
  }
  sprite->SetImageSlot(slot, SlotOwnership::kOwned);

  if (level == ItemLevel::kForceBelow) item->mapLayer = kItemBelow;
  SpriteList* list = nullptr;
  if (item->mapLayer == kItemAmongCharacters) {
    list = &mainEventSprites;
  } else if ((item->mapLayer == kItemBelow || item->mapLayer == kItemAbove) && HasEmptyLevels()) {
    list = &levelSprites[item->mapLayer == kItemBelow ? belowLevel : aboveLevel];
  }
  if (list != nullptr) list->push_back(sprite);
  sprite->SetLayerChoice(item->mapLayer);
  item->SetCell(x, y);

  int32_t cx = x;
  int32_t cy = y;
  // No walkable cell anywhere: the item stays listed at the given cell.
  if (!FindItemCell(&cx, &cy)) return item;
  item->SetCell(cx, cy);
  if (CellAt(cx, cy) == nullptr) return item;
  if (item->freesCellWhenTaken != 0) SetCellWalkable(cx, cy, 0);
  item->SnapSprite();
  if (sprite->IsAnimated()) {
    sprite->StartAnimation(0, 0, 0, 0, 0, facing);
    sprite->SetAnimation(0, PlayOnce::kRemember);
    animatedSprites.push_back(sprite);
    if (sprite->GetCollisionRadius() != 0) solidSprites.push_back(sprite);
  }
  return item;
}

MapItem* Map::DropGold(int32_t amount, int32_t x, int32_t y) {
  if (amount <= 0) return nullptr;
  Item money;
  money.itemType = kItemMoney;
  // The price holds 16 bits only; the amount itself stays whole on the
  // placed item.
  money.price = static_cast<int16_t>(std::min(amount, int32_t{std::numeric_limits<int16_t>::max()}));
  money.mapPicture = GetMoneyItemName();
  MapItem* placed = PlaceItem(&money, MinusOne(x), MinusOne(y), 1, 0, ItemLevel::kForceBelow);
  if (placed != nullptr) placed->moneyAmount = amount;
  return placed;
}

bool Map::FindRegionCell(int32_t kind, const MapSprite* mover, int32_t* x, int32_t* y) const {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  if (!KindRegion(*this, kind, &x0, &y0, &x1, &y1)) return true;
  auto free = [&](int32_t cx, int32_t cy) { return IsCellWalkable(cx, cy) && IsCellFree(cx, cy, mover); };
  for (int32_t draw = 0; draw < kMaxRegionDraws; ++draw) {
    const int32_t cx = RandomInRange(x0, x1);
    const int32_t cy = RandomInRange(y0, y1);
    if (free(cx, cy)) {
      *x = cx;
      *y = cy;
      return true;
    }
  }
  // A region with few free cells: one draw among them all, row by row.
  std::vector<Cell> cells;
  for (int32_t cy = std::max(y0, 0); cy <= std::min(y1, height - 1); ++cy) {
    for (int32_t cx = std::max(x0, 0); cx <= std::min(x1, width - 1); ++cx) {
      if (free(cx, cy)) cells.push_back({cx, cy});
    }
  }
  if (cells.empty()) return false;
  const Cell& cell = cells[static_cast<size_t>(RandomInRange(0, static_cast<int32_t>(cells.size()) - 1))];
  *x = cell.x;
  *y = cell.y;
  return true;
}

Character* Map::PlaceCharacter(const NpcDefinition* definition, int32_t x, int32_t y, int32_t kind, int32_t facing) {
  if (definition == nullptr) return nullptr;
  auto character = std::make_unique<Character>(*definition);
  character->CreateInventoryFromDefinition();
  character->stamina = character->maxStamina;
  character->magic = character->maxMagic;
  character->EquipBestItems(character->combatStyle);
  auto* sprite = new MapSprite;
  auto* slot = new ImageSlot;
  const std::string path = GetPicturePath(definition->pictureName);
  if (IsLoading()) {
    slot->SetPathDeferred(path);
  } else {
    slot->SetPath(path);
  }
  sprite->SetImageSlot(slot, SlotOwnership::kOwned);
  character->SetSprite(sprite);
  character->SetTilePosition(x, y);
  int32_t cx = x;
  int32_t cy = y;
  // No free walkable cell in the region, or a cell off the map: the
  // character goes and the map is unchanged.
  if (!FindRegionCell(kind, sprite, &cx, &cy) || CellAt(cx, cy) == nullptr) return nullptr;
  character->SetTilePosition(cx, cy);
  characterSprites.push_back(sprite);
  if (sprite->GetCollisionRadius() != 0) solidSprites.push_back(sprite);
  character->SetHomeTile(cx, cy);
  // A character's cell cannot be entered while it stands there.
  SetCellWalkable(cx, cy, 0);
  if (sprite->IsAnimated()) sprite->StartAnimation(0, 0, 0, 0, 0, facing);
  character->SnapSpriteToTile();
  characters.push_back(character.release());
  return characters.back();
}
