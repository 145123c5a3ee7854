/*
 * Sets up and tears down a scene, and keeps its ordered list of layers, which callers reach
 * through refs holding an id instead of pointers. Create makes the back buffer and publishes the
 * scene's own regions and rectangles through globals, so those must be withdrawn before the scene
 * dies. A new layer goes to the end of the list, which is the top of the picture. Changes made
 * here are not drawn at once: they show at the next Render.
 */
#include "presentation/graphics/scene.h"

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_ops.h"

Scene* gSceneInstance = nullptr;

namespace {

// Layer ids are unique over all scenes, so a ref never names another layer.
uint64_t gNextLayerId = 1;

}  // namespace

Scene::Scene() { gSceneInstance = this; }

Scene::~Scene() {
  ReleaseAll();
  // Each global is cleared just when it still points into this scene, so one that another scene
  // has since set stays valid.
  if (gSceneInstance == this) gSceneInstance = nullptr;
  if (gSceneDirtyRegion == &dirtyRegion) gSceneDirtyRegion = nullptr;
  if (gSceneScreenRect == &screenRect) gSceneScreenRect = nullptr;
  if (gSceneViewRect == &viewRect) gSceneViewRect = nullptr;
  if (gSceneScreenChangeRegion == &screenChangeRegion) gSceneScreenChangeRegion = nullptr;
  if (gSceneRenderedScreenRect == &renderedScreenRect) gSceneRenderedScreenRect = nullptr;
}

int Scene::Create(int32_t width, int32_t height, int32_t /*bits*/, uint32_t sceneFlags) {
  scrollX = scrollY = 0;
  previousScrollX = previousScrollY = 0;
  scrollDeltaX = scrollDeltaY = 0;
  flags = sceneFlags;
  backBufferFormat = kPixelFormatOpaque24;
  const int status = CreateBackBuffer(width, height);
  // On failure the globals and rectangles are left as they were and enabled is not set, but the
  // scroll position and flags are already reset.
  if (status != 0) return status;
  screenRect = IntRect{0, 0, width, height};
  viewRect = IntRect{0, 0, width, height};
  SetSceneDirtyRegion(&dirtyRegion);
  SetSceneRects(&screenRect, &viewRect);
  gSceneScreenChangeRegion = &screenChangeRegion;
  renderedScreenRect = screenRect;
  gSceneRenderedScreenRect = &renderedScreenRect;
  enabled = 1;
  return 0;
}

int Scene::CreateBackBuffer(int32_t width, int32_t height) {
  auto buffer = std::make_unique<PixelBuffer>();
  const int status = buffer->Allocate(width, height, backBufferFormat);
  if (status == kPixelStatusOk) {
    FillPixelRect(*buffer, IntRect{0, 0, width, height}, PixelColor{0, 0, 0, 255});
  }
  // The new buffer replaces the old one even when allocation failed; Render therefore tests for
  // pixels as well as for a buffer.
  backBuffer = std::move(buffer);
  return status;
}

void Scene::ReleaseAll() {
  spareBuffer.reset();
  layerStack.clear();
  // Nothing is redrawn after a release, so the layers need not invalidate
  // their sprites; with the dirty region detached they never read the
  // pictures, which their pools may already have freed.
  Region* const dirty = gSceneDirtyRegion;
  gSceneDirtyRegion = nullptr;
  while (!layers.empty()) layers.pop_back();
  gSceneDirtyRegion = dirty;
  backBuffer.reset();
  // Cleared before the fonts it may point into are freed.
  currentFont = nullptr;
  fonts.clear();
  currentLayer = LayerRef{};
  backdropLayer = LayerRef{};
  enabled = 0;
}

Scene::LayerList::const_iterator Scene::FindLayer(const LayerRef& ref) const {
  if (!ref.added) return layers.end();
  for (auto it = layers.begin(); it != layers.end(); ++it) {
    // Ids are compared, not places in the list, so a ref survives the removal of other layers and
    // a stale one finds nothing.
    if ((*it)->id == ref.position) return it;
  }
  return layers.end();
}

Layer* Scene::GetLayer(const LayerRef& ref) const {
  const auto it = FindLayer(ref);
  return it == layers.end() ? nullptr : it->get();
}

LayerRef Scene::AddLayer(LayerMode mode) {
  const int32_t width = backBuffer != nullptr ? backBuffer->width : 0;
  const int32_t height = backBuffer != nullptr ? backBuffer->height : 0;
  // A screen layer takes the back buffer's size, or 0 by 0 when there is none; other modes get a
  // fixed area from the scene's origin.
  const IntRect rect = mode == kLayerScreen ? IntRect{0, 0, width, height} : IntRect{0, 0, 32767, 32767};
  return AddLayerWithRect(rect, mode);
}

LayerRef Scene::AddLayerWithRect(const IntRect& rect, LayerMode mode) {
  auto layer = std::make_unique<Layer>(rect, mode);
  layer->id = gNextLayerId++;
  const LayerRef ref{1, layer->id};
  layers.push_back(std::move(layer));
  return ref;
}

void Scene::RemoveLayer(LayerRef& ref) {
  const auto it = FindLayer(ref);
  if (it != layers.end()) {
    if (currentLayer.added && currentLayer.position == ref.position) currentLayer = LayerRef{};
    layers.erase(it);
  }
  // The caller's ref is emptied even when it named no layer, so removing twice does nothing.
  ref = LayerRef{};
}

void Scene::SetCurrentLayer(const LayerRef& ref) { currentLayer = ref; }

Layer* Scene::GetCurrentLayer() const { return GetLayer(currentLayer); }

void Scene::SetSourcePicture(const PixelBuffer* picture) {
  if (Layer* layer = GetCurrentLayer()) layer->SetSourcePicture(picture);
}

void Scene::HideAllLayers() {
  for (auto& layer : layers) layer->visible = 0;
}

void Scene::InvalidateAllLayers() {
  for (auto& layer : layers) layer->dirty = 1;
}

void Scene::ClearAllLayers() {
  for (auto& layer : layers) layer->Clear();
}

void Scene::ClearBackBuffer() {
  if (backBuffer == nullptr) return;
  backBuffer->ClearPixels();
  // The cleared pixels no longer match the layers, so the next render must repaint the whole
  // screen rectangle, not just the recorded changes.
  flags |= kSceneFullRedraw;
}

// The rectangle is in back-buffer coordinates; SceneViewRect adds the scroll, so x = 10 with
// scrollX = 100 means scene column 110.
void Scene::SetViewRect(const IntRect& rect) { viewRect = rect; }

void Scene::AnimateLayers() {
  for (auto& layer : layers) layer->Animate();
}
