#pragma once
// A layer of the scene: sprites (pictures placed at positions) in drawing
// order, with the motions and fades that animate some of them. Layers reach
// their scene only through the scene's dirty region and rectangles
// (gSceneDirtyRegion, gSceneScreenRect, gSceneViewRect).
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/region.h"
#include "presentation/graphics/render_blits.h"
#include "presentation/graphics/render_dirty_region.h"

enum LayerMode : uint8_t {
  kLayerWorld = 0,        // moves with the scroll; newest sprite drawn first
  kLayerScreen = 1,       // fixed on the screen; newest sprite on top
  kLayerWorldSorted = 2,  // moves with the scroll; painter's order by bottom, then right edge
};

// Names a sprite in a layer. Ids are never reused, so a handle to a removed
// sprite (or one of another layer) simply finds nothing. kNoSprite stands for
// the list's end: the sprite is not in the list.
using SpriteHandle = uint64_t;
inline constexpr SpriteHandle kNoSprite = 0;

// A sprite's bucket slot when it has none.
inline constexpr uint32_t kNoBucketSlot = UINT32_MAX;

struct LayerSprite {
  const PixelBuffer* picture = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  int32_t primaryKey = 0;
  int32_t secondaryKey = 0;
  SpriteHandle handle = kNoSprite;
  // The sprite's slot among the layer's bucketed sprites (kNoBucketSlot: none).
  uint32_t bucketSlot = kNoBucketSlot;
  // Whether a sort has put the sprite in its place (sprites come in unsorted
  // at the front of the list).
  bool sorted = false;
};

// An entry of a motion or a fade.
struct AnimatedSprite {
  const PixelBuffer* picture = nullptr;  // for a fade: the fade's own copy
  int32_t x = 0;
  int32_t y = 0;
  int32_t primaryKey = 0;
  int32_t secondaryKey = 0;
  const PixelBuffer* source = nullptr;  // for a fade: what the copy is made from
  SpriteHandle position = kNoSprite;
  // Set when someone else removed the entry's sprite; it is not shown again.
  bool dropped = false;
};

struct LayerMotion {
  std::vector<AnimatedSprite> entries;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  uint32_t frame = 0;
  uint32_t frames = 0;
  float stepX = 0.0f;
  float stepY = 0.0f;
};

struct LayerFade {
  std::vector<AnimatedSprite> entries;
  std::vector<std::unique_ptr<PixelBuffer>> copies;  // owned, one per entry
  uint32_t frame = 0;
  uint32_t frames = 0;
  float level = 255.0f;
  float step = 0.0f;
};

class Layer {
 public:
  Layer(const IntRect& rect, LayerMode mode);
  ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  void SetSourcePicture(const PixelBuffer* picture);
  const PixelBuffer* GetSourcePicture() const { return sourcePicture; }
  // Places the source picture at (x, y); out receives the sprite's handle, or
  // kNoSprite when it went into an open motion or fade or there is no picture.
  void AddSprite(SpriteHandle* out, int32_t x, int32_t y);
  // The same, dirtying the given scene rectangle instead of the sprite's.
  void AddSpriteWithBounds(SpriteHandle* out, int32_t x, int32_t y, const IntRect& bounds);
  // Removes the sprite; a handle that names no sprite of this layer does nothing.
  void RemoveSprite(SpriteHandle handle);
  void Clear();
  void InvalidateAll();
  void InvalidateRect(const IntRect& rect);
  bool NeedsRedraw() const;
  void SortSprites();

  // Drawing (the scene's render): every sprite is drawn where it meets the
  // scene's dirty region, and only there.
  void Draw(PixelBuffer& backBuffer);
  void DrawSprites(PixelBuffer& backBuffer, const IntRect& clip);
  // The same against the render's view of the dirty region, made once for
  // all the layers of a render: the layer adds its blits to the render's
  // list, which paints them once every layer has added its own.
  void Draw(const PixelBuffer& backBuffer, const RenderDirtyRegion& dirtyView, RenderBlitList& blits);
  void DrawSprites(const PixelBuffer& backBuffer, const IntRect& clip, const RenderDirtyRegion& dirtyView,
                   RenderBlitList& blits);
  void ComputeCoverRegions();
  void ExcludeOpaqueCover(Region& dirty, bool force);
  void AddTranslucentRegion();

