// A character on the current map: whether its sprite moves, distances
// between sprites in cells, the sprite put on its cell, the end of its life
// on the map, and the sprite freed with the character.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/rules/character.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/layer.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "world/map.h"
#include "world/map_item.h"
#include "world/map_sprite.h"

namespace {

// A sprite's collision centre in map pixels: its drawn position, truncated,
// plus the centre's offset.
void CollisionPoint(const MapSprite& sprite, int64_t* x, int64_t* y) {
  int32_t cx = 0;
  int32_t cy = 0;
  sprite.GetCollisionCenter(&cx, &cy);
  *x = int64_t{TruncateToInt(sprite.drawnX)} + cx;
  *y = int64_t{TruncateToInt(sprite.drawnY)} + cy;
}

void EraseAll(SpriteList& list, const MapSprite* sprite) {
  list.erase(std::remove(list.begin(), list.end(), sprite), list.end());
}

// The corpse: the sprite's last picture, fading out over 50 frames in the
// layer of the map's main level, the scene's current layer kept. The fade
// reads its picture on every step while the sprite's own picture goes with
// its image slot, so the fade is given a copy that lasts as long as the dead
// character, which the map keeps until the map itself goes.
std::unique_ptr<PixelBuffer> LeaveFadingPicture(Map& map, const MapSprite& sprite) {
  const PixelBuffer* shown = sprite.GetShownPicture();
  LayerRef* main = map.GetMainLayerRef();
  if (shown == nullptr || main == nullptr || gSceneInstance == nullptr) return nullptr;
  Scene& scene = *gSceneInstance;
  Layer* layer = scene.GetLayer(*main);
  if (layer == nullptr) return nullptr;
  auto picture = std::make_unique<PixelBuffer>();
  if (picture->CopyFrom(*shown) != kPixelStatusOk) return nullptr;
  const LayerRef saved = scene.GetCurrentLayerRef();
  scene.SetCurrentLayer(*main);
  layer->StartFade(50);
  layer->SetSourcePicture(picture.get());
  layer->AddSprite(nullptr, TruncateToInt(sprite.baseX), TruncateToInt(sprite.baseY));
  layer->StopFade();
  layer->SetSourcePicture(nullptr);
  scene.SetCurrentLayer(saved);
  return picture;
}

}  // namespace

bool Character::IsSpriteInMotion() const {
  return sprite != nullptr && (sprite->playing != 0 || sprite->playingOnce != 0);
}

int32_t Character::DistanceToSprite(const MapSprite* other) const {
  // Distances are counted in the current map's cells; without a map (or a
  // map without a cell width) there is nothing to count in.
  if (sprite == nullptr || other == nullptr || gCurrentMap == nullptr || gCurrentMap->cellWidth <= 0) return 0;
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  CollisionPoint(*sprite, &x0, &y0);
  CollisionPoint(*other, &x1, &y1);
  const int64_t p = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0)) - sprite->GetCollisionRadius() -
                    other->GetCollisionRadius();
  const double cells = std::fabs(std::ceil(static_cast<double>(p) / gCurrentMap->cellWidth));
  return SaturateToInt32(static_cast<int64_t>(cells));
}

int32_t Character::DistanceToMapItem(const MapItem& item) const { return DistanceToSprite(item.sprite); }

void Character::SnapSpriteToTile() {
  if (sprite == nullptr || gCurrentMap == nullptr) return;
  const int32_t cw = gCurrentMap->cellWidth;
  const int32_t ch = gCurrentMap->cellHeight;
  sprite->SetPosition(SaturateToInt32(int64_t{tileX} * cw + cw / 2), SaturateToInt32(int64_t{tileY} * ch + ch / 2));
}

void Character::BecomeCorpse(CorpsePicture corpse) {
  delete ringPicture;
  ringPicture = nullptr;
  delete healthBar;
  healthBar = nullptr;
  inEncounter = 0;
  Map* map = gCurrentMap;
  if (map == nullptr) return;
  map->MoveCharacterToDead(this);
  if (sprite != nullptr) {
    map->RemoveFromSolidList(sprite);
    if (corpse == CorpsePicture::kFading) corpsePicture = LeaveFadingPicture(*map, *sprite);
    // The sprite is dead for the map from here; the map's lists may still
    // be walked, so the map frees it at its next sweep.
    MapSprite* const dead = sprite;
    sprite = nullptr;
    dead->DropImageSlot();
    map->AdoptDeadSprite(dead);
  }
  FreeOccupiedTiles();
  map->SetCellWalkable(tileX, tileY, 1);
}

void Character::FreeSprite() {
  if (sprite == nullptr) return;
  if (Map* map = gCurrentMap) {
    map->RemoveFromSolidList(sprite);
    EraseAll(map->characterSprites, sprite);
    if (map->cameraTarget == sprite) map->cameraTarget = nullptr;
  }
  delete sprite;
  sprite = nullptr;
}
