/*
 * Splits a picture into rectangles of opaque and transparent area by way of a bit mask.
 * RegionFromPixelBuffer fills and locks the mask, then a quadtree descent alternates between
 * AddMaskArea and AddMaskQuadrants, guided by ClassifyMaskRect, until the pieces are full or
 * empty. The descent runs a second time over the inverted mask. The bit walks share
 * gMaskBitCursor, so one walk must end before another places the cursor.
 */
#include "presentation/graphics/mask_region.h"

#include <memory>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_buffer.h"

namespace {

// A mask whose bit is 1 where a 4-byte pixel is fully opaque. The alpha byte
// decides, so pixels of alpha 0 (whatever their colour) are transparent.
void MarkOpaqueAlpha(BitMask& mask, const PixelBuffer& picture) {
  uint8_t* bits = mask.GetBits();
  const uint8_t* pixels = picture.GetPixels();
  if (bits == nullptr || pixels == nullptr) return;
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint8_t* p = pixels + static_cast<size_t>(y) * picture.rowBytes;
    gMaskBitCursor.Place(bits, mask.GetRowBytes(), 0, 0, 0, y);
    for (int32_t x = 0; x < picture.width; ++x) {
      // Byte 3 of a pixel is its alpha; even 254 writes a 0 bit.
      gMaskBitCursor.Write(p[static_cast<size_t>(x) * 4 + 3] == 255);
      gMaskBitCursor.Step();
    }
  }
}

// Adds the set bits of the rectangle: whole when every bit is set, by
// quadrants when mixed, nothing when clear.
void AddMaskArea(Region& region, const IntRect& rect, const BitMask& mask) {
  switch (ClassifyMaskRect(rect, mask)) {
    case kMaskRectFull:
      region.AddRect(rect);
      break;
    case kMaskRectMixed:
      // The recursion ends because a mixed rectangle has at least two pixels, so its quadrants are
      // smaller; a 1x1 rectangle is either full or empty.
      AddMaskQuadrants(region, rect, mask);
      break;
    case kMaskRectEmpty:
      break;
  }
}

}  // namespace

MaskRectClass ClassifyMaskRect(const IntRect& rect, const BitMask& mask) {
  if (rect.width < 1 || rect.height < 1 || mask.GetBits() == nullptr) return kMaskRectEmpty;
  const IntRect* bounds = mask.GetBounds();
  // Only the part inside the mask has bits to count.
  IntRect inside = rect;
  inside.ClipTo(*bounds);
  if (inside.width < 1 || inside.height < 1) return kMaskRectEmpty;
  const int64_t total = static_cast<int64_t>(rect.width) * rect.height;
  // Pixels outside the mask count as clear, so a rectangle that sticks out is never full: 4x4 with
  // 2x4 inside starts at 16 - 8 = 8.
  int64_t clear = total - static_cast<int64_t>(inside.width) * inside.height;
  gMaskBitCursor.Place(mask, inside.x, inside.y);
  for (int32_t row = 0; row < inside.height; ++row) {
    for (int32_t col = 0; col < inside.width; ++col) {
      if (!gMaskBitCursor.IsSet()) ++clear;
      gMaskBitCursor.Step();
    }
    gMaskBitCursor.NextRow(mask.GetRowBytes());
  }
  if (clear == total) return kMaskRectEmpty;
  return clear == 0 ? kMaskRectFull : kMaskRectMixed;
}

void AddMaskQuadrants(Region& region, const IntRect& rect, const BitMask& mask) {
  const int32_t hw = rect.width / 2;
  const int32_t hh = rect.height / 2;
  const int32_t ow = rect.width % 2;
  const int32_t oh = rect.height % 2;
  // The odd column and row go to the right and lower pieces, so no pixel is lost: 5x3 gives 2x1,
  // 3x1, 3x2 and 2x2, 15 pixels in all. At width 1 the left pieces have no area and add nothing.
  const IntRect quadrants[4] = {
      {rect.x, rect.y, hw, hh},
      {rect.x + hw, rect.y, hw + ow, hh},
      {rect.x + hw, rect.y + hh, hw + ow, hh + oh},
      {rect.x, rect.y + hh, hw, hh + oh},
  };
  for (const IntRect& quadrant : quadrants) {
    AddMaskArea(region, quadrant, mask);
  }
}

void RegionFromPixelBuffer(Region& transparent, Region& opaque, const PixelBuffer& picture) {
  const IntRect whole{0, 0, picture.width, picture.height};
  if ((picture.format & (kPixelFormatKey | kPixelFormatAlpha)) == 0) {
    transparent.MakeEmpty();
    opaque.SetToRect(whole);
    return;
  }
  transparent.MakeEmpty();
  opaque.MakeEmpty();
  if (picture.GetPixels() == nullptr) return;
  static constexpr PixelColor kWhite{255, 255, 255, 255};
  std::unique_ptr<BitMask> mask;
  if (picture.GetBytesPerPixel() == 4) {
    mask = std::make_unique<BitMask>(picture.width, picture.height, MaskFill::kClear);
    mask->Lock();
    MarkOpaqueAlpha(*mask, picture);
  } else {
    mask = std::make_unique<BitMask>(picture, kWhite);
    mask->Lock();
  }
  if (mask->GetBits() == nullptr) {
    mask->Unlock();
    return;
  }
  const IntRect r{0, 0, mask->GetWidth(), mask->GetHeight()};
  AddMaskArea(opaque, r, *mask);
  // Set bits mean opaque until here, so the opaque region must be collected first.
  mask->Invert();
  AddMaskArea(transparent, r, *mask);
  mask->Unlock();
}
