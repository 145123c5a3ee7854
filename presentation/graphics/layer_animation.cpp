// The layer's own animations: motions that carry sprites along a straight line
// and remove them at the end, and fades that show copies of sprites with
// falling opacity. Every step advances by single-precision arithmetic and
// truncates toward zero, so the frames match what scenarios were made with.
#include <cmath>
#include <limits>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/layer.h"
#include "presentation/graphics/pixel_ops.h"

namespace {

bool HasAlpha(const PixelBuffer* picture) {
  return picture != nullptr && (picture->format & kPixelFormatAlpha) != 0;
}

// Truncates toward zero; values past the 32-bit range saturate instead of
// being undefined.
int32_t TruncToInt32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Copies the whole of the copy's size from the source's top-left corner. The
// copy is cleared first, as it was when made: the copy routines blend and skip
// over what the destination holds, and the last step's scaled pixels would
// otherwise brighten every half-transparent pixel anew each step.
void RefreshFadeCopy(PixelBuffer& copy, const PixelBuffer& source) {
  if (copy.GetPixels() == nullptr || source.GetPixels() == nullptr) return;
  copy.ClearPixels();
  gPixelBlitTable[PixelBlitKey(copy.format, source.format)](copy, PixelPoint{0, 0}, source,
                                                            IntRect{0, 0, copy.width, copy.height});
}

}  // namespace

bool Layer::EntryInList(AnimatedSprite& entry) const {
  if (entry.position == kNoSprite) return false;
  if (index_.count(entry.position) != 0) return true;
  // Removed behind the animation's back (RemoveSprite, Clear): forget it.
  entry.position = kNoSprite;
  entry.dropped = true;
  return false;
}

void Layer::StartMove(int32_t dx, int32_t dy, float speed) {
  LayerMotion motion;
  // Summed in double: two squares of 32-bit values can pass the 64-bit range.
  const double squares = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
  const float distance = std::sqrt(static_cast<float>(squares));
  // A speed at or below 0 (or not a number) would make an endless motion:
  // such a motion, like one over no distance, has 0 frames.
  if (speed > 0.0f) {
    const float f = distance / speed;
    if (f >= 4294967040.0f || std::isinf(f)) {
      motion.frames = std::numeric_limits<uint32_t>::max() - 1;
    } else {
      motion.frames = static_cast<uint32_t>(f);
    }
    if (f > 0.0f && std::isfinite(f)) {
      motion.stepX = static_cast<float>(dx) / f;
      motion.stepY = static_cast<float>(dy) / f;
    }
  }
  motions.push_back(std::move(motion));
  motionOpen = 1;
}

void Layer::StopMove() { motionOpen = 0; }

void Layer::StartFade(uint32_t frames) {
  LayerFade fade;
  fade.frames = frames;
  fade.step = frames > 0 ? 255.0f / static_cast<float>(frames) : 0.0f;
  fades.push_back(std::move(fade));
  fadeOpen = 1;
}

void Layer::StopFade() { fadeOpen = 0; }

void Layer::AddToFade(const PixelBuffer& picture, int32_t x, int32_t y, int32_t primaryKey,
                      int32_t secondaryKey, const IntRect* bounds) {
  int32_t width = picture.width;
  int32_t height = picture.height;
  if (bounds != nullptr) {
    // The copy is cut from the picture's corner and never reads past it.
    width = std::min(bounds->width, picture.width);
    height = std::min(bounds->height, picture.height);
  }
  if (width < 1 || height < 1) return;
  auto copy = std::make_unique<PixelBuffer>();
  if (copy->Allocate(width, height, kPixelFormatAlpha32) != kPixelStatusOk) return;
  RefreshFadeCopy(*copy, picture);
  LayerFade& fade = fades.back();
  fade.entries.push_back(
      AnimatedSprite{copy.get(), x, y, primaryKey, secondaryKey, &picture, kNoSprite, false});
  fade.copies.push_back(std::move(copy));
}

