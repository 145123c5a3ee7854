/*
 * Copies a rectangle of pixels from one world to another, clipped to both and scaled when the
 * extents differ, optionally through a mask or a blending mode. The copy settles the mode first,
 * locks the worlds, clips the rectangles and hands one call to a row converter picked from a table
 * by slot number. The converter gets its start pointers, row and pixel counts and stepping state
 * from here, so those counts are what keep it inside the source world.
 */
#include "platform/graphics/plat_copy_world.h"

#include <cstdint>

#include "platform/graphics/plat_picture_load.h"
#include "platform/graphics/plat_row_converters.h"
#include "platform/graphics/plat_world.h"

namespace {

// Widened before subtracting, so corners at opposite ends of the 32-bit range cannot overflow.
int64_t Width(const PlatRect& r) { return int64_t(r.right) - r.left; }
int64_t Height(const PlatRect& r) { return int64_t(r.bottom) - r.top; }

// The largest count of destination pixels whose scaled source index stays
// at most lastIndex, for a start error and the two extents.
int64_t ScaledLimit(int64_t count, int64_t start, int64_t sourceExtent, int64_t destinationExtent,
                    int64_t lastIndex) {
  // lastIndex counts from the first source pixel read, so a negative one means there is nothing to
  // read. With start 1, source 2, destination 4 and lastIndex 1, (2 * 4 - 1 - 1) / 2 is 3, giving
  // 4 pixels that read indexes 0, 0, 1, 1.
  if (lastIndex < 0) return 0;
  if (sourceExtent <= 0) return count;
  // pixel j reads index floor((start + j * source) / destination)
  const __int128 maxJ = (static_cast<__int128>(lastIndex + 1) * destinationExtent - 1 - start) / sourceExtent;
  if (maxJ + 1 < 0) return 0;
  return maxJ + 1 < count ? static_cast<int64_t>(maxJ + 1) : count;
}

// a x b / c truncated toward zero, without overflow for any 32-bit extents.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  // c must not be zero; the copy rejects empty rectangles before any call.
  const __int128 q = static_cast<__int128>(a) * b / c;
  if (q > INT64_MAX) return INT64_MAX;
  if (q < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(q);
}

}  // namespace

