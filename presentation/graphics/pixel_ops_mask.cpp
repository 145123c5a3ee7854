// The mask operations of the blitter: hiding pixels by a mask, making mask
// bits from pixels, and scaling a mask into another.
#include <cstddef>
#include <cstring>

#include "presentation/graphics/blitter_access.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/pixel_ops_routines.h"

namespace {

using blitter::HasPixels;
using blitter::Load16;
using blitter::PixelAddress;
using blitter::Store16;

// A pixel area and a bit area of the same size, cut together so that the
// pixels lie in the buffer and the bits in the mask.
struct PairedArea {
  // The fields are 64-bit so that sums and differences of int32_t positions and sizes cannot
  // overflow.
  int64_t pixelX, pixelY;  // top-left pixel in the buffer
  int64_t bitX, bitY;      // top-left in the coordinates the mask is placed in
  int64_t width, height;
};

// Finds the cuts as offsets from the area's own top-left, taking the larger need of buffer and
// mask on the near sides and the smaller limit on the far sides. One offset then moves both
// positions, so each pixel keeps its bit. With pixelX = -2, bitX = 5, a mask placed at x = 8 and
// width 10, cutLeft is 3: pixelX becomes 1, bitX 8 and the width 7, if nothing is cut on the
// right.
bool ClipPaired(PairedArea& a, const PixelBuffer& buffer, const BitMask& mask) {
  const IntRect& placed = *mask.GetBounds();
  int64_t cutLeft = 0, cutTop = 0;
  if (-a.pixelX > cutLeft) cutLeft = -a.pixelX;
  if (placed.x - a.bitX > cutLeft) cutLeft = placed.x - a.bitX;
  if (-a.pixelY > cutTop) cutTop = -a.pixelY;
  if (placed.y - a.bitY > cutTop) cutTop = placed.y - a.bitY;
  int64_t right = a.width;
  int64_t bottom = a.height;
  if (buffer.width - a.pixelX < right) right = buffer.width - a.pixelX;
  if (static_cast<int64_t>(placed.x) + placed.width - a.bitX < right) {
    right = static_cast<int64_t>(placed.x) + placed.width - a.bitX;
  }
  if (buffer.height - a.pixelY < bottom) bottom = buffer.height - a.pixelY;
  if (static_cast<int64_t>(placed.y) + placed.height - a.bitY < bottom) {
    bottom = static_cast<int64_t>(placed.y) + placed.height - a.bitY;
  }
  // Nothing common remains, or the size was zero or negative; the area is then returned unchanged
  // and must not be used.
  if (right <= cutLeft || bottom <= cutTop) return false;
  a.pixelX += cutLeft;
  a.bitX += cutLeft;
  a.pixelY += cutTop;
  a.bitY += cutTop;
  a.width = right - cutLeft;
  a.height = bottom - cutTop;
  return true;
}

// Sets bits [x, x + w) of rows [y, y + h) of a locked mask (mask coordinates).
void SetBitBlock(const BitMask& mask, int64_t x, int64_t y, int64_t w, int64_t h) {
  // No bounds are checked here: the caller has already limited the block to the mask's width and
  // height.
  uint8_t* bits = mask.GetBits();
  const uint32_t rowBytes = mask.GetRowBytes();
  for (int64_t row = y; row < y + h; ++row) {
    uint8_t* line = bits + static_cast<size_t>(row) * rowBytes;
    for (int64_t col = x; col < x + w; ++col) {
      // The lowest bit of a byte is its leftmost column, so column 10 is bit 2 of byte 1. The OR
      // keeps the bits that are already set.
      line[col >> 3] = static_cast<uint8_t>(line[col >> 3] | (1u << (col & 7)));
    }
  }
}

// The destination offset of cell `index` (from 0) when every cell is `whole`
// wide and every `period`-th (counted from 1) is one wider.
int64_t CellStart(int64_t index, int64_t whole, int64_t period) {
  // With whole = 2 and period = 2 the cells are 2, 3, 2, 3 wide, and cell 3 starts at 3 * 2 + 3 /
  // 2 = 7. A period of 0 means that no cell is widened.
  return index * whole + (period != 0 ? index / period : 0);
}

}  // namespace