void Layer::Animate() {
  StepMotions();
  StepFades();
}

void Layer::StepMotions() {
  for (auto motion = motions.begin(); motion != motions.end();) {
    if (motion->frame > motion->frames) {
      for (AnimatedSprite& entry : motion->entries) {
        if (!EntryInList(entry)) continue;
        const LayerSprite& sprite = *FindSprite(entry.position);
        InvalidateIfOnScreen(SceneRectOf(*sprite.picture, sprite.x, sprite.y));
        EraseSprite(entry.position);
        entry.position = kNoSprite;
        if (HasAlpha(entry.picture)) translucentStale = 1;
        // As for any removal, so that a screen layer repaints outside the view.
        dirty = 1;
      }
      motion = motions.erase(motion);
      continue;
    }
    for (AnimatedSprite& entry : motion->entries) {
      if (entry.dropped || entry.picture == nullptr) continue;
      const int32_t nx = TruncToInt32(static_cast<float>(entry.x) + motion->offsetX);
      const int32_t ny = TruncToInt32(static_cast<float>(entry.y) + motion->offsetY);
      const bool inList = EntryInList(entry);
      if (entry.dropped) continue;
      if (!inList) {
        InvalidateIfOnScreen(SceneRectOf(*entry.picture, nx, ny));
        entry.position = InsertFront(entry.picture, nx, ny, entry.primaryKey, entry.secondaryKey);
      } else {
        const LayerSprite& sprite = *FindSprite(entry.position);
        if (sprite.x != nx || sprite.y != ny) {
          InvalidateIfOnScreen(SceneRectOf(*sprite.picture, sprite.x, sprite.y));
          InvalidateIfOnScreen(SceneRectOf(*entry.picture, nx, ny));
          EraseSprite(entry.position);
          entry.position = InsertFront(entry.picture, nx, ny, entry.primaryKey, entry.secondaryKey);
        }
      }
      if (HasAlpha(entry.picture)) translucentStale = 1;
    }
    motion->offsetX += motion->stepX;
    motion->offsetY += motion->stepY;
    motion->frame += 1;
    ++motion;
  }
}

void Layer::StepFades() {
  for (auto fade = fades.begin(); fade != fades.end();) {
    if (fade->frame >= fade->frames) {
      for (AnimatedSprite& entry : fade->entries) {
        if (!EntryInList(entry)) continue;
        const LayerSprite& sprite = *FindSprite(entry.position);
        InvalidateIfOnScreen(SceneRectOf(*sprite.picture, sprite.x, sprite.y));
        EraseSprite(entry.position);
        entry.position = kNoSprite;
        dirty = 1;
      }
      fade = fades.erase(fade);  // destroys the copies
      translucentStale = 1;
      continue;
    }
    const auto factor = static_cast<uint8_t>(TruncToInt32(fade->level));
    for (size_t i = 0; i < fade->entries.size(); ++i) {
      AnimatedSprite& entry = fade->entries[i];
      PixelBuffer& copy = *fade->copies[i];
      const bool inList = EntryInList(entry);
      if (entry.dropped) continue;
      if (entry.source != nullptr) RefreshFadeCopy(copy, *entry.source);
      if (copy.GetPixels() != nullptr) ScalePixelAlpha(copy, IntRect{0, 0, copy.width, copy.height}, factor);
      if (!inList) {
        entry.position = InsertFront(&copy, entry.x, entry.y, entry.primaryKey, entry.secondaryKey);
        if (mode != kLayerScreen) translucentRegion.AddRect(SceneRectOf(copy, entry.x, entry.y));
      } else {
        InvalidateIfOnScreen(SceneRectOf(copy, entry.x, entry.y));
        EraseSprite(entry.position);
        entry.position = InsertFront(&copy, entry.x, entry.y, entry.primaryKey, entry.secondaryKey);
      }
    }
    fade->level -= fade->step;
    if (fade->level < 0.0f) fade->level = 0.0f;
    fade->frame += 1;
    ++fade;
  }
}
