#pragma once
// The blitter's operations on one locked pixel buffer. Every operation skips
// the pixels that fall outside its buffer without changing the shape it draws,
// and a buffer without pixels or of an unsupported pixel size is left alone.
#include <cstdint>

#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/pixel_buffer.h"

// Fills the rectangle. In a buffer with the colour-key bit an opaque white
// colour is stored with alpha 0, so that it is the transparent value.
void FillPixelRect(PixelBuffer& buffer, const IntRect& rect, const PixelColor& colour);
// A one-pixel outline: top row, bottom row, left column, right column.
void FramePixelRect(PixelBuffer& buffer, const IntRect& rect, const PixelColor& colour);
// A one-pixel line, both end points included.
void DrawPixelLine(PixelBuffer& buffer, PixelPoint from, PixelPoint to, const PixelColor& colour);
// Paints the pixels of the rectangle that lie in an elliptic ring round its
// centre; nothing when either radius is below 2.
void FillEllipseRing(PixelBuffer& buffer, const IntRect& rect, const PixelColor& colour,
                     int32_t xRadius, int32_t yRadius, RingThickness thickness);
// Every colour channel c of the rectangle becomes floor(factor * c / 255).
void DimPixelRect(PixelBuffer& buffer, const IntRect& rect, uint8_t factor);
// The alpha byte a of every pixel becomes floor(factor * a / 255); only
// 4-byte buffers have an alpha byte, others are left alone.
void ScalePixelAlpha(PixelBuffer& buffer, const IntRect& rect, uint8_t factor);
// The pixel as a colour (alpha 255 for 2- and 3-byte pixels); a point outside
// the buffer reads as (0, 0, 0, 0).
void ReadPixelValue(PixelColor& dest, const PixelBuffer& buffer, int32_t x, int32_t y);
// Moves the contents of the rectangle by (dx, dy) inside the buffer, keeping
// everything inside the rectangle; the uncovered strip keeps its old pixels.
void CopyWithinPixelBuffer(PixelBuffer& buffer, const IntRect& rect, int32_t dx, int32_t dy);

// Hides the pixels that the mask does not cover, over an area of the
// rectangle's size whose top-left is the point (the rectangle's own x and y
// are not used). The buffer first gets the colour-key bit; then a pixel whose
// bit is clear becomes the transparent value, and one whose bit is set but
// that already holds the transparent value gets a near value that stays
// visible. Only the part inside both the buffer and the mask (as placed by
// its left and top) is touched; the mask must be locked.
void ApplyBitMask(PixelBuffer& buffer, PixelPoint point, const BitMask& mask, const IntRect& rect);
// Sets the mask's bits from the pixels of the rectangle: 1 where the pixel
// differs from the colour, 0 where it equals it. The bits written start at the
// point (in the buffer's coordinates, the mask placed by its left and top).
void MaskFromPixels(BitMask& mask, PixelPoint point, const PixelBuffer& buffer, const IntRect& rect,
                    const PixelColor& colour);
// Sets in the destination mask the bits of the source rectangle scaled to the
// destination rectangle's size; bits are only ever set. Both masks locked.
void ScaleBitMask(BitMask& dest, const IntRect& destRect, const BitMask& source,
                  const IntRect& sourceRect);