// Reads the mask through the shared gMaskBitCursor, which the caller must have placed on the bit
// of the first pixel. Every pixel takes one step, whether it is changed or not, or the later bits
// would belong to the wrong pixels.
template <uint32_t B>
void ApplyMaskPixels(uint8_t* first, uint32_t rowBytes, const BitMask& mask, int32_t width,
                     int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = first + static_cast<size_t>(y) * rowBytes;
    for (int32_t i = 0; i < width; ++i) {
      uint8_t* p = row + static_cast<size_t>(i) * B;
      const bool visible = gMaskBitCursor.IsSet();
      if constexpr (B == 2) {
        const uint16_t v = Load16(p);
        if (!visible) {
          Store16(p, 0x7FFF);
        } else if ((v & 0x7FFF) == 0x7FFF) {
          // The test above ignores the top bit, so both 0x7FFF and 0xFFFF are replaced. The new
          // value no longer matches that test, so another pass over a visible pixel leaves it
          // alone.
          Store16(p, 0xFBDE);
        }
      } else if constexpr (B == 3) {
        // The AND of the three bytes is 255 only when each of them is 255.
        const bool white = (p[0] & p[1] & p[2]) == 255;
        if (!visible) {
          p[0] = p[1] = p[2] = 255;
        } else if (white) {
          p[0] = p[1] = p[2] = 254;
        }
      } else {
        // Colour and alpha are both cleared, so a hidden pixel reads back as four zero bytes.
        if (!visible) std::memset(p, 0, 4);
      }
      gMaskBitCursor.Step();
    }
    // The cursor has taken width steps along this row; NextRow needs the mask's own row size, not
    // the buffer's.
    gMaskBitCursor.NextRow(mask.GetRowBytes());
  }
}

// Writes a bit for every pixel, 0 as well as 1, so old mask bits in the area are replaced. The
// shared cursor must already stand on the first bit.
template <uint32_t B>
void MaskFromPixelRows(BitMask& mask, const PixelColor& colour, const uint8_t* first,
                       uint32_t rowBytes, int32_t width, int32_t height) {
  const uint16_t packed = PackColor565(colour);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = first + static_cast<size_t>(y) * rowBytes;
    for (int32_t i = 0; i < width; ++i) {
      const uint8_t* p = row + static_cast<size_t>(i) * B;
      bool differs;
      if constexpr (B == 2) {
        // The comparison is between packed values, so colours that differ only in bits lost by
        // packing count as equal.
        differs = Load16(p) != packed;
      } else if constexpr (B == 3) {
        // A 3-byte pixel has no alpha, so the alpha of the colour plays no part; in the 4-byte
        // case below it must match too.
        differs = p[0] != colour.blue || p[1] != colour.green || p[2] != colour.red;
      } else {
        differs = p[0] != colour.blue || p[1] != colour.green || p[2] != colour.red ||
                  p[3] != colour.alpha;
      }
      gMaskBitCursor.Write(differs);
      gMaskBitCursor.Step();
    }
    gMaskBitCursor.NextRow(mask.GetRowBytes());
  }
}

// Table entries for pixel sizes without a routine; they leave the buffer, the mask and the cursor
// as they are.
void ApplyMaskNoPixels(uint8_t*, uint32_t, const BitMask&, int32_t, int32_t) {}
void MaskFromNoPixels(BitMask&, const PixelColor&, const uint8_t*, uint32_t, int32_t, int32_t) {}

#define KQ_PIXEL_MASK_SIZE(B)                                                               \
  template void ApplyMaskPixels<B>(uint8_t*, uint32_t, const BitMask&, int32_t, int32_t);   \
  template void MaskFromPixelRows<B>(BitMask&, const PixelColor&, const uint8_t*, uint32_t, \
                                     int32_t, int32_t);
