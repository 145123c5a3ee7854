/*
 * Draws, dims, reads and shifts pixels in one buffer of 2, 3 or 4 bytes per pixel. The public
 * functions cut the requested shape to the buffer in 64-bit arithmetic, then mostly hand a
 * first-pixel address and sizes to a routine picked from a table by the size bits of the format.
 * The templates near the top are those routines; they make no bounds checks and rely on that
 * clipping. Lines and rings work out which positions to visit and keep the geometry of the whole
 * shape. Alpha scaling and the move inside the buffer use no table.
 */
#include "presentation/graphics/pixel_ops.h"

#include <cstddef>
#include <cstring>

#include "presentation/graphics/blitter_access.h"
#include "presentation/graphics/pixel_ops_routines.h"

namespace {

using blitter::Div255;
using blitter::HasPixels;
using blitter::Load16;
using blitter::PixelAddress;
using blitter::Store16;

// Both arguments are at most 255, so the quotient is too and the cast loses nothing: factor 128 on
// channel 200 gives 25600 / 255, stored as 100.
inline uint8_t Scale(uint32_t factor, uint32_t c) { return static_cast<uint8_t>(Div255(factor * c)); }

// The part of the rectangle inside the buffer (empty when none is).
IntRect ClipToBuffer(const IntRect& r, const PixelBuffer& buffer) {
  // The edges are 64-bit because x + width can leave the int32_t range. With x = -3, width = 10
  // and a buffer 5 wide, left becomes 0 and right drops from 7 to 5, so 5 columns remain.
  const int64_t left = r.x > 0 ? r.x : 0;
  const int64_t top = r.y > 0 ? r.y : 0;
  int64_t right = static_cast<int64_t>(r.x) + r.width;
  int64_t bottom = static_cast<int64_t>(r.y) + r.height;
  if (right > buffer.width) right = buffer.width;
  if (bottom > buffer.height) bottom = buffer.height;
  // Negative sizes end here too. An empty result has width 0 and any other has both sizes at least
  // 1, which is why callers test the width alone.
  if (right <= left || bottom <= top) return IntRect{0, 0, 0, 0};
  return IntRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                 static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

// floor(n / d) for d > 0.
__extension__ typedef __int128 Wide;
// C++ division truncates toward zero, so a negative quotient with a remainder comes out one too
// high: -3 / 10 gives 0 and is corrected to -1.
Wide FloorDiv(Wide n, Wide d) {
  Wide q = n / d;
  if (n % d != 0 && n < 0) q -= 1;
  return q;
}

}  // namespace

// Each row starts at a multiple of rowBytes, so padding after the last pixel of a row is not
// written. The 2-byte value is packed once, ahead of the loops.
template <uint32_t B>
void FillPixels(uint8_t* first, const PixelColor& colour, uint32_t rowBytes, int32_t width,
                int32_t height) {
  const uint16_t packed = PackColor565(colour);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = first + static_cast<size_t>(y) * rowBytes;
    for (int32_t i = 0; i < width; ++i) {
      uint8_t* p = row + static_cast<size_t>(i) * B;
      if constexpr (B == 2) {
        Store16(p, packed);
      } else {
        p[0] = colour.blue;
        p[1] = colour.green;
        p[2] = colour.red;
        if constexpr (B == 4) p[3] = colour.alpha;
      }
    }
  }
}

// A 1 x 1 fill. The row stride is only ever multiplied by 0, so 0 will do for it.
template <uint32_t B>
void PlotPixel(uint8_t* pixel, const PixelColor& colour) {
  FillPixels<B>(pixel, colour, 0, 1, 1);
}

