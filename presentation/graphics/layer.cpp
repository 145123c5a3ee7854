#include "presentation/graphics/layer.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <list>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/mask_region.h"

Region* gSceneDirtyRegion = nullptr;
IntRect* gSceneScreenRect = nullptr;
IntRect* gSceneViewRect = nullptr;
Region* gSceneScreenChangeRegion = nullptr;
IntRect* gSceneRenderedScreenRect = nullptr;

void SetSceneDirtyRegion(Region* region) { gSceneDirtyRegion = region; }

void SetSceneRects(IntRect* screenRect, IntRect* viewRect) {
  gSceneScreenRect = screenRect;
  gSceneViewRect = viewRect;
}

namespace {

// Handles are unique over all layers, so a handle of one layer never names a
// sprite of another.
SpriteHandle gNextSpriteHandle = 1;

bool HasAlpha(const PixelBuffer* picture) {
  return picture != nullptr && (picture->format & kPixelFormatAlpha) != 0;
}

IntPoint ScrollPosition() {
  return gSceneScreenRect != nullptr ? IntPoint{gSceneScreenRect->x, gSceneScreenRect->y}
                                     : IntPoint{};
}

IntPoint ViewOrigin() {
  return gSceneViewRect != nullptr ? IntPoint{gSceneViewRect->x, gSceneViewRect->y} : IntPoint{};
}

}  // namespace

Layer::Layer(const IntRect& layerRect, LayerMode layerMode) : rect(layerRect), mode(layerMode) {}

Layer::~Layer() {
  Clear();
}

IntPoint Layer::GetOrigin() const {
  const IntPoint base = mode == kLayerScreen ? ScrollPosition() : ViewOrigin();
  return IntPoint{SaturateToInt32(static_cast<int64_t>(rect.x) + base.x),
                  SaturateToInt32(static_cast<int64_t>(rect.y) + base.y)};
}

IntRect Layer::SceneRectOf(const PixelBuffer& picture, int32_t x, int32_t y) const {
  const IntPoint origin = GetOrigin();
  return IntRect{SaturateToInt32(static_cast<int64_t>(origin.x) + x),
                 SaturateToInt32(static_cast<int64_t>(origin.y) + y), picture.width, picture.height};
}

void Layer::Invalidate(const IntRect& sceneRect) {
  if (gSceneDirtyRegion == nullptr) return;
  gSceneDirtyRegion->AddRect(sceneRect);
  if (mode == kLayerScreen && gSceneScreenChangeRegion != nullptr) {
    const IntPoint scroll = ScrollPosition();
    IntRect onScreen = sceneRect;
    onScreen.x = SaturateToInt32(static_cast<int64_t>(onScreen.x) - scroll.x);
    onScreen.y = SaturateToInt32(static_cast<int64_t>(onScreen.y) - scroll.y);
    gSceneScreenChangeRegion->AddRect(onScreen);
  }
}

void Layer::Invalidate(const Region& sceneRegion) {
  if (gSceneDirtyRegion == nullptr) return;
  gSceneDirtyRegion->Union(sceneRegion);
  if (mode == kLayerScreen && gSceneScreenChangeRegion != nullptr) {
    Region onScreen;
    onScreen.CopyFrom(sceneRegion);
    onScreen.OffsetBack(ScrollPosition());
    gSceneScreenChangeRegion->Union(onScreen);
  }
}

bool Layer::IsOnScreen(const IntRect& sceneRect) const {
  if (gSceneScreenRect == nullptr) return false;
  if (sceneRect.Overlaps(*gSceneScreenRect)) return true;
  // Until the next render the back buffer still shows the scene where it was
  // last drawn, and a scroll moves those pixels: a place on that screen counts.
  return gSceneRenderedScreenRect != nullptr && sceneRect.Overlaps(*gSceneRenderedScreenRect);
}

void Layer::InvalidateIfOnScreen(const IntRect& sceneRect) {
  if (gSceneDirtyRegion == nullptr) return;
  if (IsOnScreen(sceneRect)) Invalidate(sceneRect);
}

