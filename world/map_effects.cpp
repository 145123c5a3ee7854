// Sprites that the game starts on the map: projectiles in flight, effects
// played once at a point, and the hot spots that run an event when clicked.
#include <cmath>
#include <memory>

#include "core/app/input_state.h"
#include "core/script/event.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "world/animation_def.h"
#include "world/image_slot.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool HoldsSomething(const ImageSlot* picture) {
  return picture != nullptr && (picture->GetPicture() != nullptr || picture->GetAnimation() != nullptr);
}

int32_t Clamp32(int64_t v) { return SaturateToInt32(v); }

}  // namespace

// Turns screen pixels into map pixels: with the view at x 10 and a scroll of 200, screen x 110 is
// map x 300. Without a scene the scroll counts as 0.
std::array<int64_t, 2> Map::MapPointOf(int32_t x, int32_t y) const {
  const int32_t scrollXNow = gSceneInstance != nullptr ? gSceneInstance->scrollX : 0;
  const int32_t scrollYNow = gSceneInstance != nullptr ? gSceneInstance->scrollY : 0;
  return {int64_t{x} - viewRect.x + scrollXNow, int64_t{y} - viewRect.y + scrollYNow};
}

// Keeps the map point where the button first went down, so that scrolling during the press does
// not move the click to another hot spot. On release the point is dropped unless a click is
// waiting for ClickHotSpots.
void Map::TrackHotSpotPress(int32_t x, int32_t y, int32_t buttons) {
  if (buttons == kButtonDown) {
    if (!hotSpotPress) hotSpotPress = MapPointOf(x, y);
  } else if (!WasClicked()) {
    hotSpotPress.reset();
  }
}

// The first hot spot in list order that is hit and has an event wins. The stored press is used up
// even when nothing is hit.
bool Map::ClickHotSpots(int32_t x, int32_t y) {
  const std::array<int64_t, 2> point = hotSpotPress.value_or(MapPointOf(x, y));
  hotSpotPress.reset();
  const int64_t px = point[0];
  const int64_t py = point[1];
  for (MapSprite* sprite : hotSpots) {
    const PixelBuffer* picture = sprite->GetShownPicture();
    if (picture == nullptr) continue;
    const int64_t left = TruncateToInt(sprite->drawnX);
    const int64_t top = TruncateToInt(sprite->drawnY);
    if (px < left || px > left + picture->width || py < top || py > top + picture->height) continue;
    if (sprite->eventName.empty() || sprite->eventName == ":") continue;
    // Cleared before the event runs, so that the event does not find the same click still waiting.
    if (WasClicked()) ClearClick();
    // The event may leave the map: nothing of it is touched afterwards.
    const std::string name = sprite->eventName;
    CallEventName(name);
    return true;
  }
  return false;
}

void Map::LaunchProjectile(ImageSlot* picture, int32_t cx0, int32_t cy0, int32_t cx1, int32_t cy1, int32_t speed,
                           int32_t range, const ProjectileHit& hit) {
  const int32_t cw = cellWidth;
  const int32_t ch = cellHeight;
  const int32_t x0 = Clamp32(int64_t{cx0} * cw + cw / 2);
  // The start lies half a cell above the top of its row: row 5 with cells 32 high gives 144.
  const int32_t y0 = Clamp32(int64_t{cy0} * ch - ch / 2);
  const int32_t x1 = Clamp32(int64_t{cx1} * cw + cw / 2);
  const int64_t rows = int64_t{cy0} - cy1;
  // At most one row apart, the shot aims at the top edge of the target cell, otherwise at its
  // centre: for row 8 that is 256 or 272.
  const int32_t y1 = Clamp32((rows >= -1 && rows <= 1) ? int64_t{cy1} * ch : int64_t{cy1} * ch + ch / 2);
  LaunchProjectileAt(picture, x0, y0, x1, y1, speed, range, hit);
}