  // Animations.
  void StartMove(int32_t dx, int32_t dy, float speed);
  void StopMove();
  void StartFade(uint32_t frames);
  void StopFade();
  void Animate();
  void StepMotions();
  void StepFades();

  // Reading the layer.
  const std::list<LayerSprite>& GetSprites() const { return sprites; }
  const LayerSprite* FindSprite(SpriteHandle handle) const;
  const std::list<LayerMotion>& GetMotions() const { return motions; }
  const std::list<LayerFade>& GetFades() const { return fades; }
  // The layer's origin in scene coordinates.
  IntPoint GetOrigin() const;
  // The scene rectangle of a picture placed at (x, y) of this layer.
  IntRect SceneRectOf(const PixelBuffer& picture, int32_t x, int32_t y) const;

  // The scene's name for the layer (LayerRef::position).
  uint64_t id = 0;
  IntRect rect;
  LayerMode mode;
  uint8_t dirty = 1;
  uint8_t visible = 1;
  uint8_t motionOpen = 0;
  uint8_t fadeOpen = 0;
  Region transparentRegion;
  Region opaqueRegion;
  Region translucentRegion;
  uint8_t translucentStale = 0;

 private:
  SpriteHandle InsertFront(const PixelBuffer* picture, int32_t x, int32_t y, int32_t primaryKey,
                           int32_t secondaryKey);
  void EraseSprite(SpriteHandle handle);
  void Unlink(std::list<LayerSprite>::iterator sprite);
  void AddSpriteCommon(SpriteHandle* out, int32_t x, int32_t y, const IntRect* bounds);
  void AddToFade(const PixelBuffer& picture, int32_t x, int32_t y, int32_t primaryKey,
                 int32_t secondaryKey, const IntRect* bounds);
  bool IsOnScreen(const IntRect& sceneRect) const;
  // Adds the scene rectangle to the dirty region when it is on the screen.
  void InvalidateIfOnScreen(const IntRect& sceneRect);
  // Adds the scene rectangle (or region) to the dirty region.
  void Invalidate(const IntRect& sceneRect);
  void Invalidate(const Region& sceneRegion);
  // Whether an entry's sprite is still in the list (and notes when it is not).
  bool EntryInList(AnimatedSprite& entry) const;

