#pragma once
// The platform's region: an arbitrary set of pixels kept as sorted bands of
// rectangles. It is the one region type of the engine; the presentation
// side's Region wraps it.
#include <cstdint>

#include "platform/graphics/plat_rect.h"
#include "platform/runtime/plat_error.h"

struct PlatRegion;

// What a combining or moving operation left behind.
enum class PlatRegionKind : int32_t {
  kError = 0,    // the operation failed; the region is as it was
  kEmpty = 1,    // no pixel
  kSimple = 2,   // exactly one rectangle
  kComplex = 3,  // more than one rectangle
};

enum class PlatRegionOp : int32_t {
  kAnd = 1,   // intersection
  kOr = 2,    // union
  kXor = 3,   // symmetric difference
  kDiff = 4,  // first minus second
  kCopy = 5,  // a copy of the first
};

// A new empty region, or null when it cannot be made.
PlatRegion* PlatNewEmptyRegion();
// A new region of exactly the rectangle (empty when it has no area), or null.
PlatRegion* PlatNewRectRegion(const PlatRect* rect);
void PlatDeleteRegion(PlatRegion* region);

// destination = a op b (b unused for kCopy). Any of them may be the same region.
PlatRegionKind PlatCombineRegion(PlatRegion* destination, const PlatRegion* a, const PlatRegion* b,
                                 PlatRegionOp op);
// Replaces the region by the rectangle; a rectangle without area makes it empty.
PlatRegionKind PlatSetRectRegion(PlatRegion* region, const PlatRect* rect);
// Unites the rectangle into the region.
PlatRegionKind PlatUnionRectRegion(PlatRegion* region, const PlatRect* rect);
PlatRegionKind PlatOffsetRegion(PlatRegion* region, int32_t dx, int32_t dy);
// The bounding box ({0, 0, 0, 0} for an empty region).
PlatRegionKind PlatGetRegionBox(const PlatRegion* region, PlatRect* box);
// The bounding box of the region's intersection with the rectangle, or
// {0, 0, 0, 0} when they do not meet; the region is not changed.
bool PlatClipRectToRegion(const PlatRegion* region, const PlatRect* rect, PlatRect* box);
// Whether the rectangle and the region share at least one pixel.
bool PlatRectInRegion(const PlatRegion* region, const PlatRect* rect);
bool PlatPointInRegion(const PlatRegion* region, int32_t x, int32_t y);
bool PlatRegionIsEmpty(const PlatRegion* region);
bool PlatRegionsEqual(const PlatRegion* a, const PlatRegion* b);
// The region's rectangles in band order: the count, and the index-th one.
int32_t PlatCountRegionRects(const PlatRegion* region);
bool PlatGetRegionRect(const PlatRegion* region, int32_t index, PlatRect* rect);
// Copies the region's first rectangles, in band order, into out (at most
// capacity of them) and returns how many it copied.
int32_t PlatCopyRegionRects(const PlatRegion* region, PlatRect* out, int32_t capacity);

// Maps a region lying in the source rectangle's coordinates onto the target
// rectangle's, in place. Returns 0, or kPlatErrNoMemory leaving it unchanged.
PlatError PlatRescaleRegion(PlatRegion* region, const PlatRect* target, const PlatRect* source);
