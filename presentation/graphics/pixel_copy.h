#pragma once
// The copy and conversion routines that the blitter's dispatch tables hold.
// Callers reach them through gPixelBlitTable and gPixelConvertTable; the names
// are here so that the tables can be composed at compile time.
#include <cstdint>

#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pixel_buffer.h"

// Copies a rectangle from a source of S bytes per pixel of class C into a
// destination of D bytes per pixel. Both buffers are locked and the caller has
// clipped; a buffer without pixels or an empty rectangle copies nothing.
template <uint32_t D, uint32_t S, PixelCopyClass C>
void CopyPixelRect(PixelBuffer& dest, PixelPoint at, const PixelBuffer& source, const IntRect& rect);

// Changes S-byte pixels into D-byte pixels, row by row, every pixel written.
template <uint32_t D, uint32_t S>
void ConvertPixelRows(uint8_t* dest, const uint8_t* source, uint32_t destRowBytes,
                      uint32_t sourceRowBytes, int32_t width, int32_t height);

// The entries of unsupported keys.
void CopyNoPixels(PixelBuffer& dest, PixelPoint at, const PixelBuffer& source, const IntRect& rect);
void ConvertNoPixels(uint8_t* dest, const uint8_t* source, uint32_t destRowBytes,
                     uint32_t sourceRowBytes, int32_t width, int32_t height);

// Every destination and source size the routines exist for.
#define KQ_PIXEL_COPY_SIZE_PAIRS(X) \
  X(2, 2) X(2, 3) X(2, 4) X(3, 2) X(3, 3) X(3, 4) X(4, 2) X(4, 3) X(4, 4)
// The destination sizes the alpha blend exists for (from 4-byte sources).
#define KQ_PIXEL_ALPHA_DESTS(X) X(2) X(3) X(4)
// The routines exist for these combinations only (pixel_copy.cpp).
#define KQ_PIXEL_COPY_CLASSES(D, S)                                                           \
  extern template void CopyPixelRect<D, S, PixelCopyClass::kPlain>(PixelBuffer&, PixelPoint, \
                                                                   const PixelBuffer&,       \
                                                                   const IntRect&);          \
  extern template void CopyPixelRect<D, S, PixelCopyClass::kKeyed>(PixelBuffer&, PixelPoint, \
                                                                   const PixelBuffer&,       \
                                                                   const IntRect&);          \
  extern template void ConvertPixelRows<D, S>(uint8_t*, const uint8_t*, uint32_t, uint32_t,  \
                                              int32_t, int32_t);
KQ_PIXEL_COPY_SIZE_PAIRS(KQ_PIXEL_COPY_CLASSES)
#undef KQ_PIXEL_COPY_CLASSES
#define KQ_PIXEL_COPY_ALPHA(D)                                      \
  extern template void CopyPixelRect<D, 4, PixelCopyClass::kAlpha>( \
      PixelBuffer&, PixelPoint, const PixelBuffer&, const IntRect&);
KQ_PIXEL_ALPHA_DESTS(KQ_PIXEL_COPY_ALPHA)
#undef KQ_PIXEL_COPY_ALPHA
