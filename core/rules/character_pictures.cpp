// The pictures and texts shown with a character: its ring under the sprite
// and the texts rising above it.
#include <memory>

#include "core/rules/character.h"
#include "core/rules/character_pictures.h"
#include "core/script/event_numbers.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"
#include "world/map.h"
#include "world/map_sprite.h"

std::unique_ptr<PixelBuffer> MakeRingPicture(int32_t collisionRadius, bool alive) {
  const int32_t s = 2 * collisionRadius - collisionRadius / 2;
  if (s <= 1) return nullptr;
  auto ring = std::make_unique<PixelBuffer>();
  if (ring->Allocate(2 * s, s, kPixelFormatKeyed24) != kPixelStatusOk) return nullptr;
  FillPixelRect(*ring, IntRect{0, 0, 2 * s, s}, PixelColor{255, 255, 255, 255});
  const PixelColor colour = alive ? PixelColor{0, 0, 255, 255} : PixelColor{255, 0, 0, 255};
  FillEllipseRing(*ring, IntRect{0, 0, 2 * s, s}, colour, s, s / 2, RingThickness::kThick);
  return ring;
}

void Character::SetSprite(MapSprite* newSprite) {
  // A sprite handed over in place of another: the old one is the
  // character's own and goes.
  if (sprite != newSprite) FreeSprite();
  sprite = newSprite;
  RebuildRingPicture();
}

void Character::RebuildRingPicture() {
  delete ringPicture;
  ringPicture = nullptr;
  if (sprite == nullptr) return;
  std::unique_ptr<PixelBuffer> ring = MakeRingPicture(sprite->GetCollisionRadius(), stamina > 0);
  if (ring == nullptr) return;
  ringPicture = new AttachedPicture();
  ringPicture->picture = ring.release();
  ringPicture->ownsPicture = 1;
}

void Character::ShowFloatingText(std::string_view text, int32_t colourIndex) {
  // Nothing to rise above without a sprite on the current map.
  Map* map = gCurrentMap;
  if (text.empty() || sprite == nullptr || map == nullptr || gSceneInstance == nullptr) return;
  Scene& scene = *gSceneInstance;
  Layer* top = scene.GetLayer(map->topLayer);
  if (top == nullptr) return;
  top->dirty = 1;
  scene.layerStack.push_back(scene.GetCurrentLayerRef());
  scene.SetCurrentLayer(map->topLayer);
  // The fonts carry the colours of the floating texts, one per colour index.
  BitmapFont* const savedFont = scene.currentFont;
  if (BitmapFont* font = scene.GetFont(colourIndex)) scene.currentFont = font;
  const PixelBuffer* shown = sprite->GetShownPicture();
  const int32_t halfWidth = shown != nullptr ? shown->width / 2 : 0;
  const int64_t x = int64_t{TruncateToInt(sprite->baseX)} + halfWidth;
  // The text rises 100 pixels over 50 frames.
  top->StartMove(0, -100, 2.0f);
  scene.DrawTextAt(SaturateToInt32(x), TruncateToInt(sprite->baseY), text);
  top->StopMove();
  scene.currentFont = savedFont;
  scene.SetCurrentLayer(scene.layerStack.back());
  scene.layerStack.pop_back();
}

void Character::ShowFloatingNumber(int32_t value, int32_t colourIndex) {
  ShowFloatingText(FormatEventNumber(value), colourIndex);
}