template <uint32_t B>
void DimPixels(uint8_t* first, uint8_t factor, uint32_t rowBytes, int32_t width, int32_t height) {
  const uint32_t f = factor;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = first + static_cast<size_t>(y) * rowBytes;
    for (int32_t i = 0; i < width; ++i) {
      uint8_t* p = row + static_cast<size_t>(i) * B;
      if constexpr (B == 2) {
        // The channels are widened to 8 bits, scaled and packed again, so a second dimming starts
        // from values already cut to 5 or 6 bits.
        const uint16_t v = Load16(p);
        Store16(p, PackPixel565(Scale(f, gExpand5Table[v >> 11]), Scale(f, gExpand6Table[(v >> 5) & 63]),
                                Scale(f, gExpand5Table[v & 31])));
      } else {
        // The fourth byte of a 4-byte pixel, its alpha, is not dimmed.
        p[0] = Scale(f, p[0]);
        p[1] = Scale(f, p[1]);
        p[2] = Scale(f, p[2]);
      }
    }
  }
}

// The span holds offsets from the ellipse centre, while first addresses the pixel at the span's
// first column and row. Neither reduced radius may be 0, because both are divided by;
// FillEllipseRing refuses radii below 2 for that reason.
template <uint32_t B>
void RingPixels(uint8_t* first, const PixelColor& colour, uint32_t rowBytes, const RingSpan& span,
                int32_t xRadiusLess1, int32_t yRadiusLess1, RingThickness thickness) {
  // The thresholds are single-precision constants compared with a double.
  const double inner = thickness == RingThickness::kThick ? static_cast<double>(0.8f)
                                                          : static_cast<double>(0.9f);
  const double kx = 1.0 / (static_cast<double>(xRadiusLess1) * xRadiusLess1);
  const double ky = 1.0 / (static_cast<double>(yRadiusLess1) * yRadiusLess1);
  for (int32_t j = 0; j < span.rows; ++j) {
    const int64_t yo = static_cast<int64_t>(span.firstRow) + j;
    const double yTerm = static_cast<double>(yo * yo) * ky;
    uint8_t* row = first + static_cast<size_t>(j) * rowBytes;
    for (int32_t i = 0; i < span.columns; ++i) {
      const int64_t xo = static_cast<int64_t>(span.firstColumn) + i;
      const double d = static_cast<double>(xo * xo) * kx + yTerm;
      // Both limits are exclusive. With xRadiusLess1 = 10, offset 9 on the centre row gives d =
      // 0.81, painted for kThick but not for the thinner ring; offset 10 gives 1.0 and is left
      // out.
      if (inner < d && d < 1.0) PlotPixel<B>(row + static_cast<size_t>(i) * B, colour);
    }
  }
}

template <uint32_t B>
void ReadPixel(PixelColor& dest, const uint8_t* pixel) {
  if constexpr (B == 2) {
    const uint16_t v = Load16(pixel);
    // PixelColor is initialised in the order blue, green, red, alpha, so the low five bits come
    // first.
    dest = PixelColor{gExpand5Table[v & 31], gExpand6Table[(v >> 5) & 63], gExpand5Table[v >> 11], 255};
  } else if constexpr (B == 3) {
    dest = PixelColor{pixel[0], pixel[1], pixel[2], 255};
  } else {
    dest = PixelColor{pixel[0], pixel[1], pixel[2], pixel[3]};
  }
}

// These share the signatures of the real routines but do nothing, so a table entry for a pixel
// size without a routine can still be called.
void FillNoPixels(uint8_t*, const PixelColor&, uint32_t, int32_t, int32_t) {}
void PlotNoPixel(uint8_t*, const PixelColor&) {}
void DimNoPixels(uint8_t*, uint8_t, uint32_t, int32_t, int32_t) {}
void RingNoPixels(uint8_t*, const PixelColor&, uint32_t, const RingSpan&, int32_t, int32_t,
                  RingThickness) {}
// The result is written even here, so the caller does not go on with an old colour.
void ReadNoPixel(PixelColor& dest, const uint8_t*) { dest = PixelColor{}; }

