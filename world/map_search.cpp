// Searches of the map: items and characters near a point of the view, the
// character on a cell or one reach ahead of another, and the nearest free
// cell around a cell.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/rules/character.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "world/map.h"
#include "world/map_item.h"
#include "world/map_sprite.h"

namespace {

// The ring search gives up after this many rings.
constexpr int32_t kMaxFreeCellRings = 1000;

int32_t ClampToInt(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The rectangle of a sprite's shown picture in view pixels: its drawn
// position less the scene's scroll; none without a picture.
bool ViewRect(const MapSprite& sprite, IntRect* rect) {
  const PixelBuffer* picture = sprite.GetShownPicture();
  if (picture == nullptr) return false;
  const int64_t scrollX = gSceneInstance != nullptr ? gSceneInstance->scrollX : 0;
  const int64_t scrollY = gSceneInstance != nullptr ? gSceneInstance->scrollY : 0;
  *rect = IntRect{ClampToInt(TruncateToInt(sprite.drawnX) - scrollX), ClampToInt(TruncateToInt(sprite.drawnY) - scrollY),
                  picture->width, picture->height};
  return true;
}

// Whether the sprite's picture holds the point (edges included) or, with a
// half size above 0, overlaps the square of that half size around it.
bool SpriteNear(const MapSprite* sprite, int32_t x, int32_t y, int32_t halfSize) {
  IntRect rect;
  if (sprite == nullptr || !ViewRect(*sprite, &rect)) return false;
  if (halfSize <= 0) return rect.ContainsPoint(x, y);
  const IntRect square{ClampToInt(int64_t{x} - halfSize), ClampToInt(int64_t{y} - halfSize),
                       ClampToInt(int64_t{halfSize} * 2), ClampToInt(int64_t{halfSize} * 2)};
  return rect.Overlaps(square);
}

}  // namespace

MapItem* Map::FindItemNear(int32_t x, int32_t y, int32_t halfSize) const {
  for (MapItem* item : items) {
    if (item->opened == 0 && SpriteNear(item->sprite, x, y, halfSize)) return item;
  }
  return nullptr;
}

Character* Map::FindCharacterNear(int32_t x, int32_t y, int32_t halfSize) const {
  for (Character* character : characters) {
    if (SpriteNear(character->GetSprite(), x, y, halfSize)) return character;
  }
  return nullptr;
}

Character* Map::FindCharacterAtCell(int32_t x, int32_t y) const {
  for (Character* character : characters) {
    int32_t cx = 0;
    int32_t cy = 0;
    character->GetTilePosition(cx, cy);
    if (cx == x && cy == y) return character;
  }
  return nullptr;
}

Character* Map::FindCharacterAhead(const Character& searcher, int32_t dx, int32_t dy, AheadTarget target) const {
  const MapSprite* sprite = searcher.GetSprite();
  if (sprite == nullptr) return nullptr;
  int32_t cx = 0;
  int32_t cy = 0;
  sprite->GetCollisionCenter(&cx, &cy);
  const int64_t reach = int64_t{cellWidth} + sprite->GetCollisionRadius();
  const int64_t px = int64_t{TruncateToInt(sprite->baseX)} + dx * reach + cx;
  const int64_t py = int64_t{TruncateToInt(sprite->baseY)} + dy * reach + cy;
  Character* best = nullptr;
  int64_t bestGap = 0;
  auto consider = [&](Character* candidate) {
    if (candidate == nullptr || candidate == &searcher) return;
    if (target == AheadTarget::kEnemies && candidate->side == searcher.side) return;
    const MapSprite* other = candidate->GetSprite();
    if (other == nullptr) return;
    int32_t ox = 0;
    int32_t oy = 0;
    other->GetCollisionCenter(&ox, &oy);
    const int64_t kx = int64_t{TruncateToInt(other->baseX)} + ox;
    const int64_t ky = int64_t{TruncateToInt(other->baseY)} + oy;
    const int64_t r = std::max<int64_t>(other->GetCollisionRadius(), cellWidth / 2);
    const int64_t gap = std::max(std::abs(kx - px), std::abs(ky - py)) - r - reach;
    // Of the characters the probe touches, the one touched least deeply.
    if (gap < 0 && (best == nullptr || gap > bestGap)) {
      best = candidate;
      bestGap = gap;
    }
  };
  for (Character* character : characters) consider(character);
  consider(GetPlayer());
  return best;
}

MapItem* Map::FindNearestItem(const Character& searcher, int32_t limit) const {
  if (searcher.GetSprite() == nullptr) return nullptr;
  MapItem* nearest = nullptr;
  int64_t best = int64_t{limit} + 1;
  for (MapItem* item : items) {
    if (item->opened != 0 || item->sprite == nullptr) continue;
    const int64_t distance = searcher.DistanceToSprite(item->sprite);
    if (distance < best) {
      best = distance;
      nearest = item;
    }
  }
  return nearest;
}

Character* Map::FindNearestCharacter(const Character& searcher, int32_t limit) const {
  if (searcher.GetSprite() == nullptr) return nullptr;
  Character* nearest = nullptr;
  int64_t best = int64_t{limit} + 1;
  for (Character* character : characters) {
    if (character == &searcher || character->GetSprite() == nullptr) continue;
    const int64_t distance = searcher.DistanceTo(*character);
    if (distance < best) {
      best = distance;
      nearest = character;
    }
  }
  return nearest;
}

bool Map::FindNearestFreeCell(int32_t* x, int32_t* y, const MapSprite* mover) const {
  auto isFree = [&](int64_t cx, int64_t cy) {
    if (cx < 0 || cy < 0 || cx >= width || cy >= height) return false;
    const auto ix = static_cast<int32_t>(cx);
    const auto iy = static_cast<int32_t>(cy);
    return IsCellWalkable(ix, iy) && IsCellFree(ix, iy, mover);
  };
  if (isFree(*x, *y)) return true;
  int64_t foundX = 0;
  int64_t foundY = 0;
  // Only the part of an edge that lies on the map is walked: the cells off
  // it are never free, so the first free cell met stays the same.
  auto scanRow = [&](int64_t row, int64_t from, int64_t to) {
    if (row < 0 || row >= height) return false;
    for (int64_t cx = std::max<int64_t>(from, 0); cx <= std::min<int64_t>(to, int64_t{width} - 1); ++cx) {
      if (isFree(cx, row)) {
        foundX = cx;
        foundY = row;
        return true;
      }
    }
    return false;
  };
  auto scanColumn = [&](int64_t column, int64_t from, int64_t to) {
    if (column < 0 || column >= width) return false;
    for (int64_t cy = std::max<int64_t>(from, 0); cy <= std::min<int64_t>(to, int64_t{height} - 1); ++cy) {
      if (isFree(column, cy)) {
        foundX = column;
        foundY = cy;
        return true;
      }
    }
    return false;
  };
  int64_t left = *x;
  int64_t top = *y;
  int64_t side = 0;
  for (int32_t ring = 0; ring < kMaxFreeCellRings; ++ring) {
    left = std::max<int64_t>(left - 1, 1);
    top = std::max<int64_t>(top - 1, 1);
    side += 2;
    const int64_t right = left + side;
    const int64_t bottom = top + side;
    if (scanRow(bottom, left, right) || scanRow(top, left, right) || scanColumn(right, top, bottom) ||
        scanColumn(left, top, bottom)) {
      *x = ClampToInt(foundX);
      *y = ClampToInt(foundY);
      return true;
    }
    // The last cell a ring examines is the bottom of its left column.
    *x = ClampToInt(left);
    *y = ClampToInt(bottom);
    if (left == 1 && top == 1 && right > width && bottom > height) break;
  }
  return false;
}
