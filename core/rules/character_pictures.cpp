// The pictures and texts shown with a character: its ring under the sprite
// and the texts rising above it.
#include <memory>

#include "core/rules/character.h"
#include "core/rules/character_pictures.h"
#include "core/rules/rules_hooks.h"
#include "core/script/event_numbers.h"
#include "core/script/game_queries.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/pixel_ops.h"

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
  sprite = newSprite;
  RebuildRingPicture();
}

void Character::RebuildRingPicture() {
  delete ringPicture;
  ringPicture = nullptr;
  // With a sprite, the map's sprites give the collision radius from which
  // MakeRingPicture draws the ring; without one there is no ring.
}

void Character::ShowFloatingText(std::string_view text, int32_t colourIndex) {
  // Nothing to rise above without a sprite on the current map.
  if (text.empty() || sprite == nullptr || QueryCurrentMap() == nullptr) return;
  if (gRuleHooks.showFloatingText != nullptr) gRuleHooks.showFloatingText(*this, text, colourIndex);
}

void Character::ShowFloatingNumber(int32_t value, int32_t colourIndex) {
  ShowFloatingText(FormatEventNumber(value), colourIndex);
}