#define KQ_PIXEL_OPS_SIZE(B)                                                                \
  template void FillPixels<B>(uint8_t*, const PixelColor&, uint32_t, int32_t, int32_t);     \
  template void PlotPixel<B>(uint8_t*, const PixelColor&);                                  \
  template void DimPixels<B>(uint8_t*, uint8_t, uint32_t, int32_t, int32_t);                \
  template void RingPixels<B>(uint8_t*, const PixelColor&, uint32_t, const RingSpan&, int32_t, \
                              int32_t, RingThickness);                                      \
  template void ReadPixel<B>(PixelColor&, const uint8_t*);
// The template bodies are defined in this source file, so a size that other sources refer to must
// be instantiated here or linking fails.
KQ_PIXEL_OPS_SIZE(2)
KQ_PIXEL_OPS_SIZE(3)
KQ_PIXEL_OPS_SIZE(4)
#undef KQ_PIXEL_OPS_SIZE

void FillPixelRect(PixelBuffer& buffer, const IntRect& rect, const PixelColor& colour) {
  if (!HasPixels(buffer)) return;
  const IntRect r = ClipToBuffer(rect, buffer);
  if (r.width < 1) return;
  PixelColor c = colour;
  // Only exact opaque white changes; white with alpha 254 is passed on as given.
  if ((buffer.format & kPixelFormatKey) != 0 && c == PixelColor{255, 255, 255, 255}) c.alpha = 0;
  gFillRoutines[buffer.format & kPixelSizeMask](PixelAddress(buffer, r.x, r.y), c, buffer.rowBytes,
                                                r.width, r.height);
}

void FramePixelRect(PixelBuffer& buffer, const IntRect& rect, const PixelColor& colour) {
  // Each side is clipped on its own, so a frame partly outside keeps the
  // sides that are inside.
  const int32_t right = static_cast<int32_t>(static_cast<int64_t>(rect.x) + rect.width - 1);
  // The last row belongs to the rectangle, hence the minus 1: y = 4 with height 3 puts the bottom
  // side on row 6.
  const int32_t bottom = static_cast<int32_t>(static_cast<int64_t>(rect.y) + rect.height - 1);
  // The corners are filled twice, which changes nothing because a fill overwrites and does not
  // blend.
  FillPixelRect(buffer, IntRect{rect.x, rect.y, rect.width, 1}, colour);
  FillPixelRect(buffer, IntRect{rect.x, bottom, rect.width, 1}, colour);
  FillPixelRect(buffer, IntRect{rect.x, rect.y, 1, rect.height}, colour);
  FillPixelRect(buffer, IntRect{right, rect.y, 1, rect.height}, colour);
}

