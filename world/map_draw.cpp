// Drawing the map into its scene layers, the ground, the camera and the view.
#include <algorithm>
#include <cstdlib>

#include "core/app/frame_clock.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace {

void SelectLayer(Scene& scene, const LayerRef& ref) {
  scene.SetCurrentLayer(ref);
  if (Layer* layer = scene.GetLayer(ref)) layer->dirty = 1;
}

}  // namespace

int32_t Map::DrawSpriteList(const SpriteList& list) {
  for (MapSprite* sprite : list) sprite->Draw();
  return static_cast<int32_t>(list.size());
}

void Map::Draw() {
  if (loading != 0 || gSceneInstance == nullptr) return;
  Scene& scene = *gSceneInstance;
  const uint32_t levels = std::min<uint32_t>(levelCount, static_cast<uint32_t>(levelSprites.size()));
  if (levels == 0 || levelLayers.size() < levels) return;
  for (uint32_t i = 0; i <= belowLevel && i < levels; ++i) {
    SelectLayer(scene, levelLayers[i]);
    DrawSpriteList(levelSprites[i]);
  }
  if (mainLevel < levels) {
    SelectLayer(scene, levelLayers[mainLevel]);
    DrawSpriteList(levelSprites[mainLevel]);
    DrawSpriteList(characterSprites);
    DrawSpriteList(effectSprites);
    DrawSpriteList(mainEventSprites);
    // The player's sprite joins here once characters are on the map.
  }
  for (uint32_t i = aboveLevel; i < levels; ++i) {
    SelectLayer(scene, levelLayers[i]);
    DrawSpriteList(levelSprites[i]);
  }
  SelectLayer(scene, topLayer);
  // Health bars and the hover ring join here with the characters.
  scene.AnimateLayers();
}

void Map::SetGroundRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PixelBuffer* picture) {
  if (groundGrid.empty()) return;
  for (int32_t y = std::max(y0, 0); y <= y1 && y < groundRows; ++y) {
    for (int32_t x = std::max(x0, 0); x <= x1 && x < groundColumns; ++x) {
      groundGrid[static_cast<size_t>(y)][static_cast<size_t>(x)] = picture;
    }
  }
}

void Map::DrawGround() {
  if (gSceneInstance == nullptr || groundGrid.empty()) return;
  Scene& scene = *gSceneInstance;
  scene.SetCurrentLayer(groundLayer);
  Layer* layer = scene.GetLayer(groundLayer);
  if (layer == nullptr) return;
  layer->Clear();
  for (int32_t r = 0; r < groundRows; ++r) {
    for (int32_t c = 0; c < groundColumns; ++c) {
      const PixelBuffer* picture = groundGrid[static_cast<size_t>(r)][static_cast<size_t>(c)];
      if (picture == nullptr) continue;
      layer->SetSourcePicture(picture);
      layer->AddSprite(nullptr, SaturateToInt32(int64_t{c} * groundTileWidth),
                       SaturateToInt32(int64_t{r} * groundTileHeight));
    }
  }
}

bool Map::CameraTargetPosition(int32_t* x, int32_t* y) {
  if (cameraTarget == nullptr) {
    cameraTarget = PlayerSprite();
    cameraSpeed = 1;
    cameraUsesBasePosition = 1;
  }
  if (cameraTarget == nullptr) return false;
  *x = TruncateToInt(cameraUsesBasePosition != 0 ? cameraTarget->baseX : cameraTarget->drawnX);
  *y = TruncateToInt(cameraUsesBasePosition != 0 ? cameraTarget->baseY : cameraTarget->drawnY);
  return true;
}

void Map::GetCameraPosition(int32_t* x, int32_t* y) { CameraTargetPosition(x, y); }

void Map::ScrollCamera() {
  int32_t tx = 0;
  int32_t ty = 0;
  if (!CameraTargetPosition(&tx, &ty)) return;
  const int32_t halfW = viewRect.width / 2;
  const int32_t halfH = viewRect.height / 2;
  if (cameraSpeed <= 0) cameraSpeed = 1;
  const int64_t maxX = int64_t{width} * cellWidth - 1 - viewRect.width;
  const int64_t maxY = int64_t{height} * cellHeight - 1 - viewRect.height;
  int64_t sx = int64_t{tx} - halfW;
  int64_t sy = int64_t{ty} - halfH;
  if (sx < 0) sx = 0;
  if (sx > maxX) sx = maxX;
  if (sy < 0) sy = 0;
  if (sy > maxY) sy = maxY;
  int64_t nx = scrollX + (sx - scrollX) / cameraSpeed;
  int64_t ny = scrollY + (sy - scrollY) / cameraSpeed;
  if (nx < 0) nx = 0;
  if (nx > maxX) nx = maxX;
  if (ny < 0) ny = 0;
  if (ny > maxY) ny = maxY;
  scrollX = SaturateToInt32(nx);
  scrollY = SaturateToInt32(ny);
  const MapSprite* player = PlayerSprite();
  if (player != nullptr && cameraTarget == player && std::abs(sx - scrollX) < cameraSpeed &&
      std::abs(sy - scrollY) < cameraSpeed) {
    cameraSpeed = 1;
  }
  // Releasing a frozen player on arrival joins here with the player.
  if (scrollX != lastScrollX || scrollY != lastScrollY) {
    if (gSceneInstance != nullptr) gSceneInstance->SetScrollPosition(scrollX, scrollY);
    lastScrollX = scrollX;
    lastScrollY = scrollY;
  }
}

void Map::SetViewRect(const IntRect& rect) {
  if (gSceneInstance != nullptr) gSceneInstance->SetViewRect(rect);
  viewRect = rect;
}