void Layer::SetSourcePicture(const PixelBuffer* picture) {
  if (picture == nullptr || picture == sourcePicture) return;
  sourcePicture = picture;
  dirty = 1;
}

SpriteHandle Layer::InsertFront(const PixelBuffer* picture, int32_t x, int32_t y,
                                int32_t primaryKey, int32_t secondaryKey) {
  const SpriteHandle handle = gNextSpriteHandle++;
  sprites.push_front(LayerSprite{picture, x, y, primaryKey, secondaryKey, handle});
  drawOrderStale_ = true;
  index_.emplace(handle, sprites.begin());
  ++insertedSinceSort_;
  return handle;
}

void Layer::EraseSprite(SpriteHandle handle) {
  const auto found = index_.find(handle);
  if (found == index_.end()) return;
  sprites.erase(found->second);
  index_.erase(found);
  drawOrderStale_ = true;
}

const LayerSprite* Layer::FindSprite(SpriteHandle handle) const {
  const auto found = index_.find(handle);
  return found == index_.end() ? nullptr : &*found->second;
}

void Layer::AddSprite(SpriteHandle* out, int32_t x, int32_t y) { AddSpriteCommon(out, x, y, nullptr); }

void Layer::AddSpriteWithBounds(SpriteHandle* out, int32_t x, int32_t y, const IntRect& bounds) {
  AddSpriteCommon(out, x, y, &bounds);
}

void Layer::AddSpriteCommon(SpriteHandle* out, int32_t x, int32_t y, const IntRect* bounds) {
  if (out != nullptr) *out = kNoSprite;
  const PixelBuffer* picture = sourcePicture;
  if (picture == nullptr) return;
  dirty = 1;
  int32_t primaryKey;
  int32_t secondaryKey;
  if (mode == kLayerWorldSorted) {
    primaryKey = SaturateToInt32(static_cast<int64_t>(y) + picture->height);
    secondaryKey = SaturateToInt32(static_cast<int64_t>(x) + picture->width);
  } else {
    primaryKey = secondaryKey = static_cast<int32_t>(std::min<size_t>(sprites.size(), INT32_MAX));
  }
  if (motionOpen && !motions.empty()) {
    motions.back().entries.push_back(
        AnimatedSprite{picture, x, y, primaryKey, secondaryKey, nullptr, kNoSprite, false});
    return;
  }
  if (fadeOpen && !fades.empty()) {
    AddToFade(*picture, x, y, primaryKey, secondaryKey, bounds);
    return;
  }
  const SpriteHandle handle = InsertFront(picture, x, y, primaryKey, secondaryKey);
  if (out != nullptr) *out = handle;
  if (bounds != nullptr) {
    // The caller's rectangle is in scene coordinates and counts wherever it lies.
    Invalidate(*bounds);
    if (HasAlpha(picture) && mode != kLayerScreen) translucentRegion.AddRect(*bounds);
    return;
  }
  const IntRect sceneRect = SceneRectOf(*picture, x, y);
  if (!IsOnScreen(sceneRect)) return;
  Invalidate(sceneRect);
  if (HasAlpha(picture) && mode != kLayerScreen) translucentRegion.AddRect(sceneRect);
}

void Layer::RemoveSprite(SpriteHandle handle) {
  const auto found = index_.find(handle);
  if (found == index_.end()) return;
  dirty = 1;
  const LayerSprite& sprite = *found->second;
  if (sprite.picture != nullptr) {
    InvalidateIfOnScreen(SceneRectOf(*sprite.picture, sprite.x, sprite.y));
    if (HasAlpha(sprite.picture)) translucentStale = 1;
  }
  sprites.erase(found->second);
  index_.erase(found);
  drawOrderStale_ = true;
}

void Layer::Clear() {
  dirty = 1;
  InvalidateAll();
  sourcePicture = nullptr;
  sprites.clear();
  index_.clear();
  drawOrderStale_ = true;
  insertedSinceSort_ = 0;
  translucentRegion.MakeEmpty();
  transparentRegion.MakeEmpty();
  opaqueRegion.MakeEmpty();
}