void DrawPixelLine(PixelBuffer& buffer, PixelPoint from, PixelPoint to, const PixelColor& colour) {
  if (!HasPixels(buffer)) return;
  const PixelPlotRoutine plot = gPlotRoutines[buffer.format & kPixelSizeMask];
  int64_t dx = static_cast<int64_t>(to.x) - from.x;
  int64_t dy = static_cast<int64_t>(to.y) - from.y;
  // The directions must be taken before dx and dy are reduced to lengths.
  const int64_t sx = dx >= 0 ? 1 : -1;
  const int64_t sy = dy >= 0 ? 1 : -1;
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;

  // Bresenham along the major axis (y-major when dx = dy). Only the steps
  // whose major coordinate lies inside the buffer are walked; the minor
  // coordinate of the first of them is computed in closed form, since after k
  // steps the minor axis has moved max(0, ceil((2 * minor * k - major) /
  // (2 * major))) times.
  const bool xMajor = dy < dx;
  const int64_t major = xMajor ? dx : dy;
  const int64_t minor = xMajor ? dy : dx;
  const int64_t majorStart = xMajor ? from.x : from.y;
  const int64_t minorStart = xMajor ? from.y : from.x;
  const int64_t majorStep = xMajor ? sx : sy;
  const int64_t minorStep = xMajor ? sy : sx;
  const int64_t majorSize = xMajor ? buffer.width : buffer.height;
  const int64_t minorSize = xMajor ? buffer.height : buffer.width;

  // Here k counts steps from the start point. A line running downwards in the major coordinate
  // from 12 in a buffer of size 10 first lands inside at k = 12 - 9 = 3; one running upwards from
  // -4 does so at k = 4.
  int64_t kFirst = majorStep > 0 ? -majorStart : majorStart - (majorSize - 1);
  int64_t kLast = majorStep > 0 ? majorSize - 1 - majorStart : majorStart;
  if (kFirst < 0) kFirst = 0;
  if (kLast > major) kLast = major;
  if (kFirst > kLast) return;

  int64_t steps = 0;
  // Two equal end points give major 0, which must not be divided by; steps stays 0 and the single
  // point is plotted.
  if (major > 0) {
    // Negating the floor of the negated value gives the ceiling. For a line from (0, 0) to (5, 2)
    // and kFirst = 2, the numerator is 3, m is 1 and the error below is -3, just what stepping
    // from k = 0 would reach. The product can exceed 64 bits, hence Wide.
    const Wide numerator = Wide{2} * minor * kFirst - major;
    const Wide m = -FloorDiv(-numerator, Wide{2} * major);
    steps = m > 0 ? static_cast<int64_t>(m) : 0;
  }
  // The error term after kFirst steps; it stays within a few times major.
  int64_t err = static_cast<int64_t>(Wide{2} * minor - major + Wide{2} * minor * kFirst -
                                     Wide{2} * major * steps);
  int64_t minorPos = minorStart + minorStep * steps;
  for (int64_t k = kFirst;; ++k) {
    const int64_t majorPos = majorStart + majorStep * k;
    // The minor axis is not clipped beforehand. Positions outside are skipped but still stepped
    // over, since the line may enter the buffer later.
    if (minorPos >= 0 && minorPos < minorSize) {
      plot(xMajor ? PixelAddress(buffer, majorPos, minorPos) : PixelAddress(buffer, minorPos, majorPos),
           colour);
    }
    if (k == kLast) break;
    // An error of exactly 0 does not move the minor axis; the ceiling above treats that tie the
    // same way, so both must change together.
    if (err > 0) {
      minorPos += minorStep;
      err += 2 * (minor - major);
    } else {
      err += 2 * minor;
    }
  }
}

void FillEllipseRing(PixelBuffer& buffer, const IntRect& rect, const PixelColor& colour,
                     int32_t xRadius, int32_t yRadius, RingThickness thickness) {
  if (xRadius < 2 || yRadius < 2 || !HasPixels(buffer)) return;
  // Offsets run from -half to half - 1 round the centre of the whole
  // rectangle; only those that land inside the buffer are visited.
  const int64_t hw = rect.width / 2;
  const int64_t hh = rect.height / 2;
  int64_t colFirst = -hw;
  int64_t colLast = hw - 1;
  int64_t rowFirst = -hh;
  int64_t rowLast = hh - 1;
  const int64_t left = static_cast<int64_t>(rect.x) + hw;  // buffer column of offset 0
  const int64_t top = static_cast<int64_t>(rect.y) + hh;
  // Offset -left is buffer column 0. With x = -3 and width 10, hw is 5 and left is 2, so the
  // columns start at offset -2 instead of -5.
  if (colFirst < -left) colFirst = -left;
  if (colLast > buffer.width - 1 - left) colLast = buffer.width - 1 - left;
  if (rowFirst < -top) rowFirst = -top;
  if (rowLast > buffer.height - 1 - top) rowLast = buffer.height - 1 - top;
  if (colFirst > colLast || rowFirst > rowLast) return;
  const RingSpan span{static_cast<int32_t>(colFirst), static_cast<int32_t>(colLast - colFirst + 1),
                      static_cast<int32_t>(rowFirst), static_cast<int32_t>(rowLast - rowFirst + 1)};
  // The span keeps its offsets from the uncut centre, so clipping does not shift or reshape the
  // ring.
  gRingRoutines[buffer.format & kPixelSizeMask](PixelAddress(buffer, left + colFirst, top + rowFirst),
                                                colour, buffer.rowBytes, span, xRadius - 1,
                                                yRadius - 1, thickness);
}