// The templates are defined in this source file, so the sizes used from other sources have to be
// instantiated here.
KQ_PIXEL_MASK_SIZE(2)
KQ_PIXEL_MASK_SIZE(3)
KQ_PIXEL_MASK_SIZE(4)
#undef KQ_PIXEL_MASK_SIZE

void ApplyBitMask(PixelBuffer& buffer, PixelPoint point, const BitMask& mask, const IntRect& rect) {
  if (!HasPixels(buffer)) return;
  // Later copies treat the hidden pixels as transparent through the key bit.
  buffer.format |= kPixelFormatKey;
  // This test comes after the key bit is set, so a mask without bits still leaves the buffer
  // marked as keyed.
  if (mask.GetBits() == nullptr) return;
  // Pixels and bits start at the same point because the mask is placed in the buffer's
  // coordinates; the rectangle gives only the size.
  PairedArea area{point.x, point.y, point.x, point.y, rect.width, rect.height};
  if (!ClipPaired(area, buffer, mask)) return;
  // The cursor is placed after clipping, since the cut may have moved the first bit.
  gMaskBitCursor.Place(mask, static_cast<int32_t>(area.bitX), static_cast<int32_t>(area.bitY));
  gApplyMaskRoutines[buffer.format & kPixelSizeMask](PixelAddress(buffer, area.pixelX, area.pixelY),
                                                     buffer.rowBytes, mask,
                                                     static_cast<int32_t>(area.width),
                                                     static_cast<int32_t>(area.height));
}

void MaskFromPixels(BitMask& mask, PixelPoint point, const PixelBuffer& buffer, const IntRect& rect,
                    const PixelColor& colour) {
  if (!HasPixels(buffer) || mask.GetBits() == nullptr) return;
  // Here the two positions differ: pixels are read from the rectangle's corner, while bits are
  // written from the point on.
  PairedArea area{rect.x, rect.y, point.x, point.y, rect.width, rect.height};
  if (!ClipPaired(area, buffer, mask)) return;
  gMaskBitCursor.Place(mask, static_cast<int32_t>(area.bitX), static_cast<int32_t>(area.bitY));
  gMaskFromPixelsRoutines[buffer.format & kPixelSizeMask](
      mask, colour, PixelAddress(buffer, area.pixelX, area.pixelY), buffer.rowBytes,
      static_cast<int32_t>(area.width), static_cast<int32_t>(area.height));
}