PlatError PlatCopyWorldPixels(PlatPort* destination, const PlatRect* destinationRect, uint8_t coverageAsAlpha,
                              PlatPort* source, PlatPort* maskPort, const PlatTransferMode* transfer,
                              const PlatRect* sourceRect) {
  PlatWorld* dst = PlatWorldOf(destination);
  PlatWorld* src = PlatWorldOf(source);
  PlatWorld* mask = PlatMaskWorldOf(maskPort);
  // A missing world is not reported as an error; a missing mask is simply no mask.
  if (!dst || !src) return kPlatErrNone;

  uint32_t mode;
  uint32_t level = 0;
  if (transfer) {
    mode = transfer->mode;
    level = transfer->value & 0xFF;
    // At level 0 modes 3 and 4 leave the destination untouched, and at 255 they become modes 0 and
    // 1, so the blending slots for them see only levels 1 to 254.
    if ((mode == 3 || mode == 4) && level == 0) return kPlatErrNone;
    if (mode == 3 && level == 255) mode = 0;
    if (mode == 4 && level == 255) mode = 1;
  } else {
    mode = mask ? 1 : 0;
  }
  int member = 0;
  if (coverageAsAlpha && mask) member = 2;
  else if (!coverageAsAlpha && dst->channelSizes[0] != 0) member = 1;

  PlatRect d = destinationRect ? *destinationRect : dst->bounds;
  PlatRect s = sourceRect ? *sourceRect : src->bounds;
  const int64_t dH = Height(d), dW = Width(d), sH = Height(s), sW = Width(s);
  // Empty rectangles copy nothing; checked before the clipping divides by them.
  if (dH <= 0 || dW <= 0 || sH <= 0 || sW <= 0) return kPlatErrNone;
  // Extents beyond 32 bits signed are no picture's; the stepping keeps them in 32.
  if (dH > INT32_MAX || dW > INT32_MAX || sH > INT32_MAX || sW > INT32_MAX) return kPlatErrNone;
  // Also keeps the slot computed below within the blend groups, and returns while nothing is
  // locked yet.
  if (mode > 5) return kPlatErrNone;

  PlatError err = PlatLockWorldPixels(destination, nullptr, nullptr, nullptr);
  if (err != kPlatErrNone) return err;
  // A mask that does not cover the source world is not used.
  if (mask && (Width(mask->bounds) < Width(src->bounds) || Height(mask->bounds) < Height(src->bounds))) {
    mask = nullptr;
    // Cleared together with the mask, so the lock and the final unlock are given the same port.
    maskPort = nullptr;
  }
  err = PlatLockWorldPixels(source, maskPort, nullptr, nullptr);
  if (err != kPlatErrNone) {
    // The destination is already locked here and must be released before leaving.
    PlatUnlockWorldPixels(destination, nullptr);
    return err;
  }

  const PlatColor* dstColors = dst->bytesPerPixel == 1 ? dst->colorTable.entries : nullptr;
  const uint8_t* dstInverse = dst->bytesPerPixel == 1 ? dst->inverseTable : nullptr;
  const PlatColor* srcColors = src->bytesPerPixel == 1 ? src->colorTable.entries : nullptr;

  const int64_t origDstTop = d.top, origDstLeft = d.left;
  int64_t dt = d.top, dl = d.left, db = d.bottom, dr = d.right;
  int64_t st = s.top, sl = s.left, sb = s.bottom, sr = s.right;
  const PlatRect& sw = src->bounds;
  const PlatRect& dwb = dst->bounds;
  // Whatever is cut from the source moves the matching destination edge in proportion: 10 columns
  // cut from a source 100 wide, drawn 50 wide, move the destination by 5. The second group does
  // the reverse for the destination bounds.
  if (st < sw.top) { dt += MulDiv(sw.top - st, dH, sH); st = sw.top; }
  if (sl < sw.left) { dl += MulDiv(sw.left - sl, dW, sW); sl = sw.left; }
  if (sb > sw.bottom) { db -= MulDiv(sb - sw.bottom, dH, sH); sb = sw.bottom; }
  if (sr > sw.right) { dr -= MulDiv(sr - sw.right, dW, sW); sr = sw.right; }
  if (dt < dwb.top) { st += MulDiv(dwb.top - dt, sH, dH); dt = dwb.top; }
  if (dl < dwb.left) { sl += MulDiv(dwb.left - dl, sW, dW); dl = dwb.left; }
  if (db > dwb.bottom) { sb -= MulDiv(db - dwb.bottom, sH, dH); db = dwb.bottom; }
  if (dr > dwb.right) { sr -= MulDiv(dr - dwb.right, sW, dW); dr = dwb.right; }

  int64_t rows = db - dt;
  int64_t width = dr - dl;
  const bool scaledV = dH != sH, scaledH = dW != sW, scaled = scaledV || scaledH;
  PlatRowGeometry geometry{};
  if (rows > 0 && width > 0 && st >= sw.top && sl >= sw.left && st < sw.bottom && sl < sw.right) {
    // Stepping starts half a source extent in, plus the share of the clipped rows; the remainder
    // keeps it below dH. With 3 rows drawn on 5 and one clipped, (1 + 3) % 5 is 4.
    if (scaledV) geometry.verticalStart = int32_t((sH / 2 + static_cast<__int128>(dt - origDstTop) * sH) % dH);
    if (scaledH) geometry.horizontalStart = int32_t((sW / 2 + static_cast<__int128>(dl - origDstLeft) * sW) % dW);
    geometry.destinationHeight = int32_t(dH);
    geometry.destinationWidth = int32_t(dW);
    geometry.sourceHeight = int32_t(sH);
    geometry.sourceWidth = int32_t(sW);
    // The stepping never reads past the source world, whatever rectangles the
    // caller gave.
    if (scaled) {
      rows = ScaledLimit(rows, geometry.verticalStart, sH, dH, sw.bottom - 1 - st);
      width = ScaledLimit(width, geometry.horizontalStart, sW, dW, sw.right - 1 - sl);
    } else {
      rows = rows < sw.bottom - st ? rows : sw.bottom - st;
      width = width < sw.right - sl ? width : sw.right - sl;
    }
  } else {
    rows = 0;
  }

  if (rows > 0 && width > 0) {
    int slot;
    if (mode == 0) {
      int cls = 0;
      if (member == 2) cls = 1;
      else if (dst->bitsPerPixel == src->bitsPerPixel && dst->colorSeed == src->colorSeed)
        cls = PlatSameFormatClass(dst->bitsPerPixel);
      slot = scaled ? kPlatRowSlotScaled + cls : cls;
    } else {
      // Each mode from 1 up owns six slots, three unscaled and then three scaled, ordered by
      // member. Mode 3, scaled, member 1 is 12 + 3 + 1, or 16 past the base.
      slot = kPlatRowSlotBlend + 6 * int(mode - 1) + (scaled ? 3 : 0) + member;
    }
    uint32_t value = 0;
    // Mode 5 can only come from a transfer record, so reading it here is never through null.
    if (mode == 3 || mode == 4) value = level;
    else if (mode == 5) value = src->bytesPerPixel == 1 ? (transfer->value & 0xFF) : transfer->value;

    uint8_t* dp = dst->baseAddress + (dt - dwb.top) * int64_t(dst->rowBytes) + (dl - dwb.left) * int64_t(dst->bytesPerPixel);
    const uint8_t* sp = src->baseAddress + (st - sw.top) * int64_t(src->rowBytes) + (sl - sw.left) * int64_t(src->bytesPerPixel);
    // The mask is one byte per pixel and is offset from the source's corner, not its own, so their
    // top-left pixels coincide.
    const uint8_t* mp = mask && mask->baseAddress
                            ? mask->baseAddress + (st - sw.top) * int64_t(mask->rowBytes) + (sl - sw.left)
                            : nullptr;
    gPlatRowConverters[slot](dst, src, mp ? mask : nullptr, dp, sp, mp, int32_t(rows), int32_t(width), &geometry,
                             dstColors, dstInverse, srcColors, value);
  }

  // Reached even when clipping left nothing to copy, so both locks are released.
  PlatUnlockWorldPixels(destination, nullptr);
  PlatUnlockWorldPixels(source, maskPort);
  return kPlatErrNone;
}