void Layer::InvalidateAll() {
  if (gSceneDirtyRegion == nullptr) return;
  if (!opaqueRegion.IsEmpty()) {
    Region moved;
    moved.CopyFrom(opaqueRegion);
    moved.Offset(mode == kLayerScreen ? ScrollPosition() : ViewOrigin());
    Invalidate(moved);
    return;
  }
  for (const LayerSprite& sprite : sprites) {
    if (sprite.picture != nullptr) InvalidateIfOnScreen(SceneRectOf(*sprite.picture, sprite.x, sprite.y));
  }
}

void Layer::InvalidateRect(const IntRect& layerRect) {
  if (gSceneDirtyRegion == nullptr) return;
  const IntPoint origin = GetOrigin();
  IntRect moved = layerRect;
  moved.x = SaturateToInt32(static_cast<int64_t>(moved.x) + origin.x);
  moved.y = SaturateToInt32(static_cast<int64_t>(moved.y) + origin.y);
  Invalidate(moved);
}

bool Layer::NeedsRedraw() const { return dirty != 0 || !motions.empty() || !fades.empty(); }

void Layer::SortSprites() {
  const auto before = [](const LayerSprite& a, const LayerSprite& b) {
    if (a.primaryKey != b.primaryKey) return a.primaryKey < b.primaryKey;
    return a.secondaryKey < b.secondaryKey;
  };
  // A stable sort of the whole list equals a stable sort of its front part
  // merged into the already sorted rest, the front part's sprites first among
  // equal keys; the front part is what was added since the last sort.
  const size_t fresh = std::min(insertedSinceSort_, sprites.size());
  insertedSinceSort_ = 0;
  if (fresh == 0) return;
  drawOrderStale_ = true;
  if (fresh == sprites.size()) {
    sprites.sort(before);  // std::list::sort is stable
    return;
  }
  std::list<LayerSprite> front;
  front.splice(front.begin(), sprites, sprites.begin(), std::next(sprites.begin(), static_cast<std::ptrdiff_t>(fresh)));
  front.sort(before);
  front.merge(sprites, before);  // of equal keys, the front part's come first
  sprites.swap(front);
}

void Layer::Draw(PixelBuffer& backBuffer) {
  if (gSceneDirtyRegion == nullptr) return;
  RenderDirtyRegion dirtyView;
  dirtyView.Reset(*gSceneDirtyRegion);
  Draw(backBuffer, dirtyView);
}

void Layer::DrawSprites(PixelBuffer& backBuffer, const IntRect& clip) {
  if (gSceneDirtyRegion == nullptr) return;
  RenderDirtyRegion dirtyView;
  dirtyView.Reset(*gSceneDirtyRegion);
  DrawSprites(backBuffer, clip, dirtyView);
}

void Layer::Draw(PixelBuffer& backBuffer, const RenderDirtyRegion& dirtyView) {
  if (!visible || gSceneScreenRect == nullptr || gSceneViewRect == nullptr) return;
  IntRect clip = rect;
  if (mode == kLayerScreen) {
    clip.x = SaturateToInt32(static_cast<int64_t>(clip.x) + gSceneScreenRect->x);
    clip.y = SaturateToInt32(static_cast<int64_t>(clip.y) + gSceneScreenRect->y);
    clip.ClipTo(*gSceneScreenRect);
  } else {
    IntRect view = *gSceneViewRect;
    view.x = SaturateToInt32(static_cast<int64_t>(view.x) + gSceneScreenRect->x);
    view.y = SaturateToInt32(static_cast<int64_t>(view.y) + gSceneScreenRect->y);
    clip.x = SaturateToInt32(static_cast<int64_t>(clip.x) + gSceneViewRect->x);
    clip.y = SaturateToInt32(static_cast<int64_t>(clip.y) + gSceneViewRect->y);
    clip.ClipTo(view);
  }
  if (clip.IsEmpty() || !dirtyView.IntersectsRect(clip)) return;
  DrawSprites(backBuffer, clip, dirtyView);
  dirty = 0;
}