void ScaleBitMask(BitMask& dest, const IntRect& destRect, const BitMask& source,
                  const IntRect& sourceRect) {
  // An empty source (a fresh 0 x 0 mask, say) or destination has nothing to scale.
  if (sourceRect.width < 1 || sourceRect.height < 1 || destRect.width < 1 || destRect.height < 1) return;
  if (dest.GetBits() == nullptr || source.GetBits() == nullptr) return;

  if (destRect.width == sourceRect.width && destRect.height == sourceRect.height &&
      dest.GetRowBytes() == source.GetRowBytes() && dest.GetHeight() == source.GetHeight()) {
    std::memcpy(dest.GetBits(), source.GetBits(), source.GetByteSize());
    return;
  }

  // The factors and their fractions are single-precision values.
  const float fx = static_cast<float>(destRect.width) / static_cast<float>(sourceRect.width);
  const float fy = static_cast<float>(destRect.height) / static_cast<float>(sourceRect.height);
  // Each source bit becomes a cell of ix by iy destination bits, and the fraction is made up by
  // widening every px-th cell. Scaling 10 columns to 25 gives fx = 2.5, ix = 2 and px = 2: 20
  // columns plus 5 extra. Scaling 10 to 5 gives ix = 0 and px = 2, so every second column gets one
  // bit and the others none.
  const int64_t ix = static_cast<int64_t>(fx);
  const int64_t iy = static_cast<int64_t>(fy);
  const float rx = fx - static_cast<float>(ix);
  const float ry = fy - static_cast<float>(iy);
  // A whole factor has no fraction to divide by. Otherwise the fraction is below 1, so the period
  // is at least 1.
  const int64_t px = rx == 0.0f ? 0 : static_cast<int64_t>(1.0f / rx);
  const int64_t py = ry == 0.0f ? 0 : static_cast<int64_t>(1.0f / ry);
  // Truncating the period can make the cells add up to too much. From 10 columns to 24 the factor
  // 2.4 gives px = 2 and 25 columns, so the last cell has to be cut at this edge.
  const int64_t destRight = static_cast<int64_t>(destRect.x) + destRect.width;
  const int64_t destBottom = static_cast<int64_t>(destRect.y) + destRect.height;

  // Only the source bits inside the source mask are read; the cells before
  // them still take their places, computed in closed form.
  const IntRect& placed = *source.GetBounds();
  // These limits count from the source rectangle's corner. If the rectangle starts at 0 and the
  // mask at 3, colFirst is 3 and the first cell drawn is the fourth.
  int64_t colFirst = static_cast<int64_t>(placed.x) - sourceRect.x;
  int64_t rowFirst = static_cast<int64_t>(placed.y) - sourceRect.y;
  if (colFirst < 0) colFirst = 0;
  if (rowFirst < 0) rowFirst = 0;
  int64_t colEnd = static_cast<int64_t>(placed.x) + placed.width - sourceRect.x;
  int64_t rowEnd = static_cast<int64_t>(placed.y) + placed.height - sourceRect.y;
  if (colEnd > sourceRect.width) colEnd = sourceRect.width;
  if (rowEnd > sourceRect.height) rowEnd = sourceRect.height;
  if (colFirst >= colEnd || rowFirst >= rowEnd) return;

  const int64_t destWidth = dest.GetWidth();
  const int64_t destHeight = dest.GetHeight();
  gMaskBitCursor.Place(source, static_cast<int32_t>(sourceRect.x + colFirst),
                       static_cast<int32_t>(sourceRect.y + rowFirst));
  int64_t y0 = CellStart(rowFirst, iy, py);
  for (int64_t row = rowFirst; row < rowEnd; ++row) {
    // Cells are counted from 1 here to agree with CellStart: with a period of 2, index 1 is the
    // wider cell and index 2 starts one further on.
    const int64_t n = row + 1;
    const bool extraRow = py != 0 && n % py == 0;
    const int64_t cellHeight = iy + (extraRow ? 1 : 0);
    int64_t h = cellHeight;
    // The height may become zero or negative here; the bottom > top test below then keeps the row
    // from being drawn.
    if (y0 + h > destBottom) h = destBottom - y0;
    int64_t top = y0;
    int64_t bottom = y0 + h;
    if (top < 0) top = 0;
    if (bottom > destHeight) bottom = destHeight;
    int64_t x0 = CellStart(colFirst, ix, px);
    for (int64_t col = colFirst; col < colEnd; ++col) {
      const int64_t m = col + 1;
      const bool extraCol = px != 0 && m % px == 0;
      const int64_t cellWidth = ix + (extraCol ? 1 : 0);
      if (gMaskBitCursor.IsSet() && bottom > top) {
        int64_t w = cellWidth;
        // Only the drawn width is cut; x0 later advances by the full cellWidth so that the
        // following cells keep their places.
        if (x0 + w > destRight) w = destRight - x0;
        int64_t left = x0;
        int64_t right = x0 + w;
        if (left < 0) left = 0;
        if (right > destWidth) right = destWidth;
        if (right > left) SetBitBlock(dest, left, top, right - left, bottom - top);
      }
      x0 += cellWidth;
      // The step is taken for clear bits and undrawn cells too, so that the cursor stays level
      // with col.
      gMaskBitCursor.Step();
    }
    // Rows without any drawn bit still take up their height, and the cursor moves on by the
    // source's row size because it reads the source.
    y0 += cellHeight;
    gMaskBitCursor.NextRow(source.GetRowBytes());
  }
}