void DimPixelRect(PixelBuffer& buffer, const IntRect& rect, uint8_t factor) {
  if (!HasPixels(buffer)) return;
  const IntRect r = ClipToBuffer(rect, buffer);
  if (r.width < 1) return;
  gDimRoutines[buffer.format & kPixelSizeMask](PixelAddress(buffer, r.x, r.y), factor,
                                               buffer.rowBytes, r.width, r.height);
}

void ScalePixelAlpha(PixelBuffer& buffer, const IntRect& rect, uint8_t factor) {
  // The alpha byte is addressed directly at offset 3, which exists only in 4-byte pixels.
  if (!HasPixels(buffer) || (buffer.format & kPixelSizeMask) != 4) return;
  const IntRect r = ClipToBuffer(rect, buffer);
  if (r.width < 1) return;
  const uint32_t f = factor;
  for (int32_t y = 0; y < r.height; ++y) {
    uint8_t* row = PixelAddress(buffer, r.x, static_cast<int64_t>(r.y) + y);
    for (int32_t i = 0; i < r.width; ++i) row[i * 4 + 3] = Scale(f, row[i * 4 + 3]);
  }
}

void ReadPixelValue(PixelColor& dest, const PixelBuffer& buffer, int32_t x, int32_t y) {
  // The point is tested before its address is formed, as the read routines take the address on
  // trust.
  if (!HasPixels(buffer) || x < 0 || y < 0 || x >= buffer.width || y >= buffer.height) {
    dest = PixelColor{};
    return;
  }
  gReadPixelRoutines[buffer.format & kPixelSizeMask](dest, PixelAddress(buffer, x, y));
}

void CopyWithinPixelBuffer(PixelBuffer& buffer, const IntRect& rect, int32_t dx, int32_t dy) {
  if (!HasPixels(buffer)) return;
  const uint32_t bytes = buffer.format & kPixelSizeMask;
  // No table filters the sizes here, and the size bits serve directly as the byte count of a
  // pixel.
  if (bytes < 2 || bytes > 4) return;
  const IntRect bounds{0, 0, buffer.width, buffer.height};
  // The source must lie inside the buffer, the moved rectangle inside the
  // buffer and inside the rectangle itself.
  IntRect r = ClipToBuffer(rect, buffer);
  r.ClipToOffset(bounds, dx, dy);
  // For a rectangle 10 wide at x = 0 inside a larger buffer and dx = 3, columns 0 to 6 stay as the
  // source and land on 3 to 9.
  r.ClipToOffset(rect, dx, dy);
  if (r.width < 1 || r.height < 1) return;
  const size_t rowLength = static_cast<size_t>(r.width) * bytes;
  const int64_t toX = static_cast<int64_t>(r.x) + dx;
  const int64_t toY = static_cast<int64_t>(r.y) + dy;
  // With dy = 0 a row can overlap its own target, which memmove allows and memcpy does not.
  auto moveRow = [&](int32_t j) {
    std::memmove(PixelAddress(buffer, toX, toY + j), PixelAddress(buffer, r.x, static_cast<int64_t>(r.y) + j),
                 rowLength);
  };
  // Moving down starts at the bottom row. With dy = 1, copying row 0 first would overwrite row 1
  // before it was read, and row 0 would spread over the whole area.
  if (dy > 0) {
    for (int32_t j = r.height - 1; j >= 0; --j) moveRow(j);
  } else {
    for (int32_t j = 0; j < r.height; ++j) moveRow(j);
  }
}