void Map::LaunchProjectileAt(ImageSlot* picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t speed,
                             int32_t range, const ProjectileHit& hit) {
  if (!HoldsSomething(picture)) return;
  const double dx = static_cast<double>(x1) - x0;
  const double dy = static_cast<double>(y1) - y0;
  const float s = speed > 0 ? static_cast<float>(speed) : 1.0f;
  int32_t direction = kNoRestPose;
  const double a = (dx == 0.0 && dy == 0.0) ? 0.0 : std::atan2(std::fabs(dy), std::fabs(dx));
  const double degrees = a * 180.0 / kPi;
  // Degrees clockwise from up, with y growing downwards. The angle comes from absolute lengths, so
  // each quadrant is worked out apart: dx 10, dy -10 gives 45, and dx -10, dy 10 gives 225. Equal
  // start and target give 90.
  double bearing;
  if (dx >= 0 && dy >= 0) {
    bearing = degrees + 90.0;
  } else if (dx >= 0) {
    bearing = 90.0 - degrees;
  } else if (dy <= 0) {
    bearing = degrees + 270.0;
  } else {
    bearing = 270.0 - degrees;
  }
  // Puts the signs back on the step: dx -30, dy 40 at speed 10 gives -6 and 8.
  const float stepX = static_cast<float>((dx < 0 ? -1.0 : 1.0) * s * std::cos(a));
  const float stepY = static_cast<float>((dy < 0 ? -1.0 : 1.0) * s * std::sin(a));

  ImageSlot* chosen = picture;
  std::unique_ptr<ImageSlot> copySlot;
  int32_t ownCenterX = 0, ownCenterY = 0, ownRadius = 0, ownOffsetX = 0, ownOffsetY = 0;
  if (const AnimationDef* def = picture->GetAnimation()) {
    const Animation* animation = def->GetAnimation(0);
    const int32_t mode = animation != nullptr ? animation->Mode() : 0;
    if (mode != 0) {
      if (animation->frameCount <= 0) return;
      if (mode == 2) {
        const int32_t frames = animation->frameCount;
        // Spreads the frames evenly round the circle: of 16, bearing 90 takes frame 4, while 355
        // rounds to 16 and is held to 15.
        int32_t k = static_cast<int32_t>(std::lround(frames * bearing / 360.0));
        if (k >= frames) k = frames - 1;
        if (k < 0) k = 0;
        const AnimationFrame& frame = animation->frames[static_cast<size_t>(k)];
        // A frame without a loaded picture launches nothing.
        const PixelBuffer* source = def->GetPicture(frame.picture - 1);
        if (source == nullptr) return;
        // The sprite gets its own copy of this one frame. Nothing owns the copy until the slot
        // takes it over, so a failed CopyFrom deletes it by hand.
        auto* copy = new PixelBuffer;
        if (copy->CopyFrom(*source) != kPixelStatusOk) {
          delete copy;
          return;
        }
        copySlot = std::make_unique<ImageSlot>(copy, PictureOwnership::kOwned);
        chosen = copySlot.get();
        // The new slot is built from a picture alone, so the circle and the frame's offset travel
        // on the sprite; they stay 0 in the other cases.
        ownCenterX = def->collisionCenterX;
        ownCenterY = def->collisionCenterY;
        ownRadius = def->collisionRadius;
        ownOffsetX = frame.x;
        ownOffsetY = frame.y;
      } else {
        if (mode == 3) {
          // A four-direction animation keeps one frame range per pair of
          // facings (up, right, down, left): the side nearest the bearing
          // names the first facing of its pair, a bearing halfway between
          // two sides taking the one clockwise of it.
          const auto side = static_cast<int32_t>(std::floor((bearing + 45.0) / 90.0)) % 4;
          direction = side * 2 + 1;
        } else if (mode == 1) {
          // An eight-direction animation shows the eighth nearest the
          // bearing, clockwise from up; a bearing halfway between two takes
          // the one clockwise of it.
          direction = static_cast<int32_t>(std::floor((bearing + 22.5) / 45.0)) % 8 + 1;
        } else {
          // Cuts the circle into quarters beginning at 0: bearing 200 gives 800 / 360 = 2, so
          // direction 3.
          const int64_t n = std::lround(bearing);
          direction = static_cast<int32_t>(n * 4 / 360) + 1;
        }
        if (direction < 1 || direction > 8) direction = 1;
      }
    }
  }

  const double d = std::sqrt(dx * dx + dy * dy);
  // The length of the motion comes from the range, not the target's distance: range 5 with cells
  // 32 wide is 160, so dx 30, dy 40 gives 96 and 128. The cell width counts on both axes.
  const double reach = static_cast<double>(range) * cellWidth;
  const float motionX = d != 0.0 ? static_cast<float>(dx / d * reach) : 0.0f;
  const float motionY = d != 0.0 ? static_cast<float>(dy / d * reach) : 0.0f;

  auto* sprite = new MapSprite;
  // A copied slot is handed over to the sprite; otherwise the caller's slot is shared and has to
  // outlive it.
  if (copySlot != nullptr) {
    sprite->SetImageSlot(copySlot.release(), SlotOwnership::kOwned);
  } else {
    sprite->SetImageSlot(chosen, SlotOwnership::kShared);
  }
  sprite->SetPosition(x0, y0);
  sprite->StartAnimation(motionX, motionY, stepX, stepY, 1, direction);
  sprite->hitMode = hit.kind;
  sprite->shooter = hit.shooter;
  sprite->hitSpell = hit.spell;
  sprite->damage = hit.damage;
  sprite->damageKind = hit.damageKind;
  sprite->holdTicks = hit.hold;
  sprite->ownCenterX = ownCenterX;
  sprite->ownCenterY = ownCenterY;
  sprite->ownRadius = ownRadius;
  sprite->ownOffsetX = ownOffsetX;
  sprite->ownOffsetY = ownOffsetY;
  effectSprites.push_back(sprite);
}

// The effect stays at its point, with no motion or step, and shares the caller's slot as a
// projectile does.
void Map::PlayEffect(ImageSlot* picture, int32_t x, int32_t y, int16_t value) {
  if (!HoldsSomething(picture)) return;
  auto* sprite = new MapSprite;
  sprite->SetImageSlot(picture, SlotOwnership::kShared);
  sprite->SetPosition(x, y);
  sprite->StartAnimation(0, 0, 0, 0, 1, 1);
  sprite->holdTicks = value;
  effectSprites.push_back(sprite);
}
