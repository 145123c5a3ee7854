/*
 * Declares one template for each pixel operation, parameterised on a size B, and a plain function
 * with the same parameter types beside it. Both members of a pair fit one function-pointer type,
 * so a table can hold either. The macro at the end declares the instantiations for sizes 2, 3 and
 * 4. A change to a parameter list has to be made in the template, its plain counterpart and the
 * macro together.
 */
#pragma once
// The per-size routines of the one-buffer operations, held by the blitter's
// 8-entry tables. Callers use the operations of pixel_ops.h, which clip and
// then dispatch; these routines trust their arguments.
#include <cstdint>

#include "presentation/graphics/blitter.h"

// B appears in no parameter, so it cannot be deduced: every use has to name it, as in
// FillPixels<4>.
template <uint32_t B>
void FillPixels(uint8_t* first, const PixelColor& colour, uint32_t rowBytes, int32_t width,
                int32_t height);
// Takes no coordinates or row step, so the caller has to work out the pixel's address first.
template <uint32_t B>
void PlotPixel(uint8_t* pixel, const PixelColor& colour);
template <uint32_t B>
void DimPixels(uint8_t* first, uint8_t factor, uint32_t rowBytes, int32_t width, int32_t height);
template <uint32_t B>
void RingPixels(uint8_t* first, const PixelColor& colour, uint32_t rowBytes, const RingSpan& span,
                int32_t xRadiusLess1, int32_t yRadiusLess1, RingThickness thickness);
template <uint32_t B>
void ReadPixel(PixelColor& dest, const uint8_t* pixel);
// The mask routines walk the mask with gMaskBitCursor, already placed.
template <uint32_t B>
void ApplyMaskPixels(uint8_t* first, uint32_t rowBytes, const BitMask& mask, int32_t width,
                     int32_t height);
// Here the mask is the output and the pixels are const, the reverse of ApplyMaskPixels.
template <uint32_t B>
void MaskFromPixelRows(BitMask& mask, const PixelColor& colour, const uint8_t* first,
                       uint32_t rowBytes, int32_t width, int32_t height);

void FillNoPixels(uint8_t*, const PixelColor&, uint32_t, int32_t, int32_t);
void PlotNoPixel(uint8_t*, const PixelColor&);
void DimNoPixels(uint8_t*, uint8_t, uint32_t, int32_t, int32_t);
void RingNoPixels(uint8_t*, const PixelColor&, uint32_t, const RingSpan&, int32_t, int32_t,
                  RingThickness);
void ReadNoPixel(PixelColor&, const uint8_t*);
void ApplyMaskNoPixels(uint8_t*, uint32_t, const BitMask&, int32_t, int32_t);
void MaskFromNoPixels(BitMask&, const PixelColor&, const uint8_t*, uint32_t, int32_t, int32_t);

// An extern template declaration stops including files from instantiating the routine implicitly,
// so the program needs one matching explicit instantiation for each size.
#define KQ_PIXEL_OPS_SIZE(B)                                                                     \
  extern template void FillPixels<B>(uint8_t*, const PixelColor&, uint32_t, int32_t, int32_t);   \
  extern template void PlotPixel<B>(uint8_t*, const PixelColor&);                                \
  extern template void DimPixels<B>(uint8_t*, uint8_t, uint32_t, int32_t, int32_t);              \
  extern template void RingPixels<B>(uint8_t*, const PixelColor&, uint32_t, const RingSpan&,     \
                                     int32_t, int32_t, RingThickness);                           \
  extern template void ReadPixel<B>(PixelColor&, const uint8_t*);                              \
  extern template void ApplyMaskPixels<B>(uint8_t*, uint32_t, const BitMask&, int32_t, int32_t); \
  extern template void MaskFromPixelRows<B>(BitMask&, const PixelColor&, const uint8_t*,        \
                                            uint32_t, int32_t, int32_t);
KQ_PIXEL_OPS_SIZE(2)
KQ_PIXEL_OPS_SIZE(3)
KQ_PIXEL_OPS_SIZE(4)
#undef KQ_PIXEL_OPS_SIZE
