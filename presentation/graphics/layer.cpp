#include "presentation/graphics/layer.h"

#include <algorithm>
#include <bit>
#include <functional>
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

// Layers of at least this many sprites find the ones under a dirty region
// through buckets when the region has fewer pieces than they have sprites and
// covers under a quarter of their extent.
constexpr size_t kBucketedSprites = 64;
constexpr int64_t kAreaShare = 4;
// At most this many buckets: they grow for a layer spread wide.
constexpr int64_t kMaxBuckets = 16384;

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
  BucketInsert(sprites.front());
  ++insertedSinceSort_;
  return handle;
}

void Layer::EraseSprite(SpriteHandle handle) {
  const auto found = index_.find(handle);
  if (found == index_.end()) return;
  const auto sprite = found->second;
  index_.erase(found);
  Unlink(sprite);
}

void Layer::Unlink(std::list<LayerSprite>::iterator sprite) {
  BucketErase(*sprite);
  if (sprite->sorted) {
    OrderErase(*sprite);
  } else if (insertedSinceSort_ > 0) {
    --insertedSinceSort_;
  }
  sprites.erase(sprite);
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
  LayerSprite& sprite = *found->second;
  if (sprite.picture != nullptr) {
    InvalidateIfOnScreen(SceneRectOf(*sprite.picture, sprite.x, sprite.y));
    if (HasAlpha(sprite.picture)) translucentStale = 1;
  }
  const auto unlinked = found->second;
  index_.erase(found);
  Unlink(unlinked);
}