void Layer::DrawSprites(PixelBuffer& backBuffer, const IntRect& clip, const RenderDirtyRegion& dirtyView) {
  if (gSceneScreenRect == nullptr) return;
  const IntRect& screen = *gSceneScreenRect;
  const IntPoint origin = GetOrigin();
  // Only the parts of the screen that the back buffer holds are drawn.
  IntRect area = clip;
  area.ClipTo(screen);
  if (area.IsEmpty()) return;
  if (drawOrderStale_) {
    drawOrder_.clear();
    for (const LayerSprite& sprite : sprites) drawOrder_.push_back(DrawnSprite{sprite.picture, sprite.x, sprite.y});
    drawOrderStale_ = false;
  }
  for (const DrawnSprite& sprite : drawOrder_) {
    const PixelBuffer* picture = sprite.picture;
    // A picture without pixels (never allocated, or unlocked) is not drawn.
    if (picture == nullptr || picture->GetPixels() == nullptr) continue;
    const IntRect sceneRect{SaturateToInt32(static_cast<int64_t>(origin.x) + sprite.x),
                            SaturateToInt32(static_cast<int64_t>(origin.y) + sprite.y), picture->width,
                            picture->height};
    IntRect r = sceneRect;
    r.ClipTo(area);
    if (r.IsEmpty()) continue;
    const PixelCopyRoutine copy = gPixelBlitTable[PixelBlitKey(backBuffer.format, picture->format)];
    // Each part of the dirty region under the sprite is painted once.
    dirtyView.ForEachPiece(r, [&](const IntRect& blit) {
      if (blit.x < sceneRect.x || blit.y < sceneRect.y) return;
      const PixelPoint at{blit.x - screen.x, blit.y - screen.y};
      const IntRect from{blit.x - sceneRect.x, blit.y - sceneRect.y, blit.width, blit.height};
      if (at.x < 0 || at.y < 0 || static_cast<int64_t>(at.x) + from.width > backBuffer.width ||
          static_cast<int64_t>(at.y) + from.height > backBuffer.height) {
        return;
      }
      copy(backBuffer, at, *picture, from);
    });
  }
}

void Layer::ComputeCoverRegions() {
  transparentRegion.MakeEmpty();
  opaqueRegion.MakeEmpty();
  Region clear;
  Region solid;
  for (const LayerSprite& sprite : sprites) {
    if (sprite.picture == nullptr) continue;
    RegionFromPixelBuffer(clear, solid, *sprite.picture);
    if (!clear.IsEmpty()) {
      clear.Offset({sprite.x, sprite.y});
      transparentRegion.Union(clear);
    }
    if (!solid.IsEmpty()) {
      solid.Offset({sprite.x, sprite.y});
      opaqueRegion.Union(solid);
    }
  }
}

void Layer::ExcludeOpaqueCover(Region& dirtyRegion, bool force) {
  if (transparentRegion.IsEmpty()) return;
  if (dirty && !force) return;
  const IntPoint shift = mode == kLayerScreen ? ScrollPosition() : IntPoint{};
  Region transparent;
  Region opaque;
  transparent.CopyFrom(transparentRegion);
  opaque.CopyFrom(opaqueRegion);
  transparent.Offset(shift);
  opaque.Offset(shift);
  // dirty = (dirty - O) ∪ (dirty ∩ T)
  Region kept;
  kept.CopyFrom(dirtyRegion);
  transparent.IntersectInto(kept);
  opaque.SubtractFrom(dirtyRegion);
  dirtyRegion.Union(kept);
}

void Layer::AddTranslucentRegion() {
  if (mode == kLayerScreen || gSceneDirtyRegion == nullptr) return;
  if (translucentStale) {
    translucentRegion.MakeEmpty();
    for (const LayerSprite& sprite : sprites) {
      if (HasAlpha(sprite.picture)) translucentRegion.AddRect(SceneRectOf(*sprite.picture, sprite.x, sprite.y));
    }
    translucentStale = 0;
  }
  gSceneDirtyRegion->Union(translucentRegion);
}
