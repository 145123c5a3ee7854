// Drawing the map into its scene layers, the ground, the camera and the view.
#include <algorithm>
#include <cstdlib>

#include "core/app/frame_clock.h"
#include "core/rules/character.h"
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

// Leaves before any layer is touched while the map loads, without a scene, or when there are fewer
// layers than levels; the smaller of levelCount and the sprite lists bounds the loops.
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
    if (MapSprite* player = PlayerSprite()) player->Draw();
  }
  for (uint32_t i = aboveLevel; i < levels; ++i) {
    SelectLayer(scene, levelLayers[i]);
    DrawSpriteList(levelSprites[i]);
  }
  // DrawCharacterMarks puts the health bars into whichever layer is current, so the top layer has
  // to be selected before the call.
  SelectLayer(scene, topLayer);
  DrawCharacterMarks(scene);
  scene.AnimateLayers();
}

namespace {

constexpr int32_t kHealthBarWidth = 37;

// Takes an attached picture out of the layer it is shown in; a layer the
// scene no longer holds is not touched.
void HideAttached(Scene& scene, AttachedPicture& attached) {
  // The stored pointer is first only compared with the layers the scene holds, and followed only
  // on a match, since its layer may be gone.
  const bool layerAlive = std::any_of(scene.GetLayers().begin(), scene.GetLayers().end(),
                                      [&](const std::unique_ptr<Layer>& l) { return l.get() == attached.layer; });
  if (layerAlive) {
    attached.layer->RemoveSprite(attached.spritePosition);
    attached.layer->dirty = 1;
  }
  attached.shown = 0;
  attached.layer = nullptr;
  attached.spritePosition = kNoSprite;
}

// Shows an attached picture at (x, y) in the scene's current layer, taking
// it out of the layer it was shown in first.
void ShowAttached(Scene& scene, AttachedPicture& attached, int32_t x, int32_t y) {
  // One handle is kept per picture: adding again without removing first would overwrite it and
  // leave the old sprite in its layer.
  if (attached.shown != 0) {
    HideAttached(scene, attached);
  }
  Layer* layer = scene.GetCurrentLayer();
  if (layer == nullptr || attached.picture == nullptr) return;
  scene.SetSourcePicture(attached.picture);
  SpriteHandle handle = kNoSprite;
  layer->AddSprite(&handle, x, y);
  attached.shown = 1;
  attached.layer = layer;
  attached.spritePosition = handle;
}

}  // namespace

void Map::DrawCharacterMarks(Scene& scene) {
  for (Character* c : characters) {
    if (c->sprite == nullptr) continue;
    int32_t x = TruncateToInt(c->sprite->drawnX);
    int32_t y = TruncateToInt(c->sprite->drawnY);
    if (const PixelBuffer* picture = c->sprite->GetShownPicture()) {
      // Centres the bar under the picture: for one 64 wide, (64 - 37) / 2 moves it 13 pixels
      // right; one 20 wide moves it 8 left.
      x = SaturateToInt32(int64_t{x} + (picture->width - kHealthBarWidth) / 2);
      y = SaturateToInt32(int64_t{y} + picture->height);
    }
    if (c->stamina > 0 && c->healthBar != nullptr) ShowAttached(scene, *c->healthBar, x, y);
    if (c->ringPicture != nullptr && c != hoveredCharacter && c->ringPicture->shown != 0) {
      HideAttached(scene, *c->ringPicture);
    }
  }
  Character* hovered = hoveredCharacter;
  if (hovered == nullptr || hovered->ringPicture == nullptr || hovered->sprite == nullptr ||
      hovered->ringPicture->picture == nullptr || belowLevel >= levelLayers.size()) {
    return;
  }
  // Selected only after the loop, because the bars went into the layer the caller had made
  // current.
  SelectLayer(scene, levelLayers[belowLevel]);
  int32_t ox = 0;
  int32_t oy = 0;
  hovered->sprite->GetCollisionCenter(&ox, &oy);
  const PixelBuffer& ring = *hovered->ringPicture->picture;
  // The ring is centred on the collision circle: base x 100, circle offset 16 and a ring 40 wide
  // give 96.
  ShowAttached(scene, *hovered->ringPicture,
               SaturateToInt32(int64_t{TruncateToInt(hovered->sprite->baseX)} + ox - ring.width / 2),
               SaturateToInt32(int64_t{TruncateToInt(hovered->sprite->baseY)} + oy - ring.height / 2));
}

// Both corners belong to the rectangle, which is cut to the grid: x from -2 to 1 fills columns 0
// and 1. A null picture leaves a square empty, as DrawGround skips it.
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
  // The whole ground is rebuilt on each call, so AddSprite gets null and no handles are kept.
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

// A null cameraTarget stands for the player, who is filled in here with speed 1 and the base
// position. On false, x and y are left as they were.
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
  // The last scroll that stays on the map: 50 cells of 32 pixels with a view 640 wide give 1600 -
  // 1 - 640 = 959.
  const int64_t maxX = int64_t{width} * cellWidth - 1 - viewRect.width;
  const int64_t maxY = int64_t{height} * cellHeight - 1 - viewRect.height;
  int64_t sx = int64_t{tx} - halfW;
  int64_t sy = int64_t{ty} - halfH;
  if (sx < 0) sx = 0;
  if (sx > maxX) sx = maxX;
  if (sy < 0) sy = 0;
  if (sy > maxY) sy = maxY;
  // Each call covers one part in cameraSpeed of the way, so a larger value is slower: 100 pixels
  // off at 8 moves 12, then 11. The division truncates, so it stalls less than cameraSpeed pixels
  // from the goal.
  int64_t nx = scrollX + (sx - scrollX) / cameraSpeed;
  int64_t ny = scrollY + (sy - scrollY) / cameraSpeed;
  if (nx < 0) nx = 0;
  if (nx > maxX) nx = maxX;
  if (ny < 0) ny = 0;
  if (ny > maxY) ny = maxY;
  scrollX = SaturateToInt32(nx);
  scrollY = SaturateToInt32(ny);
  const MapSprite* player = PlayerSprite();
  // Near enough to the player counts as arrived: at speed 1 the next call covers the rest at once.
  if (player != nullptr && cameraTarget == player && std::abs(sx - scrollX) < cameraSpeed &&
      std::abs(sy - scrollY) < cameraSpeed) {
    cameraSpeed = 1;
  }
  // Holds also when the speed was 1 from the start; clearing the flag makes the release happen
  // once.
  if (cameraSpeed == 1 && releasePlayerOnCameraArrival != 0) {
    if (Character* c = GetPlayer()) c->SetStateFlags(c->GetStateFlags() & ~Character::kStateFrozen);
    releasePlayerOnCameraArrival = 0;
  }
  // The scene is told only of a change; CenterViewOnPlayer sets the last values to 32767, so that
  // an unmoved scroll is sent again.
  if (scrollX != lastScrollX || scrollY != lastScrollY) {
    if (gSceneInstance != nullptr) gSceneInstance->SetScrollPosition(scrollX, scrollY);
    lastScrollX = scrollX;
    lastScrollY = scrollY;
  }
}

void Map::SetViewRect(const IntRect& rect) {
  if (gSceneInstance != nullptr) gSceneInstance->SetViewRect(rect);
  // Stored before the call, since CenterViewOnPlayer works out the view from it.
  viewRect = rect;
  CenterViewOnPlayer();
}
