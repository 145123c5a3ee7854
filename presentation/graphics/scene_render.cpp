// Rendering the scene: only the dirty region is recomposed; a scroll moves the
// pixels already drawn and repaints the uncovered strips; an unchanged opaque
// interface keeps what it hides from being redrawn; the backdrop freezes the
// game view under a dialog.
#include <algorithm>
#include <list>
#include <memory>
#include <utility>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"

namespace {

// The scene's own invalidations of screen layers (their sprites over moved
// pixels) are not changes of those layers and are kept out of the record of
// screen changes while it lives.
class ScreenChangesPaused {
 public:
  ScreenChangesPaused() : saved_(gSceneScreenChangeRegion) { gSceneScreenChangeRegion = nullptr; }
  ~ScreenChangesPaused() { gSceneScreenChangeRegion = saved_; }
  ScreenChangesPaused(const ScreenChangesPaused&) = delete;
  ScreenChangesPaused& operator=(const ScreenChangesPaused&) = delete;

 private:
  Region* saved_;
};

// Keeps only the part of the region inside the rectangle. A region already
// inside it (a frame's changes mostly are) is left as it is, without building
// a region of the rectangle.
void KeepInside(Region& region, const IntRect& rect) {
  if (region.IsEmpty()) return;
  IntRect box{};
  region.GetBounds(&box);
  if (!rect.IsEmpty() && rect.ContainsRect(box)) return;
  Region area;
  area.SetToRect(rect);
  area.IntersectInto(region);
}

// Whether drawing a pixel again can change it: a sprite that blends into the
// back buffer gives a new result each time it is drawn over what it left
// unless the layers below redraw the pixel first. A world layer's translucent
// sprites are in every render's region, so theirs always are; a screen
// layer's and a fading layer's are not.
bool RedrawMayBlendTwice(const std::list<std::unique_ptr<Layer>>& layers) {
  for (const auto& layer : layers) {
    if (!layer->GetFades().empty()) return true;
    if (layer->mode != kLayerScreen) continue;
    for (const LayerSprite& sprite : layer->GetSprites()) {
      if (sprite.picture != nullptr && ClassifyPixelCopy(sprite.picture->format) == PixelCopyClass::kAlpha) return true;
    }
  }
  return false;
}

}  // namespace

IntRect Scene::SceneViewRect() const {
  IntRect v = viewRect;
  v.x = SaturateToInt32(static_cast<int64_t>(v.x) + scrollX);
  v.y = SaturateToInt32(static_cast<int64_t>(v.y) + scrollY);
  return v;
}

void Scene::SortLayers() {
  for (auto& layer : layers) {
    if (layer->mode != kLayerWorld) layer->SortSprites();
  }
}

void Scene::AddTranslucentRegions() {
  for (auto& layer : layers) layer->AddTranslucentRegion();
}

void Scene::ExcludeOpaqueCovers(Region& dirty, bool force) {
  for (auto& layer : layers) layer->ExcludeOpaqueCover(dirty, force);
}

bool Scene::InvalidateRedrawnScreenLayers() {
  ScreenChangesPaused paused;
  bool any = false;
  for (auto& layer : layers) {
    if (layer->mode == kLayerScreen && layer->NeedsRedraw()) {
      layer->InvalidateAll();
      any = true;
    }
  }
  return any;
}

void Scene::AddScrollStrips(const IntRect& view) {
  const int32_t dx = scrollDeltaX;
  const int32_t dy = scrollDeltaY;
  // Widths are compared in 64 bits: a delta may be as large as the scroll range.
  if (dx > 0) {
    dirtyRegion.AddRect(dx < view.width ? IntRect{view.x, view.y, dx, view.height} : view);
  } else if (dx < 0) {
    const int64_t w = -static_cast<int64_t>(dx);
    dirtyRegion.AddRect(w < view.width ? IntRect{view.x + view.width + dx, view.y, -dx, view.height}
                                       : view);
  }
  if (dy > 0) {
    dirtyRegion.AddRect(dy < view.height ? IntRect{view.x, view.y, view.width, dy} : view);
  } else if (dy < 0) {
    const int64_t h = -static_cast<int64_t>(dy);
    dirtyRegion.AddRect(h < view.height ? IntRect{view.x, view.y + view.height + dy, view.width, -dy}
                                        : view);
  }
}

