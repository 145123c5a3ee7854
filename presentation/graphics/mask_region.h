#pragma once
// Turning a picture's transparency into regions: the area its pixels cover
// opaquely and the area where they let what lies below show through.
#include <cstdint>

#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/region.h"

class PixelBuffer;

// Classification of a mask rectangle.
enum MaskRectClass : int32_t {
  kMaskRectFull = 1,   // every bit set
  kMaskRectEmpty = 2,  // no area, or no bit set
  kMaskRectMixed = 3,
};

// Replaces both regions by the picture's transparent and opaque areas, in the
// picture's own coordinates. An opaque picture is one rectangle; in a keyed
// picture white is transparent; in a 4-byte picture only alpha 255 is opaque.
void RegionFromPixelBuffer(Region& transparent, Region& opaque, const PixelBuffer& picture);
// The class of the rectangle in the (locked) mask's coordinate space.
MaskRectClass ClassifyMaskRect(const IntRect& rect, const BitMask& mask);
// Adds every set bit of a mixed rectangle to the region, as rectangles.
void AddMaskQuadrants(Region& region, const IntRect& rect, const BitMask& mask);