  std::list<LayerSprite> sprites;
  // The sprites' pictures and places in drawing order, side by side in
  // memory: a render walks them without chasing the list's nodes. Rebuilt
  // from the list at the first draw after it changed.
  struct DrawnSprite {
    const PixelBuffer* picture;
    int32_t x;
    int32_t y;
  };
  std::vector<DrawnSprite> drawOrder_;
  bool drawOrderStale_ = true;
  // The area of the sprites' extent when the drawing order was copied (their
  // pictures may have changed size since): it chooses how a draw finds them.
  int64_t extentArea_ = 0;
  // Scratch of a draw: the places in drawOrder_ of the sprites that may meet
  // the dirty region.
  std::vector<uint32_t> candidates_;
  // Buckets of a grid over the layer (its own coordinates) listing the
  // sprites over each, so that a small dirty region finds its sprites without
  // looking at the others. Made with the pictures' sizes of the time, which
  // are checked before each use; kept up to date as sprites come and go, and
  // made anew when one lands outside the grid, a bucket overflows or a
  // picture changed size.
  void BuildBuckets();
  bool BucketSizesHold() const;
  void BucketInsert(LayerSprite& sprite);
  void BucketErase(LayerSprite& sprite);
  void DropBuckets();
  // The buckets under a sprite's picture placed at its position (none for a
  // picture without pixels to show), or false when the buckets cannot hold it.
  bool BucketSpan(const LayerSprite& sprite, int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1) const;
  // Whether the buckets can give a draw its sprites in drawing order: that
  // order follows from the sprites' keys and handles once the list is sorted.
  bool BucketOrderHolds() const;
  // The area of a draw: the layer's clip within the screen, in scene coordinates.
  struct DrawArea {
    int64_t left, top, right, bottom;
  };
  // Adds the blits of the sprites that the buckets under each piece name,
  // piece by piece.
  void CollectFromBuckets(const PixelBuffer& backBuffer, const BlitTarget& target, const RenderDirtyRegion& dirtyView,
                          const IntPoint& origin, const DrawArea& area, RenderBlitList& blits);
  // How a picture is copied onto the back buffer.
  static BlitChoice ChooseFor(const PixelBuffer& backBuffer, const PixelBuffer& picture);
  // A picture of the bucketed sprites with its size when they were put in,
  // and how many of them show it (a picture is forgotten with its last
  // sprite, so a freed picture is never looked at).
  struct PictureSize {
    const PixelBuffer* picture;
    int32_t width;
    int32_t height;
    uint32_t sprites;
  };
  std::vector<PictureSize> bucketPictures_;
  bool bucketsStale_ = true;
  uint32_t bucketShift_ = 6;
  int64_t bucketLeft_ = 0, bucketTop_ = 0, bucketColumns_ = 0, bucketRows_ = 0;
  // What a draw needs of a bucketed sprite, side by side in memory, so that
  // a lookup reads neither the list nor a picture: its rectangle in the
  // layer, its keys of the drawing order and its picture.
  struct BucketSprite {
    int32_t left, top, right, bottom;
    int32_t primaryKey, secondaryKey;
    SpriteHandle handle;
    const PixelBuffer* picture;
  };
  std::vector<BucketSprite> bucketSprites_;  // by slot
  std::vector<uint32_t> freeBucketSlots_;
  // Every bucket holds up to bucketCapacity_ slots in one shared array.
  uint32_t bucketCapacity_ = 0;
  std::vector<uint32_t> bucketCounts_;
  std::vector<uint32_t> bucketSlots_;
  // Scratch of a draw: a piece's sprites and their parts, before they are
  // put in drawing order.
  struct BucketHit {
    const BucketSprite* sprite;
    int32_t left, top, right, bottom;  // in the layer
  };
  std::vector<BucketHit> hits_;
  // How many sprites were put at the front of the list since it was last
  // sorted; the sprites after them are in sorted order (removals keep that).
  size_t insertedSinceSort_ = 0;
  // The sorted sprites of a layer that is not a world layer, in the list's
  // order, with their keys side by side: a sort finds where the new sprites
  // go without walking the list. Removed sprites stay as dead entries until
  // the next sort that merges new ones. Kept once the list was sorted whole.
  struct OrderEntry {
    int32_t primaryKey, secondaryKey;
    SpriteHandle handle;
    std::list<LayerSprite>::iterator sprite;
    bool live;
  };
  void OrderErase(const LayerSprite& sprite);
  void RebuildOrder();
  std::vector<OrderEntry> order_;
  // Scratch of a sort: the new sprites' entries, the merged order, and the
  // places in it of the new ones.
  std::vector<OrderEntry> freshEntries_;
  std::vector<OrderEntry> orderNext_;
  std::vector<uint32_t> freshPlaces_;
  bool orderKept_ = false;
  std::unordered_map<SpriteHandle, std::list<LayerSprite>::iterator> index_;
  std::list<LayerMotion> motions;
  std::list<LayerFade> fades;
  const PixelBuffer* sourcePicture = nullptr;
};

// The scene's bookkeeping that every layer works through; set by Scene::Create.
extern Region* gSceneDirtyRegion;
extern IntRect* gSceneScreenRect;
extern IntRect* gSceneViewRect;
// Points the layers at a dirty region, and at a screen and a view rectangle
// (null: none, and the layers record nothing).
void SetSceneDirtyRegion(Region* region);
void SetSceneRects(IntRect* screenRect, IntRect* viewRect);
// The changes of screen layers in back-buffer coordinates. Pixels outside the
// view do not move when the scene scrolls, so a scroll frame finds them here.
extern Region* gSceneScreenChangeRegion;
// The screen rectangle as it was at the last render.
extern IntRect* gSceneRenderedScreenRect;
