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
KQ_PIXEL_COPY_CLASSES(2, 2)
KQ_PIXEL_COPY_CLASSES(2, 3)
KQ_PIXEL_COPY_CLASSES(2, 4)
KQ_PIXEL_COPY_CLASSES(3, 2)
KQ_PIXEL_COPY_CLASSES(3, 3)
KQ_PIXEL_COPY_CLASSES(3, 4)
KQ_PIXEL_COPY_CLASSES(4, 2)
KQ_PIXEL_COPY_CLASSES(4, 3)
KQ_PIXEL_COPY_CLASSES(4, 4)
#undef KQ_PIXEL_COPY_CLASSES
extern template void CopyPixelRect<2, 4, PixelCopyClass::kAlpha>(PixelBuffer&, PixelPoint,
                                                                 const PixelBuffer&, const IntRect&);
extern template void CopyPixelRect<3, 4, PixelCopyClass::kAlpha>(PixelBuffer&, PixelPoint,
                                                                 const PixelBuffer&, const IntRect&);
extern template void CopyPixelRect<4, 4, PixelCopyClass::kAlpha>(PixelBuffer&, PixelPoint,
                                                                 const PixelBuffer&, const IntRect&);