void Layer::Clear() {
  dirty = 1;
  InvalidateAll();
  sourcePicture = nullptr;
  DropBuckets();
  sprites.clear();
  index_.clear();
  drawOrderStale_ = true;
  insertedSinceSort_ = 0;
  order_.clear();
  orderKept_ = false;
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

namespace {

// The drawing order of a sorted layer: by keys, and among equal keys the
// newest sprite (the greatest handle) first, which is what a stable sort of
// the list gives as sprites come in at its front.
template <typename A, typename B>
bool SortedBefore(const A& a, const B& b) {
  if (a.primaryKey != b.primaryKey) return a.primaryKey < b.primaryKey;
  if (a.secondaryKey != b.secondaryKey) return a.secondaryKey < b.secondaryKey;
  return a.handle > b.handle;
}

}  // namespace

void Layer::SortSprites() {
  const size_t fresh = insertedSinceSort_;
  insertedSinceSort_ = 0;
  if (fresh == 0) return;
  drawOrderStale_ = true;
  if (!orderKept_ || fresh * 2 > sprites.size()) {
    // A stable sort of the whole list, then its order is kept beside it.
    sprites.sort([](const LayerSprite& a, const LayerSprite& b) {
      if (a.primaryKey != b.primaryKey) return a.primaryKey < b.primaryKey;
      return a.secondaryKey < b.secondaryKey;
    });
    RebuildOrder();
    return;
  }
  // The new sprites are the first ones of the list: sorted among themselves
  // and merged into the kept order (dropping its dead entries), then each is
  // moved in the list in front of the sprite that follows it.
  freshEntries_.clear();
  auto it = sprites.begin();
  for (size_t i = 0; i < fresh; ++i, ++it) {
    it->sorted = true;
    freshEntries_.push_back(OrderEntry{it->primaryKey, it->secondaryKey, it->handle, it, true});
  }
  std::sort(freshEntries_.begin(), freshEntries_.end(),
            [](const OrderEntry& a, const OrderEntry& b) { return SortedBefore(a, b); });
  // The merge writes into the other buffer, which is about as large already.
  orderNext_.resize(order_.size() + freshEntries_.size());
  freshPlaces_.clear();
  const OrderEntry* fromNew = freshEntries_.data();
  const OrderEntry* const newEnd = fromNew + freshEntries_.size();
  OrderEntry* const begin = orderNext_.data();
  OrderEntry* out = begin;
  const auto takeNew = [&] {
    freshPlaces_.push_back(static_cast<uint32_t>(out - begin));
    *out++ = *fromNew++;
  };
  for (const OrderEntry& kept : order_) {
    if (!kept.live) continue;
    while (fromNew < newEnd && SortedBefore(*fromNew, kept)) takeNew();
    *out++ = kept;
  }
  while (fromNew < newEnd) takeNew();
  orderNext_.resize(static_cast<size_t>(out - begin));
  order_.swap(orderNext_);
  // From the back: the sprite after a new one is already in its place, and
  // the kept sprites keep their order among themselves.
  for (size_t i = freshPlaces_.size(); i-- > 0;) {
    const size_t at = freshPlaces_[i];
    sprites.splice(at + 1 < order_.size() ? order_[at + 1].sprite : sprites.end(), sprites, order_[at].sprite);
  }
}

void Layer::RebuildOrder() {
  order_.clear();
  for (auto it = sprites.begin(); it != sprites.end(); ++it) {
    it->sorted = true;
    order_.push_back(OrderEntry{it->primaryKey, it->secondaryKey, it->handle, it, true});
  }
  orderKept_ = true;
}

void Layer::OrderErase(const LayerSprite& sprite) {
  const auto at = std::lower_bound(order_.begin(), order_.end(), sprite,
                                   [](const OrderEntry& e, const LayerSprite& s) { return SortedBefore(e, s); });
  if (at != order_.end() && at->handle == sprite.handle) at->live = false;
}

void Layer::Draw(PixelBuffer& backBuffer) {
  if (gSceneDirtyRegion == nullptr) return;
  RenderDirtyRegion dirtyView;
  dirtyView.Reset(*gSceneDirtyRegion);
  RenderBlitList blits;
  blits.Clear(dirtyView.PieceCount());
  Draw(backBuffer, dirtyView, blits);
  blits.Paint(backBuffer);
}

void Layer::DrawSprites(PixelBuffer& backBuffer, const IntRect& clip) {
  if (gSceneDirtyRegion == nullptr) return;
  RenderDirtyRegion dirtyView;
  dirtyView.Reset(*gSceneDirtyRegion);
  RenderBlitList blits;
  blits.Clear(dirtyView.PieceCount());
  DrawSprites(backBuffer, clip, dirtyView, blits);
  blits.Paint(backBuffer);
}

void Layer::Draw(const PixelBuffer& backBuffer, const RenderDirtyRegion& dirtyView, RenderBlitList& blits) {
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
  DrawSprites(backBuffer, clip, dirtyView, blits);
  dirty = 0;
}

BlitChoice Layer::ChooseFor(const PixelBuffer& backBuffer, const PixelBuffer& picture) {
  BlitChoice choice = ChooseBlit(backBuffer.format, picture.format);
  // A picture copied onto itself reads what the blits below it wrote, so it
  // hides nothing.
  if (&picture == &backBuffer) choice.cover = BlitCover::kSeeThrough;
  return choice;
}

void Layer::DrawSprites(const PixelBuffer& backBuffer, const IntRect& clip, const RenderDirtyRegion& dirtyView,
                        RenderBlitList& blits) {
  if (gSceneScreenRect == nullptr) return;
  const IntRect& screen = *gSceneScreenRect;
  const IntPoint origin = GetOrigin();
  // Only the parts of the screen that the back buffer holds are drawn.
  IntRect clipped = clip;
  clipped.ClipTo(screen);
  if (clipped.IsEmpty()) return;
  const DrawArea area{clipped.x, clipped.y, clipped.Right(), clipped.Bottom()};
  const BlitTarget target{screen.x, screen.y, backBuffer.width, backBuffer.height};
  // The bucket path needs no flat copy of the drawing order: the extent
  // that chooses it is the one last seen (by a flat draw or the buckets).
  if (sprites.size() >= kBucketedSprites && dirtyView.PieceCount() < sprites.size() &&
      dirtyView.Area() * kAreaShare < extentArea_ && BucketOrderHolds()) {
    // Many sprites under a region of few pieces and a small part of their
    // extent: the buckets under its pieces name the sprites that may meet it.
    if (bucketsStale_ || !BucketSizesHold()) BuildBuckets();
    if (!bucketsStale_) {
      CollectFromBuckets(backBuffer, target, dirtyView, origin, area, blits);
      return;
    }
  }
  if (drawOrderStale_) {
    // The flat copy of the drawing order and the extent of the sprites.
    drawOrder_.clear();
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
    for (const LayerSprite& sprite : sprites) {
      drawOrder_.push_back(DrawnSprite{sprite.picture, sprite.x, sprite.y});
      if (sprite.picture == nullptr) continue;
      left = std::min<int64_t>(left, sprite.x);
      top = std::min<int64_t>(top, sprite.y);
      right = std::max<int64_t>(right, static_cast<int64_t>(sprite.x) + sprite.picture->width);
      bottom = std::max<int64_t>(bottom, static_cast<int64_t>(sprite.y) + sprite.picture->height);
    }
    // Saturating: sprites spread past any screen count as unbounded.
    constexpr int64_t kSideLimit = int64_t{1} << 30;
    extentArea_ = right > left && bottom > top ? std::min(right - left, kSideLimit) * std::min(bottom - top, kSideLimit)
                                               : 0;
    drawOrderStale_ = false;
  }
  // Otherwise the sprites that may meet the region, in one pass without
  // set-up or branches on where they lie.
  candidates_.resize(drawOrder_.size());
  size_t count = 0;
  for (size_t i = 0; i < drawOrder_.size(); ++i) {
    const DrawnSprite& sprite = drawOrder_[i];
    const PixelBuffer* picture = sprite.picture;
    if (picture == nullptr) continue;
    const int64_t left = static_cast<int64_t>(origin.x) + sprite.x;
    const int64_t top = static_cast<int64_t>(origin.y) + sprite.y;
    candidates_[count] = static_cast<uint32_t>(i);
    count += dirtyView.MayMeet(std::max(left, area.left), std::max(top, area.top),
                               std::min(left + picture->width, area.right), std::min(top + picture->height, area.bottom))
                 ? 1
                 : 0;
  }
  for (size_t c = 0; c < count; ++c) {
    const DrawnSprite& sprite = drawOrder_[candidates_[c]];
    const PixelBuffer& picture = *sprite.picture;
    // A picture without pixels (never allocated, or unlocked) is not drawn.
    if (picture.GetPixels() == nullptr) continue;
    const int64_t sceneLeft = static_cast<int64_t>(origin.x) + sprite.x;
    const int64_t sceneTop = static_cast<int64_t>(origin.y) + sprite.y;
    const int64_t left = std::max(sceneLeft, area.left), top = std::max(sceneTop, area.top);
    const int64_t right = std::min(sceneLeft + picture.width, area.right);
    const int64_t bottom = std::min(sceneTop + picture.height, area.bottom);
    if (right <= left || bottom <= top) continue;
    const BlitChoice choice = ChooseFor(backBuffer, picture);
    // Each part of the dirty region under the sprite is painted once.
    const IntRect part{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                       static_cast<int32_t>(bottom - top)};
    dirtyView.ForEachPiece(part, [&](uint32_t piece, const IntRect& blit) {
      blits.AddPart(target, picture, choice, sceneLeft, sceneTop, piece, blit.x, blit.y, blit.Right(), blit.Bottom());
    });
  }
}

void Layer::DropBuckets() {
  bucketsStale_ = true;
  bucketPictures_.clear();
  bucketSprites_.clear();
  freeBucketSlots_.clear();
  bucketCounts_.clear();
  bucketSlots_.clear();
  bucketCapacity_ = 0;
  bucketColumns_ = bucketRows_ = 0;
}

bool Layer::BucketOrderHolds() const {
  // A world layer is drawn newest first; the others, once sorted, by their
  // keys with the newest first among equal keys (the merge of SortSprites).
  return mode == kLayerWorld || insertedSinceSort_ == 0;
}

void Layer::BuildBuckets() {
  DropBuckets();
  for (LayerSprite& sprite : sprites) sprite.bucketSlot = kNoBucketSlot;
  // The sprites' extent, and the largest picture side.
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  int32_t side = 1;
  for (const LayerSprite& sprite : sprites) {
    const PixelBuffer* picture = sprite.picture;
    if (picture == nullptr || picture->width < 1 || picture->height < 1) continue;
    side = std::max({side, picture->width, picture->height});
    left = std::min<int64_t>(left, sprite.x);
    top = std::min<int64_t>(top, sprite.y);
    right = std::max<int64_t>(right, static_cast<int64_t>(sprite.x) + picture->width);
    bottom = std::max<int64_t>(bottom, static_cast<int64_t>(sprite.y) + picture->height);
  }
  if (right <= left || bottom <= top) {
    // No sprite shows a pixel, so nothing would note a picture that grows
    // later: the buckets stay unmade and the next draw looks again.
    return;
  }
  constexpr int64_t kSideLimit = int64_t{1} << 30;
  extentArea_ = std::min(right - left, kSideLimit) * std::min(bottom - top, kSideLimit);
  // Buckets about as large as the largest picture (16 to 64 pixels), so a
  // sprite lies over few of them; larger for a layer spread wide. The grid
  // leaves a margin of a bucket around the sprites for those that come later.
  bucketShift_ = 4;
  while (bucketShift_ < 6 && (int32_t{1} << bucketShift_) < side) ++bucketShift_;
  const auto span = [&](int64_t from, int64_t to) { return ((to - 1) >> bucketShift_) - (from >> bucketShift_) + 3; };
  while (span(left, right) * span(top, bottom) > kMaxBuckets) ++bucketShift_;
  bucketLeft_ = (left >> bucketShift_) - 1;
  bucketTop_ = (top >> bucketShift_) - 1;
  bucketColumns_ = span(left, right);
  bucketRows_ = span(top, bottom);
  // Every bucket gets room for half as many sprites again as the fullest
  // holds now; one that overflows later has the buckets made anew.
  bucketCounts_.assign(static_cast<size_t>(bucketColumns_ * bucketRows_), 0);
  for (const LayerSprite& sprite : sprites) {
    int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    if (sprite.picture == nullptr || !BucketSpan(sprite, &x0, &y0, &x1, &y1)) continue;
    for (int64_t by = y0; by <= y1; ++by) {
      for (int64_t bx = x0; bx <= x1; ++bx) ++bucketCounts_[static_cast<size_t>(by * bucketColumns_ + bx)];
    }
  }
  const uint32_t fullest = *std::max_element(bucketCounts_.begin(), bucketCounts_.end());
  bucketCapacity_ = fullest + fullest / 2 + 4;
  std::fill(bucketCounts_.begin(), bucketCounts_.end(), 0);
  bucketSlots_.resize(bucketCounts_.size() * bucketCapacity_);
  bucketSprites_.reserve(sprites.size());
  bucketsStale_ = false;
  for (LayerSprite& sprite : sprites) BucketInsert(sprite);
  // Pictures too large for the grid's numbers leave it to the flat walk.
  if (bucketsStale_) DropBuckets();
}

bool Layer::BucketSpan(const LayerSprite& sprite, int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1) const {
  const PixelBuffer& picture = *sprite.picture;
  if (picture.width < 1 || picture.height < 1) return true;
  *x0 = (static_cast<int64_t>(sprite.x) >> bucketShift_) - bucketLeft_;
  *x1 = ((static_cast<int64_t>(sprite.x) + picture.width - 1) >> bucketShift_) - bucketLeft_;
  *y0 = (static_cast<int64_t>(sprite.y) >> bucketShift_) - bucketTop_;
  *y1 = ((static_cast<int64_t>(sprite.y) + picture.height - 1) >> bucketShift_) - bucketTop_;
  return *x0 >= 0 && *y0 >= 0 && *x1 < bucketColumns_ && *y1 < bucketRows_;
}

void Layer::BucketInsert(LayerSprite& sprite) {
  sprite.bucketSlot = kNoBucketSlot;
  if (bucketsStale_ || sprite.picture == nullptr) return;
  const PixelBuffer* picture = sprite.picture;
  const auto known = std::find_if(bucketPictures_.begin(), bucketPictures_.end(),
                                  [&](const PictureSize& p) { return p.picture == picture; });
  int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  // A picture that changed size since its sprites were put in, or a sprite
  // outside the grid: the buckets are made anew at the next draw.
  if ((known != bucketPictures_.end() && (known->width != picture->width || known->height != picture->height)) ||
      !BucketSpan(sprite, &x0, &y0, &x1, &y1)) {
    bucketsStale_ = true;
    return;
  }
  if (known == bucketPictures_.end()) {
    bucketPictures_.push_back(PictureSize{picture, picture->width, picture->height, 1});
  } else {
    ++known->sprites;
  }
  if (x1 < x0) return;
  for (int64_t by = y0; by <= y1; ++by) {
    for (int64_t bx = x0; bx <= x1; ++bx) {
      if (bucketCounts_[static_cast<size_t>(by * bucketColumns_ + bx)] == bucketCapacity_) {
        bucketsStale_ = true;
        return;
      }
    }
  }
  uint32_t slot;
  if (freeBucketSlots_.empty()) {
    slot = static_cast<uint32_t>(bucketSprites_.size());
    bucketSprites_.emplace_back();
  } else {
    slot = freeBucketSlots_.back();
    freeBucketSlots_.pop_back();
  }
  // A world layer's order is the list's own (newest first): its keys are
  // left out. Edges saturate: a sprite reaching past the 32-bit range ends there.
  const bool keyed = mode != kLayerWorld;
  bucketSprites_[slot] = BucketSprite{sprite.x,
                                      sprite.y,
                                      SaturateToInt32(static_cast<int64_t>(sprite.x) + picture->width),
                                      SaturateToInt32(static_cast<int64_t>(sprite.y) + picture->height),
                                      keyed ? sprite.primaryKey : 0,
                                      keyed ? sprite.secondaryKey : 0,
                                      sprite.handle,
                                      picture};
  sprite.bucketSlot = slot;
  for (int64_t by = y0; by <= y1; ++by) {
    for (int64_t bx = x0; bx <= x1; ++bx) {
      const size_t bucket = static_cast<size_t>(by * bucketColumns_ + bx);
      bucketSlots_[bucket * bucketCapacity_ + bucketCounts_[bucket]++] = slot;
    }
  }
}

void Layer::BucketErase(LayerSprite& sprite) {
  if (bucketsStale_ || sprite.picture == nullptr) return;
  const PixelBuffer* picture = sprite.picture;
  const auto known = std::find_if(bucketPictures_.begin(), bucketPictures_.end(),
                                  [&](const PictureSize& p) { return p.picture == picture; });
  int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  // Put in with another size (or not at all): made anew at the next draw.
  if (known == bucketPictures_.end() || known->width != picture->width || known->height != picture->height ||
      !BucketSpan(sprite, &x0, &y0, &x1, &y1)) {
    bucketsStale_ = true;
    return;
  }
  if (--known->sprites == 0) {
    *known = bucketPictures_.back();
    bucketPictures_.pop_back();
  }
  const uint32_t slot = sprite.bucketSlot;
  sprite.bucketSlot = kNoBucketSlot;
  if (slot == kNoBucketSlot) return;
  for (int64_t by = y0; by <= y1; ++by) {
    for (int64_t bx = x0; bx <= x1; ++bx) {
      const size_t bucket = static_cast<size_t>(by * bucketColumns_ + bx);
      uint32_t* first = bucketSlots_.data() + bucket * bucketCapacity_;
      uint32_t& count = bucketCounts_[bucket];
      uint32_t* at = std::find(first, first + count, slot);
      if (at == first + count) continue;
      *at = first[--count];
    }
  }
  freeBucketSlots_.push_back(slot);
}

bool Layer::BucketSizesHold() const {
  for (const PictureSize& p : bucketPictures_) {
    if (p.picture->width != p.width || p.picture->height != p.height) return false;
  }
  return true;
}

void Layer::CollectFromBuckets(const PixelBuffer& backBuffer, const BlitTarget& target,
                               const RenderDirtyRegion& dirtyView, const IntPoint& origin, const DrawArea& area,
                               RenderBlitList& blits) {
  if (bucketColumns_ == 0) return;
  // The choice of the last picture seen: a layer draws few pictures.
  const PixelBuffer* chosen = nullptr;
  BlitChoice choice{};
  const int64_t gridLeft = bucketLeft_ << bucketShift_, gridTop = bucketTop_ << bucketShift_;
  const int64_t gridRight = (bucketLeft_ + bucketColumns_) << bucketShift_;
  const int64_t gridBottom = (bucketTop_ + bucketRows_) << bucketShift_;
  // A world layer's sprites have no keys, so the handles alone order them.
  const auto drawnBefore = [](const BucketHit& a, const BucketHit& b) { return SortedBefore(*a.sprite, *b.sprite); };
  dirtyView.ForEachWholePiece([&](uint32_t piece, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // The piece in the layer's own coordinates, within the draw's area and
    // the buckets.
    left = std::max(std::max(left, area.left) - origin.x, gridLeft);
    top = std::max(std::max(top, area.top) - origin.y, gridTop);
    right = std::min(std::min(right, area.right) - origin.x, gridRight);
    bottom = std::min(std::min(bottom, area.bottom) - origin.y, gridBottom);
    if (right <= left || bottom <= top) return;
    const int64_t x0 = (left >> bucketShift_) - bucketLeft_, x1 = ((right - 1) >> bucketShift_) - bucketLeft_;
    const int64_t y0 = (top >> bucketShift_) - bucketTop_, y1 = ((bottom - 1) >> bucketShift_) - bucketTop_;
    const size_t room = static_cast<size_t>((x1 - x0 + 1) * (y1 - y0 + 1)) * bucketCapacity_;
    if (hits_.size() < room) hits_.resize(room);
    // Every entry is written and kept only when its sprite meets the piece:
    // where sprites lie is not known ahead, so no branch guesses it.
    BucketHit* kept = hits_.data();
    // A sprite over several buckets is taken in the one that holds the first
    // pixel of its part, so it is added once. That pixel lies in this bucket
    // or in one before it (the part starts inside the sprite and the piece,
    // which both reach this bucket), so it is here when it is not left of or
    // above the bucket's edges.
    for (int64_t by = y0; by <= y1; ++by) {
      const int64_t rowEdge = (by + bucketTop_) << bucketShift_;
      for (int64_t bx = x0; bx <= x1; ++bx) {
        const int64_t columnEdge = (bx + bucketLeft_) << bucketShift_;
        const size_t bucket = static_cast<size_t>(by * bucketColumns_ + bx);
        const uint32_t* slot = bucketSlots_.data() + bucket * bucketCapacity_;
        for (const uint32_t* end = slot + bucketCounts_[bucket]; slot < end; ++slot) {
          const BucketSprite& s = bucketSprites_[*slot];
          const int64_t l = std::max<int64_t>(s.left, left), t = std::max<int64_t>(s.top, top);
          const int64_t r = std::min<int64_t>(s.right, right), u = std::min<int64_t>(s.bottom, bottom);
          *kept = BucketHit{&s, static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                            static_cast<int32_t>(u)};
          kept += (r > l) & (u > t) & (l >= columnEdge) & (t >= rowEdge);
        }
      }
    }
    const size_t count = static_cast<size_t>(kept - hits_.data());
    // The buckets gave the piece's sprites by place: they are painted in
    // drawing order.
    BucketHit* first = hits_.data();
    if (count <= 16) {
      for (size_t i = 1; i < count; ++i) {
        const BucketHit moving = first[i];
        size_t j = i;
        for (; j > 0 && drawnBefore(moving, first[j - 1]); --j) first[j] = first[j - 1];
        first[j] = moving;
      }
    } else {
      std::sort(first, kept, drawnBefore);
    }
    for (const BucketHit* hit = first; hit < kept; ++hit) {
      const BucketSprite& s = *hit->sprite;
      const PixelBuffer& picture = *s.picture;
      if (picture.GetPixels() == nullptr) continue;
      if (&picture != chosen) {
        chosen = &picture;
        choice = ChooseFor(backBuffer, picture);
      }
      blits.AddPart(target, picture, choice, static_cast<int64_t>(origin.x) + s.left,
                    static_cast<int64_t>(origin.y) + s.top, piece, hit->left + origin.x, hit->top + origin.y,
                    hit->right + origin.x, hit->bottom + origin.y);
    }
  });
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