void Scene::ComposeDirtyRegion() {
  const IntRect s = screenRect;
  const IntRect v = SceneViewRect();
  if ((flags & kSceneFullRedraw) != 0) {
    flags = 0;
    dirtyRegion.SetToRect(s);
    presentRegion.SetToRect(IntRect{0, 0, backBuffer->width, backBuffer->height});
    scrollDeltaX = scrollDeltaY = 0;
    return;
  }
  const IntPoint scroll{scrollX, scrollY};
  if (scrollDeltaX == 0 && scrollDeltaY == 0) {
    ExcludeOpaqueCovers(dirtyRegion, false);
    const bool screenRedrawn = InvalidateRedrawnScreenLayers();
    KeepInside(dirtyRegion, screenRedrawn ? s : v);
    if (!screenRedrawn && !screenChangeRegion.IsEmpty()) {
      // A removed screen layer leaves no layer to redraw: what it covered
      // outside the view is repainted from its recorded changes.
      Region screenChanges;
      screenChanges.CopyFrom(screenChangeRegion);
      screenChanges.Offset(scroll);
      KeepInside(screenChanges, s);
      ExcludeOpaqueCovers(screenChanges, false);
      dirtyRegion.Union(screenChanges);
    }
    presentFrom_ = PresentFrom::kDirty;
    return;
  }
  CopyWithinPixelBuffer(*backBuffer, viewRect, scrollDeltaX, scrollDeltaY);
  AddScrollStrips(v);
  scrollDeltaX = scrollDeltaY = 0;
  {
    ScreenChangesPaused paused;
    for (auto& layer : layers) {
      if (layer->mode == kLayerScreen) layer->InvalidateAll();
    }
  }
  KeepInside(dirtyRegion, v);
  const bool screenRedrawn = InvalidateRedrawnScreenLayers();
  KeepInside(dirtyRegion, screenRedrawn ? s : v);
  // Screen layers that changed before the scroll left their old pixels where
  // they were on the back buffer; outside the view those did not move, so
  // they are found through the back-buffer record, not the scene position.
  if (!screenChangeRegion.IsEmpty()) {
    Region screenChanges;
    screenChanges.CopyFrom(screenChangeRegion);
    screenChanges.Offset(scroll);
    KeepInside(screenChanges, s);
    dirtyRegion.Union(screenChanges);
  }
  // The whole view is shown because its pixels moved.
  presentFrom_ = PresentFrom::kDirtyAndView;
}

void Scene::TakePresentRegion() {
  const PresentFrom from = presentFrom_;
  presentFrom_ = PresentFrom::kMade;
  if (from == PresentFrom::kMade) return;
  // The dirty region is not needed once its pieces are taken: it becomes the
  // present region as it is, instead of being copied rectangle by rectangle.
  presentRegion.SwapWith(dirtyRegion);
  if (from == PresentFrom::kDirtyAndView) {
    Region viewArea;
    viewArea.SetToRect(SceneViewRect());
    presentRegion.Union(viewArea);
  }
  presentRegion.OffsetBack(IntPoint{scrollX, scrollY});
}

