#pragma once
// The game's display list: a 24-bit back buffer and an ordered list of layers
// (first = bottom). Changes between frames are recorded in the dirty region,
// and a render redraws only that.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/graphics/bitmap_font.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/layer.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/region.h"

inline constexpr uint32_t kSceneFullRedraw = 3;

// Names a layer of the scene. Ids are never reused: a ref to a removed layer
// names nothing.
struct LayerRef {
  uint8_t added = 0;
  uint64_t position = 0;
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Returns 0, or the back buffer's status when it cannot be made.
  int Create(int32_t width, int32_t height, int32_t bits, uint32_t sceneFlags);
  int CreateBackBuffer(int32_t width, int32_t height);
  void ReleaseAll();
  PixelBuffer* GetBackBuffer() const { return backBuffer.get(); }

  LayerRef AddLayer(LayerMode mode);
  LayerRef AddLayerWithRect(const IntRect& rect, LayerMode mode);
  void RemoveLayer(LayerRef& ref);
  // The layer a ref names, or null when it names none.
  Layer* GetLayer(const LayerRef& ref) const;
  void SetCurrentLayer(const LayerRef& ref);
  Layer* GetCurrentLayer() const;
  LayerRef GetCurrentLayerRef() const { return currentLayer; }

  void SetSourcePicture(const PixelBuffer* picture);
  void HideAllLayers();
  void InvalidateAllLayers();
  void ClearAllLayers();
  void ClearBackBuffer();
  void SetViewRect(const IntRect& rect);

  // Rendering and scrolling.
  void Render(Region* out);
  void BeginRender() {}
  void EndRender() {}
  void SetScrollPosition(int32_t x, int32_t y);
  void PushBackdrop();
  void PopBackdrop();
  void AnimateLayers();
  void SortLayers();
  void AddTranslucentRegions();
  void ExcludeOpaqueCovers(Region& dirty, bool force);
  // Composes the dirty region of a render; the present region is made from it
  // by TakePresentRegion, once the render has cut it into pieces.
  void ComposeDirtyRegion();
  void TakePresentRegion();

  const std::list<std::unique_ptr<Layer>>& GetLayers() const { return layers; }

  // Text (scene_text.cpp): fonts by index, and glyph sprites on the current layer.
  int AddFont(const std::string& face, int32_t size, const PixelColor& colour, uint32_t style);
  BitmapFont* GetFont(int index) const;
  int32_t GetCurrentFontSize() const;
  void MeasureText(int32_t x, int32_t y, std::string_view text, IntRect* out) const;
  void DrawTextLines(int32_t* x, int32_t* y, std::string_view text, int32_t margin);
  void DrawTextAt(int32_t x, int32_t y, std::string_view text);
  void DrawTextCentred(const IntRect& rect, std::string_view text);
  void DrawWrappedText(const IntRect& rect, std::string_view text, bool wrap);

  std::vector<std::unique_ptr<BitmapFont>> fonts;
  BitmapFont* currentFont = nullptr;

  int32_t scrollX = 0;
  int32_t scrollY = 0;
  int32_t previousScrollX = 0;
  int32_t previousScrollY = 0;
  int32_t scrollDeltaX = 0;
  int32_t scrollDeltaY = 0;
  uint32_t flags = 0;
  uint32_t backBufferFormat = kPixelFormatOpaque24;
  uint8_t enabled = 0;
  Region dirtyRegion;
  Region presentRegion;
  // Changes of screen layers since the last render, in back-buffer coordinates.
  Region screenChangeRegion;
  // The screen rectangle at the last render: the back buffer shows that part
  // of the scene until the next one.
  IntRect renderedScreenRect;
  IntRect screenRect;
  IntRect viewRect;
  LayerRef backdropLayer;
  int32_t suspendCount = 0;
  int32_t backdropDepth = 0;
  std::vector<int32_t> suspendStack;
  std::vector<LayerRef> layerStack;

 private:
  using LayerList = std::list<std::unique_ptr<Layer>>;
  LayerList::const_iterator FindLayer(const LayerRef& ref) const;
  // The view rectangle in scene coordinates.
  IntRect SceneViewRect() const;
  // Invalidates every screen layer that needs a redraw; true when one did.
  bool InvalidateRedrawnScreenLayers();
  void AddScrollStrips(const IntRect& view);

  std::unique_ptr<PixelBuffer> backBuffer;
  std::unique_ptr<PixelBuffer> spareBuffer;
  LayerList layers;
  // How the present region of the render under way is still to be made.
  enum class PresentFrom : uint8_t { kMade, kDirty, kDirtyAndView };
  PresentFrom presentFrom_ = PresentFrom::kMade;
  // The render's view of the dirty region, kept so that its storage is reused.
  RenderDirtyRegion renderDirty_;
  RenderBlitList renderBlits_;
  LayerRef currentLayer;
};

// The one scene, set by its constructor.
extern Scene* gSceneInstance;