void Scene::Render(Region* out) {
  if (!enabled || suspendCount != 0 || backBuffer == nullptr || backBuffer->GetPixels() == nullptr) {
    return;
  }
  SortLayers();
  AddTranslucentRegions();
  ComposeDirtyRegion();
  // Layers below the backdrop are frozen in its picture and not drawn.
  auto from = layers.begin();
  if (backdropLayer.added) {
    const auto backdrop = std::find_if(layers.begin(), layers.end(), [&](const std::unique_ptr<Layer>& l) {
      return l->id == backdropLayer.position;
    });
    if (backdrop != layers.end()) from = backdrop;
  }
  // The layers draw against one view of the dirty region, cut into pieces
  // once; their blits are painted together, piece by piece.
  // A region cut into many pieces is drawn as its bounding box when that
  // costs less. The pixels come out the same: outside the region the back
  // buffer already shows what the layers draw, and drawing them again gives
  // it again. Only the region is presented either way.
  renderDirty_.Reset(dirtyRegion, RedrawMayBlendTwice(layers) ? RegionCut::kPieces : RegionCut::kBoxWhenCheaper);
  TakePresentRegion();
  renderBlits_.Clear(renderDirty_.PieceCount());
  for (auto it = from; it != layers.end(); ++it) (*it)->Draw(*backBuffer, renderDirty_, renderBlits_);
  renderBlits_.Paint(*backBuffer);
  // The present region is composed anew every frame, so the caller takes it
  // whole and leaves its old region in its place.
  if (out != nullptr) out->SwapWith(presentRegion);
  dirtyRegion.MakeEmpty();
  screenChangeRegion.MakeEmpty();
  renderedScreenRect = screenRect;
}

void Scene::SetScrollPosition(int32_t x, int32_t y) {
  if (x == scrollX && y == scrollY) return;
  previousScrollX = scrollX;
  previousScrollY = scrollY;
  scrollX = std::max(x, 0);
  scrollY = std::max(y, 0);
  // Deltas are kept in 64 bits while summed and saturate at the 32-bit range.
  const auto accumulate = [](int32_t& delta, int32_t before, int32_t after) {
    const int64_t sum = static_cast<int64_t>(delta) + before - after;
    delta = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
  };
  accumulate(scrollDeltaX, previousScrollX, scrollX);
  accumulate(scrollDeltaY, previousScrollY, scrollY);
  // Screen layers' sprites are invalidated at their old places first.
  {
    ScreenChangesPaused paused;
    for (auto& layer : layers) {
      if (layer->mode == kLayerScreen) layer->InvalidateAll();
    }
  }
  screenRect.x = scrollX;
  screenRect.y = scrollY;
}

void Scene::PushBackdrop() {
  suspendStack.push_back(suspendCount);
  suspendCount = 0;
  if (backdropDepth == 0 && backBuffer != nullptr) {
    if (spareBuffer == nullptr) {
      auto spare = std::make_unique<PixelBuffer>();
      spare->Allocate(backBuffer->width, backBuffer->height, backBuffer->format);
      spareBuffer = std::move(spare);
    }
    // A spare buffer without pixels cannot hold the still picture: then no
    // backdrop is made, while the depth and the suspend counts stay right.
    if (spareBuffer->GetPixels() != nullptr) {
      std::swap(backBuffer, spareBuffer);
      flags |= kSceneFullRedraw;
      dirtyRegion.SetToRect(screenRect);
      scrollDeltaX = scrollDeltaY = 0;
      Region shown;
      Render(&shown);
      flags |= kSceneFullRedraw;
      dirtyRegion.SetToRect(screenRect);
      std::swap(backBuffer, spareBuffer);

      backdropLayer = AddLayer(kLayerScreen);
      if (Layer* layer = GetLayer(backdropLayer)) {
        layerStack.push_back(currentLayer);
        currentLayer = backdropLayer;
        layer->SetSourcePicture(spareBuffer.get());
        SpriteHandle sprite = kNoSprite;
        layer->AddSprite(&sprite, 0, 0);
        currentLayer = layerStack.back();
        layerStack.pop_back();
      }
    }
  }
  backdropDepth += 1;
}

void Scene::PopBackdrop() {
  backdropDepth -= 1;
  if (backdropDepth < 1) {
    RemoveLayer(backdropLayer);
    if (spareBuffer != nullptr && spareBuffer->GetPixels() != nullptr) {
      FillPixelRect(*spareBuffer, IntRect{0, 0, spareBuffer->width, spareBuffer->height},
                    PixelColor{0, 0, 0, 255});
    }
    flags |= kSceneFullRedraw;
    scrollDeltaX = scrollDeltaY = 0;
    backdropDepth = 0;
  }
  if (!suspendStack.empty()) {
    suspendCount = suspendStack.back();
    suspendStack.pop_back();
  }
}
